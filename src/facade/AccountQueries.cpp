// Queries about accounts and balances. Balances come from the transfer
// chain's balances index, sums from the query index, and no lookup scans a
// chain.
#include <algorithm>

#include "chain/AccountChain.h"
#include "chain/TokensChain.h"
#include "chain/TransferChain.h"
#include "facade/Amounts.h"
#include "facade/BlockChainInquiries.h"

namespace {

// One balance record; the fields are read in this order, eight bytes each, which makes the 16
// bytes the reading loop asks for.
struct TBalance {
    uint64_t Token = 0;
    uint64_t Amount = 0;
};

// The (token, balance) records of GetBalances, in token order.
std::vector<TBalance> BalancesInTokenOrder(const TBytes& ARecords) {
    std::vector<TBalance> out;
    ByteReader r(ARecords);
    // A tail shorter than a whole record is ignored: 40 bytes give two balances and leave 8 bytes
    // unread.
    while (r.Remaining() >= 16) {
        TBalance b;
        r(b.Token, b.Amount);
        out.push_back(b);
    }
    std::sort(out.begin(), out.end(), [](const TBalance& a, const TBalance& b) { return a.Token < b.Token; });
    return out;
}

}  // namespace

double TBlockChainInquiries::GetVolumeFromAmount(uint64_t Amount, uint64_t Decimals) {
    return VolumeFromAmount(Amount, Decimals);
}

// The flag has no effect on the result; it only selects this overload, which returns text where
// the two-argument one returns a double.
std::string TBlockChainInquiries::GetVolumeFromAmount(uint64_t Amount, uint64_t Decimals, bool /*IsForce*/) {
    return VolumeTextFromAmount(Amount, Decimals);
}

double TBlockChainInquiries::GetVolumeFromAmountToken(uint64_t Amount, uint64_t TokenID) {
    return VolumeFromAmount(Amount, TryGetTokenDecimals(TokenID));
}

// UINT64_MAX is the answer of GetID for an address without an account; the lookups below test for
// the same value before they read a block.
bool TBlockChainInquiries::CheckAddress(const THash& AHash) const { return TryGetAccountID(AHash) != UINT64_MAX; }

uint64_t TBlockChainInquiries::TryGetAccountID(const THash& AHash) const { return AccountsChain->GetID(AHash); }

// A kind that has no chain in the link passes the check, so true alone does not prove that such a
// block exists.
bool TBlockChainInquiries::CheckAnyID(TTypesChain AType, uint64_t AID) const {
    const TBaseChain* chain = FLinkChain.ChainOf(AType);
    return chain ? chain->CheckID(AID) : true;
}

// The number is checked before the block is read. An unknown number, an unreadable block and a
// block of another version all give the empty key.
TPublicKey TBlockChainInquiries::TryGetPublicKey(uint64_t AID) const {
    if (!CheckAnyID(TTypesChain::Accounts, AID)) return {};
    const auto block = AccountsChain->GetKindBlock(AID);
    if (!block || block->Header.VersionData != 0) return {};
    return block->Trx.AccountInfo.PublicKey;
}

// An unknown address and an unreadable block both give a default record. The block version is not
// tested here, unlike in TryGetPublicKey.
TAccountInfoV0 TBlockChainInquiries::TryGetAccountInfo(const THash& Address) const {
    const uint64_t id = TryGetAccountID(Address);
    if (id == UINT64_MAX) return {};
    const auto block = AccountsChain->GetKindBlock(id);
    return block ? block->Trx.AccountInfo : TAccountInfoV0{};
}

// 0 stands for an unknown address as well as for a block that cannot be read.
int64_t TBlockChainInquiries::TryGetAccRegDate(const THash& Address) const {
    const uint64_t id = TryGetAccountID(Address);
    if (id == UINT64_MAX) return 0;
    const auto block = AccountsChain->GetKindBlock(id);
    return block ? block->Header.UnixTime : 0;
}

// Extends a list from an earlier call instead of reading the whole chain again. The size of the
// list serves as the number of the last block read, so AData has to hold one entry for each of the
// blocks 1 to its size: with 3 entries and last block 5, only blocks 4 and 5 are read. Block 0 is
// never listed.
std::vector<TAccountInfo> TBlockChainInquiries::TryGetAccounts(std::vector<TAccountInfo> AData) const {
    const uint64_t last = AccountsChain->GetLastBlockID();
    for (uint64_t n = AData.size() + 1; n <= last; ++n) {
        const auto block = AccountsChain->GetKindBlock(n);
        if (!block || block->Header.VersionData != 0) continue;
        // An address is registered once, so its registration time is this
        // block's.
        AData.push_back({block->Header.IDBlock, block->Trx.AccountInfo.Address, block->Header.UnixTime});
    }
    // The stable sort leaves accounts registered in the same second in their previous order, so
    // repeated calls do not shuffle them.
    std::stable_sort(AData.begin(), AData.end(),
                     [](const TAccountInfo& a, const TAccountInfo& b) { return a.RegDate < b.RegDate; });
    return AData;
}

