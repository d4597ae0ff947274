// The service index: service id -> name and name -> service id. Names are
// looked up by their trimmed text (padding, blanks and control characters at
// the ends do not count); an empty name and a name that finds nothing answer 0.
#pragma once

#include <optional>
#include <string>

#include "AppCore/Logs.h"
#include "chain/FastIndexRecords.h"
#include "chain/PositionalIndex.h"

struct TServiceIndexTraits {
    using Record = TServiceIndex;
    using Key = TName;
    using MapKey = std::string;
    static constexpr const char* ClassName = "TFastIndexService";
    static constexpr uint64_t Missing = 0;
    static constexpr bool FindsRecord0 = false;
    static TLogs& Log() { return BlockChainLogs; }
    static uint64_t IdOf(const Record& r) { return r.ServiceID; }
    static const Key& KeyOf(const Record& r) { return r.ServiceName; }
    static Record Make(uint64_t id, const Key& k) { return Record{id, k}; }
    static std::optional<MapKey> MapKeyOf(const Key& k) {
        std::string text = TrimText(k.ToString());
        if (text.empty()) return std::nullopt;
        return text;
    }
};

using TFastIndexService = TPositionalIndex<TServiceIndexTraits>;
