#include "facade/QueryIndex.h"

#include "chain/ServiceResultChain.h"
#include "chain/TransferBlock.h"

#include <deque>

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
    if (!t || t->Header.VersionData > 1) return e;
    e.Valid = true;
    e.From = t->Trx.TransferInfo.DirectFrom;
    e.To = t->Trx.TransferInfo.DirectTo;
    e.Token = t->Trx.TransferInfo.TokenID;
    e.Amount = t->Trx.TransferInfo.Amount;
    e.Time = t->Header.UnixTime;
    e.HashKey = LeadingKey(t->Header.CurrentHash);
    e.SignKey = LeadingKey(t->Trx.OwnerSign);
    return e;
}

void TTransferState::AddSide(uint64_t AAccount, uint64_t AOther, TSide ASide, const Entry& e) {
    const auto [pair, fresh] = Blocks.try_emplace({AAccount, e.Token});
    if (fresh) InsertSorted(Accounts[e.Token], AAccount);
    TSideBlocks& side = pair->second.Sides[ASide];
    if (!side.Blocks.empty() && TimeOf(side.Blocks.back()) > e.Time) side.Ordered = false;
    side.Blocks.push_back(e.N);
    side.Sum += e.Amount;
    TAccountHistory& account = AccountBlocks[AAccount];
    if (fresh) account.Tokens.push_back(e.Token);
    account.Blocks.push_back(e.N);
    account.MinTime = std::min(account.MinTime, e.Time);
    account.MaxTime = std::max(account.MaxTime, e.Time);
    account.MaxOther = std::max(account.MaxOther, AOther);
}

