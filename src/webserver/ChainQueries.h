// The chain facade's queries that the data source asks, one operation each,
// with the facade's names and answers: the data source's whole view of the
// chains.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chain/AccountBlock.h"
#include "chain/ServiceResultChain.h"
#include "facade/HistoryPage.h"
#include "webserver/GlobalLists.h"

class IChainQueries : public IGlobalListSource {
public:
    // Accounts and balances.
    virtual bool CheckAddress(const THash& AHash) = 0;
    virtual uint64_t TryGetAccountID(const THash& AHash) = 0;  // all ones: not registered
    virtual THash TryGetAccountAddress(uint64_t AccID) = 0;
    virtual TAccountInfoV0 TryGetAccountInfo(const THash& Address) = 0;
    virtual int64_t TryGetAccRegDate(const THash& Address) = 0;
    virtual uint64_t TryGetAccTokensCount(const std::string& Address) = 0;
    // Pairs of token id and raw amount, unsigned 64-bit little-endian each.
    virtual TBytes GetBalances(uint64_t AAccountID) = 0;
    // Amount text; empty when the address has no account or no token has the symbol.
    virtual std::string TryGetBalanceString(const THash& AHash, const std::string& ASymbol) = 0;
    virtual double TryGetSentAmountAllTime(uint64_t AID, uint64_t TID) = 0;
    virtual double TryGetReceivedAmountAllTime(uint64_t AID, uint64_t TID) = 0;
    virtual uint64_t TryGetTransCount(uint64_t AID, uint64_t TID) = 0;
    // The mining right.
    virtual bool TryGetFunctionAboutOwningQM(uint64_t UID) = 0;
    virtual uint64_t TryGetCountQM() = 0;
    virtual int64_t TryGetLastMined() = 0;
    // Tokens.
    virtual bool TryCheckIfTokenExists(const TSymbol& Symbol) = 0;
    virtual uint64_t TryGetTokenID(const TSymbol& Symbol) = 0;  // 0: none
    virtual TSymbol TryGetTokenSymbol(uint64_t AID) = 0;
    virtual uint64_t TryGetTokenDecimals(uint64_t AID) = 0;
    virtual TTokensInfoV0 TryGetTokenInfo(const std::string& ASymbol) = 0;
    virtual std::vector<TTokensInfoV0> TryGetTokenInfoAll() = 0;
    virtual std::vector<TAccountInfoV0> TryGetTokenOwners(const TSymbol& Symbol) = 0;
    virtual uint64_t TryGetTokenTransCount(const TSymbol& Symbol) = 0;
    // Transfers.
    virtual std::vector<TTransHistoryItem> TryGetTransactionHistoryItems(uint64_t AID, int64_t AFrom, int64_t ATo) = 0;
    // The signature, then name and value of DateTimeUnix, DirectFrom, DirectTo,
    // Amount, TokenID and Hash; empty when no transfer carries the signature.
    virtual std::vector<std::string> TryGetTransInfoByOwnerSign(const std::string& AOwnerSign) = 0;
    virtual TTransHistoryItem TryGetTransInfo(const THash& AHash) = 0;  // datetime 0: none
    virtual std::vector<TTransHistoryItem> TryGetAllTransactionsBySymbol(const TSymbol& Symbol) = 0;
    // Answers from an index of the histories, so that a page costs what it
    // lists; nothing where the answer is to be taken from the whole history
    // (TryGetTransactionHistoryItems, TryGetAllTransactionsBySymbol) instead.
    virtual std::optional<TAccountHistoryPage> TryGetAccountHistoryPage(const TAccountHistoryQuery&) {
        return std::nullopt;
    }
    virtual std::optional<std::vector<TAccountTokenTotal>> TryGetAccountTokenTotals(uint64_t /*AID*/,
                                                                                   const THash& /*Address*/,
                                                                                   int64_t /*AFrom*/,
                                                                                   int64_t /*ATo*/) {
        return std::nullopt;
    }
    virtual std::optional<std::vector<TTransHistoryItem>> TryGetTokenTransactionsPage(const TSymbol& /*Symbol*/,
                                                                                      int64_t /*ASkip*/,
                                                                                      int64_t /*ATake*/) {
        return std::nullopt;
    }
    // Services.
    virtual uint64_t TryGetServiceID(const std::string& AName) = 0;  // 0: none
    virtual TServiceInfoV0 TryGetServiceInfo(uint64_t ID) = 0;
    virtual std::vector<TServiceResultV0> TryGetServiceDataByID(uint64_t ID) = 0;
};
