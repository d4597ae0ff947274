// The service index: service id -> name and name -> service id. Names are
// compared over all 32 bytes, padding included, as the service chain keeps
// them unique; a name that finds nothing answers 0. Record 0 stands for no
// service.
#pragma once

#include <optional>
#include <string>

#include "AppCore/Logs.h"
#include "chain/FastIndexRecords.h"
#include "chain/PositionalIndex.h"

struct TServiceIndexTraits {
    using Record = TServiceIndex;
    using Key = TName;
    using MapKey = TName;
    static constexpr const char* ClassName = "TFastIndexService";
    static constexpr uint64_t Missing = 0;
    static constexpr bool FindsRecord0 = false;
    static TLogs& Log() { return BlockChainLogs; }
    static uint64_t IdOf(const Record& r) { return r.ServiceID; }
    static const Key& KeyOf(const Record& r) { return r.ServiceName; }
    static Record Make(uint64_t id, const Key& k) { return Record{id, k}; }
    static std::optional<MapKey> MapKeyOf(const Key& k) { return k; }
};

using TFastIndexService = TPositionalIndex<TServiceIndexTraits>;
