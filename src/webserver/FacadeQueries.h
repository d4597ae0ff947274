// The data source's chain queries answered by the chain facade.
#pragma once

#include "chain/MainChain.h"
#include "facade/BlockChainInquiries.h"
#include "webserver/ChainQueries.h"

class TFacadeQueries : public IChainQueries {
public:
    // Keeps a reference and no ownership: the inquiries object must outlive this one.
    explicit TFacadeQueries(TBlockChainInquiries& AInquiries) : F(AInquiries) {}

    // The main chain's last block number, read from the chain itself: the
    // facade's copy of it changes only when someone asks it for the count.
    uint64_t MainChainCnt() override { return F.LinkChain().MainChain->GetLastBlockID(); }
    // The items already in l must travel with it: TGlobalDataCache compares the size before and
    // after the call to learn whether anything was appended. The same holds for the other queries
    // that take l.
    void TryGetAccounts(std::vector<TAccountInfo>& l) override { l = F.TryGetAccounts(std::move(l)); }
    void TryGetTokensInfo(std::vector<TTokensInfoV0>& l) override { l = F.TryGetTokensInfo(std::move(l)); }
    void TryGetServices(std::vector<TServiceInfoV0>& l) override { l = F.TryGetServices(std::move(l)); }
    void TryGetMinedInfo2(std::vector<TMinedInfo>& l) override { l = F.TryGetMinedInfo2(std::move(l)); }
    // Returns a new list instead of extending the caller's, and the cache accordingly replaces its
    // copy.
    std::vector<THash> TryGetMiningInfo() override { return F.TryGetMiningInfo(); }
    void TryGetMainInfo2(std::vector<TMainInfo>& l) override { l = F.TryGetMainInfo2(std::move(l)); }

    bool CheckAddress(const THash& h) override { return F.CheckAddress(h); }
    uint64_t TryGetAccountID(const THash& h) override { return F.TryGetAccountID(h); }
    THash TryGetAccountAddress(uint64_t id) override { return F.TryGetAccountAddress(id); }
    TAccountInfoV0 TryGetAccountInfo(const THash& h) override { return F.TryGetAccountInfo(h); }
    int64_t TryGetAccRegDate(const THash& h) override { return F.TryGetAccRegDate(h); }
    uint64_t TryGetAccTokensCount(const std::string& a) override { return F.TryGetAccTokensCount(a); }
    // Raw bytes, not parsed here: at 8 bytes for the token id and 8 for the amount, three tokens
    // give 48 bytes.
    TBytes GetBalances(uint64_t id) override { return F.GetBalances(id); }
    std::string TryGetBalanceString(const THash& h, const std::string& s) override { return F.TryGetBalanceString(h, s); }
    double TryGetSentAmountAllTime(uint64_t a, uint64_t t) override { return F.TryGetSentAmountAllTime(a, t); }
    double TryGetReceivedAmountAllTime(uint64_t a, uint64_t t) override { return F.TryGetReceivedAmountAllTime(a, t); }
    bool TryGetFunctionAboutOwningQM(uint64_t id) override { return F.TryGetFunctionAboutOwningQM(id); }
    uint64_t TryGetCountQM() override { return F.TryGetCountQM(); }
    int64_t TryGetLastMined() override { return F.TryGetLastMined(); }
    bool TryCheckIfTokenExists(const TSymbol& s) override { return F.TryCheckIfTokenExists(s); }
    uint64_t TryGetTokenID(const TSymbol& s) override { return F.TryGetTokenID(s); }
    TSymbol TryGetTokenSymbol(uint64_t id) override { return F.TryGetTokenSymbol(id); }
    uint64_t TryGetTokenDecimals(uint64_t id) override { return F.TryGetTokenDecimals(id); }
    TTokensInfoV0 TryGetTokenInfo(const std::string& s) override { return F.TryGetTokenInfo(s); }
    std::vector<TTokensInfoV0> TryGetTokenInfoAll() override { return F.TryGetTokenInfoAll(); }
    std::vector<TAccountInfoV0> TryGetTokenOwners(const TSymbol& s) override { return F.TryGetTokenOwners(s); }
    uint64_t TryGetTokenTransCount(const TSymbol& s) override { return F.TryGetTokenTransCount(s); }
    uint64_t TryGetServiceID(const std::string& n) override { return F.TryGetServiceID(n); }
    TServiceInfoV0 TryGetServiceInfo(uint64_t id) override { return F.TryGetServiceInfo(id); }
    // Asks by id, so a caller holding only a name resolves it with TryGetServiceID first and stops
    // at 0.
    std::vector<TServiceResultV0> TryGetServiceDataByID(uint64_t id) override { return F.TryGetServiceDataByID(id); }

    void TryGetTransactions(std::vector<TTransHistoryItem>& l) override { l = F.TryGetTransactions(std::move(l)); }
    std::vector<TTransHistoryItem> TryGetTransactionHistoryItems(uint64_t a, int64_t f, int64_t t) override {
        return F.TryGetTransactionHistoryItems(a, f, t);
    }
    std::vector<std::string> TryGetTransInfoByOwnerSign(const std::string& s) override {
        return F.TryGetTransInfoByOwnerSign(s);
    }
    TTransHistoryItem TryGetTransInfo(const THash& h) override { return F.TryGetTransInfo(h); }
    std::vector<TTransHistoryItem> TryGetAllTransactionsBySymbol(const TSymbol& s) override {
        return F.TryGetAllTransactionsBySymbol(s);
    }
    uint64_t TryGetTransCount(uint64_t a, uint64_t t) override { return F.TryGetTransCount(a, t); }
    std::optional<TAccountHistoryPage> TryGetAccountHistoryPage(const TAccountHistoryQuery& q) override {
        return F.TryGetAccountHistoryPage(q);
    }
    std::optional<std::vector<TAccountTokenTotal>> TryGetAccountTokenTotals(uint64_t a, const THash& h, int64_t f,
                                                                           int64_t t) override {
        return F.TryGetAccountTokenTotals(a, h, f, t);
    }
    std::optional<std::vector<TTransHistoryItem>> TryGetTokenTransactionsPage(const TSymbol& s, int64_t skip,
                                                                              int64_t take) override {
        return F.TryGetTokenTransactionsPage(s, skip, take);
    }

private:
    TBlockChainInquiries& F;
};
