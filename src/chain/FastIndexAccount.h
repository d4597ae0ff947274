// The account index: account id -> address and address -> account id. Record
// 0 (the genesis account, zero address) answers lookups like any other; a
// lookup that finds nothing answers all ones.
#pragma once

#include <optional>

#include "AppCore/Logs.h"
#include "chain/FastIndexRecords.h"
#include "chain/PositionalIndex.h"

struct TAccountIndexTraits {
    using Record = TAccountIndex;
    using Key = THash;
    using MapKey = THash;
    static constexpr const char* ClassName = "TFastIndexAccount";
    static constexpr uint64_t Missing = UINT64_MAX;
    static constexpr bool FindsRecord0 = true;
    static TLogs& Log() { return AccountChainLog; }
    static uint64_t IdOf(const Record& r) { return r.AccountID; }
    static const Key& KeyOf(const Record& r) { return r.AccountName; }
    static Record Make(uint64_t id, const Key& k) { return Record{id, k}; }
    static std::optional<MapKey> MapKeyOf(const Key& k) { return k; }
};

using TFastIndexAccount = TPositionalIndex<TAccountIndexTraits>;
