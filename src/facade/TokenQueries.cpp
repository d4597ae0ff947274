// Queries about tokens. Token records come from the query index's copy of
// the token chain (a token never changes), symbols from the token fast index,
// holders and transfer counts from the query index.
#include <algorithm>
#include <stdexcept>

#include "chain/AccountChain.h"
#include "chain/TokensChain.h"
#include "chain/TransferChain.h"
#include "facade/BlockChainInquiries.h"

namespace {

void SortByTime(std::vector<TTokensInfoV0>& AList) {
    std::stable_sort(AList.begin(), AList.end(),
                     [](const TTokensInfoV0& a, const TTokensInfoV0& b) { return a.UnixTime < b.UnixTime; });
}

}  // namespace

uint64_t TBlockChainInquiries::TryGetTokenID(const TSymbol& ASymbol) const { return TokensChain->GetIDToken(ASymbol); }

TSymbol TBlockChainInquiries::TryGetTokenSymbol(uint64_t AID) const { return TokensChain->GetTokenName(AID); }

uint64_t TBlockChainInquiries::TryGetTokenDecimals(uint64_t AID) {
    const auto info = FQueryIndex.Token(AID);
    return info ? info->Decimals : 0;
}

TTokensInfoV0 TBlockChainInquiries::TryGetTokenInfo(const std::string& ASymbol) {
    const uint64_t id = TryGetTokenID(TSymbol::FromString(ASymbol));
    const auto info = FQueryIndex.Token(id);
    if (!info) throw std::runtime_error("TBlockChainInquiries.TryGetTokenInfo: token block " + UInt64Text(id) +
                                        " cannot be read");
    return *info;
}

std::vector<TTokensInfoV0> TBlockChainInquiries::TryGetTokenInfoAll() {
    std::vector<TTokensInfoV0> all = FQueryIndex.Tokens(0);
    SortByTime(all);
    return all;
}

std::vector<TTokensInfoV0> TBlockChainInquiries::TryGetTokensInfo(std::vector<TTokensInfoV0> AData) {
    const std::vector<TTokensInfoV0> added = FQueryIndex.Tokens(AData.size() + 1);
    AData.insert(AData.end(), added.begin(), added.end());
    SortByTime(AData);
    return AData;
}

std::vector<TAccountInfoV0> TBlockChainInquiries::TryGetTokenOwners(const TSymbol& Symbol) {
    const uint64_t token = TryGetTokenID(Symbol);
    const uint64_t lastAccount = AccountsChain->GetLastBlockID();
    std::vector<TAccountInfoV0> owners;
    // Only accounts of the token's transfers can hold it.
    for (uint64_t account : FQueryIndex.TokenAccounts(token)) {
        if (account < 1 || account > lastAccount || TransferChain->GetBalance(account, token) == 0) continue;
        const auto block = AccountsChain->GetKindBlock(account);
        if (block && block->Header.VersionData == 0) owners.push_back(block->Trx.AccountInfo);
    }
    return owners;
}

uint64_t TBlockChainInquiries::TryGetTokenTransCount(const TSymbol& Symbol) {
    // Every token number whose symbol is Symbol: one registered number, or
    // for the zero symbol also 0 and the numbers no token has.
    uint64_t count = 0;
    for (const auto& [token, n] : FQueryIndex.TransferCounts())
        if (TryGetTokenSymbol(token) == Symbol) count += n;
    return count;
}
