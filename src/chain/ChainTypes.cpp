/*
 * Renders chain kinds, headers and times as text, and reads a header back from stored bytes. Every
 * time text passes HasCalendarDate before its seconds are turned into milliseconds. LogText shows
 * local time, while ToString and the other time texts use UTC, so the same header can show two
 * different clock times.
 */
#include "chain/ChainTypes.h"

#include <array>

#include "platform/Clock.h"

// A field added to or widened in Fields must change these sums too, since BlockSizeByType builds
// on the header size.
static_assert(THeader::Size == 8 + 1 + 1 + 32 + 8 + 8 + 64);
static_assert(TIndexData::RecordSize == 8 + 1 + 1 + 4);

namespace {

// Seconds of 0001-01-01 00:00:00 and 9999-12-31 23:59:59 UTC: the span in
// which a time has a calendar text (and its milliseconds fit in 64 bits).
constexpr int64_t kFirstSecond = -62135596800;
constexpr int64_t kLastSecond = 253402300799;

// Local time in the platform's default short date and long time form.
std::string LocalDateTimeText(int64_t seconds) {
    // The caller must have checked HasCalendarDate, or the product may overflow.
    return platform::FormatDateTime(platform::LocalFromUnixMillis(seconds * 1000), "dd.mm.yyyy hh:nn:ss");
}

}  // namespace

std::string TypesChainToStr(TTypesChain kind) {
    static constexpr std::array<const char*, 13> kNames = {
        "Main",          "Accounts", "Tokens",    "Transfers", "MultiSigns",    "VotingResults", "Commissions",
        "VoteRequest",   "Mining",   "FastIndex", "Service",   "ServiceResult", "Mined"};
    const auto v = static_cast<uint8_t>(kind);
    // Names are found by position, so a new kind needs its name at its own value; byte 13 gives
    // "13".
    if (v < kNames.size()) return kNames[v];
    return std::to_string(v);
}

std::optional<THeader> THeader::FromBytes(TByteView b) {
    if (b.size() < Size) return std::nullopt;
    // Longer input is fine: a whole image yields its header. The kind byte is not checked here.
    ByteReader r(b.first(Size));
    THeader h;
    r.Get(h);
    if (!r.Done()) return std::nullopt;
    return h;
}

std::string THeader::LogText() const {
    std::string s = "Header: IDBlock :" + UInt64Text(IDBlock) + ", TypeBlock:" +
                    std::to_string(static_cast<unsigned>(TypeBlock)) +
                    ", VersionData: " + std::to_string(VersionData) + ", CurrentHash:" + CurrentHash.ToString() +
                    ", UnixTime: ";
    // This return leaves out the witness and signature as well.
    if (!HasCalendarDate(UnixTime)) return s;
    s += LocalDateTimeText(UnixTime);
    s += ", WitnessID: " + UInt64Text(WitnessID) + ", Sign:" + Sign.ToString();
    return s;
}

std::string THeader::ToString() const {
    return "IDBlock: " + UInt64Text(IDBlock) + " TypeBlock: " + std::to_string(static_cast<unsigned>(TypeBlock)) +
           " VersionData: " + std::to_string(VersionData) + " WitnessID: " + UInt64Text(WitnessID) +
           " UnixTime: " + UnixTimeToStr() + " CurrentHash: " + CurrentHash.ToHexStr();
}

std::string THeader::UnixTimeToStr() const { return UnixSecondsToUtcText(UnixTime); }

TBytes operator+(const THeader& h, TByteView b) { return RecordThenBytes(h, b); }

TBytes operator+(TByteView b, const THeader& h) { return BytesThenRecord(b, h); }

bool HasCalendarDate(int64_t seconds) { return seconds >= kFirstSecond && seconds <= kLastSecond; }

std::string UnixSecondsToUtcText(int64_t seconds) {
    if (!HasCalendarDate(seconds)) return {};
    return platform::FormatDateTime(platform::UtcFromUnixMillis(seconds * 1000), "yyyy.mm.dd hh:nn:ss");
}

std::string FormatUnixTime(uint64_t seconds) {
    // Compared before the cast, since 2^64 - 1 would become -1 and print as 1969.12.31 23:59:59.
    if (seconds > static_cast<uint64_t>(kLastSecond)) return {};
    return UnixSecondsToUtcText(static_cast<int64_t>(seconds));
}
