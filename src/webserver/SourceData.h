// The data source: the one implementation of IDataSource. Queries read the
// chain facade; wallet and transaction actions go to the command handler's
// web command set, which works on a wallet slot of its own, so no action
// changes the node's open wallet; the general lists come from the cache that
// its refresh thread keeps up to date.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "AppCore/IBaseHandler.h"
#include "AppCore/Logs.h"
#include "webserver/Abstractions.h"
#include "webserver/BufInfoThread.h"
#include "webserver/ChainQueries.h"
#include "webserver/GlobalDataCache.h"

class TWalletCore;

class TBlockChainSource : public IDataSource {
public:
    // `AQueries` and `AWalletCore` outlive the data source. The handler is
    // the process-wide GlobalHandler unless one is given.
    TBlockChainSource(IChainQueries& AQueries, TWalletCore* AWalletCore,
                      TBufInfoThread::TTiming ATiming = TBufInfoThread::TTiming{},
                      std::shared_ptr<IBaseHandler> AHandler = nullptr);
    ~TBlockChainSource() override;
    TBlockChainSource(const TBlockChainSource&) = delete;
    TBlockChainSource& operator=(const TBlockChainSource&) = delete;

    // Starts the refresh thread (once).
    void StartThread();
    // Ends the refresh thread and waits for it; the application core calls it
    // before it frees the chains.
    void Stop();
    TGlobalDataCache& Cache() { return FCache; }

    TJsonAnswer GenNewCrypto(const std::string& Password) override;
    TJsonAnswer GenNewTransaction(const std::string& FAddress, const std::string& FPass, const std::string& FTo,
                                  const std::string& FToken, const std::string& FAmount, double FFee) override;
    TJsonAnswer CheckTransaction(const std::string& FOwnerSign) override;
    TJsonAnswer GenNewToken(const std::string& FAddress, const std::string& FPass, const std::string& FName,
                            const std::string& FSymbol, uint64_t FEmission, uint64_t FCapacity) override;
    TJsonAnswer BuyQM(const std::string& FAddress, const std::string& FPass) override;
    TJsonAnswer CheckQM(const std::string& Address) override;
    TJsonAnswer OpenWallet(const std::string& Address, const std::string& Pass) override;
    TJsonAnswer RestoreCryptoContainerKeys(const TStrings& Keys, const std::string& Pass) override;
    TJsonAnswer CheckCryptoContainerKeys(const TStrings& Keys) override;
    TJsonAnswer GetAccBalances(const std::string& Address) override;
    TJsonAnswer GetAccData(const std::string& Address, const TStrings& Tokens) override;
    TJsonAnswer GetAccDataDetails(const std::string& Tab, const std::string& Address, const TStrings& Tokens,
                                  int32_t PageID, int32_t Count, TTransType TransType, const std::string& DateFrom,
                                  const std::string& DateTo) override;
    TJsonAnswer GetTokenListData(const std::string& Address) override;
    TJsonAnswer GetGlobalData(const std::string& Name, int32_t PageID, int32_t Count, const std::string& SortBy,
                              bool Inverse) override;
    TJsonAnswer GetTransData(const std::string& Hash) override;
    TJsonAnswer GetTokenInfoData(const std::string& Symbol) override;
    TJsonAnswer GetWalletBalance(const std::string& Address, const std::string& Token) override;
    TJsonAnswer GetTokenTransactions(const std::string& Tab, const std::string& Symbol, int32_t PageID,
                                     int32_t Count) override;
    TJsonAnswer GetStatisticsData(const std::string& Tab, const std::string& DateFrom, const std::string& DateTo,
                                  int64_t Step) override;
    TJsonAnswer GetMiningData() override;
    TJsonAnswer RegNewService(const std::string& FAddress, const std::string& FPass, const std::string& Name) override;
    TJsonAnswer SetServiceData(const std::string& FAddress, const std::string& FPass, const std::string& Name,
                               const TSRData& FData) override;
    TJsonAnswer GetServiceData(const std::string& Name) override;
    TJsonAnswer GetServiceInfo(const std::string& Name) override;

private:
    // One command of the web set (or, for `gui`, the GUI set); its answer,
    // nothing when the handler gave none. Each call has its own answer, so no
    // answer of an earlier call is ever read.
    std::optional<TStrings> WebCall(uint8_t Command, const TStrings& Args, bool gui = false);
    // Web command 1: reads the caller's wallet into the web set's slot; true
    // when it was read and its account is registered.
    bool OpenSlot(const std::string& Address, const std::string& Pass);
    // Raw units the account holds of the token.
    uint64_t RawBalance(uint64_t AccountID, uint64_t TokenID);
    // Raw units of one whole unit of the token.
    uint64_t OneUnit(uint64_t TokenID);

    IChainQueries& FQueries;
    TWalletCore* WC;
    const std::shared_ptr<IBaseHandler> FHandler;
    TLogs FLog;
    TGlobalDataCache FCache;
    TBufInfoThread FBufInfoThread;
};
