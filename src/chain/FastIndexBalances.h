// The balances index: the balance of every (account, token) pair in base units
// of the token. The list holds the records in file order (record 0 is the
// all-zero record of image 0); maps from pair and from account to positions
// answer every lookup as a walk of the list would (the first record of a
// pair), without the walk.
//
// Changed balances are written over their images when the index is flushed,
// and a state file beside the index (its name + "State") tells which transfer
// block the stored balances include: it is marked unfinished before a flush
// writes anything and finished, with the block number, after the flush. So an
// index that a crash left behind its chain is completed from the missing
// blocks, and one that a crash left half-written is built again.
#pragma once

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "AppCore/ByteIO.h"
#include "chain/FastIndexRecords.h"
#include "chain/FastIndexStore.h"
#include "chain/FlatMap.h"

class TFastIndexBalances {
public:
    // Opens (creating when missing) the index AName in the fast-index folder
    // of the running network, or in AFolder, and loads every record. Throws
    // when the files cannot be opened; a record that cannot be read is
    // logged and marks the index Damaged.
    explicit TFastIndexBalances(const std::string& AName);
    TFastIndexBalances(const std::string& AName, const std::string& AFolder);
    TFastIndexBalances(const TFastIndexBalances&) = delete;
    TFastIndexBalances& operator=(const TFastIndexBalances&) = delete;

    bool BalanceExist(uint64_t AAccountID, uint64_t ATokenID) const;
    // The balance of the pair's first record; 0 when it has none.
    uint64_t GetBalance(uint64_t AAccountID, uint64_t ATokenID) const;
    // For each record of the account in list order, its TokenID and its
    // Balance, 8 bytes little-endian each; empty when the account has none.
    TBytes GetAllBalances(uint64_t AAccountID) const;

    // Credits (Plus) or debits the pair by ABalance, in unsigned 64-bit
    // arithmetic: a debit of a pair without a record changes nothing, a credit
    // of one creates it. On the initial speaker a debit of an existing pair of
    // token 1 adds. True when the sum or difference wrapped around 2^64.
    bool SetData(uint64_t AAccountID, uint64_t ATokenID, uint64_t ABalance, bool Plus);
    // True when a transfer (the debit of AFrom, then the credit of ATo) would
    // wrap the balance of an account other than 0. Changes nothing.
    bool TransferWraps(uint64_t AFrom, uint64_t ATo, uint64_t ATokenID, uint64_t AAmount) const;

    // Puts every change on the disk and records that the balances include
    // transfer block `appliedThrough`.
    bool Flush(uint64_t appliedThrough);
    // The transfer block the stored balances included when the index was
    // loaded: 0 for a new index, nothing when unknown (no state, or a flush
    // that did not finish).
    std::optional<uint64_t> AppliedThrough() const { return FApplied; }
    bool Damaged() const;
    // Forgets every record: the files are created again with record 0 only.
    void Reset();

    // A copy of the list, in file order.
    std::vector<TBalancesIndex> Entries() const;

private:
    struct TPair {
        uint64_t AccountID;
        uint64_t TokenID;
        bool operator==(const TPair&) const = default;
    };
    struct TPairHash {
        size_t operator()(const TPair& p) const noexcept;
    };

    void Clear();
    void Add(const TBalancesIndex& rec);
    void Load();
    const TBalancesIndex* Find(uint64_t AAccountID, uint64_t ATokenID) const;
    // Gives the pair's first record the balance of `rec` and marks its image
    // for rewriting at the next flush.
    void UpdateBalance(const TBalancesIndex& rec);
    bool WriteState(uint64_t applied, bool finished);

    mutable std::shared_mutex FLock;
    std::string FName;
    TFastIndexStore Store;
    std::string FStatePath;
    std::vector<TBalancesIndex> Balances;
    TFlatMap<TPair, uint32_t, TPairHash> ByPair;               // first record of a pair
    std::unordered_map<uint64_t, std::vector<uint32_t>> ByAccount;        // records of an account
    std::vector<uint32_t> Dirty;    // positions whose image must be rewritten
    std::vector<bool> IsDirty;      // by position
    bool FChanged = false;          // something changed since the last flush
    bool FStateFinished = false;    // what the state file on disk says
    std::optional<uint64_t> FApplied;
    bool FDamaged = false;
};
