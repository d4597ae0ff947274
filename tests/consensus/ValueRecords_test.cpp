// The small consensus value records and helpers: hex texts, ids, time spans,
// the date switch, wire date-times, checksum, text, id list and address.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "ConsensusRecordTest.h"
#include "consensus/ArrayOfUInt64.h"
#include "consensus/CheckSumm.h"
#include "consensus/ConsensusValues.h"
#include "consensus/NetAddr.h"
#include "consensus/Text.h"
#include "consensus/ValueHelpers.h"
#include "consensus/WireDateTime.h"
#include "platform/Clock.h"

namespace {

// Pins the exact byte and text forms of the small value types by running literal inputs through
// each conversion and comparing with literal results. Most tests walk a table of cases, and where
// a type has both directions they also convert back. Input that cannot be read gives an empty,
// zero or partly filled value instead of an error, and the tables fix which one. The tests share
// no state; those that depend on the time install their own manual clock first.
TEST(ConsensusHelpers, HexTexts) {
    EXPECT_EQ(BytesToHexStr({}), "0x0");
    EXPECT_EQ(BytesToHexStr(Bytes({0, 0})), "0x0");
    // Leading zero bytes are written out when a later byte is not zero; only input that is empty
    // or all zero shrinks to "0x0".
    EXPECT_EQ(BytesToHexStr(Bytes({0, 1})), "0x0001");
    EXPECT_EQ(BytesToHexStr(Bytes({171, 205})), "0xabcd");

    struct Case {
        const char* text;
        TBytes bytes;
    };
    // Every "0x" is dropped, even inside the text. The odd lengths fit half the digit count
    // rounded to the even neighbour: 1 digit gives 0 bytes, 3 give 2 and 5 give 2, so "abc" ends
    // in an unfilled zero byte. The first pair that is not hex stops the decoding but not the
    // size: "12zz34" keeps 18 and leaves two zeros, although "34" is readable.
    const Case cases[] = {
        {"0xABCD", Bytes({171, 205})}, {"abc", Bytes({171, 0})}, {"a", {}},
        {"abcde", Bytes({171, 205})},  {"0xab0xcd", Bytes({171, 205})}, {"zz12", Bytes({0, 0})},
        {"12zz34", Bytes({18, 0, 0})}, {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(HexStrToBytes(c.text), c.bytes) << c.text;
}

TEST(ConsensusHelpers, NumbersAsBytesAndTexts) {
    // The lowest byte goes first.
    EXPECT_EQ(UInt64ToBytes(0x0102030405060708ull), Bytes({8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(UInt64ToStr(UINT64_MAX), "18446744073709551615");
    struct Case {
        uint64_t value;
        const char* text;
    };
    // An id prints as a signed number padded to four digits, with the sign not counted: UINT64_MAX
    // reads as -1 and gives "-0001". From 2^63 upwards ids therefore print as negative.
    const Case cases[] = {
        {5, "0005"}, {7, "0007"}, {12345, "12345"}, {0, "0000"}, {UINT64_MAX, "-0001"},
        {0x8000000000000000ull, "-9223372036854775808"}, {0x7fffffffffffffffull, "9223372036854775807"},
    };
    for (const auto& c : cases) EXPECT_EQ(IDToStr(c.value), c.text);
}

TEST(ConsensusHelpers, SpansBetweenInstantsEitherOrderNoOverflow) {
    const TUnixTime a(1000), b(1000 + 2 * 86400 + 3 * 3600 + 4 * 60 + 5);
    for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
        EXPECT_EQ(SecondsBetweenUnix(x, y), 2 * 86400 + 3 * 3600 + 4 * 60 + 5);
        // Each span drops its remainder: 183845 seconds hold 3064 whole minutes, 51 whole hours
        // and 2 whole days.
        EXPECT_EQ(MinutesBetweenUnix(x, y), 2 * 1440 + 3 * 60 + 4);
        EXPECT_EQ(HoursBetweenUnix(x, y), 51);
        EXPECT_EQ(DaysBetweenUnix(x, y), 2);
    }
    const TUnixTime lo(INT64_MIN), hi(INT64_MAX);
    // The distance here is 2^64 - 1 seconds, too large for the signed result, so the seconds stop
    // at INT64_MAX. Minutes and days must be divided from the full unsigned distance; dividing the
    // capped seconds would give about half.
    EXPECT_EQ(SecondsBetweenUnix(lo, hi), INT64_MAX);
    EXPECT_EQ(MinutesBetweenUnix(hi, lo), static_cast<int64_t>(UINT64_MAX / 60));
    EXPECT_EQ(DaysBetweenUnix(lo, hi), static_cast<int64_t>(UINT64_MAX / 86400));
}

TEST(ConsensusHelpers, IsAfterDateOnTheClock) {
    // Tests run with TZ=UTC: local midnight is UTC midnight.
    const int64_t march2 = platform::UnixMillisFromUtc({2022, 3, 2, 0, 0, 0, 0});
    platform::ManualClock clock(march2);
    // The date itself counts from its first instant, but the comparison is strict: exactly at
    // midnight is not yet after, one millisecond later is.
    EXPECT_FALSE(IsAfterDate(2, 3, 2022));
    clock.Advance(1);
    EXPECT_TRUE(IsAfterDate(2, 3, 2022));
    // Day 31 of February runs on to 3 March; month 13 to January of the next year.
    clock.Set(platform::UnixMillisFromUtc({2022, 3, 3, 0, 0, 0, 0}));
    EXPECT_FALSE(IsAfterDate(31, 2, 2022));
    clock.Advance(1);
    EXPECT_TRUE(IsAfterDate(31, 2, 2022));
    clock.Set(platform::UnixMillisFromUtc({2023, 1, 1, 0, 0, 0, 1}));
    EXPECT_TRUE(IsAfterDate(1, 13, 2022));
    // Month 13 with day 2 means 2 January 2023, which the clock, one millisecond into 1 January,
    // has not reached.
    EXPECT_FALSE(IsAfterDate(2, 13, 2022));
}

TEST(WireDateTime, DaysSince1899) {
    struct Case {
        platform::DateTime t;
        double wire;
    };
    // The fraction is the time of day and counts away from zero on both sides. 29 December 1899 at
    // 06:00 is day -1 with a quarter day, written -1.25; plain subtraction would give -0.75.
    const Case cases[] = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0.0},        {{1899, 12, 31, 12, 0, 0, 0}, 1.5},
        {{1899, 12, 29, 6, 0, 0, 0}, -1.25},      {{1970, 1, 1, 0, 0, 0, 0}, 25569.0},
        {{2022, 3, 2, 18, 0, 0, 0}, 44622.75},    {{1, 1, 1, 0, 0, 0, 0}, -693593.0},
        {{9999, 12, 31, 0, 0, 0, 0}, 2958465.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(DateTimeToWire(c.t), c.wire) << c.wire;
        EXPECT_EQ(WireToDateTime(c.wire), c.t) << c.wire;
    }
    // Milliseconds survive the double.
    const platform::DateTime ms{2024, 2, 29, 23, 59, 59, 999};
    // The last millisecond of a leap day also shows that rounding does not push the time into the
    // next day.
    EXPECT_EQ(WireToDateTime(DateTimeToWire(ms)), ms);
    // Values from peers that name no date read as 1899-12-30 00:00.
    const platform::DateTime zero{1899, 12, 30, 0, 0, 0, 0};
    // The last two values lie one day outside the accepted range, just past 9999-12-31 and just
    // before 0001-01-01.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), 1e300, -1e300, 2958466.0, -693594.0})
        EXPECT_EQ(WireToDateTime(bad), zero) << bad;
    // The writing side has the same limits: years 10000 and 0 become 0.0, the value of the zero
    // date.
    EXPECT_EQ(DateTimeToWire({10000, 1, 1, 0, 0, 0, 0}), 0.0);
    EXPECT_EQ(DateTimeToWire({0, 12, 31, 0, 0, 0, 0}), 0.0);
}

TEST(WireDateTime, NowIsTheClocksLocalTime) {
    platform::ManualClock clock(platform::UnixMillisFromUtc({2022, 8, 11, 6, 0, 0, 0}));
    // 06:00 is a quarter of a day, hence .25; like the date switch, this counts on the tests
    // running in UTC.
    EXPECT_DOUBLE_EQ(WireNow(), 44784.25);
}

TEST(CheckSumm, PlainSums) {
    struct Case {
        TBytes data;
        uint8_t first, second;
    };
    // The front bytes and the rest are summed apart, each modulo 256. Of five bytes the first two
    // give 200 + 100 = 300, kept as 44, and the other three give 6. A single byte counts in the
    // first sum.
    const Case cases[] = {
        {{}, 0, 0},         {Bytes({7}), 7, 0},         {Bytes({200, 100, 1, 2, 3}), 44, 6},
        {Bytes({1, 2, 255, 2}), 3, 1},
    };
    for (const auto& c : cases) {
        TCheckSumm s;
        s.SetCheckSumm(c.data);
        EXPECT_EQ(s.Data[0], c.first);
        EXPECT_EQ(s.Data[1], c.second);
    }
    TCheckSumm s;
    s.Data = {31, 0};
    EXPECT_EQ(s.ToString(), "0x1f00");
}

TEST(Text, BytesAndTexts) {
    TText t = TText::FromText("héllo");
    // DataSize counts UTF-8 bytes, not characters: the é takes two, so five letters give 6.
    EXPECT_EQ(t.DataSize, 6);
    EXPECT_EQ(t.ToBytes(), Bytes({6, 0, 'h', 0xC3, 0xA9, 'l', 'l', 'o'}));
    EXPECT_EQ(TText::FromBytes(t.ToBytes()).Text(), "héllo");
    // The length must match the input exactly.
    EXPECT_TRUE(TText::FromBytes(Bytes({3, 0, 'a', 'b'})).IsEmpty());
    EXPECT_TRUE(TText::FromBytes(Bytes({1, 0, 'a', 'b'})).IsEmpty());
    EXPECT_TRUE(TText::FromBytes(Bytes({5})).IsEmpty());
    // An empty text still takes the two bytes of its length.
    EXPECT_EQ(TText::FromBytes(Bytes({0, 0})).Len(), 2);
    // Text that is not UTF-8 reads as the empty text.
    EXPECT_EQ(TText::FromBytes(Bytes({2, 0, 0xC3, 0x28})).Text(), "");
    EXPECT_EQ(TText::FromBytes(Bytes({3, 0, 0xED, 0xA0, 0x80})).Text(), "");  // a surrogate
    EXPECT_EQ(TText::FromBytes(Bytes({2, 0, 0xC0, 0x80})).Text(), "");        // overlong
    EXPECT_EQ(TText::FromBytes(Bytes({4, 0, 0xF4, 0x90, 0x80, 0x80})).Text(), "");  // past U+10FFFF
    // A valid four-byte character passes, so the refusals above come from the content and not from
    // the sequence length.
    EXPECT_EQ(TText::FromBytes(Bytes({4, 0, 0xF0, 0x9F, 0x98, 0x80})).Text(), "\xF0\x9F\x98\x80");
    ExpectEveryTruncationCleared<TText>(t.ToBytes(), TText::FromBytes);
}

TEST(ArrayOfUInt64, ByteFormAndReader) {
    TArrayOfUInt64 a;
    a.IDOrator = 3;
    a.IDIter = 12;
    // Add returns the index of the id in the list, whether it was just appended or already there.
    EXPECT_EQ(a.Add(7), 0);
    EXPECT_EQ(a.Add(9), 1);
    EXPECT_EQ(a.Add(7), 0);  // already there: nothing changes
    EXPECT_EQ(a.Count, 2);
    // FSize leaves out its own two bytes: 8 + 8 for the two ids in front, 2 for Count and 8 for
    // each listed id give 18 + 16 = 34, in a form of 36 bytes.
    EXPECT_EQ(a.FSize, 34);
    EXPECT_TRUE(a.Exists(9));
    EXPECT_FALSE(a.Exists(8));
    const TBytes form = Bytes({34, 0, 3, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 2, 0,
                               7, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(a.ToBytes(), form);
    EXPECT_EQ(a.ToString(), "{IDOrator: 3, IDIter: 12, Count: 2; List: [7,9]}");
    EXPECT_EQ(TArrayOfUInt64::FromBytes(form), a);
    ExpectEveryTruncationCleared<TArrayOfUInt64>(form, TArrayOfUInt64::FromBytes);

    // Without ids: 20 bytes written, read back as the cleared record.
    TArrayOfUInt64 none;
    none.IDOrator = 3;
    none.IDIter = 12;
    const TBytes empty = none.ToBytes();
    EXPECT_EQ(empty.size(), 20u);
    EXPECT_EQ(empty[0], 18);
    // IDOrator and IDIter are lost on this way back, although the 20 bytes carry them.
    EXPECT_EQ(TArrayOfUInt64::FromBytes(empty), TArrayOfUInt64{});
    EXPECT_EQ(none.ToString(), "{IDOrator: 3, IDIter: 12, Count: 0}");

    // FSize or Count disagreeing with the length; bytes past the ids.
    for (const TBytes& bad : {[&] { TBytes b = form; b[0] = 33; return b; }(),
                              [&] { TBytes b = form; b[18] = 3; return b; }(),
                              [&] { TBytes b = form; b.push_back(0); return b; }()})
        EXPECT_EQ(TArrayOfUInt64::FromBytes(bad), TArrayOfUInt64{});
}

TEST(NetAddr, ParsedFromText) {
    struct Case {
        const char* text;
        std::array<uint8_t, 4> ip;
        uint16_t port;
    };
    // Numbers too large wrap instead of failing: 300 becomes 44 and port 70000 becomes 4464.
    // Missing octets are zero and surplus ones are dropped without becoming a port. In "1.2:8" the
    // 8 lands in the third octet, and a second colon vanishes so that "5:6" reads as port 56.
    const Case cases[] = {
        {"1.2.3.4:8080", {1, 2, 3, 4}, 8080}, {"1.2.3.4", {1, 2, 3, 4}, 0},
        {"300.1.1.1:1", {44, 1, 1, 1}, 1},    {"1.2:8", {1, 2, 8, 0}, 0},
        {"256.0.0.1:70000", {0, 0, 0, 1}, 4464}, {"10.0.0.1:5:6", {10, 0, 0, 1}, 56},
        {"host", {0, 0, 0, 0}, 0},             {"", {0, 0, 0, 0}, 0},
        {" 1.2.3.4 :80", {1, 2, 3, 4}, 80},    {"1.2.3.4.5.6", {1, 2, 3, 4}, 0},
        {"1.", {1, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        const TNetAddr a = TNetAddr::FromString(c.text);
        EXPECT_EQ(a.IPv4.Data, c.ip) << c.text;
        EXPECT_EQ(a.Port, c.port) << c.text;
    }
}

TEST(NetAddr, TextsBytesAndLocalHost) {
    const TNetAddr a = TNetAddr::FromString("1.2.3.4:8080");
    // The port goes low byte first: 8080 is 31 * 256 + 144.
    EXPECT_EQ(a.ToBytes(), Bytes({1, 2, 3, 4, 144, 31}));
    EXPECT_EQ(TNetAddr::FromBytes(a.ToBytes()), a);
    EXPECT_TRUE(TNetAddr::FromBytes(Bytes({1, 2, 3, 4, 144})).IsEmpty());
    EXPECT_TRUE(TNetAddr::FromBytes(Bytes({1, 2, 3, 4, 144, 31, 0})).IsEmpty());

    const TNetAddr b = TNetAddr::FromString("10.0.0.1:30000");
    EXPECT_EQ(b.ToIPv4(), "10.0.0.1");
    // The inner address pads every octet to three digits, while the outer ToIPv4 does not, so the
    // two texts must not be compared with each other.
    EXPECT_EQ(b.IPv4.ToIPv4(), "010.000.000.001");
    EXPECT_EQ(b.ToString(), "10.0.0.1:30000");
    EXPECT_TRUE(TNetAddr::FromString("127.0.0.1:1").IsLocalHost());
    // Padded octets are read as decimal numbers, so this is the same address as 127.0.0.1.
    EXPECT_TRUE(TNetAddr::FromString("127.000.000.001").IsLocalHost());
    EXPECT_FALSE(TNetAddr::FromString("127.0.0.2:1").IsLocalHost());
    EXPECT_TRUE(CheckRecord());
}

}  // namespace
