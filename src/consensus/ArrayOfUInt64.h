// TArrayOfUInt64: a list of validator or account ids with the orator and the
// iteration it belongs to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AppCore/ByteIO.h"
#include "consensus/RecordIO.h"

struct TArrayOfUInt64 {
    uint16_t FSize = 0;  // length of the byte form - 2
    uint64_t IDOrator = 0;
    uint64_t IDIter = 0;
    uint16_t Count = 0;
    std::vector<uint64_t> Data;  // insertion order, no duplicates through Add

    // The index of AData, appended when it is new (Count + 1, FSize + 8); -1
    // when it cannot be stored.
    int32_t Add(uint64_t AData);
    // Ids are never removed one by one: 0, nothing changed.
    int32_t Delete(uint64_t) { return 0; }
    bool Exists(uint64_t AData) const;

    void Clear() { *this = {}; }
    bool IsEmpty() const { return *this == TArrayOfUInt64{}; }
    static TArrayOfUInt64 Empty() { return {}; }
    int32_t Len() const { return static_cast<int32_t>(20 + 8 * Data.size()); }
    static constexpr int32_t MinLen = 20;

    // Stores Len - 2 in FSize and the number of ids in Count, then writes the
    // byte form; empty when the ids do not fit the 16-bit count.
    TBytes ToBytes();
    // The record when FSize is the input length - 2, Count is above 0 and the
    // ids fill the rest exactly; otherwise the cleared record.
    static TArrayOfUInt64 FromBytes(TByteView AData);
    // {IDOrator: 3, IDIter: 12, Count: 2; List: [7,9]}
    std::string ToString() const;

    // Stores Len - 2 in FSize and the number of ids in Count.
    void CheckSize() {
        FSize = static_cast<uint16_t>(Len() - 2);
        Count = static_cast<uint16_t>(Data.size());
    }

    template <class S>
    void Fields(S& s) {
        auto ids = Counted(Data, Count);
        s(FSize, IDOrator, IDIter, Count, ids);
    }
    // The list inside a larger record: its FSize and, when that is not 0, the
    // FSize bytes after it, read as by FromBytes (an inconsistent list reads
    // cleared, its bytes taken all the same). A list that runs past the input
    // fails the reader.
    void ReadFrom(ByteReader& r);
    friend bool operator==(const TArrayOfUInt64&, const TArrayOfUInt64&) = default;
};
