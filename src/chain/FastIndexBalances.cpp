#include "chain/FastIndexBalances.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "AppCore/Logs.h"
#include "AppCore/Types.h"
#include "platform/AtomicFile.h"

namespace {

constexpr const char* kClass = "TFastIndexBalances";
// The most records a checkpoint rewrites with one write.
constexpr size_t kRunLimit = 4096;

// The state file: the transfer block the balances include, and whether the
// flush that wrote them finished.
struct TBalancesState {
    uint64_t Applied = 0;
    uint8_t Finished = 0;
    template <class S>
    void Fields(S& s) {
        s(Applied, Finished);
    }
};

// Makes room for one more element, growing geometrically, so that the
// push_back that follows cannot fail.
template <class Vec>
void ReserveOneMore(Vec& v) {
    if (v.size() == v.capacity()) v.reserve(v.capacity() < 8 ? 8 : v.capacity() * 2);
}

// The initial speaker's rule, by the fact fixed at start: the same for a
// block written now and for one taken again when the index is completed.
bool InitialSpeakerRule(uint64_t ATokenID) { return ATokenID == 1 && InitialSpeaker.load(); }

// One credit or debit of a balance that may not exist yet.
struct TStep {
    bool Exists;
    uint64_t Value;
    bool Wrapped;
};
TStep Apply(bool exists, uint64_t value, uint64_t tokenID, uint64_t amount, bool plus) {
    if (!exists) return plus ? TStep{true, amount, false} : TStep{false, 0, false};
    // An unsigned sum has wrapped exactly when it is smaller than a term: 2^64 - 1 plus 2 gives 1.
    // A debit wraps when it exceeds the balance: 5 minus 7 gives 2^64 - 2.
    if (plus || InitialSpeakerRule(tokenID)) return {true, value + amount, value + amount < value};
    return {true, value - amount, amount > value};
}

}  // namespace

size_t TFastIndexBalances::TPairHash::operator()(const TPair& p) const noexcept {
    uint64_t h = p.AccountID * 0x9E3779B97F4A7C15ull;
    h ^= p.TokenID + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    return static_cast<size_t>(h ^ (h >> 29));
}

TFastIndexBalances::TFastIndexBalances(const std::string& AName)
    : TFastIndexBalances(AName, TFastIndexStore::DefaultFolder()) {}

// FStatePath is built from Store.Path(), so Store must stay declared before it in the class.
TFastIndexBalances::TFastIndexBalances(const std::string& AName, const std::string& AFolder)
    : FName(AName),
      Store(AName, AFolder, TBalancesIndex::Version, TBalancesIndex::Size, true),
      FStatePath(Store.Path() + "State") {
    Load();
}

void TFastIndexBalances::Clear() {
    Balances.clear();
    ByPair.Clear();
    ByAccount.clear();
    Dirty.clear();
    IsDirty.clear();
    Undo.clear();
    FStored = 0;
    FDamaged = false;
}

void TFastIndexBalances::Add(const TBalancesIndex& rec) {
    // Every allocation comes first: the record is taken whole or not at all.
    const auto pos = static_cast<uint32_t>(Balances.size());
    ReserveOneMore(Balances);
    ReserveOneMore(IsDirty);
    std::vector<uint32_t>& ofAccount = ByAccount[rec.AccountID];
    ReserveOneMore(ofAccount);
    ByPair.Emplace(TPair{rec.AccountID, rec.TokenID}, pos);  // an earlier record keeps the pair
    Balances.push_back(rec);
    IsDirty.push_back(false);
    ofAccount.push_back(pos);
}

void TFastIndexBalances::RemoveLast() {
    const auto pos = static_cast<uint32_t>(Balances.size() - 1);
    const TBalancesIndex& rec = Balances.back();
    const TPair pair{rec.AccountID, rec.TokenID};
    // A later duplicate of a pair never took the map entry, so the entry goes only when it names
    // this very record.
    if (const uint32_t* first = ByPair.Find(pair); first && *first == pos) ByPair.Erase(pair);
    const auto it = ByAccount.find(rec.AccountID);
    if (it != ByAccount.end()) {
        it->second.pop_back();
        if (it->second.empty()) ByAccount.erase(it);
    }
    // Dirty needs no change: Checkpoint refuses to run while Undo holds entries, so a record being
    // taken back was never stored and never marked.
    IsDirty.pop_back();
    Balances.pop_back();
}