// Counts the tokens with a non-zero balance; a balance record whose token number lies past the end
// of the token chain is left out.
uint64_t TBlockChainInquiries::TryGetAccTokensCount(const std::string& Address) {
    const uint64_t account = TryGetAccountID(THash::FromString(Address));
    const uint64_t lastToken = TokensChain->GetLastBlockID();
    uint64_t count = 0;
    for (const TBalance& b : BalancesInTokenOrder(GetBalances(account)))
        if (b.Token <= lastToken && b.Amount > 0) ++count;
    return count;
}

namespace {

// The token a typed symbol names; 0 (none) for a text longer than a symbol,
// which would otherwise name the token of its first bytes.
uint64_t TokenOfText(const TBlockChainInquiries& AFacade, const std::string& ASymbol) {
    return ASymbol.size() <= TSymbol::Size ? AFacade.TryGetTokenID(TSymbol::FromString(ASymbol)) : 0;
}

}  // namespace

double TBlockChainInquiries::TryGetBalance(const THash& AHash, const std::string& ASymbol) {
    if (!CheckAddress(AHash)) return -1;
    const uint64_t account = TryGetAccountID(AHash);
    const uint64_t token = TokenOfText(*this, ASymbol);
    if (token == 0) return -1;
    const uint64_t balance = TransferChain->GetBalance(account, token);
    return balance == 0 ? 0 : VolumeFromAmount(balance, TryGetTokenDecimals(token));
}

std::string TBlockChainInquiries::TryGetBalanceString(const THash& AHash, const std::string& ASymbol) {
    if (!CheckAddress(AHash)) return {};
    const uint64_t account = TryGetAccountID(AHash);
    const uint64_t token = TokenOfText(*this, ASymbol);
    if (token == 0) return {};
    const uint64_t balance = TransferChain->GetBalance(account, token);
    return balance == 0 ? "0" : VolumeTextFromAmount(balance, TryGetTokenDecimals(token));
}

std::string TBlockChainInquiries::TryGetBalanceAllString(const THash& AHash) {
    if (!CheckAddress(AHash)) return {};
    const uint64_t account = TryGetAccountID(AHash);
    const bool hasRight = TryGetFunctionAboutOwningQM(account);
    const uint64_t lastToken = TokensChain->GetLastBlockID();

    // Token 1 always has a line; every other token of the chain only when
    // the account holds some of it.
    std::vector<TBalance> lines;
    for (const TBalance& b : BalancesInTokenOrder(GetBalances(account)))
        if (b.Token <= lastToken && (b.Amount != 0 || b.Token == 1)) lines.push_back(b);
    if (lastToken >= 1 && std::none_of(lines.begin(), lines.end(), [](const TBalance& b) { return b.Token == 1; })) {
        // Inserting at the lower bound keeps the token order: lines for tokens 0 and 3 become 0,
        // 1, 3.
        const auto at = std::lower_bound(lines.begin(), lines.end(), uint64_t{1},
                                         [](const TBalance& b, uint64_t t) { return b.Token < t; });
        lines.insert(at, TBalance{1, 0});
    }

    std::string out;
    for (const TBalance& b : lines) {
        const uint64_t decimals = TryGetTokenDecimals(b.Token);
        const std::string value = decimals == 0 ? UInt64Text(b.Amount) : VolumeTextFromAmount(b.Amount, decimals);
        // Each line starts with one space and ends with two spaces and CR LF. An amount of
        // 150000000 with 8 decimals shows as 1.5 when the separator is a point.
        out += " " + TryGetTokenSymbol(b.Token).ToString() + " " + value + "  \r\n";
    }
    out += std::string(" QM    ") + (hasRight ? "1" : "0") + "  \r\n";
    return out;
}

double TBlockChainInquiries::TryGetReceivedAmountAllTime(uint64_t AID, uint64_t TID) {
    if (!CheckAnyID(TTypesChain::Accounts, AID)) return 0;
    return VolumeFromWideAmount(FQueryIndex.TransferSum(AID, TID, sdReceived), TryGetTokenDecimals(TID));
}

double TBlockChainInquiries::TryGetSentAmountAllTime(uint64_t AID, uint64_t TID) {
    if (!CheckAnyID(TTypesChain::Accounts, AID)) return 0;
    return VolumeFromWideAmount(FQueryIndex.TransferSum(AID, TID, sdSent), TryGetTokenDecimals(TID));
}
