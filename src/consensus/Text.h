// TText: a UTF-8 text with a 16-bit length, the payload of a consensus text
// message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "AppCore/ByteIO.h"
#include "consensus/RecordIO.h"

struct TText {
    uint16_t DataSize = 0;  // number of bytes written from Data
    TBytes Data;

    // Data holds every byte of the text; DataSize their number kept in 16 bits.
    static TText FromText(std::string_view AText);
    // Data as text; empty when it is not well-formed UTF-8.
    std::string Text() const;
    std::string ToString() const { return Text(); }

    void Clear() { *this = {}; }
    bool IsEmpty() const { return Data.empty(); }
    static TText Empty() { return {}; }
    int32_t Len() const { return int32_t{DataSize} + 2; }
    static constexpr int32_t MinLen = 2;

    // DataSize, then the first DataSize bytes of Data.
    TBytes ToBytes() const { return WriteFields(*this, static_cast<size_t>(Len())); }
    // The record when DataSize is the input length - 2; shorter input and any
    // other length give the cleared record.
    static TText FromBytes(TByteView AData);

    template <class S>
    void Fields(S& s) {
        auto data = Counted(Data, DataSize);
        s(DataSize, data);
    }
    // Equal when the bytes of Data are.
    friend bool operator==(const TText& a, const TText& b) { return a.Data == b.Data; }
};

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF).
bool IsValidUtf8(TByteView AData);
