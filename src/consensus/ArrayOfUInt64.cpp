/*
 * Keeps a list of distinct ids and converts it to and from a byte form that carries its own length
 * and count. Add keeps FSize and Count in step with Data, ToBytes derives both afresh before
 * writing, and FromBytes checks them against the input. ReadFrom cuts a list out of a larger
 * record and leaves the checking to FromBytes.
 */
#include "consensus/ArrayOfUInt64.h"

#include <algorithm>
#include <new>

#include "consensus/ConsensusValues.h"

int32_t TArrayOfUInt64::Add(uint64_t AData) {
    // An empty list starts from the fixed part: 20 bytes less the two of FSize itself give 18, so
    // the first id makes FSize 26 and Count 1. IDOrator and IDIter stay as set.
    if (Data.empty()) {
        FSize = 18;
        Count = 0;
    }
    const auto at = std::find(Data.begin(), Data.end(), AData);
    if (at != Data.end()) return static_cast<int32_t>(at - Data.begin());
    try {
        Data.push_back(AData);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    ++Count;
    FSize = static_cast<uint16_t>(FSize + 8);
    return static_cast<int32_t>(Data.size() - 1);
}

bool TArrayOfUInt64::Exists(uint64_t AData) const {
    return std::find(Data.begin(), Data.end(), AData) != Data.end();
}

TBytes TArrayOfUInt64::ToBytes() {
    if (Data.size() > 65535) return {};
    CheckSize();
    return WriteFields(*this, static_cast<size_t>(Len()));
}

TArrayOfUInt64 TArrayOfUInt64::FromBytes(TByteView AData) {
    TArrayOfUInt64 a;
    if (AData.size() < static_cast<size_t>(MinLen)) return a;
    ByteReader r(AData);
    a.Fields(r);
    // Two ids take 36 bytes, so FSize must be 34.
    if (!r.Done() || a.FSize != AData.size() - 2 || a.Count == 0) return {};
    return a;
}

void TArrayOfUInt64::ReadFrom(ByteReader& r) {
    Clear();
    const TByteView head = r.View(2);
    if (!r.Ok()) return;
    // Low byte first: the bytes 22 00 in hex give a size of 34.
    const uint16_t size = static_cast<uint16_t>(head[0] | head[1] << 8);
    if (size == 0) return;
    const TByteView tail = r.View(size);
    if (!r.Ok()) return;
    // The two views are adjacent parts of the reader's input.
    *this = FromBytes(TByteView(head.data(), head.size() + tail.size()));
}

std::string TArrayOfUInt64::ToString() const {
    std::string s = "{IDOrator: " + UInt64ToStr(IDOrator) + ", IDIter: " + UInt64ToStr(IDIter) +
                    ", Count: " + std::to_string(Count);
    if (Count > 0) {
        s += "; List: [";
        for (size_t i = 0; i < Data.size(); ++i) {
            if (i) s += ",";
            s += UInt64ToStr(Data[i]);
        }
        s += "]";
    }
    return s + "}";
}
