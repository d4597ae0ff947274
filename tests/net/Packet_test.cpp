/*
 * Pins the packet's byte form: one type byte, an eight-byte little-endian size, then the body.
 * Reading never fails outright: input that doesn't hold a whole packet comes back as a CMD_ERROR
 * packet with a fixed body. The tests go through reading, building and reading back, one exact
 * wire image, and the names of type codes.
 */
#include "net/Packet.h"

#include <gtest/gtest.h>

#include "AppCore/PacketCodes.h"

namespace {

TBytes Hex(std::initializer_list<int> v) {
    TBytes b;
    for (int x : v) b.push_back(static_cast<uint8_t>(x));
    return b;
}

// A head of type `type` announcing `size` body bytes, then `body`.
TBytes Wire(uint8_t type, uint64_t size, const TBytes& body) {
    ByteWriter w;
    w(type, size);
    w.PutBytes(body);
    return w.Take();
}

TEST(Packet, ReaderTable) {
    struct Case {
        const char* name;
        TBytes input;
        uint8_t type;
        TBytes body;
    };
    // The first error body answers input shorter than the 9-byte head, the second a head that
    // announces more than is there.
    const TBytes shortInput = Hex({0x17, 0xE5, 0x03, 0, 0, 0, 0, 0});
    const TBytes shortBody = Hex({0xD7, 0xE2, 0x36, 0x0F, 0, 0, 0, 0});
    const TBytes eleven = Hex({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    // Both inputs are 9 + 11 = 20 bytes, so 11 is the largest size that fits and 12 is one too
    // many. The size ~0 guards the sum: 9 + (2^64 - 1) wraps to 8, which would seem to fit into 10
    // bytes.
    TBytes twenty12 = Wire(7, 12, eleven);
    TBytes twenty11 = Wire(7, 11, eleven);
    const Case cases[] = {
        {"empty input", {}, CMD_ERROR, shortInput},
        {"8 bytes", TBytes(8, 0x05), CMD_ERROR, shortInput},
        {"9 bytes, size 0", Wire(13, 0, {}), 13, {}},
        {"20 bytes, size 12", twenty12, CMD_ERROR, shortBody},
        {"20 bytes, size 11", twenty11, 7, eleven},
        {"trailing bytes ignored", Wire(4, 2, Hex({9, 8, 7, 6})), 4, Hex({9, 8})},
        {"size beyond 63 bits", Wire(1, ~0ull, Hex({1})), CMD_ERROR, shortBody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPacket p = TPacket::FromBytes(c.input);
        EXPECT_EQ(p.PacketType, c.type);
        EXPECT_EQ(p.PacketSize, c.body.size());
        EXPECT_EQ(p.PacketBody, c.body);
    }
}

TEST(Packet, BuildersRoundTrip) {
    const TPacket packets[] = {
        TPacket::CreatePacket(9, Hex({1, 2, 3})),
        TPacket::CreatePacket(0, TBytes{}),
        TPacket::CreatePacket(6, uint64_t{0x0102030405060708}),
    };
    for (const TPacket& p : packets) {
        const TBytes wire = p.ToBytes();
        ASSERT_EQ(wire.size(), TPacket::HeadSize + p.PacketBody.size());
        EXPECT_EQ(TPacket::FromBytes(wire), p);
    }
    // A round trip would pass with any byte order used on both sides, so the order is checked here
    // on its own.
    EXPECT_EQ(TPacket::CreatePacket(6, uint64_t{0x0102030405060708}).PacketBody, Hex({8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST(Packet, HeartBeatWireForm) {
    // 12 bytes: the type, the size 3 in eight bytes, and three body bytes.
    EXPECT_EQ(TPacket::HeartBeat().ToBytes(), Hex({0x24, 3, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xC0, 0x1C}));
    TPacket p = TPacket::HeartBeat();
    p.Clear();
    EXPECT_EQ(p, TPacket{});
}

TEST(PacketCodes, Names) {
    // Codes without a name come back as decimal digits. The cases sit at the edges of the named
    // ranges, such as 46 and 47.
    const std::pair<int, const char*> cases[] = {
        {0, "CMD_REQUEST_AUTH"},   {15, "CMD_REQUEST_NEW_OWNER_MINING"},
        {16, "16"},                {17, "17"},
        {19, "CMD_RESPONSE_GET_NEW_BLOCKS"},
        {37, "CMD_RESPONSE_HEART_BEAT"},
        {38, "38"},                {39, "39"},
        {40, "TP_VALIDATOR"},      {43, "TP_VALIDATOR"},
        {46, "TP_VALIDATOR"},      {47, "47"},
        {200, "200"},              {254, "254"},
        {255, "CMD_ERROR"},
    };
    for (auto [type, name] : cases) EXPECT_EQ(CmdTypeName(static_cast<uint8_t>(type)), name) << type;
}

}  // namespace
