// The two-byte checksum of a consensus frame's payload: every peer recomputes
// it exactly so, so the rule is part of the wire format.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "AppCore/ByteIO.h"

struct TCheckSumm {
    std::array<uint8_t, 2> Data{};

    // Byte 0: the sum of the data bytes at indexes 0 and 1; byte 1: the sum of
    // the bytes from index 2 on; both modulo 256, missing bytes counting as 0.
    void SetCheckSumm(TByteView AData);

    void Clear() { Data = {}; }
    bool IsEmpty() const { return Data == std::array<uint8_t, 2>{}; }
    static TCheckSumm Empty() { return {}; }
    static constexpr int32_t Len = 2;
    // "0x" and two lower-case hex digits per byte (31, 0 gives 0x1f00).
    std::string ToString() const;

    template <class S>
    void Fields(S& s) { s(Data); }
    friend bool operator==(const TCheckSumm&, const TCheckSumm&) = default;
};
