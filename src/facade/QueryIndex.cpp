/*
 * Turns chain blocks into in-memory lists and answers the queries from them. Extract reduces one
 * block to a small entry without touching the state, and Apply folds a batch of entries into the
 * maps. Each query passes a lambda to Read, which catches up first and then holds the shared lock,
 * so the lambdas only look up and copy out. Block lists are kept ascending by appending alone,
 * which works only while entries arrive in block order.
 */
#include "facade/QueryIndex.h"

#include "chain/ServiceResultChain.h"
#include "chain/TransferBlock.h"

namespace {

// Puts AValue into the ascending vector AList unless it is there; values
// mostly arrive in ascending order, so the usual case is an append.
void InsertSorted(std::vector<uint64_t>& AList, uint64_t AValue) {
    // The comparison is strict, so a value equal to the last one goes on to the search below,
    // which finds it and adds nothing.
    if (AList.empty() || AList.back() < AValue) {
        AList.push_back(AValue);
        return;
    }
    // With 3, 7, 9 in the list, 5 lands before 7, while 7 finds itself and is dropped.
    const auto at = std::lower_bound(AList.begin(), AList.end(), AValue);
    if (at == AList.end() || *at != AValue) AList.insert(at, AValue);
}

}  // namespace

void TKeyedBlocks::Add(uint64_t AKey, uint64_t ABlock) {
    // A key's first block stays in FFirst; once Emplace refuses the key, further blocks queue in
    // FMore. Blocks 4, 9 and 12 under one key are kept as 4 inline and 9, 12 aside.
    if (!FFirst.Emplace(AKey, ABlock)) FMore[AKey].push_back(ABlock);
}

std::vector<uint64_t> TKeyedBlocks::Find(uint64_t AKey) const {
    std::vector<uint64_t> out;
    const uint64_t* first = FFirst.Find(AKey);
    if (!first) return out;
    // The inline block was added first and is therefore the lowest, so putting it ahead of the
    // others keeps the result ascending.
    out.push_back(*first);
    const auto more = FMore.find(AKey);
    if (more != FMore.end()) out.insert(out.end(), more->second.begin(), more->second.end());
    return out;
}

TTransferState::Entry TTransferState::Extract(uint64_t n, const TBaseBlock* block) {
    Entry e;
    e.N = n;
    const auto* t = dynamic_cast<const TTransferBlockV0*>(block);
    // A null block also fails the cast, so unreadable blocks and those of another type or a later
    // version return with Valid still false, and Apply passes over them.
    if (!t || t->Header.VersionData > 1) return e;
    e.Valid = true;
    e.From = t->Trx.TransferInfo.DirectFrom;
    e.To = t->Trx.TransferInfo.DirectTo;
    e.Token = t->Trx.TransferInfo.TokenID;
    e.HashKey = LeadingKey(t->Header.CurrentHash);
    e.SignKey = LeadingKey(t->Trx.OwnerSign);
    return e;
}

void TTransferState::Apply(const std::vector<Entry>& entries) {
    // Blocks arrive in ascending order, each once, so every list grows at
    // its end.
    for (const Entry& e : entries) {
        if (!e.Valid) continue;
        TokenBlocks[e.Token].push_back(e.N);
        ByHash.Add(e.HashKey, e.N);
        BySign.Add(e.SignKey, e.N);
        for (uint64_t account : {e.From, e.To}) {
            std::vector<uint64_t>& blocks = Blocks[{account, e.Token}];
            // A transfer to oneself is one block of the account.
            if (!blocks.empty() && blocks.back() == e.N) continue;
            // An empty list means the account is new to this token, so the sorted insert runs once
            // per pair and not for each transfer.
            if (blocks.empty()) InsertSorted(Accounts[e.Token], account);
            blocks.push_back(e.N);
            // A block moves one token, so the check above also keeps a transfer to oneself from
            // being listed twice here.
            AccountBlocks[account].push_back(e.N);
        }
    }
}

TServiceResultState::Entry TServiceResultState::Extract(uint64_t n, const TBaseBlock* block) {
    Entry e;
    e.N = n;
    const auto* r = dynamic_cast<const TServiceResultBlockV0*>(block);
    if (!r || r->Header.VersionData != 0) return e;
    e.Valid = true;
    e.Service = r->Trx.ServiceResultInfo.ID;
    return e;
}

void TServiceResultState::Apply(const std::vector<Entry>& entries) {
    for (const Entry& e : entries)
        if (e.Valid) Blocks[e.Service].push_back(e.N);
}