void TTransferState::Apply(const std::vector<Entry>& entries) {
    // Blocks arrive in ascending order, each once, so every list grows at
    // its end.
    for (const Entry& e : entries) {
        Times.push_back(e.Valid ? e.Time : 0);
        if (!e.Valid) continue;
        TokenBlocks[e.Token].push_back(e.N);
        ByHash.Add(e.HashKey, e.N);
        BySign.Add(e.SignKey, e.N);
        // A transfer to oneself is one block of the account.
        if (e.From == e.To) {
            AddSide(e.From, e.To, sdSelf, e);
        } else {
            AddSide(e.From, e.To, sdSent, e);
            AddSide(e.To, e.From, sdReceived, e);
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

namespace {

std::vector<uint64_t> ListOf(const std::unordered_map<uint64_t, std::vector<uint64_t>>& AMap, uint64_t AKey) {
    const auto it = AMap.find(AKey);
    return it == AMap.end() ? std::vector<uint64_t>{} : it->second;
}

const TPairHistory* PairOf(const TTransferState& s, uint64_t AAccount, uint64_t AToken) {
    const auto it = s.Blocks.find({AAccount, AToken});
    return it == s.Blocks.end() ? nullptr : &it->second;
}

const TAccountHistory* AccountOf(const TTransferState& s, uint64_t AAccount) {
    const auto it = s.AccountBlocks.find(AAccount);
    return it == s.AccountBlocks.end() ? nullptr : &it->second;
}

uint64_t CountOf(const TPairHistory& p) {
    uint64_t n = 0;
    for (const TSideBlocks& side : p.Sides) n += side.Blocks.size();
    return n;
}

}  // namespace

std::vector<uint64_t> TQueryIndex::TransferBlocks(uint64_t AAccountID, uint64_t ATokenID) {
    return FTransfers.Read([&](const TTransferState& s) {
        std::vector<uint64_t> out;
        const TPairHistory* p = PairOf(s, AAccountID, ATokenID);
        if (!p) return out;
        out.reserve(static_cast<size_t>(CountOf(*p)));
        for (const TSideBlocks& side : p->Sides) {
            const auto mid = out.insert(out.end(), side.Blocks.begin(), side.Blocks.end());
            std::inplace_merge(out.begin(), mid, out.end());
        }
        return out;
    });
}

uint64_t TQueryIndex::TransferCount(uint64_t AAccountID, uint64_t ATokenID) {
    return FTransfers.Read([&](const TTransferState& s) {
        const TPairHistory* p = PairOf(s, AAccountID, ATokenID);
        return p ? CountOf(*p) : uint64_t{0};
    });
}

unsigned __int128 TQueryIndex::TransferSum(uint64_t AAccountID, uint64_t ATokenID, TSide ASide) {
    return FTransfers.Read([&](const TTransferState& s) -> unsigned __int128 {
        const TPairHistory* p = PairOf(s, AAccountID, ATokenID);
        return p ? p->Sides[ASide].Sum + p->Sides[sdSelf].Sum : 0;
    });
}

std::vector<uint64_t> TQueryIndex::AccountTransferBlocks(uint64_t AAccountID) {
    return FTransfers.Read([&](const TTransferState& s) {
        const TAccountHistory* a = AccountOf(s, AAccountID);
        return a ? a->Blocks : std::vector<uint64_t>{};
    });
}

uint64_t TQueryIndex::AccountTransferCount(uint64_t AAccountID) {
    return FTransfers.Read([&](const TTransferState& s) {
        const TAccountHistory* a = AccountOf(s, AAccountID);
        return a ? uint64_t{a->Blocks.size()} : uint64_t{0};
    });
}

std::vector<uint64_t> TQueryIndex::AccountTokens(uint64_t AAccountID) {
    return FTransfers.Read([&](const TTransferState& s) {
        const TAccountHistory* a = AccountOf(s, AAccountID);
        return a ? a->Tokens : std::vector<uint64_t>{};
    });
}

std::optional<TAccountTotals> TQueryIndex::AccountTotals(uint64_t AAccountID, int64_t AFrom, int64_t ATo) {
    return FTransfers.Read([&](const TTransferState& s) -> std::optional<TAccountTotals> {
        TAccountTotals out;
        const TAccountHistory* a = AccountOf(s, AAccountID);
        if (!a) return out;
        if (a->MinTime < AFrom || a->MaxTime > ATo) return std::nullopt;
        out.MaxOther = a->MaxOther;
        for (uint64_t token : a->Tokens) {
            const TPairHistory& p = *PairOf(s, AAccountID, token);
            TTokenTotal t;
            t.Token = token;
            t.Count = CountOf(p);
            t.FirstBlock = UINT64_MAX;
            for (const TSideBlocks& side : p.Sides)
                if (!side.Blocks.empty()) t.FirstBlock = std::min(t.FirstBlock, side.Blocks.front());
            t.Received = p.Sides[sdReceived].Sum;
            t.Sent = p.Sides[sdSent].Sum;
            t.Self = p.Sides[sdSelf].Sum;
            out.Tokens.push_back(t);
        }
        return out;
    });
}

namespace {

// The blocks of one side that lie in a time span, listed Weight times each.
struct TRun {
    const uint64_t* Data = nullptr;
    size_t Size = 0;
    uint64_t Weight = 1;
    uint64_t Token = 0;
    int64_t MinTime = INT64_MAX, MaxTime = INT64_MIN;
};

// Picks the runs of a selection. A side whose times never fall gives a slice
// of its list, found by binary search; another side is filtered into a list
// of the picker's own.
class TRunPicker {
public:
    explicit TRunPicker(const TTransferState& AState) : S(AState) {}

    void Add(const TSideBlocks& ASide, uint64_t AToken, uint64_t AWeight, int64_t AFrom, int64_t ATo) {
        if (ASide.Blocks.empty() || AFrom > ATo) return;
        TRun run;
        run.Weight = AWeight;
        run.Token = AToken;
        if (ASide.Ordered) {
            const auto& b = ASide.Blocks;
            const auto lo = std::partition_point(b.begin(), b.end(), [&](uint64_t n) { return S.TimeOf(n) < AFrom; });
            const auto hi = std::partition_point(lo, b.end(), [&](uint64_t n) { return S.TimeOf(n) <= ATo; });
            if (lo == hi) return;
            run.Data = &*lo;
            run.Size = static_cast<size_t>(hi - lo);
            run.MinTime = S.TimeOf(*lo);
            run.MaxTime = S.TimeOf(*(hi - 1));
        } else {
            std::vector<uint64_t>& own = FOwn.emplace_back();
            for (uint64_t n : ASide.Blocks) {
                const int64_t t = S.TimeOf(n);
                if (t < AFrom || t > ATo) continue;
                own.push_back(n);
                run.MinTime = std::min(run.MinTime, t);
                run.MaxTime = std::max(run.MaxTime, t);
            }
            if (own.empty()) return;
            run.Data = own.data();
            run.Size = own.size();
        }
        Runs.push_back(run);
    }

    // (first, last) block time of the runs.
    std::optional<std::pair<int64_t, int64_t>> Span() const {
        if (Runs.empty()) return std::nullopt;
        std::pair<int64_t, int64_t> span{INT64_MAX, INT64_MIN};
        for (const TRun& r : Runs) {
            span.first = std::min(span.first, r.MinTime);
            span.second = std::max(span.second, r.MaxTime);
        }
        return span;
    }

    std::vector<TRun> Runs;

private:
    const TTransferState& S;
    std::deque<std::vector<uint64_t>> FOwn;  // a deque keeps the lists in place
};

// Listings of the runs' blocks up to and including block v.
uint64_t RankThrough(const std::vector<TRun>& ARuns, uint64_t v) {
    uint64_t n = 0;
    for (const TRun& r : ARuns)
        n += r.Weight * static_cast<uint64_t>(std::upper_bound(r.Data, r.Data + r.Size, v) - r.Data);
    return n;
}

// The listings of the merged runs (ascending by block, each block Weight
// times in a row; blocks of different runs differ) at positions ATop down to
// ABottom.
std::vector<uint64_t> PageBackward(const std::vector<TRun>& ARuns, uint64_t ATop, uint64_t ABottom) {
    // The block listed at ATop: the smallest v with more than ATop listings
    // up to it.
    uint64_t lo = 0, hi = 0;
    for (const TRun& r : ARuns) hi = std::max(hi, r.Data[r.Size - 1]);
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (RankThrough(ARuns, mid) > ATop)
            hi = mid;
        else
            lo = mid + 1;
    }
    // The blocks of run i before pos[i] are still to be listed.
    std::vector<size_t> pos(ARuns.size());
    for (size_t i = 0; i < ARuns.size(); ++i)
        pos[i] = static_cast<size_t>(std::upper_bound(ARuns[i].Data, ARuns[i].Data + ARuns[i].Size, lo) - ARuns[i].Data);
    std::vector<uint64_t> out;
    out.reserve(static_cast<size_t>(ATop - ABottom + 1));
    uint64_t end = RankThrough(ARuns, lo);  // the listings still to go are at [0, end)
    while (end > ABottom) {
        size_t best = ARuns.size();
        for (size_t i = 0; i < ARuns.size(); ++i)
            if (pos[i] > 0 && (best == ARuns.size() || ARuns[i].Data[pos[i] - 1] > ARuns[best].Data[pos[best] - 1]))
                best = i;
        if (best == ARuns.size()) break;
        const uint64_t block = ARuns[best].Data[--pos[best]];
        const uint64_t begin = end - ARuns[best].Weight;  // this block's listings are at [begin, end)
        for (uint64_t k = std::min(end - 1, ATop) + 1; k-- > std::max(begin, ABottom);) out.push_back(block);
        end = begin;
    }
    return out;
}

}  // namespace

THistorySelection TQueryIndex::AccountHistory(const THistoryRequest& q) {
    return FTransfers.Read([&](const TTransferState& s) {
        THistorySelection out;
        const TAccountHistory* a = AccountOf(s, q.Account);
        if (!a) return out;
        out.MaxOther = a->MaxOther;
        // A transfer in [EverFrom, EverTo]: the first and last times answer
        // unless the span lies strictly between them.
        if (q.EverFrom > q.EverTo || a->MaxTime < q.EverFrom || a->MinTime > q.EverTo)
            out.Any = false;
        else if (a->MinTime >= q.EverFrom || a->MaxTime <= q.EverTo)
            out.Any = true;
        else
            out.Any = std::any_of(a->Blocks.begin(), a->Blocks.end(), [&](uint64_t n) {
                const int64_t t = s.TimeOf(n);
                return t >= q.EverFrom && t <= q.EverTo;
            });

        TRunPicker selected(s), ever(s);
        for (const auto& [token, weight] : q.Weights) {
            const TPairHistory* p = PairOf(s, q.Account, token);
            if (!p || weight == 0) continue;
            for (size_t side = 0; side < sdCount; ++side) {
                ever.Add(p->Sides[side], token, weight, q.EverFrom, q.EverTo);
                const bool wanted = side == sdSelf ? q.Received || q.Sent : side == sdReceived ? q.Received : q.Sent;
                if (wanted) selected.Add(p->Sides[side], token, weight, q.From, q.To);
            }
        }
        out.Ever = ever.Span();
        out.Selected = selected.Span();
        for (const TRun& r : selected.Runs) out.Count += r.Weight * r.Size;

        for (const TRun& r : selected.Runs) {
            const auto at = std::find_if(out.FirstBlocks.begin(), out.FirstBlocks.end(),
                                         [&](const auto& f) { return f.second == r.Token; });
            if (at == out.FirstBlocks.end())
                out.FirstBlocks.emplace_back(r.Data[0], r.Token);
            else
                at->first = std::min(at->first, r.Data[0]);
        }
        std::sort(out.FirstBlocks.begin(), out.FirstBlocks.end());

        if (q.Take > 0 && q.Skip >= 0 && static_cast<uint64_t>(q.Skip) < out.Count) {
            const uint64_t top = out.Count - 1 - static_cast<uint64_t>(q.Skip);
            const uint64_t take = static_cast<uint64_t>(q.Take);
            out.Page = PageBackward(selected.Runs, top, top + 1 > take ? top + 1 - take : 0);
        }
        return out;
    });
}

std::vector<uint64_t> TQueryIndex::TokenTransferPage(uint64_t ATokenID, int64_t ASkip, int64_t ATake) {
    return FTransfers.Read([&](const TTransferState& s) {
        std::vector<uint64_t> out;
        const auto it = s.TokenBlocks.find(ATokenID);
        if (it == s.TokenBlocks.end() || ATake <= 0 || ASkip < 0) return out;
        const std::vector<uint64_t>& b = it->second;
        if (static_cast<uint64_t>(ASkip) >= b.size()) return out;
        const size_t top = b.size() - 1 - static_cast<size_t>(ASkip);
        const uint64_t take = static_cast<uint64_t>(ATake);
        const size_t bottom = top + 1 > take ? top + 1 - static_cast<size_t>(take) : 0;
        for (size_t i = top + 1; i-- > bottom;) out.push_back(b[i]);
        return out;
    });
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
