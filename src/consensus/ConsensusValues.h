// The small value records of the consensus messages that the block batches of
// the chain facade share: a digest with its length, a Unix time stamp, the
// time helpers over them and the error callback of a batch header. Their byte
// forms are little-endian and packed; a reader never passes its input.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "AppCore/ByteIO.h"
#include "platform/Clock.h"

// The unsigned value as decimal text.
std::string UInt64ToStr(uint64_t AValue);

// A digest with its length: the size byte, then Size bytes of Data (33 bytes
// for SHA-256, the single byte 0 for an empty hash). Data holds Size bytes.
struct THash32 {
    uint8_t Size = 0;
    TBytes Data;

    static THash32 Empty() { return THash32{}; }
    void Clear() {
        Size = 0;
        Data.clear();
    }
    bool IsEmpty() const { return Size == 0; }

    // Data := SHA-256 of AData, Size := 32.
    void SetHash(TByteView AData);
    // False for an empty hash; else true when the SHA-256 of AData is Data.
    bool CompareHash(TByteView AData) const;

    // Size equal and the first Size bytes of Data equal.
    friend bool operator==(const THash32& A, const THash32& B);

    TBytes ToBytes() const;
    // Exactly the first byte + 1 bytes: Size and Data; any other input (0 or 1
    // byte included) gives the empty hash.
    static THash32 FromBytes(TByteView AData);
    // "0x" and lower-case hex of Data; "0x0" when Data is empty or all zero.
    std::string ToString() const;
    size_t Len() const { return Data.size() + 1; }
    static constexpr size_t MinLen() { return 1; }

    // The byte form inside a larger record: the size byte and its digest.
    // A digest longer than the input fails the reader (nothing is passed).
    void WriteTo(ByteWriter& w) const;
    void ReadFrom(ByteReader& r);
};

// An instant in whole Unix seconds, UTC; its byte form is the 8 bytes of Data.
struct TUnixTime {
    int64_t Data = 0;

    TUnixTime() = default;
    explicit TUnixTime(int64_t AData) : Data(AData) {}

    // The node clock's current second.
    static TUnixTime Now() { return TUnixTime(platform::UnixSecondsNow()); }
    // A local calendar time, converted to UTC.
    static TUnixTime FromLocal(const platform::DateTime& ALocal) {
        return TUnixTime(platform::UnixSecondsFromLocal(ALocal));
    }
    // The UTC calendar time of the instant.
    platform::DateTime ToTDateTime() const { return platform::UtcFromUnixSeconds(Data); }

    static TUnixTime Empty() { return TUnixTime{}; }
    void Clear() { Data = 0; }
    bool IsEmpty() const { return Data == 0; }
    bool operator==(const TUnixTime&) const = default;

    TBytes ToBytes() const;
    // The first 8 bytes; 0 when the input is shorter.
    static TUnixTime FromBytes(TByteView AData);
    // UTC "yyyy.mm.dd hh:nn:ss.zzz" (zzz always 000); empty outside the years
    // 1 to 9999, which have no calendar text.
    std::string ToString() const;
    static constexpr size_t Len() { return 8; }
    static constexpr size_t MinLen() { return 8; }

    // Whole minutes between the two instants, either order.
    static int64_t MinutesBetween(const TUnixTime& ANow, const TUnixTime& AThen);
    static int64_t HoursBetween(const TUnixTime& ANow, const TUnixTime& AThen);
    static int64_t DaysBetween(const TUnixTime& ANow, const TUnixTime& AThen);

    void WriteTo(ByteWriter& w) const { w.Put(Data); }
    void ReadFrom(ByteReader& r) { r.Get(Data); }
};

// Whole minutes between two instants, never negative: the unsigned magnitude
// of their difference, so no pair of 64-bit times overflows.
int64_t MinutesBetweenUnix(const TUnixTime& ANow, const TUnixTime& AThen);
// Whole seconds, hours and days between two instants the same way; seconds
// beyond the signed 64-bit range give its largest value.
int64_t SecondsBetweenUnix(const TUnixTime& ANow, const TUnixTime& AThen);
int64_t HoursBetweenUnix(const TUnixTime& ANow, const TUnixTime& AThen);
int64_t DaysBetweenUnix(const TUnixTime& ANow, const TUnixTime& AThen);

// Receives an error of a record's own reading or writing: the sending object
// (may be null), the procedure name and the error.
using TEventError =
    std::function<void(const void* ASender, const std::string& ANameProc, const std::exception& AError)>;