void TFastIndexBalances::Load() {
    Clear();
    const uint64_t last = Store.LastRecord();
    if (last == UINT64_MAX) {  // not even image 0 is stored
        FDamaged = true;
        return;
    }
    Balances.reserve(static_cast<size_t>(last) + 1);
    const auto take = [this](uint64_t, const TBalancesIndex& rec) {
        Add(rec);
        return true;
    };
    const std::optional<uint64_t> stop = Store.ReadRecords<TBalancesIndex>(0, take);
    FStored = Balances.size();
    if (stop) {
        BlockChainLogs.DoError(std::string(kClass) + ".Create", " ERROR record " + UInt64Text(*stop) + " of " +
                                                                    Store.Path() +
                                                                    " cannot be read; the index must be built again");
        FDamaged = true;
        return;
    }

    // Without a state file only an index holding just record 0 counts as complete, through block
    // 0. With more records FApplied is left alone, which after construction means that the
    // included block is unknown.
    std::ifstream in(FStatePath, std::ios::binary);
    if (!in) {
        FStateFinished = false;
        if (last == 0) FApplied = 0;  // a new index includes no transfer
        return;
    }
    const TBytes state((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TBalancesState st;
    if (FromBytesExact(state, st) && st.Finished == 1) {
        FApplied = st.Applied;
        FStateFinished = true;
    }
}

// The pointer goes stale once Add grows Balances, so use it under the caller's lock and before any
// addition.
const TBalancesIndex* TFastIndexBalances::Find(uint64_t AAccountID, uint64_t ATokenID) const {
    const uint32_t* pos = ByPair.Find(TPair{AAccountID, ATokenID});
    return pos ? &Balances[*pos] : nullptr;
}

bool TFastIndexBalances::BalanceExist(uint64_t AAccountID, uint64_t ATokenID) const {
    std::shared_lock lock(FLock);
    return Find(AAccountID, ATokenID) != nullptr;
}

uint64_t TFastIndexBalances::GetBalance(uint64_t AAccountID, uint64_t ATokenID) const {
    std::shared_lock lock(FLock);
    const TBalancesIndex* rec = Find(AAccountID, ATokenID);
    return rec ? rec->Balance : 0;
}

TBytes TFastIndexBalances::GetAllBalances(uint64_t AAccountID) const {
    std::shared_lock lock(FLock);
    const auto it = ByAccount.find(AAccountID);
    if (it == ByAccount.end()) return {};
    ByteWriter w(it->second.size() * 16);
    for (uint32_t pos : it->second) w(Balances[pos].TokenID, Balances[pos].Balance);
    return w.Take();
}

void TFastIndexBalances::UpdateBalance(uint32_t pos, uint64_t balance) {
    // Room first, then the change: nothing can fail halfway.
    ReserveOneMore(Undo);
    // Only records already in the files need a rewrite; later ones are appended with whatever
    // balance they hold by then. With FStored at 10, a change to record 3 marks it dirty and a
    // change to record 12 does not.
    const bool markDirty = pos < FStored && !IsDirty[pos];
    if (markDirty) ReserveOneMore(Dirty);
    Undo.push_back({pos, false, static_cast<bool>(IsDirty[pos]), Balances[pos].Balance});
    Balances[pos].Balance = balance;
    if (markDirty) {
        IsDirty[pos] = true;
        Dirty.push_back(pos);
    }
    FChanged = true;
}

bool TFastIndexBalances::SetData(uint64_t AAccountID, uint64_t ATokenID, uint64_t ABalance, bool Plus) {
    std::unique_lock lock(FLock);
    return Change(AAccountID, ATokenID, ABalance, Plus);
}

bool TFastIndexBalances::Move(uint64_t AFrom, uint64_t ATo, uint64_t ATokenID, uint64_t AAmount) {
    std::unique_lock lock(FLock);
    const size_t mark = Undo.size();
    try {
        // Change stands first in the condition because it does the work: testing the account first
        // would skip the debit of account 0. The same holds for the credit below.
        const bool debitWrapped = Change(AFrom, ATokenID, AAmount, false) && AFrom != 0;
        const bool creditWrapped = Change(ATo, ATokenID, AAmount, true) && ATo != 0;
        return debitWrapped || creditWrapped;
    } catch (...) {
        TakeBack(mark);  // no debit without its credit
        throw;
    }
}

bool TFastIndexBalances::Change(uint64_t AAccountID, uint64_t ATokenID, uint64_t ABalance, bool Plus) {
    const TBalancesIndex* rec = Find(AAccountID, ATokenID);
    const TStep step = Apply(rec != nullptr, rec ? rec->Balance : 0, ATokenID, ABalance, Plus);
    if (rec) {
        UpdateBalance(static_cast<uint32_t>(rec - Balances.data()), step.Value);
    } else if (step.Exists) {
        // Room in the log comes before Add, so a record can never be added without the entry that
        // takes it back.
        ReserveOneMore(Undo);
        Add(TBalancesIndex{AAccountID, ATokenID, step.Value});
        Undo.push_back({static_cast<uint32_t>(Balances.size() - 1), true, false, 0});
        FChanged = true;
    }
    return step.Wrapped;
}

size_t TFastIndexBalances::Mark() const {
    std::shared_lock lock(FLock);
    return Undo.size();
}

void TFastIndexBalances::RollbackTo(size_t mark) {
    std::unique_lock lock(FLock);
    TakeBack(mark);
}

void TFastIndexBalances::TakeBack(size_t mark) {
    // Newest first, so that an added record is again the last one when its turn comes, and a
    // balance changed from 10 to 15 to 12 returns to 15 and then to 10.
    while (Undo.size() > mark) {
        const TUndo u = Undo.back();
        Undo.pop_back();
        if (u.Added) {
            RemoveLast();
            continue;
        }
        Balances[u.Pos].Balance = u.OldBalance;
        if (!u.WasDirty && IsDirty[u.Pos]) {
            // The change that marked it is undone last-first, so its entry
            // is the newest.
            IsDirty[u.Pos] = false;
            Dirty.pop_back();
        }
    }
}

void TFastIndexBalances::Commit() {
    std::unique_lock lock(FLock);
    // Marks taken before this point lose their meaning, because they count entries of the log that
    // is emptied here.
    Undo.clear();
}

bool TFastIndexBalances::TransferWraps(uint64_t AFrom, uint64_t ATo, uint64_t ATokenID, uint64_t AAmount) const {
    std::shared_lock lock(FLock);
    const TBalancesIndex* from = Find(AFrom, ATokenID);
    const TStep debit = Apply(from != nullptr, from ? from->Balance : 0, ATokenID, AAmount, false);
    TStep before{false, 0, false};
    // A transfer to oneself credits the balance the debit left, as Move does. With 2^64 - 1 and an
    // amount of 3, the debit gives 2^64 - 4 and the credit fits; crediting the original balance
    // would report a false wrap.
    if (ATo == AFrom) {
        before = debit;
    } else if (const TBalancesIndex* to = Find(ATo, ATokenID)) {
        before = {true, to->Balance, false};
    }
    const TStep credit = Apply(before.Exists, before.Value, ATokenID, AAmount, true);
    return (debit.Wrapped && AFrom != 0) || (credit.Wrapped && ATo != 0);
}

bool TFastIndexBalances::WriteState(uint64_t applied, bool finished) {
    std::string error;
    const TBytes bytes = ToBytesOf(TBalancesState{applied, static_cast<uint8_t>(finished ? 1 : 0)});
    if (!platform::WriteFileAtomic(FStatePath, bytes, 0644, &error)) {
        BlockChainLogs.DoError(std::string(kClass) + ".Flush", " ERROR " + error);
        return false;
    }
    FStateFinished = finished;
    return true;
}

bool TFastIndexBalances::WriteFiles() {
    if (FStoreDamaged) {
        // The files may hold records memory does not: they are made again.
        Store.Reset();
        // After the reset only image 0 exists. Records 1 and up are all appended below with their
        // current balances, so no dirty mark is needed.
        for (uint32_t pos : Dirty) IsDirty[pos] = false;
        Dirty.clear();
        FStored = 1;
        FStoreDamaged = false;
        if (!Store.Rewrite(0, ToBytesOf(Balances[0]))) return false;
    }
    bool ok = true;
    // Runs of neighbouring records are written with one call each. No batch
    // is open here, so the order of Dirty no longer serves an undo.
    std::sort(Dirty.begin(), Dirty.end());
    // Dirty positions 3, 4, 5, 9 become two writes: three records from 3, then one at 9.
    for (size_t i = 0; i < Dirty.size();) {
        size_t end = i + 1;
        while (end < Dirty.size() && end - i < kRunLimit && Dirty[end] == Dirty[end - 1] + 1) ++end;
        ByteWriter run((end - i) * TBalancesIndex::Size);
        for (size_t k = i; k < end; ++k) run.Put(Balances[Dirty[k]]);
        // RewriteRun is called before ok is tested, so one failed run does not keep the others
        // from being tried.
        ok = Store.RewriteRun(Dirty[i], run.Bytes()) && ok;
        i = end;
    }
    // Appending stops at the first failure, since a record's position in the file is its position
    // in Balances and a gap would shift the rest.
    for (size_t i = FStored; ok && i < Balances.size(); ++i) ok = Store.Append(ToBytesOf(Balances[i]));
    if (!ok) Store.DropPending();
    ok = ok && Store.Sync();
    // What the files hold now. Rewrites that failed to reach the disk stay
    // marked and are written again.
    const uint64_t held = Store.LastRecord() + 1;
    if (held > Balances.size()) FStoreDamaged = true;
    // With 10 images held and 12 records in memory, the next checkpoint appends the last two. When
    // no image is stored LastRecord is UINT64_MAX, so held wraps to 0 and every record is
    // appended.
    FStored = static_cast<size_t>(std::min<uint64_t>(held, Balances.size()));
    if (!ok) return false;
    for (uint32_t pos : Dirty) IsDirty[pos] = false;
    Dirty.clear();
    return true;
}

bool TFastIndexBalances::Checkpoint(uint64_t appliedThrough) {
    std::unique_lock lock(FLock);
    // A change written now could still be rolled back in memory, leaving the files with a balance
    // no block accounts for.
    if (!Undo.empty()) {
        BlockChainLogs.DoError(std::string(kClass) + ".Checkpoint", " ERROR changes of an open batch are pending");
        return false;
    }
    // A new block number alone does not stop here: with no balance changed, the state file must
    // still name the later block.
    if (!FChanged && !FStoreDamaged && FStateFinished && FApplied == appliedThrough) return true;
    try {
        // Mark the stored balances unfinished before any of them changes.
        if (FStateFinished && !WriteState(FApplied.value_or(0), false)) return false;
        if (!WriteFiles()) return false;  // the state stays unfinished: a crash now rebuilds the index
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(std::string(kClass) + ".Checkpoint", std::string(" ERROR ") + e.what());
        FStoreDamaged = true;
        return false;
    }
    // Clearing this before the state is written loses nothing: if that write fails, FStateFinished
    // is still false and the next call does not take the early return.
    FChanged = false;
    if (!WriteState(appliedThrough, true)) return false;
    FApplied = appliedThrough;
    return true;
}

bool TFastIndexBalances::Damaged() const {
    std::shared_lock lock(FLock);
    return FDamaged;
}

void TFastIndexBalances::Reset() {
    std::unique_lock lock(FLock);
    std::error_code ec;
    // The state file goes first, so a crash during the reset cannot leave a finished state beside
    // emptied files.
    std::filesystem::remove(FStatePath, ec);
    FStateFinished = false;
    Store.Reset();
    Load();
    FChanged = false;
}

std::vector<TBalancesIndex> TFastIndexBalances::Entries() const {
    std::shared_lock lock(FLock);
    return Balances;
}

uint64_t BalanceIn(TByteView AAllBalances, uint64_t ATokenID) {
    ByteReader r(AAllBalances);
    // Entries are 16 bytes, id then amount, and a shorter tail is ignored. The first match wins,
    // which agrees with GetBalance when a pair has duplicate records.
    while (r.Remaining() >= 16) {
        uint64_t id = 0, amount = 0;
        r.Get(id);
        r.Get(amount);
        if (id == ATokenID) return amount;
    }
    return 0;
}
