// The balances index: the balance of every (account, token) pair in base units
// of the token. The list holds the records in file order (record 0 is the
// all-zero record of image 0); maps from pair and from account to positions
// answer every lookup as a walk of the list would (the first record of a
// pair), without the walk.
//
// Balances change in memory as transfer blocks are written; an undo log
// holds what the open batch of the chain changed, so a dropped batch is taken
// back exactly (RollbackTo) and a written one kept (Commit). The files are
// written only by Checkpoint, with committed balances only, and a state file
// beside the index (its name + "State") tells which transfer block the stored
// balances include: it is marked unfinished before a checkpoint writes
// anything and finished, with the block number, after the files are on the
// disk. Between checkpoints the files stay as the last one left them. So
// after a crash an index with a finished state is completed from the blocks
// after the one it names, and one whose checkpoint did not finish is built
// again from the chain.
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
    // A transfer: the debit of AFrom, then the credit of ATo, both or neither
    // (a failure takes the debit back). True when a balance of an account
    // other than 0 wrapped around 2^64.
    bool Move(uint64_t AFrom, uint64_t ATo, uint64_t ATokenID, uint64_t AAmount);
    // True when a transfer (the debit of AFrom, then the credit of ATo) would
    // wrap the balance of an account other than 0. Changes nothing.
    bool TransferWraps(uint64_t AFrom, uint64_t ATo, uint64_t ATokenID, uint64_t AAmount) const;

    // A mark of the changes so far, for RollbackTo.
    size_t Mark() const;
    // Takes back every change made after `mark` (never committed ones).
    // Allocates nothing, so it cannot fail.
    void RollbackTo(size_t mark);
    // The changes so far belong to blocks on the disk.
    void Commit();
    // Puts every committed change on the disk and records that the balances
    // include transfer block `appliedThrough`. Only between batches (nothing
    // uncommitted). False (logged) when it cannot: the state then stays
    // unfinished and the next Checkpoint writes every change again.
    bool Checkpoint(uint64_t appliedThrough);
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

    // One change of the open batch: a balance given a new value, or a
    // record added (always the last one).
    struct TUndo {
        uint32_t Pos;
        bool Added;
        bool WasDirty;
        uint64_t OldBalance;
    };

    void Clear();
    void Add(const TBalancesIndex& rec);
    void RemoveLast();
    void Load();
    const TBalancesIndex* Find(uint64_t AAccountID, uint64_t ATokenID) const;
    // Gives record `pos` (a pair's first record) a new balance and marks its
    // image for rewriting at the next checkpoint.
    void UpdateBalance(uint32_t pos, uint64_t balance);
    bool WriteFiles();
    // SetData and RollbackTo with the lock held.
    bool Change(uint64_t AAccountID, uint64_t ATokenID, uint64_t ABalance, bool Plus);
    void TakeBack(size_t mark);
    bool WriteState(uint64_t applied, bool finished);

    mutable std::shared_mutex FLock;
    std::string FName;
    TFastIndexStore Store;
    std::string FStatePath;
    std::vector<TBalancesIndex> Balances;
    TFlatMap<TPair, uint32_t, TPairHash> ByPair;               // first record of a pair
    std::unordered_map<uint64_t, std::vector<uint32_t>> ByAccount;        // records of an account
    std::vector<uint32_t> Dirty;    // stored positions whose image must be rewritten
    std::vector<bool> IsDirty;      // by position
    std::vector<TUndo> Undo;        // the open batch's changes, in order
    size_t FStored = 0;             // Balances[0, FStored) have images in the files
    bool FStoreDamaged = false;     // the files may hold records memory does not
    bool FChanged = false;          // something changed since the last checkpoint
    bool FStateFinished = false;    // what the state file on disk says
    std::optional<uint64_t> FApplied;
    bool FDamaged = false;
};

// The balance of token ATokenID in bytes that GetAllBalances gave; 0 when
// they hold none.
uint64_t BalanceIn(TByteView AAllBalances, uint64_t ATokenID);
