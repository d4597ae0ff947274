// The state a validator announces when the orator asks who takes part in an
// iteration. In namespace consensus: the core types have a node-state
// enumeration of the same name.
#pragma once

#include <cstdint>
#include <string>

#include "AppCore/ByteIO.h"
#include "consensus/ConsensusValues.h"
#include "consensus/RecordIO.h"

namespace consensus {

struct TNodeState {
    static constexpr int32_t MinLen = 28;

    uint16_t Size = 26;  // length of the byte form - 2
    uint64_t IDNode = 0;
    bool Enable = false;
    uint64_t IDLastBlock = 0;
    int64_t UnixTime = 0;  // Unix seconds, UTC
    THash32 HashLastBlock;

    // Size 26 and every field but UnixTime cleared.
    void Clear();
    static TNodeState Empty() { return {}; }
    bool IsEmpty() const { return *this == TNodeState{}; }
    int32_t Len() const { return static_cast<int32_t>(HashLastBlock.Len()) + 27; }

    // Clear, the arguments, UnixTime := the clock's now, Size := Len - 2.
    void SetState(uint64_t AIDNode, bool AEnable, uint64_t AIDLastBlock, const THash32& AHashLastBlock);

    // The fields as stored (Size is not recomputed).
    TBytes ToBytes() const { return WriteFields(*this, static_cast<size_t>(Len())); }
    // The cleared record for input shorter than 28 bytes or a hash that runs
    // past the input; Size is not compared with the input length.
    static TNodeState FromBytes(TByteView AData);
    std::string ToString() const;

    template <class S>
    void Fields(S& s) { s(Size, IDNode, Enable, IDLastBlock, UnixTime, HashLastBlock); }
    friend bool operator==(const TNodeState&, const TNodeState&) = default;
};

}  // namespace consensus
