// What the queries look up in memory instead of scanning a chain: the numbers
// of the transfer blocks per account, per account and token (apart by side:
// received, sent, to itself, each with its amount sum), per token and by the
// leading 64 bits of each block's CurrentHash and OwnerSign; the block time of
// every transfer; per account its tokens, count and first and last times; per
// token the accounts in its transfers; per service the numbers of its result
// blocks; and every token record (a token never changes). A lookup by hash or
// signature gives candidates: the caller confirms each by reading its block.
// A history page is chosen from these lists and reads only its own blocks.
//
// Each part follows one chain and is caught up on read: a lookup first takes
// in the blocks written since the last one (the first builds the part) and
// starts the part again when the chain dropped blocks it had taken in (a
// failed flush), which shows as a shorter chain or another hash at the last
// block taken.
//
// Locks: a part's shared lock guards what it holds and is a leaf (nothing is
// called while it is held). Its catch-up lock serialises catch-ups and is
// held while blocks are read, so it comes before the chain's own locks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "AppCore/Types.h"
#include "chain/BaseChain.h"
#include "chain/FlatMap.h"
#include "chain/TokensBlock.h"

// Follows one chain into a state. TState gives:
//   static constexpr uint64_t First;   the first block number it takes
//   struct Entry;                      what it keeps of one block
//   static Entry Extract(uint64_t n, const TBaseBlock* block);  block null when unreadable
//   void Apply(const std::vector<Entry>& entries);              in block order
template <class TState>
class TChainFollower {
public:
    explicit TChainFollower(TBaseChain& AChain) : FChain(AChain) {}
    TChainFollower(const TChainFollower&) = delete;
    TChainFollower& operator=(const TChainFollower&) = delete;

    // Catches up, then runs AFn(const TState&) under the shared lock. AFn
    // must call nothing that takes a lock.
    template <class F>
    auto Read(F&& AFn) {
        CatchUp();
        std::shared_lock lock(FLock);
        return AFn(static_cast<const TState&>(FState));
    }

private:
    struct TMark {
        uint64_t Next;  // the next number to take
        THash LastHash;  // CurrentHash of block Next - 1 when taken (zero: unreadable)
    };

    TMark Mark() const {
        std::shared_lock lock(FLock);
        return {FNext, FLastHash};
    }
    THash HashAt(uint64_t n) {
        const auto b = FChain.GetBlock(n);
        return b ? b->GetHash() : THash{};
    }
    // True when the chain still holds what the state took in.
    bool Holds(const TMark& m, uint64_t last) {
        if (m.Next == TState::First) return true;
        return last + 1 >= m.Next && HashAt(m.Next - 1) == m.LastHash;
    }

    void CatchUp() {
        TMark m = Mark();
        uint64_t last = FChain.GetLastBlockID();
        if (m.Next == last + 1 && Holds(m, last)) return;

        std::lock_guard serial(FCatchUp);
        m = Mark();
        last = FChain.GetLastBlockID();
        const bool rebuild = !Holds(m, last);
        if (!rebuild && m.Next > last) return;

        const uint64_t from = rebuild ? TState::First : m.Next;
        // Blocks are read in chunks, so a first build holds one chunk of
        // entries at a time.
        constexpr uint64_t kChunk = 1u << 16;
        TState fresh;
        std::vector<typename TState::Entry> entries;
        THash lastHash = rebuild ? THash{} : m.LastHash;
        for (uint64_t start = from; start <= last;) {
            const uint64_t end = std::min(last, start + (kChunk - 1));
            entries.clear();
            entries.reserve(static_cast<size_t>(end - start + 1));
            for (uint64_t n = start; n <= end; ++n) {
                const auto b = FChain.GetBlock(n);
                entries.push_back(TState::Extract(n, b.get()));
                lastHash = b ? b->GetHash() : THash{};
            }
            if (rebuild) {
                // Built aside, so lookups meanwhile answer from the old state.
                fresh.Apply(entries);
            } else {
                std::unique_lock lock(FLock);
                FState.Apply(entries);
                FNext = end + 1;
                FLastHash = lastHash;
            }
            if (end == last) break;
            start = end + 1;
        }
        if (rebuild) {
            std::unique_lock lock(FLock);
            FState = std::move(fresh);
            FNext = last + 1 > from ? last + 1 : from;
            FLastHash = lastHash;
        }
    }

    TBaseChain& FChain;
    mutable std::shared_mutex FLock;
    std::mutex FCatchUp;
    TState FState;
    uint64_t FNext = TState::First;
    THash FLastHash;
};

