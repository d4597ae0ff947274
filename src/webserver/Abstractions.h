// The interface through which the HTTP routes reach the node. Every operation
// answers a new JSON object, its keys in the order the answer shows them, and
// never throws.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "AppCore/Types.h"
#include "chain/ServiceResultChain.h"
#include "webserver/HTTPTypes.h"

using TJsonAnswer = nlohmann::ordered_json;

// Separates the HTTP routes from the code that does the work: a route calls through this type and
// gets its answer by value, so it owns the JSON and may add to it or move it away. The class holds
// no data and no lock; an implementation called from several threads guards its own state. Since
// the signatures carry no noexcept, the compiler does not enforce the rule against throwing, and
// an override has to catch inside itself. TJsonAnswer is the ordered kind because plain
// nlohmann::json sorts its keys by name.
class IDataSource {
public:
    // Virtual, so that deleting an implementation through an IDataSource pointer runs its own
    // destructor too.
    virtual ~IDataSource() = default;

    virtual TJsonAnswer GenNewCrypto(const std::string& Password) = 0;
    // The amount comes as text and keeps its decimal digits, whereas the fee is a double, which
    // cannot hold a value such as 0.1 exactly.
    virtual TJsonAnswer GenNewTransaction(const std::string& FAddress, const std::string& FPass,
                                          const std::string& FTo, const std::string& FToken,
                                          const std::string& FAmount, double FFee) = 0;
    virtual TJsonAnswer CheckTransaction(const std::string& FOwnerSign) = 0;
    // FEmission and FCapacity share one type, so arguments given in the wrong order still compile.
    virtual TJsonAnswer GenNewToken(const std::string& FAddress, const std::string& FPass, const std::string& FName,
                                    const std::string& FSymbol, uint64_t FEmission, uint64_t FCapacity) = 0;
    virtual TJsonAnswer BuyQM(const std::string& FAddress, const std::string& FPass) = 0;
    virtual TJsonAnswer CheckQM(const std::string& Address) = 0;
    virtual TJsonAnswer OpenWallet(const std::string& Address, const std::string& Pass) = 0;
    virtual TJsonAnswer RestoreCryptoContainerKeys(const TStrings& Keys, const std::string& Pass) = 0;
    virtual TJsonAnswer CheckCryptoContainerKeys(const TStrings& Keys) = 0;
    virtual TJsonAnswer GetAccBalances(const std::string& Address) = 0;
    virtual TJsonAnswer GetAccData(const std::string& Address, const TStrings& Tokens) = 0;
    virtual TJsonAnswer GetAccDataDetails(const std::string& Tab, const std::string& Address, const TStrings& Tokens,
                                          int32_t PageID, int32_t Count, TTransType TransType,
                                          const std::string& DateFrom, const std::string& DateTo) = 0;
    virtual TJsonAnswer GetTokenListData(const std::string& Address) = 0;
    // Takes the parameters of TGlobalDataCache::GetGlobalData, where PageID counts from 1 and
    // Inverse set to true reads the list from its front.
    virtual TJsonAnswer GetGlobalData(const std::string& Name, int32_t PageID, int32_t Count,
                                      const std::string& SortBy, bool Inverse) = 0;
    virtual TJsonAnswer GetTransData(const std::string& Hash) = 0;
    virtual TJsonAnswer GetTokenInfoData(const std::string& Symbol) = 0;
    virtual TJsonAnswer GetWalletBalance(const std::string& Address, const std::string& Token) = 0;
    virtual TJsonAnswer GetTokenTransactions(const std::string& Tab, const std::string& Symbol, int32_t PageID,
                                             int32_t Count) = 0;
    virtual TJsonAnswer GetStatisticsData(const std::string& Tab, const std::string& DateFrom,
                                          const std::string& DateTo, int64_t Step) = 0;
    virtual TJsonAnswer GetMiningData() = 0;
    virtual TJsonAnswer RegNewService(const std::string& FAddress, const std::string& FPass,
                                      const std::string& Name) = 0;
    virtual TJsonAnswer SetServiceData(const std::string& FAddress, const std::string& FPass,
                                       const std::string& Name, const TSRData& FData) = 0;
    virtual TJsonAnswer GetServiceData(const std::string& Name) = 0;
    virtual TJsonAnswer GetServiceInfo(const std::string& Name) = 0;
};
