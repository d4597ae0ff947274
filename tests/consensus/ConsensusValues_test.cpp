/*
 * Pins the byte forms, texts and time arithmetic of the small consensus values to results worked
 * out by hand. Readers get well-formed and malformed bytes: refused input must give an empty or
 * cleared value, while an accepted hash or statement must survive a round trip. Where a result
 * depends on the current time, a ManualClock stands in for the node clock and has to exist before
 * the value that reads it. The statement tests also fix how its stored size byte differs from its
 * real length, which matters to anything that parses these records.
 */
#include "consensus/ConsensusValues.h"

#include <gtest/gtest.h>

#include "AppCore/CryptoCore/Sha256.h"
#include "consensus/NodeRecords.h"

namespace {

// The bytes count up from the first value and wrap after 255; Seq(33, 0) gives 0 to 32.
TBytes Seq(size_t n, uint8_t first) {
    TBytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
    return b;
}

}  // namespace

TEST(THash32, ReaderTakesOnlyAnInputOfSizePlusOne) {
    // A hash is written as one size byte followed by that many digest bytes, so a full digest
    // takes 1 + 32 = 33 bytes.
    TBytes digest33 = Seq(33, 0);
    digest33[0] = 32;
    TBytes notDigest = digest33;
    notDigest[0] = 31;
    struct Case {
        const char* name;
        TBytes in;
        uint8_t size;
    };
    // Input is taken only when its length is the first byte plus one: {1, 9} fits with 2 = 1 + 1,
    // {1, 9, 9} does not. A lone 0 fits too, but that is simply the empty hash.
    const Case cases[] = {
        {"nothing", {}, 0},
        {"one byte 0", {0}, 0},
        {"one byte 5", {5}, 0},
        {"33 bytes starting with 32", digest33, 32},
        {"33 bytes starting with 31", notDigest, 0},
        {"two bytes starting with 1", {1, 9}, 1},
        {"three bytes starting with 1", {1, 9, 9}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const THash32 h = THash32::FromBytes(c.in);
        EXPECT_EQ(h.Size, c.size);
        EXPECT_EQ(h.IsEmpty(), c.size == 0);
        if (c.size) {
            EXPECT_EQ(h.ToBytes(), c.in);
            EXPECT_EQ(h.Len(), c.in.size());
        } else {
            EXPECT_TRUE(h.Data.empty());
            // An empty hash still writes its size byte, so refused input never comes back as it
            // went in.
            EXPECT_EQ(h.ToBytes(), TBytes{0});
        }
    }
}

TEST(THash32, SetHashCompareTextAndEquality) {
    const TBytes data = {1, 2, 3};
    THash32 h;
    // An empty hash matches no data, so an unset hash cannot pass a comparison by accident.
    EXPECT_FALSE(h.CompareHash(data));
    EXPECT_EQ(h.ToString(), "0x0");
    h.SetHash(data);
    EXPECT_EQ(h.Size, 32);
    const TDigest d = Sha256Digest(data);
    EXPECT_EQ(h.Data, TBytes(d.begin(), d.end()));
    EXPECT_TRUE(h.CompareHash(data));
    EXPECT_FALSE(h.CompareHash(TBytes{1, 2}));
    EXPECT_EQ(h.ToString(), BytesToHex0x(h.Data));
    // "0x" and two digits for each of the 32 bytes: 2 + 64 = 66.
    EXPECT_EQ(h.ToString().size(), 66u);

    // A hash of zero bytes only has the short text "0x0", the same as the empty hash, although its
    // size is 2. Text therefore cannot tell the two apart. One nonzero byte brings back the full
    // form with its leading zeros, "0x0001".
    THash32 zero = THash32::FromBytes(TBytes{2, 0, 0});
    EXPECT_EQ(zero.Size, 2);
    EXPECT_EQ(zero.ToString(), "0x0");
    EXPECT_EQ(THash32::FromBytes(TBytes{2, 0, 1}).ToString(), "0x0001");

    EXPECT_EQ(THash32::FromBytes(h.ToBytes()), h);
    EXPECT_NE(zero, h);
    EXPECT_NE(THash32::FromBytes(TBytes{2, 0, 1}), zero);
    EXPECT_EQ(THash32{}, THash32::Empty());
}

TEST(THash32, StreamReaderNeverPassesItsInput) {
    const TBytes in = {3, 7, 8};  // names three digest bytes, holds two
    ByteReader r(in);
    THash32 h;
    // In a stream the size byte is checked against the bytes that are left. On a shortage the
    // reader turns to failed and the hash stays empty instead of keeping the two bytes that were
    // there.
    r.Get(h);
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(h.IsEmpty());
}

TEST(TUnixTime, BytesAndText) {
    const TUnixTime t(951782400);  // 2000-02-29 00:00:00 UTC
    EXPECT_EQ(t.ToString(), "2000.02.29 00:00:00.000");
    // Eight bytes, lowest first: 951782400 is 0x38BB0C00.
    EXPECT_EQ(t.ToBytes(), (TBytes{0x00, 0x0c, 0xbb, 0x38, 0, 0, 0, 0}));
    EXPECT_EQ(TUnixTime::FromBytes(t.ToBytes()), t);
    // Seven bytes are too few and give 0; of nine bytes the first eight are read and the last is
    // ignored.
    EXPECT_EQ(TUnixTime::FromBytes(TBytes{1, 2, 3, 4, 5, 6, 7}).Data, 0);
    EXPECT_EQ(TUnixTime::FromBytes(TBytes{1, 0, 0, 0, 0, 0, 0, 0, 9}).Data, 1);
    EXPECT_EQ(TUnixTime(0).ToString(), "1970.01.01 00:00:00.000");
    // The years 1 to 9999 have a text; a peer's time outside them has none.
    EXPECT_EQ(TUnixTime(-62135596800).ToString(), "0001.01.01 00:00:00.000");
    EXPECT_EQ(TUnixTime(253402300799).ToString(), "9999.12.31 23:59:59.000");
    // One second beyond each end of the range, then the extremes of the type, where calendar
    // arithmetic could overflow.
    for (int64_t v : {int64_t{-62135596801}, int64_t{253402300800}, INT64_MIN, INT64_MAX})
        EXPECT_EQ(TUnixTime(v).ToString(), "") << v;
}

TEST(TUnixTime, NowAndLocalTimeComeFromTheNodeClock) {
    // The clock counts milliseconds and TUnixTime whole seconds, so the trailing 123 is cut off.
    platform::ManualClock clock(951782400123);
    EXPECT_EQ(TUnixTime::Now().Data, 951782400);
    clock.Advance(60000);
    EXPECT_EQ(TUnixTime::Now().Data, 951782460);
    // Tests run in UTC: the local calendar time is the UTC one.
    EXPECT_EQ(TUnixTime::FromLocal({2000, 2, 29, 0, 1, 0, 0}).Data, 951782460);
}

TEST(TUnixTime, MinutesBetweenInEitherOrderWithoutOverflow) {
    struct Case {
        int64_t a, b, minutes;
    };
    // Partial minutes are dropped: -60 to 59 is 119 seconds, so 1 minute. The distance between the
    // two extremes is 2^64 - 1 seconds, which no signed 64-bit value holds; only after the
    // division by 60 does it fit the result.
    const Case cases[] = {
        {0, 0, 0},
        {0, 59, 0},
        {0, 60, 1},
        {-60, 59, 1},
        {600, 0, 10},
        {0, 659, 10},
        {INT64_MIN, INT64_MAX, static_cast<int64_t>(UINT64_MAX / 60)},
        {INT64_MAX, INT64_MIN, static_cast<int64_t>(UINT64_MAX / 60)},
        {INT64_MIN, 0, static_cast<int64_t>((uint64_t{1} << 63) / 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        EXPECT_EQ(MinutesBetweenUnix(TUnixTime(c.a), TUnixTime(c.b)), c.minutes);
        // The arguments are swapped against the line above, so each row checks both orders.
        EXPECT_EQ(TUnixTime::MinutesBetween(TUnixTime(c.b), TUnixTime(c.a)), c.minutes);
    }
}

TEST(ConsensusValues, UInt64ToStr) {
    EXPECT_EQ(UInt64ToStr(0), "0");
    EXPECT_EQ(UInt64ToStr(UINT64_MAX), "18446744073709551615");
}

TEST(TDataInsteadHash, StatementRoundTrip) {
    // SetData stamps the statement with the current time; the fixed clock makes that 1700000000
    // seconds.
    platform::ManualClock clock(1700000000000);
    TDataInsteadHash d;
    d.Clear();
    // The cleared form ends in a hash, and an empty one takes a single byte: 27 + 1 = 28.
    EXPECT_EQ(d.Len(), 28u);
    EXPECT_TRUE(d.IsEmpty());
    // The record becomes a statement of 35 bytes, but its size byte is taken from the length
    // before the change: 28 - 1 = 27.
    d.SetData(5, 0, 101, 150);
    EXPECT_EQ(d.Len(), 35u);
    EXPECT_FALSE(d.IsEmpty());

    ByteWriter w;
    // The field order of the byte form, with widths 1 + 1 + 8 + 8 + 1 + 8 + 8 = 35.
    w(uint8_t{27}, uint8_t{1}, int64_t{1700000000}, uint64_t{5}, uint8_t{0}, uint64_t{101}, uint64_t{150});
    const TBytes bytes = d.ToBytes();
    EXPECT_EQ(bytes, w.Bytes());

    TDataInsteadHash back = TDataInsteadHash::FromBytes(bytes);
    EXPECT_EQ(back, d);
    // The block number is not part of the bytes, so a reader leaves it at 0.
    EXPECT_EQ(back.FIDBlock, 0u);
    EXPECT_TRUE(back.FHash32.IsEmpty());
    EXPECT_FALSE(back.IsEmpty());
    EXPECT_EQ(back.ToString(),
              "Size: 27 Version: 1 TimeStamp: 2023.11.14 22:13:20.000 IDAccount: 5 IDChain: 0 IDBegin: 101 IDEnd: 150");

    // A longer input is read over its first 35 bytes.
    TBytes longer = bytes;
    longer.push_back(9);
    EXPECT_EQ(TDataInsteadHash::FromBytes(longer), d);
}

TEST(TDataInsteadHash, ReaderRefusesWhatIsNotAStatement) {
    TDataInsteadHash made;
    made.Clear();
    made.SetData(5, 0, 101, 150);
    const TBytes good = made.ToBytes();
    const TDataInsteadHash cleared = TDataInsteadHash::Empty();

    struct Case {
        const char* name;
        TBytes in;
        uint8_t size;  // FSize of the cleared result
    };
    // Changes only the size byte of a valid statement, so a refusal can have no other cause.
    auto withFirst = [&](uint8_t b) {
        TBytes t = good;
        t[0] = b;
        return t;
    };
    // Input under 35 bytes is refused with size 0. Input of full length with a size byte of 0 or
    // above 27 is refused as well, but the cleared record keeps that byte: 28 in, 28 out.
    const Case cases[] = {
        {"28 bytes", TBytes(good.begin(), good.begin() + 28), 0},
        {"34 bytes", TBytes(good.begin(), good.begin() + 34), 0},
        {"size 0", withFirst(0), 0},
        {"size 28", withFirst(28), 28},
        {"size 34", withFirst(34), 34},
        {"size 255", withFirst(255), 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TDataInsteadHash r = TDataInsteadHash::FromBytes(c.in);
        EXPECT_EQ(r.FSize, c.size);
        EXPECT_EQ(r.FVersion, 2);
        EXPECT_EQ(r.FIDAccount, UINT64_MAX);
        EXPECT_EQ(r.FIDChain, 255);
        EXPECT_EQ(r.FIDBegin, 0u);
        EXPECT_TRUE(r.IsEmpty());
        // A kept size byte makes the record differ from a cleared one, so the whole is compared
        // only for size 0.
        if (c.size == 0) {
            EXPECT_EQ(r, cleared);
        }
    }
    // Every size from 1 to 27 is a statement.
    for (uint8_t s : {1, 13, 27}) EXPECT_FALSE(TDataInsteadHash::FromBytes(withFirst(s)).IsEmpty()) << int{s};
}

TEST(TDataInsteadHash, ClearKeepsTheBlockNumberAndLenFollowsTheVersion) {
    TDataInsteadHash d;
    d.FIDBlock = 77;
    d.Clear();
    EXPECT_EQ(d.FIDBlock, 77u);
    d.FHash32.SetHash(TBytes{1});
    // 27 bytes of fixed fields and a full hash of 33 bytes.
    EXPECT_EQ(d.Len(), 60u);
    d.FVersion = 3;
    EXPECT_EQ(d.Len(), 2u);
    // SetData measures the record as it was: 2 - 1 for an unknown version.
    d.SetData(1, 3, 4, 5);
    EXPECT_EQ(d.FSize, 1);
    // The bytes written follow the statement form, not the size byte, which says 1 here.
    EXPECT_EQ(d.ToBytes().size(), 35u);
}
