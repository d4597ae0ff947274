// The token index: token id -> symbol and symbol -> token id, the symbol's 5
// bytes compared exactly. Record 0 stands for no token; a lookup that finds
// nothing answers 0.
#pragma once

#include <optional>

#include "AppCore/Logs.h"
#include "chain/FastIndexRecords.h"
#include "chain/PositionalIndex.h"

struct TTokensIndexTraits {
    using Record = TTokensIndex;
    using Key = TSymbol;
    using MapKey = TSymbol;
    static constexpr const char* ClassName = "TFastIndexTokens";
    static constexpr uint64_t Missing = 0;
    static constexpr bool FindsRecord0 = false;
    static TLogs& Log() { return BlockChainLogs; }
    static uint64_t IdOf(const Record& r) { return r.TokenID; }
    static const Key& KeyOf(const Record& r) { return r.TokenSymbol; }
    static Record Make(uint64_t id, const Key& k) { return Record{id, k, {}}; }
    static std::optional<MapKey> MapKeyOf(const Key& k) { return k; }
};

using TFastIndexTokens = TPositionalIndex<TTokensIndexTraits>;