TTokenState::Entry TTokenState::Extract(uint64_t, const TBaseBlock* block) {
    Entry e;
    const auto* t = dynamic_cast<const TTokensBlockV0*>(block);
    if (t && t->Header.VersionData == 0) e.Info = t->Trx.TokensInfo;
    return e;
}

void TTokenState::Apply(const std::vector<Entry>& entries) {
    // The position in Tokens is the token number, so an empty entry must be pushed too. If
    // unreadable token 2 were skipped, token 3 would be answered as 2.
    for (const Entry& e : entries) Tokens.push_back(e.Info);
}

std::vector<uint64_t> TQueryIndex::TransferBlocks(uint64_t AAccountID, uint64_t ATokenID) {
    return FTransfers.Read([&](const TTransferState& s) {
        const auto it = s.Blocks.find({AAccountID, ATokenID});
        // The list is returned by value, so the caller's copy stays valid after the lock is
        // released and later catch-ups extend the original.
        return it == s.Blocks.end() ? std::vector<uint64_t>{} : it->second;
    });
}

namespace {

std::vector<uint64_t> ListOf(const std::unordered_map<uint64_t, std::vector<uint64_t>>& AMap, uint64_t AKey) {
    const auto it = AMap.find(AKey);
    return it == AMap.end() ? std::vector<uint64_t>{} : it->second;
}

}  // namespace

std::vector<uint64_t> TQueryIndex::AccountTransferBlocks(uint64_t AAccountID) {
    return FTransfers.Read([&](const TTransferState& s) { return ListOf(s.AccountBlocks, AAccountID); });
}

std::vector<uint64_t> TQueryIndex::TokenTransferBlocks(uint64_t ATokenID) {
    return FTransfers.Read([&](const TTransferState& s) { return ListOf(s.TokenBlocks, ATokenID); });
}

std::vector<std::pair<uint64_t, uint64_t>> TQueryIndex::TransferCounts() {
    return FTransfers.Read([](const TTransferState& s) {
        std::vector<std::pair<uint64_t, uint64_t>> out;
        out.reserve(s.TokenBlocks.size());
        for (const auto& [token, blocks] : s.TokenBlocks) out.emplace_back(token, blocks.size());
        return out;
    });
}

uint64_t TQueryIndex::TransferCount(uint64_t ATokenID) {
    return FTransfers.Read([&](const TTransferState& s) {
        const auto it = s.TokenBlocks.find(ATokenID);
        return it == s.TokenBlocks.end() ? uint64_t{0} : uint64_t{it->second.size()};
    });
}

std::vector<uint64_t> TQueryIndex::TransferBlocksByHash(const THash& AHash) {
    return FTransfers.Read([&](const TTransferState& s) { return s.ByHash.Find(LeadingKey(AHash)); });
}

std::vector<uint64_t> TQueryIndex::TransferBlocksBySign(const TSignedHash& ASign) {
    return FTransfers.Read([&](const TTransferState& s) { return s.BySign.Find(LeadingKey(ASign)); });
}

std::vector<uint64_t> TQueryIndex::TokenAccounts(uint64_t ATokenID) {
    return FTransfers.Read([&](const TTransferState& s) {
        const auto it = s.Accounts.find(ATokenID);
        return it == s.Accounts.end() ? std::vector<uint64_t>{} : it->second;
    });
}

std::vector<uint64_t> TQueryIndex::ServiceResultBlocks(uint64_t AServiceID) {
    return FServiceResults.Read([&](const TServiceResultState& s) {
        const auto it = s.Blocks.find(AServiceID);
        return it == s.Blocks.end() ? std::vector<uint64_t>{} : it->second;
    });
}

std::optional<TTokensInfoV0> TQueryIndex::Token(uint64_t ATokenID) {
    return FTokens.Read([&](const TTokenState& s) {
        // The bound is tested on the 64-bit number before the cast, so a number past the last
        // token answers nothing.
        return ATokenID < s.Tokens.size() ? s.Tokens[static_cast<size_t>(ATokenID)] : std::nullopt;
    });
}

std::vector<TTokensInfoV0> TQueryIndex::Tokens(uint64_t AFrom) {
    return FTokens.Read([&](const TTokenState& s) {
        std::vector<TTokensInfoV0> out;
        for (uint64_t n = AFrom; n < s.Tokens.size(); ++n)
            if (s.Tokens[static_cast<size_t>(n)]) out.push_back(*s.Tokens[static_cast<size_t>(n)]);
        return out;
    });
}
