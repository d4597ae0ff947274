// The header of a block batch, the buffer that carries main blocks with their
// sub-chain blocks between nodes and into backups:
//   Size (2) | TimeStamp (8) | CountBlocksMain (8) | IDIntervalBegin (8) |
//   IDIntervalEnd (8) | BuferSize (4, signed) | BuferHash (1 + n)
// 71 bytes with a SHA-256 hash; the body of BuferSize bytes follows. BuferHash
// is the SHA-256 of the 8 time-stamp bytes and the body.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "AppCore/ByteIO.h"
#include "consensus/ConsensusValues.h"

struct TBuferHeader {
    // Bytes before the hash: the fixed fields.
    static constexpr size_t FixedSize = 38;

    TEventError EventError;  // receives read and write errors; not serialised, kept by Clear
    uint16_t Size = 0;       // serialised length - 2 (69 with a SHA-256 hash)
    TUnixTime TimeStamp;     // when the buffer was made
    uint64_t CountBlocksMain = 0;
    uint64_t IDIntervalBegin = 0;  // first main block of the batch
    uint64_t IDIntervalEnd = 0;    // last main block of the batch
    int32_t BuferSize = 0;         // body length in bytes
    THash32 BuferHash;

    // Every field cleared but EventError.
    void Clear();
    static TBuferHeader Empty() { return TBuferHeader{}; }
    // The counters, BuferSize and the hash are all empty (Size and TimeStamp
    // play no part).
    bool IsEmpty() const;

    size_t Len() const { return FixedSize + BuferHash.Len(); }
    static constexpr size_t MinLen() { return FixedSize + THash32::MinLen(); }

    // Len bytes with Size written as Len - 2; empty (the error through
    // DoError) when it cannot be made.
    TBytes ToBytes() const;
    // The header at the start of AData; the cleared header when AData is
    // shorter than MinLen or its hash size names more digest bytes than it
    // holds. A hash size above 32 leaves the hash empty. Errors are cleared and
    // go through DoError.
    static TBuferHeader FromBytes(TByteView AData, const TEventError& AEventError = {});

    // "{is Empty}", or every field in decimal with the UTC time and the hash
    // in hex: "{Size: 69; TimeStamp: ...; BuferHash: 0x...}".
    std::string ToString() const;

    // Compares BuferSize, the counters and BuferHash.
    friend bool operator==(const TBuferHeader& A, const TBuferHeader& B);

    // Hands the error to EventError with a null sender, swallowing what it
    // throws; without EventError throws std::runtime_error with the message.
    void DoError(const std::string& ANameProc, const std::exception& AError) const;
};
