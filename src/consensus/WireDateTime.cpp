#include "consensus/WireDateTime.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr int64_t MillisPerDay = 86400000;
// Days from 1899-12-30 to 1970-01-01.
constexpr int64_t UnixEpochDay = 25569;
// Days from 1899-12-30 to 0001-01-01 and to 9999-12-31.
constexpr int64_t FirstDay = -693593;
constexpr int64_t LastDay = 2958465;

}  // namespace

double DateTimeToWire(const platform::DateTime& ALocal) {
    if (ALocal.year < 1 || ALocal.year > 9999) return 0;
    // The calendar time counted as if it were UTC: plain calendar arithmetic.
    const int64_t ms = platform::UnixMillisFromUtc(ALocal);
    const int64_t unixDay = ms / MillisPerDay - (ms % MillisPerDay < 0);
    const int64_t day = unixDay + UnixEpochDay;
    const double fraction = static_cast<double>(ms - unixDay * MillisPerDay) / MillisPerDay;
    return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

platform::DateTime WireToDateTime(double AValue) {
    if (!std::isfinite(AValue) || AValue < FirstDay - 1 || AValue > LastDay + 1) AValue = 0;
    const int64_t total = std::llround(AValue * MillisPerDay);
    int64_t day = total / MillisPerDay;  // toward zero: the fraction of a negative value counts forward
    int64_t rest = total % MillisPerDay;
    if (rest < 0) rest = -rest;
    if (day < FirstDay || day > LastDay) day = rest = 0;
    return platform::UtcFromUnixMillis((day - UnixEpochDay) * MillisPerDay + rest);
}

double WireNow() { return DateTimeToWire(platform::LocalFromUnixMillis(platform::UnixMillisNow())); }
