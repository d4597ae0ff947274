/*
 * Builds, writes and reads the packet envelope; reading reports bad input as an error packet
 * rather than by throwing.
 */
#include "net/Packet.h"

#include "AppCore/PacketCodes.h"

TPacket TPacket::CreatePacket(uint8_t APacketType, TBytes data) {
    TPacket p;
    p.PacketType = APacketType;
    // Read before the move, which would leave the source empty.
    p.PacketSize = data.size();
    p.PacketBody = std::move(data);
    return p;
}

TPacket TPacket::CreatePacket(uint8_t APacketType, uint64_t data) {
    ByteWriter w(8);
    w.Put(data);
    return CreatePacket(APacketType, w.Take());
}

TPacket TPacket::HeartBeat() { return CreatePacket(CMD_REQUEST_HEART_BEAT, TBytes{0x00, 0xC0, 0x1C}); }

void TPacket::Clear() {
    PacketType = CMD_ERROR;
    PacketSize = 0;
    PacketBody.clear();
}

TBytes TPacket::ToBytes() const {
    ByteWriter w(HeadSize + PacketBody.size());
    w(PacketType, PacketSize);
    w.PutBytes(PacketBody);
    return w.Take();
}

TPacket TPacket::FromBytes(TByteView AData) {
    if (AData.size() < HeadSize) return CreatePacket(CMD_ERROR, ShortInputCode);
    ByteReader r(AData);
    TPacket p;
    r(p.PacketType, p.PacketSize);
    // Checked before the body is read: a size of 10 with 4 bytes left gives the marker, not a read
    // past the end.
    if (r.Remaining() < p.PacketSize) return CreatePacket(CMD_ERROR, ShortBodyCode);
    p.PacketBody = r.ReadBytes(p.PacketSize);
    return p;
}
