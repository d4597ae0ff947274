#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "consensus/LimitDate.h"

namespace {

TEST(CalcLimitDate, CalendarDays) {
    struct Case {
        uint8_t major, minor, release;
        const char* text;
    };
    const Case cases[] = {
        {1, 0, 0, "2025.09.01 00:00:00"},   {2, 0, 1, "2026.09.26 00:00:00"},
        {0, 0, 0, "2024.09.06 00:00:00"},   {1, 1, 0, "2026.02.28 00:00:00"},
        {255, 255, 255, "2422.08.21 00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::FormatDateTime(CalcLimitDate(c.major, c.minor, c.release), "yyyy.mm.dd hh:nn:ss"), c.text);
}

TEST(CalcLimitDate, MidnightAcrossDaylightSavingChange) {
    // In a zone that changes its clocks between the start date and the limit,
    // the limit still falls at local midnight.
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    const platform::DateTime limit = CalcLimitDate(1, 0, 6);  // 180 days: 2026-02-28, winter time
    const platform::DateTime back = platform::LocalFromUnixMillis(platform::UnixMillisFromLocal(limit));
    if (old) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
    EXPECT_EQ(platform::FormatDateTime(limit, "yyyy.mm.dd hh:nn:ss"), "2026.02.28 00:00:00");
    EXPECT_EQ(back, limit);
}

}  // namespace
