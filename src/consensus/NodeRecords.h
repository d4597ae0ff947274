// Records that describe validators and their work. TDataInsteadHash is the
// statement an account signs when it writes an approved batch: it approved
// blocks FIDBegin to FIDEnd of chain FIDChain at FTimeStamp. Its 35-byte form
// is stored, signed, with every version-1 main and transfer block.
#pragma once

#include <cstdint>
#include <string>

#include "AppCore/ByteIO.h"
#include "consensus/ConsensusValues.h"

struct TDataInsteadHash {
    static constexpr size_t ByteSize = 35;

    uint8_t FSize = 0;     // length marker: Len - 1 before SetData; 1 to 27 in a valid statement
    uint8_t FVersion = 0;  // 1 without hash, 2 with hash
    TUnixTime FTimeStamp;
    uint64_t FIDAccount = 0;  // the approving account
    uint8_t FIDChain = 0;     // TTypesChain of the blocks
    uint64_t FIDBegin = 0;
    uint64_t FIDEnd = 0;
    uint64_t FIDBlock = 0;  // in memory only
    THash32 FHash32;        // in memory only

    // The stored fields, in their byte order.
    template <class S>
    void Fields(S& s) {
        s(FSize, FVersion, FTimeStamp, FIDAccount, FIDChain, FIDBegin, FIDEnd);
    }

    // FSize 0, FVersion 2, FTimeStamp 0, FIDAccount all ones, FIDChain 255,
    // FIDBegin and FIDEnd 0, FHash32 empty; FIDBlock keeps its value.
    void Clear();
    // A zeroed record after Clear.
    static TDataInsteadHash Empty();
    // FSize 0 or beyond Len, or every stored field after FSize that of Empty.
    bool IsEmpty() const;

    // 35 for version 1, 27 + the hash's length for version 2, 2 otherwise.
    size_t Len() const;
    static constexpr size_t MinLen() { return 2; }

    // FSize := Len - 1 of the record as it is (27 after Clear), then version
    // 1, the node clock's time and the arguments.
    void SetData(uint64_t AIDAccount, uint8_t AIDChain, uint64_t AIDBegin, uint64_t AIDEnd);

    // The 35-byte form.
    TBytes ToBytes() const;
    // A cleared record unless the input has 35 bytes or more and its first
    // byte is 1 to 27; a first byte of 28 or more is kept in the cleared
    // record, which then reads as empty.
    static TDataInsteadHash FromBytes(TByteView AData);

    // The stored fields equal.
    friend bool operator==(const TDataInsteadHash& A, const TDataInsteadHash& B);

    std::string ToString() const;
};