// Block numbers by a 64-bit key. Most keys name one block, kept inline; the
// further blocks of a shared key are kept aside, ascending.
class TKeyedBlocks {
public:
    void Add(uint64_t AKey, uint64_t ABlock);
    // Every block of the key, ascending.
    std::vector<uint64_t> Find(uint64_t AKey) const;

private:
    TFlatMap<uint64_t, uint64_t> FFirst;
    std::unordered_map<uint64_t, std::vector<uint64_t>> FMore;
};

// The key of a hash or signature in the transfer lookups: its first 8 bytes.
template <class TRecord>
uint64_t LeadingKey(const TRecord& ARecord) {
    uint64_t key = 0;
    for (size_t i = 0; i < 8; ++i) key |= static_cast<uint64_t>(ARecord.data[i]) << (8 * i);
    return key;
}

// One side of an account's transfers in one token: its blocks, ascending.
struct TSideBlocks {
    std::vector<uint64_t> Blocks;
    unsigned __int128 Sum = 0;  // of the amounts
    bool Ordered = true;        // block times never fall along Blocks
};

// The sides of an account's transfers in one token; each block is in one.
enum TSide : size_t { sdReceived = 0, sdSent = 1, sdSelf = 2, sdCount = 3 };
struct TPairHistory {
    TSideBlocks Sides[sdCount];
};

// An account's transfers in every token.
struct TAccountHistory {
    std::vector<uint64_t> Blocks;  // ascending, each once
    std::vector<uint64_t> Tokens;  // in order of first transfer
    int64_t MinTime = INT64_MAX, MaxTime = INT64_MIN;
    uint64_t MaxOther = 0;  // the largest account number on the other side
};

// The transfers (blocks of version 0 and 1): blocks per account, per
// (account, token) and per token, the accounts per token, and the blocks by
// hash and by owner signature.
struct TTransferState {
    static constexpr uint64_t First = 1;
    struct Entry {
        uint64_t N = 0;
        bool Valid = false;  // a readable transfer
        uint64_t From = 0, To = 0, Token = 0, Amount = 0;
        int64_t Time = 0;  // the header's UnixTime
        uint64_t HashKey = 0, SignKey = 0;
    };
    static Entry Extract(uint64_t n, const TBaseBlock* block);
    void Apply(const std::vector<Entry>& entries);
    int64_t TimeOf(uint64_t n) const { return Times[static_cast<size_t>(n - First)]; }

    struct PairHash {
        size_t operator()(const std::pair<uint64_t, uint64_t>& p) const noexcept {
            return std::hash<uint64_t>{}(p.first * 0x9E3779B97F4A7C15ull ^ p.second);
        }
    };
    // (account, token) -> its transfer blocks by side.
    std::unordered_map<std::pair<uint64_t, uint64_t>, TPairHistory, PairHash> Blocks;
    std::unordered_map<uint64_t, TAccountHistory> AccountBlocks;
    // token -> its transfer blocks, ascending.
    std::unordered_map<uint64_t, std::vector<uint64_t>> TokenBlocks;
    // token -> the accounts of its transfers, ascending, each once.
    std::unordered_map<uint64_t, std::vector<uint64_t>> Accounts;
    TKeyedBlocks ByHash;  // by LeadingKey of the header's CurrentHash
    TKeyedBlocks BySign;  // by LeadingKey of the record's OwnerSign
    std::vector<int64_t> Times;  // block n's header time at n - First; 0 where no transfer

private:
    void AddSide(uint64_t AAccount, uint64_t AOther, TSide ASide, const Entry& e);
};

// Which of an account's transfers a history page is chosen from, and the page.
struct THistoryRequest {
    uint64_t Account = 0;
    // The tokens asked for, each with how often it was asked (at least once);
    // a transfer is listed once per asking.
    std::vector<std::pair<uint64_t, uint64_t>> Weights;
    bool Received = true, Sent = true;  // which sides (a transfer to itself is both)
    int64_t From = 0, To = 0;           // block times of the selection, both included
    int64_t EverFrom = 0, EverTo = 0;   // block times of the whole history, both included
    int64_t Skip = 0, Take = 0;         // newest first: skip Skip listings, list Take
};

struct THistorySelection {
    bool Any = false;    // the account has a transfer of any token in the whole history
    uint64_t Count = 0;  // listings in the selection
    std::optional<std::pair<int64_t, int64_t>> Selected, Ever;  // (first, last) block times
    std::vector<uint64_t> Page;  // block numbers of the page, newest first
    // (first selected block, token) of every token in the selection, ascending.
    std::vector<std::pair<uint64_t, uint64_t>> FirstBlocks;
    uint64_t MaxOther = 0;  // of the account
};

