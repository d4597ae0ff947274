/*
 * Converts digests and Unix times to and from their byte forms, compares digests, and measures the
 * gap between two instants. A digest is filled by hashing or by decoding, and a later check hashes
 * the candidate bytes afresh and relies on the same equality operator. The FromBytes decoders
 * report bad input only as an empty value, while a digest read inside a larger record also leaves
 * the reader failed. The time differences all rest on one unsigned subtraction.
 */
#include "consensus/ConsensusValues.h"

#include <algorithm>
#include <cstring>

#include "AppCore/CryptoCore/Sha256.h"
#include "AppCore/Types.h"

std::string UInt64ToStr(uint64_t AValue) { return std::to_string(AValue); }

void THash32::SetHash(TByteView AData) {
    const TDigest d = Sha256Digest(AData);
    Data.assign(d.begin(), d.end());
    Size = static_cast<uint8_t>(d.size());
}

bool THash32::CompareHash(TByteView AData) const {
    if (IsEmpty()) return false;
    THash32 h;
    h.SetHash(AData);
    return h == *this;
}

bool operator==(const THash32& A, const THash32& B) {
    if (A.Size != B.Size) return false;
    const size_t n = A.Size;
    if (n == 0) return true;
    // Both hold Size bytes when made by this record's members; a shorter Data
    // compares over what it holds, so nothing is read past it.
    if (A.Data.size() < n || B.Data.size() < n) return A.Data == B.Data;
    return std::memcmp(A.Data.data(), B.Data.data(), n) == 0;
}

TBytes THash32::ToBytes() const {
    ByteWriter w(Len());
    WriteTo(w);
    return w.Take();
}

THash32 THash32::FromBytes(TByteView AData) {
    THash32 h;
    // The length must match exactly: a first byte of 32 needs 33 bytes in total, so 32 or 34 bytes
    // are refused.
    if (AData.size() <= 1 || AData.size() != size_t{AData[0]} + 1) return h;
    h.Size = AData[0];
    h.Data.assign(AData.begin() + 1, AData.end());
    return h;
}

std::string THash32::ToString() const { return BytesToHex0x(Data); }

// Size and Data go out independently, so they must agree, or a reader would take the following
// field from the wrong offset.
void THash32::WriteTo(ByteWriter& w) const {
    w.Put(Size);
    w.PutBytes(Data);
}

void THash32::ReadFrom(ByteReader& r) {
    Clear();
    uint8_t n = 0;
    r.Get(n);
    TBytes d = r.ReadBytes(n);
    // The fields are set only after both reads succeed, so a truncated record leaves the hash
    // empty, not half filled.
    if (!r.Ok()) return;
    Size = n;
    Data = std::move(d);
}

TBytes TUnixTime::ToBytes() const { return ToBytesOf(*this); }

TUnixTime TUnixTime::FromBytes(TByteView AData) {
    TUnixTime t;
    ByteReader r(AData);
    r.Get(t.Data);
    // A failed read thus looks the same as a genuine 0, the epoch second.
    if (!r.Ok()) t.Data = 0;
    return t;
}

std::string TUnixTime::ToString() const {
    // Years 1 to 9999 UTC: -62135596800 is 0001-01-01, 253402300799 the last
    // second of 9999.
    if (Data < -62135596800 || Data > 253402300799) return {};
    return platform::FormatDateTime(ToTDateTime(), "yyyy.mm.dd hh:nn:ss.zzz");
}

int64_t TUnixTime::MinutesBetween(const TUnixTime& ANow, const TUnixTime& AThen) {
    return MinutesBetweenUnix(ANow, AThen);
}
int64_t TUnixTime::HoursBetween(const TUnixTime& ANow, const TUnixTime& AThen) {
    return HoursBetweenUnix(ANow, AThen);
}
int64_t TUnixTime::DaysBetween(const TUnixTime& ANow, const TUnixTime& AThen) {
    return DaysBetweenUnix(ANow, AThen);
}

namespace {

// The unsigned magnitude of the difference: two signed 64-bit values are at
// most 2^64 - 1 apart.
uint64_t SecondsApart(const TUnixTime& A, const TUnixTime& B) {
    // Unsigned subtraction wraps, so mixed signs work: 5 and -3 give 5 - (2^64 - 3), which is 8.
    const uint64_t a = static_cast<uint64_t>(A.Data);
    const uint64_t b = static_cast<uint64_t>(B.Data);
    return A.Data >= B.Data ? a - b : b - a;
}

}  // namespace

int64_t SecondsBetweenUnix(const TUnixTime& ANow, const TUnixTime& AThen) {
    const uint64_t s = SecondsApart(ANow, AThen);
    return s > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(s);
}
int64_t MinutesBetweenUnix(const TUnixTime& ANow, const TUnixTime& AThen) {
    // Division truncates, so 119 seconds give 1; it also brings the largest gap within the signed
    // range, so no cap is needed.
    return static_cast<int64_t>(SecondsApart(ANow, AThen) / 60);
}
int64_t HoursBetweenUnix(const TUnixTime& ANow, const TUnixTime& AThen) {
    return static_cast<int64_t>(SecondsApart(ANow, AThen) / 3600);
}
int64_t DaysBetweenUnix(const TUnixTime& ANow, const TUnixTime& AThen) {
    return static_cast<int64_t>(SecondsApart(ANow, AThen) / 86400);
}
