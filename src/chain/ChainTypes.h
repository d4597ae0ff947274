// The vocabulary of the chain store: chain kinds, the 122-byte block header
// that opens every stored image, the 14-byte index record, the image size of
// each (kind, version) and the time texts of the chain code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "AppCore/ByteIO.h"
#include "AppCore/Types.h"

// One byte, stored in THeader.TypeBlock and in the index record. Values read
// from outside may be any byte; only those listed are kinds.
enum class TTypesChain : uint8_t {
    Main = 0,
    Accounts = 1,
    Tokens = 2,
    Transfers = 3,
    MultiSigns = 4,
    VotingResults = 5,
    Commissions = 6,
    VoteRequest = 7,
    Mining = 8,
    FastIndex = 9,
    Service = 10,
    ServiceResult = 11,
    Mined = 12,
};

// The token type of a token record.
enum class TToken : uint8_t { Coin = 0, Token = 1 };

// The kind's name ("Main", "Accounts", ...); the decimal value for a byte that
// names no kind.
std::string TypesChainToStr(TTypesChain kind);

// The block header, 122 bytes little-endian, stored byte for byte at the start
// of every block image and every fast-index image.
struct THeader {
    static constexpr size_t Size = 122;

    uint64_t IDBlock = 0;     // number in its chain; genesis 0
    TTypesChain TypeBlock = TTypesChain::Main;
    uint8_t VersionData = 0;  // layout version of the record that follows
    THash CurrentHash;        // SHA-256(previous CurrentHash + record bytes)
    int64_t UnixTime = 0;     // creation time, Unix seconds UTC
    uint64_t WitnessID = 0;   // account id of the signer
    TSignedHash Sign;         // signature of CurrentHash

    template <class S>
    void Fields(S& s) {
        s(IDBlock, TypeBlock, VersionData, CurrentHash, UnixTime, WitnessID, Sign);
    }

    static constexpr size_t GetSize() { return Size; }
    TBytes ToBytes() const { return ToBytesOf(*this); }
    // The header in the first 122 bytes of `b`; nothing when `b` is shorter.
    static std::optional<THeader> FromBytes(TByteView b);

    // The log text: "Header: IDBlock :1, TypeBlock:3, ..." with the hash and
    // signature in Base58 and the time as local "dd.mm.yyyy hh:nn:ss". A time
    // that has no calendar date ends the text after "UnixTime: ".
    std::string LogText() const;
    // "IDBlock: 1 TypeBlock: 3 VersionData: 0 WitnessID: 5 UnixTime: <utc>
    // CurrentHash: 0x..." with the hash in hexadecimal.
    std::string ToString() const;
    // UnixTime as UTC "yyyy.mm.dd hh:nn:ss" (empty when it has no calendar date).
    std::string UnixTimeToStr() const;

    bool operator==(const THeader&) const = default;
};

// The kind and version of the image that starts `b`, read from their bytes
// of its header (after the 8-byte number) without taking the whole header;
// nothing when `b` is shorter than a header.
struct TImageKind {
    TTypesChain Kind = TTypesChain::Main;
    uint8_t Version = 0;
};
inline std::optional<TImageKind> ImageKindOf(TByteView b) {
    if (b.size() < THeader::Size) return std::nullopt;
    return TImageKind{static_cast<TTypesChain>(b[8]), b[9]};
}

// The 122 header bytes followed by `b`: how every image is put together.
TBytes operator+(const THeader& h, TByteView b);
// `b` followed by the 122 header bytes.
TBytes operator+(TByteView b, const THeader& h);

// One record of an index file, 14 bytes: where image n of the data file starts
// and how long it is.
struct TIndexData {
    static constexpr size_t RecordSize = 14;

    uint64_t Size = 0;  // length of the image in bytes
    TTypesChain TypeChain = TTypesChain::Main;
    uint8_t VersionData = 0;
    int32_t StartByte = 0;  // offset of the image in the data file

    template <class S>
    void Fields(S& s) {
        s(Size, TypeChain, VersionData, StartByte);
    }
    bool operator==(const TIndexData&) const = default;
};

// Block number and hash of a block just written: one per block of an approval.
struct THelpInfoMainChain {
    uint64_t ID = 0;
    THash Hash;
    bool operator==(const THelpInfoMainChain&) const = default;
};

// The stored image size of a (kind, version): the version-0 size of every kind
// that has a chain, versions 0-3 of the fast-index images, and version 1 of
// the main and transfer kinds; -1 for any other pair.
constexpr int64_t BlockSizeByType(TTypesChain TypeBlock, uint8_t VersionData) {
    // Image size = 122 header bytes + the kind's record.
    constexpr int64_t H = THeader::Size;
    switch (TypeBlock) {
        case TTypesChain::Main: return VersionData <= 1 ? H + 101 : -1;
        case TTypesChain::Accounts: return VersionData == 0 ? H + 192 : -1;
        case TTypesChain::Tokens: return VersionData == 0 ? H + 134 : -1;
        case TTypesChain::Transfers: return VersionData <= 1 ? H + 104 : -1;
        case TTypesChain::MultiSigns: return VersionData == 0 ? H + 440 : -1;
        case TTypesChain::VotingResults: return VersionData == 0 ? H + 97 : -1;
        case TTypesChain::Commissions: return VersionData == 0 ? H + 112 : -1;
        case TTypesChain::Mining: return VersionData == 0 ? H + 72 : -1;
        case TTypesChain::FastIndex:
            switch (VersionData) {
                case 0: return H + 40;  // account index
                case 1: return H + 16;  // token index
                case 2: return H + 24;  // balances index
                case 3: return H + 40;  // service index
                default: return -1;
            }
        case TTypesChain::Service: return VersionData == 0 ? H + 112 : -1;
        case TTypesChain::ServiceResult: return VersionData == 0 ? H + 180 : -1;
        case TTypesChain::Mined: return VersionData == 0 ? H + 88 : -1;
        case TTypesChain::VoteRequest: return -1;
    }
    return -1;
}

// Unix seconds as UTC "yyyy.mm.dd hh:nn:ss" (empty when the value has no
// calendar date in the years 1 to 9999).
std::string FormatUnixTime(uint64_t seconds);
std::string UnixSecondsToUtcText(int64_t seconds);
// True when Unix seconds fall in the years 1 to 9999 (UTC), the span with a
// calendar text.
bool HasCalendarDate(int64_t seconds);
