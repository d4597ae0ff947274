// The peer packet envelope: one type byte, an unsigned 64-bit little-endian
// body size and the body. A frame on the TCP stream carries exactly one
// serialised packet.
#pragma once

#include <cstdint>

#include "AppCore/ByteIO.h"

struct TPacket {
    // Bytes before the body: type and size.
    static constexpr size_t HeadSize = 9;
    // Body values of the reader's two error markers (type CMD_ERROR).
    static constexpr uint64_t ShortInputCode = 255255;
    static constexpr uint64_t ShortBodyCode = 255255255;

    uint8_t PacketType = 255;
    // Invariant: equals PacketBody.size(); the builders keep it, the writer
    // relies on it.
    uint64_t PacketSize = 0;
    TBytes PacketBody;

    static TPacket CreatePacket(uint8_t APacketType, TBytes data);
    // The body is the 8 little-endian bytes of `data`.
    static TPacket CreatePacket(uint8_t APacketType, uint64_t data);
    // The heart-beat: CMD_REQUEST_HEART_BEAT with the body 00 C0 1C.
    static TPacket HeartBeat();

    // Type 255, size 0, no body.
    void Clear();

    // The wire form: type, size, body.
    TBytes ToBytes() const;
    // The tolerant reader: never throws. Input of 8 bytes or fewer gives the
    // marker ShortInputCode; a size larger than the bytes after the head gives
    // ShortBodyCode; bytes after the body are ignored.
    static TPacket FromBytes(TByteView AData);

    bool operator==(const TPacket&) const = default;
};
