// A fast index whose record k describes id k of its chain (accounts, tokens,
// services): a list of the records in file order mirrored in memory, with a
// map from key to id for lookups. A lookup answers what a walk of the list in
// order would answer (the first record with the key), at the cost of one map
// probe. Readers share the lock; SetData and Reset take it alone. The lock is
// a leaf: nothing is called under it but the index's own file.
//
// Records are taken in memory as their blocks are written. Records[0,
// FCommitted) belong to blocks on the disk (Commit), the rest to the chain's
// open batch, which RollbackTo takes back exactly. Records[0, FStored) are in
// the files: Checkpoint appends the committed records the files lack, so the
// files only ever hold records of blocks on the disk, and after a crash they
// lag behind the chain and are completed from its blocks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "AppCore/ByteIO.h"
#include "AppCore/Logs.h"
#include "chain/FastIndexStore.h"
#include "chain/FlatMap.h"

// Traits describe one index:
//   Record, Key, MapKey       the record, its key field and the map's key
//   ClassName                 for log labels
//   Log()                     the logger of load failures
//   Missing                   what a failed lookup answers
//   FindsRecord0              whether record 0 (all zero) answers lookups
//   IdOf, KeyOf, Make         field access and construction
//   MapKeyOf(key)             the map key; nothing when the key never matches
template <class Traits>
class TPositionalIndex {
public:
    using Record = typename Traits::Record;
    using Key = typename Traits::Key;
    using MapKey = typename Traits::MapKey;

    // Opens the index file pair AName in the fast-index folder of the running
    // network (or in AFolder) and loads every record. Throws when the files
    // cannot be opened; a record that cannot be read or does not describe the
    // id of its position is logged and marks the index Damaged.
    explicit TPositionalIndex(const std::string& AName)
        : TPositionalIndex(AName, TFastIndexStore::DefaultFolder()) {}
    TPositionalIndex(const std::string& AName, const std::string& AFolder)
        : FName(AName), Store(AName, AFolder, Record::Version, Record::Size, false) {
        Load();
    }
    TPositionalIndex(const TPositionalIndex&) = delete;
    TPositionalIndex& operator=(const TPositionalIndex&) = delete;

    const std::string& Name() const { return FName; }
    const std::string& Path() const { return Store.Path(); }

