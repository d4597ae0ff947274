// TIteration: the summary of one consensus iteration. A received summary is
// only read and shown.
#pragma once

#include <cstdint>
#include <string>

#include "AppCore/ByteIO.h"
#include "consensus/ArrayOfUInt64.h"
#include "consensus/ConsensusValues.h"
#include "consensus/RecordIO.h"
#include "consensus/Sign.h"

struct TIteration {
    static constexpr int32_t MinLen = 93;

    uint32_t Size = 0;  // length of the byte form - 4
    uint64_t ID = 0;
    int32_t TXCount = 0;
    uint64_t IDCurrentBlock = 0;
    uint64_t IDFirstBlock = 0;
    uint64_t IDLastBlock = 0;
    THash32 HashCurrentBlock;
    THash32 HashFirstBlock;
    THash32 HashLastBlock;
    int32_t CountVal = 0;
    int32_t CountValOnLine = 0;
    TArrayOfUInt64 ListIDValOnline;
    TArrayOfUInt64 ListIDValOn;
    TSign Sign;

    void Clear() { *this = {}; }
    bool IsEmpty() const { return *this == TIteration{}; }
    static TIteration Empty() { return {}; }
    int32_t Len() const;
    uint64_t IDSign() const { return Sign.IDKey; }
    // Stores Len - 4 in Size (and the lists' own sizes).
    void CheckSize();

    // CheckSize, then the byte form; empty for a record equal to the cleared one.
    TBytes ToBytes();
    // The cleared record for input shorter than 93 bytes or one that ends
    // inside a field, hash, list or signature it announces, or whose
    // signature block is malformed.
    static TIteration FromBytes(TByteView AData);
    // CheckSize, then the text.
    std::string ToString();

    template <class S>
    void Fields(S& s) {
        s(Size, ID, TXCount, IDCurrentBlock, IDFirstBlock, IDLastBlock, HashCurrentBlock, HashFirstBlock,
          HashLastBlock, CountVal, CountValOnLine, ListIDValOnline, ListIDValOn, Sign);
    }
    // ID, TXCount, the three block numbers and the three hashes.
    friend bool operator==(const TIteration& a, const TIteration& b) {
        return a.ID == b.ID && a.TXCount == b.TXCount && a.IDCurrentBlock == b.IDCurrentBlock &&
               a.IDFirstBlock == b.IDFirstBlock && a.IDLastBlock == b.IDLastBlock &&
               a.HashCurrentBlock == b.HashCurrentBlock && a.HashFirstBlock == b.HashFirstBlock &&
               a.HashLastBlock == b.HashLastBlock;
    }
};
