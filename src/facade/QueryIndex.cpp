#include "facade/QueryIndex.h"

#include "chain/ServiceResultChain.h"
#include "chain/TransferBlock.h"

namespace {

// Puts AValue into the ascending vector AList unless it is there; values
// mostly arrive in ascending order, so the usual case is an append.
void InsertSorted(std::vector<uint64_t>& AList, uint64_t AValue) {
    if (AList.empty() || AList.back() < AValue) {
        AList.push_back(AValue);
        return;
    }
    const auto at = std::lower_bound(AList.begin(), AList.end(), AValue);
    if (at == AList.end() || *at != AValue) AList.insert(at, AValue);
}

}  // namespace

TTransferState::Entry TTransferState::Extract(uint64_t n, const TBaseBlock* block) {
    Entry e;
    e.N = n;
    const auto* t = dynamic_cast<const TTransferBlockV0*>(block);
    if (!t) return e;
    e.Valid = true;
    e.From = t->Trx.TransferInfo.DirectFrom;
    e.To = t->Trx.TransferInfo.DirectTo;
    e.Token = t->Trx.TransferInfo.TokenID;
    return e;
}

void TTransferState::Apply(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        if (!e.Valid) continue;
        ++Count[e.Token];
        for (uint64_t account : {e.From, e.To}) {
            std::vector<uint64_t>& blocks = Blocks[{account, e.Token}];
            // A transfer to oneself is one block of the account.
            if (!blocks.empty() && blocks.back() == e.N) continue;
            if (blocks.empty()) InsertSorted(Accounts[e.Token], account);
            blocks.push_back(e.N);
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
    for (const Entry& e : entries) Tokens.push_back(e.Info);
}

std::vector<uint64_t> TQueryIndex::TransferBlocks(uint64_t AAccountID, uint64_t ATokenID) {
    return FTransfers.Read([&](const TTransferState& s) {
        const auto it = s.Blocks.find({AAccountID, ATokenID});
        return it == s.Blocks.end() ? std::vector<uint64_t>{} : it->second;
    });
}

std::vector<std::pair<uint64_t, uint64_t>> TQueryIndex::TransferCounts() {
    return FTransfers.Read([](const TTransferState& s) {
        return std::vector<std::pair<uint64_t, uint64_t>>(s.Count.begin(), s.Count.end());
    });
}

uint64_t TQueryIndex::TransferCount(uint64_t ATokenID) {
    return FTransfers.Read([&](const TTransferState& s) {
        const auto it = s.Count.find(ATokenID);
        return it == s.Count.end() ? uint64_t{0} : it->second;
    });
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