// One token of an account's history, all of it.
struct TTokenTotal {
    uint64_t Token = 0;
    uint64_t Count = 0;
    uint64_t FirstBlock = 0;
    unsigned __int128 Received = 0, Sent = 0, Self = 0;  // amount sums by side
};
struct TAccountTotals {
    std::vector<TTokenTotal> Tokens;  // in order of first transfer
    uint64_t MaxOther = 0;
};

// The service results: blocks per service.
struct TServiceResultState {
    static constexpr uint64_t First = 1;
    struct Entry {
        uint64_t N = 0;
        bool Valid = false;
        uint64_t Service = 0;
    };
    static Entry Extract(uint64_t n, const TBaseBlock* block);
    void Apply(const std::vector<Entry>& entries);

    std::unordered_map<uint64_t, std::vector<uint64_t>> Blocks;
};

// The token records by number, genesis included; empty where unreadable.
struct TTokenState {
    static constexpr uint64_t First = 0;
    struct Entry {
        std::optional<TTokensInfoV0> Info;
    };
    static Entry Extract(uint64_t n, const TBaseBlock* block);
    void Apply(const std::vector<Entry>& entries);

    std::vector<std::optional<TTokensInfoV0>> Tokens;
};

class TQueryIndex {
public:
    TQueryIndex(TBaseChain& ATransfers, TBaseChain& ATokens, TBaseChain& AServiceResults)
        : FTransfers(ATransfers), FTokens(ATokens), FServiceResults(AServiceResults) {}

    // The transfer blocks that move token ATokenID from or to AAccountID,
    // ascending.
    std::vector<uint64_t> TransferBlocks(uint64_t AAccountID, uint64_t ATokenID);
    uint64_t TransferCount(uint64_t AAccountID, uint64_t ATokenID);
    // The amounts the account received (ASide sdReceived) or sent (sdSent) in
    // the token, a transfer to itself counted on both.
    unsigned __int128 TransferSum(uint64_t AAccountID, uint64_t ATokenID, TSide ASide);
    // The transfer blocks from or to AAccountID in every token, ascending.
    std::vector<uint64_t> AccountTransferBlocks(uint64_t AAccountID);
    uint64_t AccountTransferCount(uint64_t AAccountID);
    // The tokens of the account's transfers, in order of first transfer.
    std::vector<uint64_t> AccountTokens(uint64_t AAccountID);
    // The account's totals per token; nothing when a transfer's block time
    // lies outside [AFrom, ATo].
    std::optional<TAccountTotals> AccountTotals(uint64_t AAccountID, int64_t AFrom, int64_t ATo);
    // The selection and page the request asks for.
    THistorySelection AccountHistory(const THistoryRequest& ARequest);
    // The token's transfer blocks newest first: ASkip skipped, ATake listed.
    std::vector<uint64_t> TokenTransferPage(uint64_t ATokenID, int64_t ASkip, int64_t ATake);
    // The transfer blocks of token ATokenID, ascending.
    std::vector<uint64_t> TokenTransferBlocks(uint64_t ATokenID);
    // Transfers per token, for every token that has any.
    std::vector<std::pair<uint64_t, uint64_t>> TransferCounts();
    uint64_t TransferCount(uint64_t ATokenID);
    // The accounts in the token's transfers, ascending.
    std::vector<uint64_t> TokenAccounts(uint64_t ATokenID);
    // The transfer blocks that may have this CurrentHash, or this OwnerSign:
    // every one that has it, and rarely others sharing its leading 64 bits;
    // ascending.
    std::vector<uint64_t> TransferBlocksByHash(const THash& AHash);
    std::vector<uint64_t> TransferBlocksBySign(const TSignedHash& ASign);
    // The result blocks of a service, ascending.
    std::vector<uint64_t> ServiceResultBlocks(uint64_t AServiceID);
    // The record of token ATokenID; nothing when the block is missing or
    // unreadable.
    std::optional<TTokensInfoV0> Token(uint64_t ATokenID);
    // The readable token records numbered AFrom and later, in number order.
    std::vector<TTokensInfoV0> Tokens(uint64_t AFrom);

private:
    TChainFollower<TTransferState> FTransfers;
    TChainFollower<TTokenState> FTokens;
    TChainFollower<TServiceResultState> FServiceResults;
};
