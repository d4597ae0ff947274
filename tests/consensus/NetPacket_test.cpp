// The consensus frame: its byte form, the reader's errors, what the signature
// covers and the 300-second age limit.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ConsensusRecordTest.h"
#include "consensus/NetPacket.h"
#include "consensus/ValueHelpers.h"
#include "platform/Clock.h"

namespace {

// A whole number of seconds, so dividing by 1000 loses nothing: 2023-11-14 22:13:20 UTC.
const int64_t T0 = 1700000000000;  // ms

// Turns the outcome into text, so that refused and accepted input can both be checked by comparing
// strings.
std::string ReadError(const TBytes& in) {
    try {
        (void)TNetPacket::FromBytes(in);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// Overwrites four bytes in place, lowest byte first: 41 becomes 41, 0, 0, 0. The buffer must reach
// at least to at + 4.
void PutU32(TBytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(NetPacket, UnsignedByteForm) {
    // The clock has to be set before SetPacket, which stamps the frame with the current time.
    platform::ManualClock clock(T0);
    TNetPacket p;
    p.SetPacket(24, UInt64ToBytes(5));
    const TBytes form = p.ToBytes();
    // 28 header bytes, 8 of payload, 2 of checksum and 2 of signature size make 40; Size leaves
    // out its own 4 bytes, hence 36.
    ASSERT_EQ(form.size(), 40u);
    EXPECT_EQ(p.Size, 36);
    const int64_t secs = T0 / 1000;
    // Little-endian fields: Size at 0, Version at 4, IDIter at 6, PacketType at 14. The time
    // follows at 16 in seconds, the payload length at 24 and the payload at 28.
    TBytes expected = Bytes({36, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 0});
    for (int i = 0; i < 8; ++i) expected.push_back(static_cast<uint8_t>(secs >> (8 * i)));
    const TBytes tail = Bytes({8, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0});
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(form, expected);
    EXPECT_EQ(TNetPacket::FromBytes(form), p);
    EXPECT_EQ(p.ToString(),
              "{Packet: {PacketSize: 36;Version: 7;IDIter: 0;PacketType: tpNextIteration;"
              "CreateDate: 2023.11.14 22:13:20.000;Data: 0x0500000000000000;CheckSumm: 0x0500;Sign: 0x0}}");

    // Fewer than 32 bytes: the cleared frame, no error. 32 bytes: an empty payload.
    EXPECT_TRUE(TNetPacket::FromBytes(TBytes(form.begin(), form.begin() + 31)).IsEmpty());
    TNetPacket none;
    none.SetPacket(4, {});
    const TNetPacket back = TNetPacket::FromBytes(none.ToBytes());
    EXPECT_EQ(back.DataSize, 0u);
    EXPECT_TRUE(back.Sign.IsEmpty());
    EXPECT_EQ(back.PacketType, 4);
    // Bytes after the signature block, and a Size below the real length, are accepted.
    TBytes longer = form;
    longer.push_back(9);
    PutU32(longer, 0, 10);
    EXPECT_EQ(TNetPacket::FromBytes(longer).Data, UInt64ToBytes(5));
}

TEST(NetPacket, ReaderErrors) {
    platform::ManualClock clock(T0);
    TNetPacket p;
    p.SetPacket(24, UInt64ToBytes(5));
    const TBytes form = p.ToBytes();
    const std::string head = "TBytes to TNetPacket ERROR: ";
    struct Case {
        const char* what;
        TBytes in;
        std::string error;
    };
    // Each case alters a fresh copy of the valid frame, so changes do not add up between cases.
    auto with = [&](auto change) {
        TBytes b = form;
        change(b);
        return b;
    };
    // The pos in an error is where the field being read would end. A payload length of 11 ends at
    // 28 + 11 = 39 and its checksum at 41; a length of 10 puts the checksum end at 40 and the
    // signature size end at 42. The length 0xFFFFFFFF gives 4294967323, which 32-bit arithmetic
    // would wrap to 27. The cases with signature sizes 1 and 9 also append that many bytes, so the
    // size itself is refused and not a short input.
    const Case cases[] = {
        {"size beyond the input", with([](TBytes& b) { PutU32(b, 0, 41); }),
         head + "PacketSize > Length(AData). Packet size: 41"},
        {"version 6", with([](TBytes& b) { b[4] = 6; }),
         head + "ERROR: Bad packet (TNetPacket). Version <> VERSION_PACKET, Version: 6 VERSION_PACKET: 7"},
        {"payload past the input, 64-bit end", with([](TBytes& b) { PutU32(b, 24, 0xFFFFFFFFu); }),
         head + "ERROR: Bad packet (TNetPacket). pos > len, len: 40 pos: 4294967323"},
        {"checksum past the input", with([](TBytes& b) { PutU32(b, 24, 11); }),
         head + "ERROR: Bad packet (TNetPacket). pos > len, len: 40 pos: 41"},
        {"signature size past the input", with([](TBytes& b) { PutU32(b, 24, 10); b[38] = 5; b[39] = 5; }),
         head + "ERROR: Bad packet (TNetPacket). pos > len, len: 40 pos: 42"},
        {"payload byte changed", with([](TBytes& b) { b[30] = 1; }),
         head + "Bad CheckSumm or bad packet. Packet size: 36"},
        {"checksum byte changed", with([](TBytes& b) { b[36] = 4; }),
         head + "Bad CheckSumm or bad packet. Packet size: 36"},
        {"signature block past the input", with([](TBytes& b) { b[38] = 74; }),
         head + "ERROR: Bad packet (TNetPacket). pos > len, len: 40 pos: 114"},
        {"signature of size 1", with([](TBytes& b) { b[38] = 1; b.push_back(0); }),
         head + "ERROR: Bad packet (TNetPacket). Sign size: 1"},
        {"signature of size 9", with([](TBytes& b) { b[38] = 9; b.resize(49); }),
         head + "ERROR: Bad packet (TNetPacket). Sign size: 9"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadError(c.in), c.error) << c.what;

    // Compensated changes at indexes 0 and 1 keep the plain-sum checksum valid.
    TBytes swapped = form;
    // The first two payload bytes go from 5 and 0 to 4 and 1, so their sum stays 5.
    swapped[28] = 4;
    swapped[29] = 1;
    EXPECT_EQ(ReadError(swapped), "no error");
    // A payload replaced without SetPacket keeps the old checksum: refused.
    TNetPacket stale = p;
    // The new payload sums to 6, while the stored checksum is still 5.
    stale.Data = UInt64ToBytes(6 << 16);
    EXPECT_EQ(ReadError(stale.ToBytes()), head + "Bad CheckSumm or bad packet. Packet size: 36");
}

TEST(NetPacket, SignatureCoversTimeAndPayloadOnly) {
    platform::ManualClock clock(T0);
    const TPubKey2 key = TestPubKey(0);
    TNetPacket p;
    p.SetPacket(1, TBytes(106, 0x11));
    p.IDIter = 77;
    p.SignPacket(42, TestPrivKey(0));
    const TBytes form = p.ToBytes();
    // 28 header bytes, 106 of payload, 2 of checksum and a 76-byte signature block.
    ASSERT_EQ(form.size(), 212u);
    EXPECT_EQ(p.IDSign(), 42u);
    EXPECT_EQ(TNetPacket::FromBytes(form), p);

    struct Case {
        const char* what;
        size_t at;  // byte of the frame changed
        uint8_t delta;
        bool passes;
    };
    // The reader must accept every altered frame, or the signature check would not be reached.
    // Size grows from 208 to 211, still within the 212 bytes present.
    const Case cases[] = {
        {"PacketType", 14, 1, true},   {"IDIter", 6, 1, true},     {"Size", 0, 3, true},
        {"TimeCreate", 16, 1, false},  {"payload, compensated checksum", 28, 1, false},
    };
    for (const auto& c : cases) {
        TBytes b = form;
        b[c.at] = static_cast<uint8_t>(b[c.at] + c.delta);
        // Payload bytes 0x11, 0x11 become 0x12, 0x10: the checksum still matches, so only the
        // signature can reveal the change.
        if (c.at == 28) b[29] = static_cast<uint8_t>(b[29] - c.delta);
        const TNetPacket read = TNetPacket::FromBytes(b);
        EXPECT_EQ(read.CheckSignPacket(key), c.passes) << c.what;
        EXPECT_EQ(read.CheckSignRequired(key), c.passes) << c.what;
    }
    // A signed frame fails with another key and with an empty one; the plain check is lenient only
    // when there is no signature.
    EXPECT_FALSE(p.CheckSignPacket(TestPubKey(1)));
    EXPECT_FALSE(p.CheckSignPacket(TPubKey2{}));

    // An unsigned frame passes the plain check with any key, never the required one.
    TNetPacket plain;
    plain.SetPacket(1, TBytes(3, 1));
    EXPECT_TRUE(plain.CheckSignPacket(TPubKey2{}));
    EXPECT_TRUE(plain.CheckSignPacket(key));
    EXPECT_FALSE(plain.CheckSignRequired(key));
    EXPECT_FALSE(plain.CheckSignRequired(TPubKey2{}));
    EXPECT_EQ(plain.IDSign(), 0u);

    // A key that cannot sign leaves the frame unsigned and raises.
    TNetPacket failed;
    failed.SetPacket(1, TBytes(3, 1));
    try {
        failed.SignPacket(42, TPrivKey{});
        // Reached only when signing raised nothing, which would otherwise pass unnoticed.
        ADD_FAILURE() << "signed with an empty key";
    } catch (const std::exception& e) {
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the rest of the message open.
        EXPECT_EQ(std::string(e.what()).rfind("TNetPacket.SignPacket ERROR: ", 0), 0u) << e.what();
    }
    EXPECT_TRUE(failed.Sign.IsEmpty());
    // 28 + 3 + 2 + 2: an unsigned frame still carries its two-byte signature size.
    EXPECT_EQ(failed.ToBytes().size(), 35u);
}

TEST(NetPacket, TimeoutBeyond300SecondsEitherWay) {
    platform::ManualClock clock(T0);
    TNetPacket p;
    p.SetPacket(100, TBytes(8, 0));
    struct Case {
        int64_t offsetSeconds;
        bool stale;
    };
    // The limit itself is still in time: a difference of 300 seconds passes and 301 does not,
    // whether the stamp lies in the past or the future.
    const Case cases[] = {{0, false}, {300, false}, {301, true}, {-300, false}, {-301, true}};
    for (const auto& c : cases) {
        // Only the clock moves; the packet keeps the stamp it got at T0.
        clock.Set(T0 + c.offsetSeconds * 1000);
        EXPECT_EQ(p.Timeout(), c.stale) << c.offsetSeconds;
    }
    // Extreme stamps from a peer do not overflow.
    p.TimeCreate = TUnixTime(INT64_MIN);
    EXPECT_TRUE(p.Timeout());
    p.TimeCreate = TUnixTime(INT64_MAX);
    EXPECT_TRUE(p.Timeout());
}

TEST(NetPacket, TypeNames) {
    EXPECT_EQ(PacketTypeName(0), "tpNope");
    EXPECT_EQ(PacketTypeName(151), "tpDefaultOratorInfo");
    EXPECT_EQ(PacketTypeName(222), "tpMessage");
    // A type without a name is given as its decimal number.
    EXPECT_EQ(PacketTypeName(55), "55");
    EXPECT_EQ(PacketTypeName(2), "2");
}

}  // namespace
