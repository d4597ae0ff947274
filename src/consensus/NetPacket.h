// TNetPacket: the signed frame around every consensus message.
//
// Byte form (D payload bytes, S the signature's Size): Size (4) = 28 + D + S,
// Version (2) = 7, IDIter (8), PacketType (2), TimeCreate (8), DataSize (4) =
// D, Data (D), CheckSumm (2), then the signature block (2 + S). The signature
// covers the 33-byte THash32 form of the SHA-256 of TimeCreate's 8 bytes and
// Data; Version, IDIter, PacketType and Size are covered by nothing.
#pragma once

#include <cstdint>
#include <string>

#include "AppCore/ByteIO.h"
#include "consensus/CheckSumm.h"
#include "consensus/ConsensusValues.h"
#include "consensus/Keys.h"
#include "consensus/RecordIO.h"
#include "consensus/Sign.h"

constexpr uint16_t VERSION_PACKET = 7;

struct TNetPacket {
    static constexpr int32_t MinLen = 32;
    // A frame whose TimeCreate lies more than this many seconds from now, in
    // either direction, is stale.
    static constexpr uint64_t TimeoutSeconds = 300;

    int32_t Size = 0;
    uint16_t Version = VERSION_PACKET;
    uint64_t IDIter = 0;
    uint16_t PacketType = 0;
    TUnixTime TimeCreate;
    uint32_t DataSize = 0;
    TBytes Data;
    TCheckSumm CheckSumm;
    TSign Sign;

    // Every field cleared (Version 7) but DataSize, which ToBytes recomputes.
    void Clear();
    static TNetPacket Empty() { return {}; }
    bool IsEmpty() const { return *this == TNetPacket{}; }

    // Clear, then the type, TimeCreate := now, the payload, its checksum and
    // Size. IDIter stays 0 and the frame unsigned.
    void SetPacket(uint16_t APacketType, TByteView AData);
    // Signs the current TimeCreate and Data under key id AIDPrK. A failure
    // leaves the frame unsigned and raises "TNetPacket.SignPacket ERROR: " +
    // its message.
    void SignPacket(uint64_t AIDPrK, const TPrivKey& APrK);
    // True for an unsigned frame whatever the key; else the signature checked
    // under APbK. Never raises.
    bool CheckSignPacket(const TPubKey2& APbK) const;
    // For handlers that require a signature: one is present and valid under
    // APbK. An unsigned frame fails.
    bool CheckSignRequired(const TPubKey2& APbK) const;
    // More than 300 whole seconds between the clock's now and TimeCreate.
    bool Timeout() const;
    // The signature's key id; 0 for an unsigned frame.
    uint64_t IDSign() const { return Sign.IDKey; }
    std::string PacketTypeToStr() const;

    int32_t Len() const { return MinLen + static_cast<int32_t>(Data.size()) + int32_t{Sign.Size}; }
    int32_t LenData() const { return static_cast<int32_t>(Data.size()); }

    // Stores Len - 4 in Size and the payload length in DataSize, then writes
    // the byte form; checksum and signature as they stand.
    TBytes ToBytes();
    // Input shorter than 32 bytes gives the cleared frame. Otherwise raises
    // "TBytes to TNetPacket ERROR: " + the reason when the declared size
    // exceeds the input, the version is not 7, a field ends past the input
    // (with the 64-bit end), the checksum differs or the signature block is
    // malformed. Bytes after the signature block are ignored.
    static TNetPacket FromBytes(TByteView AData);
    std::string ToString() const;

    template <class S>
    void Fields(S& s) {
        auto data = Counted(Data, DataSize);
        s(Size, Version, IDIter, PacketType, TimeCreate, DataSize, data, CheckSumm, Sign);
    }
    // Every field but IDIter.
    friend bool operator==(const TNetPacket& a, const TNetPacket& b);

private:
    // The 33 bytes the signature covers.
    TBytes SignedContent() const;
};

// The name of a packet type ("tpNodeConnect"), or its decimal number.
std::string PacketTypeName(uint16_t APacketType);
