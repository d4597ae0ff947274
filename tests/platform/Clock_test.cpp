/*
 * Checks conversions between Unix time and calendar fields, day arithmetic, formatting, and a
 * clock that can be set by hand. Times before 1970 run through the cases because there rounding
 * down and rounding towards zero differ.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"

namespace {

using platform::DateTime;

TEST(Clock, UnixMillisAndCalendar) {
    struct Case {
        int64_t ms;
        DateTime utc;
    };
    // Each case is converted both ways. At -1 the milliseconds must borrow from the day before,
    // giving 23:59:59.999 and not a negative field.
    const Case cases[] = {
        {0, {1970, 1, 1, 0, 0, 0, 0}},
        {-1, {1969, 12, 31, 23, 59, 59, 999}},
        {951782400000, {2000, 2, 29, 0, 0, 0, 0}},
        {1709251199123, {2024, 2, 29, 23, 59, 59, 123}},
        {4102444800000, {2100, 1, 1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::UtcFromUnixMillis(c.ms), c.utc) << c.ms;
        EXPECT_EQ(platform::UnixMillisFromUtc(c.utc), c.ms) << c.ms;
    }
}

TEST(Clock, UnixSeconds) {
    EXPECT_EQ(platform::UtcFromUnixSeconds(951782400), (DateTime{2000, 2, 29, 0, 0, 0, 0}));
    EXPECT_EQ(platform::UnixSecondsFromUtc({2000, 2, 29, 0, 0, 0, 999}), 951782400);
    // Half a second before 1970 is -0.5 s and rounds down to -1; cutting off the fraction would
    // give 0.
    EXPECT_EQ(platform::UnixSecondsFromUtc({1969, 12, 31, 23, 59, 59, 500}), -1);
    EXPECT_EQ(platform::UnixSecondsFromLocal({1970, 1, 1, 0, 0, 1, 0}), 1);  // TZ=UTC
}

TEST(Clock, AddDaysOnTheCalendar) {
    EXPECT_EQ(platform::AddDays({2024, 2, 28, 13, 1, 2, 3}, 1), (DateTime{2024, 2, 29, 13, 1, 2, 3}));
    EXPECT_EQ(platform::AddDays({2023, 2, 28, 0, 0, 0, 0}, 1), (DateTime{2023, 3, 1, 0, 0, 0, 0}));
    EXPECT_EQ(platform::AddDays({2025, 1, 1, 0, 0, 0, 0}, -1), (DateTime{2024, 12, 31, 0, 0, 0, 0}));
    // 365 days lead to 1 September 2026 and the other 25 to the 26th.
    EXPECT_EQ(platform::AddDays({2025, 9, 1, 0, 0, 0, 0}, 390), (DateTime{2026, 9, 26, 0, 0, 0, 0}));
}

TEST(Clock, Format) {
    const DateTime t{2024, 3, 5, 7, 8, 9, 45};
    // Minutes are nn, as mm is the month; zzz pads 45 to 045.
    EXPECT_EQ(platform::FormatDateTime(t, "yyyy.mm.dd hh:nn:ss.zzz"), "2024.03.05 07:08:09.045");
    EXPECT_EQ(platform::FormatDateTime(t, "yyyymmdd_hhnnss"), "20240305_070809");
    EXPECT_EQ(platform::FormatDateTime(t, "[hh:nn:ss.zzz] x"), "[07:08:09.045] x");
}

TEST(Clock, LocalIsUtcUnderTzUtc) {
    // The tests run with TZ=UTC.
    EXPECT_EQ(platform::LocalFromUnixMillis(1709251199123), platform::UtcFromUnixMillis(1709251199123));
    EXPECT_EQ(platform::UnixMillisFromLocal({2024, 2, 29, 23, 59, 59, 123}), 1709251199123);
}

}  // namespace

TEST(Clock, SetMovedAndGivenBack) {
    {
        platform::ManualClock clock(951782400123);
        EXPECT_TRUE(platform::ClockIsSet());
        EXPECT_EQ(platform::UnixMillisNow(), 951782400123);
        EXPECT_EQ(platform::UnixSecondsNow(), 951782400);
        EXPECT_EQ(platform::NowUtc(), (DateTime{2000, 2, 29, 0, 0, 0, 123}));
        // 123 - 124 = -1 ms crosses into the second before.
        clock.Advance(-124);
        EXPECT_EQ(platform::UnixSecondsNow(), 951782399);
        clock.Set(-1500);
        // -1.5 s rounds down to -2.
        EXPECT_EQ(platform::UnixSecondsNow(), -2);
    }
    // The manual clock ended with its scope, which gave the system time back.
    EXPECT_FALSE(platform::ClockIsSet());
    // Back on the system clock, which is well past 2020; moving it does nothing.
    platform::AdvanceClockMillis(-1000000000000000);
    EXPECT_GT(platform::UnixMillisNow(), 1577836800000);
}
