// A fast index whose record k describes id k of its chain (accounts, tokens,
// services): a list of the records in file order mirrored in memory, with a
// map from key to id for lookups. A lookup answers what a walk of the list in
// order would answer (the first record with the key), at the cost of one map
// probe. Readers share the lock; SetData and Reset take it alone. The lock is
// a leaf: nothing is called under it but the index's own file.
#pragma once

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
    bool SetData(uint64_t AID, const Key& key) {
        std::unique_lock lock(FLock);
        if (AID != Records.size())
            Traits::Log().DoError(Label("SetData"), " ERROR record " + UInt64Text(Records.size()) + " of " +
                                                        Store.Path() + " is given the id " + UInt64Text(AID));
        const Record rec = Traits::Make(AID, key);
        if (!Store.Append(ToBytesOf(rec))) return false;
        Add(rec);
        return true;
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
    bool Flush() {
        std::unique_lock lock(FLock);
        return Store.Flush();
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
        if constexpr (Traits::FindsRecord0) AddKey(Records[0]);
    }
    void AddKey(const Record& rec) {
        if (const std::optional<MapKey> mk = Traits::MapKeyOf(Traits::KeyOf(rec)))
            ByKey.Emplace(*mk, Traits::IdOf(rec));  // an earlier record keeps the key
    }
    void Add(const Record& rec) {
        Records.push_back(rec);
        AddKey(Records.back());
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
};