    // The id of the first record with this key; Traits::Missing when none.
    uint64_t GetID(const Key& key) const {
        const std::optional<MapKey> mk = Traits::MapKeyOf(key);
        if (!mk) return Traits::Missing;
        std::shared_lock lock(FLock);
        const uint64_t* id = ByKey.Find(*mk);
        return id ? *id : Traits::Missing;
    }
    // The key of record AID; the zero key for 0 and for an id past the last.
    Key GetName(uint64_t AID) const {
        std::shared_lock lock(FLock);
        if (AID == 0 || AID >= Records.size()) return Key{};
        return Traits::KeyOf(Records[AID]);
    }
    // Appends the record {AID, key}; the list takes it only once the file
    // has. Nothing checks that the key is new: the owning chain's rule does.
    // An id that is not the next position is logged, since lookups by id then
    // no longer agree with lookups by key.
    // The record stays in memory until a Checkpoint writes it. False, with
    // nothing taken, when it cannot be added.
    bool SetData(uint64_t AID, const Key& key) {
        std::unique_lock lock(FLock);
        if (AID != Records.size())
            Traits::Log().DoError(Label("SetData"), " ERROR record " + UInt64Text(Records.size()) + " of " +
                                                        Store.Path() + " is given the id " + UInt64Text(AID));
        try {
            Add(Traits::Make(AID, key));
        } catch (const std::exception& e) {
            Traits::Log().DoError(Label("SetData"), std::string(" ERROR ") + e.what());
            return false;
        }
        return true;
    }
    // The number of records (record 0 included).
    size_t Count() const {
        std::shared_lock lock(FLock);
        return Records.size();
    }
    // Forgets the records from position `count` on (never committed ones).
    void RollbackTo(size_t count) {
        std::unique_lock lock(FLock);
        count = std::max(count, FCommitted);
        while (Records.size() > count) {
            const Record& rec = Records.back();
            if (const std::optional<MapKey> mk = Traits::MapKeyOf(Traits::KeyOf(rec))) {
                const uint64_t* id = ByKey.Find(*mk);
                if (id && *id == Traits::IdOf(rec)) ByKey.Erase(*mk);
            }
            Records.pop_back();
        }
    }
    // The records taken so far belong to blocks on the disk.
    void Commit() {
        std::unique_lock lock(FLock);
        FCommitted = Records.size();
    }
    // The id of the last record (0 when the index holds only record 0).
    uint64_t GetLastID() const {
        std::shared_lock lock(FLock);
        return Records.size() - 1;
    }
    // True when loading met a record it could not take.
    bool Damaged() const {
        std::shared_lock lock(FLock);
        return FDamaged;
    }
    // Writes the committed records the files lack and puts them on the disk.
    // False (logged by the file layer) when they cannot be: the files then
    // hold what they held (or more whole records), and the next Checkpoint
    // writes the rest; a file that cannot be cut back is made again.
    bool Checkpoint() {
        std::unique_lock lock(FLock);
        if (FStored == FCommitted && !FStoreDamaged) return true;
        try {
            if (FStoreDamaged) {
                Store.Reset();
                FStored = 1;
                FStoreDamaged = false;
            }
            bool ok = true;
            for (size_t i = FStored; ok && i < FCommitted; ++i) ok = Store.Append(ToBytesOf(Records[i]));
            if (!ok) Store.DropPending();
            ok = ok && Store.Sync();
            // What the files hold now: the flushed records survive a failure
            // of the index-file flush; a failed data flush dropped them all.
            const uint64_t held = Store.LastRecord() + 1;
            if (held > FCommitted) FStoreDamaged = true;
            FStored = static_cast<size_t>(std::min<uint64_t>(held, FCommitted));
            return ok;
        } catch (const std::exception& e) {
            Traits::Log().DoError(Label("Checkpoint"), std::string(" ERROR ") + e.what());
            FStoreDamaged = true;
            return false;
        }
    }
    // Forgets every record: the files are created again with record 0 only.
    void Reset() {
        std::unique_lock lock(FLock);
        Store.Reset();
        Clear();
    }

private:
    std::string Label(const char* op) const { return std::string(Traits::ClassName) + "." + op; }

    void Clear() {
        Records.assign(1, Record{});
        ByKey.Clear();
        FDamaged = false;
        FCommitted = FStored = 1;
        if constexpr (Traits::FindsRecord0) AddKey(Records[0]);
    }
    void AddKey(const Record& rec) {
        if (const std::optional<MapKey> mk = Traits::MapKeyOf(Traits::KeyOf(rec)))
            ByKey.Emplace(*mk, Traits::IdOf(rec));  // an earlier record keeps the key
    }
    // Takes the record whole or not at all.
    void Add(const Record& rec) {
        Records.push_back(rec);
        try {
            AddKey(Records.back());
        } catch (...) {
            Records.pop_back();
            throw;
        }
    }
    void Load() {
        Clear();
        const uint64_t last = Store.LastRecord();
        if (last == UINT64_MAX) {  // not even image 0 is stored
            FDamaged = true;
            return;
        }
        Records.reserve(static_cast<size_t>(last) + 1);
        const std::optional<uint64_t> stop = Store.ReadRecords<Record>(1, [this](uint64_t pos, const Record& rec) {
            if (Traits::IdOf(rec) != pos) return false;
            Add(rec);
            return true;
        });
        FCommitted = FStored = Records.size();
        if (!stop) return;
        Traits::Log().DoError(Label("Create"), " ERROR record " + UInt64Text(*stop) + " of " + Store.Path() +
                                                   " is not the record of id " + UInt64Text(*stop) +
                                                   "; the index must be built again");
        FDamaged = true;
    }

    mutable std::shared_mutex FLock;
    std::string FName;
    TFastIndexStore Store;
    // Records[k] is record k; Records[0] is the all-zero record of image 0.
    std::vector<Record> Records;
    // Key -> id of the first record with that key.
    TFlatMap<MapKey, uint64_t> ByKey;
    bool FDamaged = false;
    size_t FCommitted = 1;
    size_t FStored = 1;
    // True when the files may hold records that memory does not.
    bool FStoreDamaged = false;
};
