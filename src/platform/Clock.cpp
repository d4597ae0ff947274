/*
 * Reads the time and converts between Unix milliseconds and calendar fields. UnixMillisNow is the
 * single source for the other "now" functions, so a clock stopped by SetClockMillis governs them
 * too. UTC conversions use the day-count arithmetic here, while local ones go through the C
 * library's time zone rules. Divisions of times round down, which keeps moments before 1970
 * correct.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace platform {

namespace {

// Rounds toward minus infinity where C++ division rounds toward zero: FloorDiv(-1, 1000) is -1,
// not 0. b must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last.
    // For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080
    // is 719468, so the result is 0.
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. On the last day of an era, doe = 146096,
    // this gives (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would give 400, a
    // year too many.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months counted from March: 0 is March, 10 January and 11 February. The last two belong to
    // the next calendar year, hence the correction of y below.
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// The stopped clock's reading, meaningful while gSet is true. Two atomics
// suffice: a test sets the reading before it sets the flag, and readers that
// race with a change see either the old or the new time.
std::atomic<bool> gSet{false};
std::atomic<int64_t> gMillis{0};

}  // namespace

int64_t UnixMillisNow() {
    if (gSet.load(std::memory_order_acquire)) return gMillis.load(std::memory_order_relaxed);
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void SetClockMillis(int64_t ms) {
    gMillis.store(ms, std::memory_order_relaxed);
    gSet.store(true, std::memory_order_release);
}

void AdvanceClockMillis(int64_t ms) {
    // Does nothing while the system clock is in use.
    if (gSet.load(std::memory_order_acquire)) gMillis.fetch_add(ms, std::memory_order_relaxed);
}

void UseSystemClock() { gSet.store(false, std::memory_order_release); }

bool ClockIsSet() { return gSet.load(std::memory_order_acquire); }

int64_t UnixSecondsNow() { return FloorDiv(UnixMillisNow(), 1000); }

DateTime UtcFromUnixMillis(int64_t ms) {
    DateTime t;
    // Rounding down keeps rest within 0 to 86399999. For ms = -1, days is -1 and rest 86399999,
    // which gives 1969-12-31 23:59:59.999.
    const int64_t days = FloorDiv(ms, 86400000);
    int64_t rest = ms - days * 86400000;
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600000);
    rest %= 3600000;
    t.minute = static_cast<int>(rest / 60000);
    rest %= 60000;
    t.second = static_cast<int>(rest / 1000);
    t.millisecond = static_cast<int>(rest % 1000);
    return t;
}

int64_t UnixMillisFromUtc(const DateTime& t) {
    const int64_t days = DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
    // Time fields are not range-checked and simply carry over: hour 25 equals hour 1 of the next
    // day.
    return ((days * 24 + t.hour) * 60 + t.minute) * 60000 + int64_t{t.second} * 1000 + t.millisecond;
}

DateTime LocalFromUnixMillis(int64_t ms) {
    const time_t secs = static_cast<time_t>(FloorDiv(ms, 1000));
    std::tm tm{};
    localtime_r(&secs, &tm);
    DateTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    // Measured from the rounded-down second, so it stays within 0 to 999 for negative times as
    // well.
    t.millisecond = static_cast<int>(ms - FloorDiv(ms, 1000) * 1000);
    return t;
}

int64_t UnixMillisFromLocal(const DateTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // A negative value lets mktime determine whether daylight saving time applies to that local
    // time.
    tm.tm_isdst = -1;
    const time_t secs = mktime(&tm);
    return static_cast<int64_t>(secs) * 1000 + t.millisecond;
}

DateTime NowUtc() { return UtcFromUnixMillis(UnixMillisNow()); }
DateTime NowLocal() { return LocalFromUnixMillis(UnixMillisNow()); }

// Goes through the day number, so month ends and leap years come out right: 2024-02-28 plus 2 days
// is 2024-03-01. The time of day is copied unchanged.
DateTime AddDays(const DateTime& t, int days) {
    DateTime r = t;
    CivilFromDays(DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) + days, r.year,
                  r.month, r.day);
    return r;
}

// Replaces tokens wherever they occur, with no way to escape them; "mm" is the month and "nn" the
// minute. Other characters are copied, so "yyyy-mm-dd hh:nn" can give "2024-03-01 09:05".
std::string FormatDateTime(const DateTime& t, const std::string& pattern) {
    std::string out;
    out.reserve(pattern.size() + 4);
    char buf[16];
    for (size_t i = 0; i < pattern.size();) {
        // compare stops at the pattern's end, so a token cut short there does not match and is
        // copied as plain text.
        auto at = [&](const char* tok) { return pattern.compare(i, std::char_traits<char>::length(tok), tok) == 0; };
        if (at("yyyy")) {
            std::snprintf(buf, sizeof buf, "%04d", t.year);
            out += buf;
            i += 4;
        } else if (at("zzz")) {
            std::snprintf(buf, sizeof buf, "%03d", t.millisecond);
            out += buf;
            i += 3;
        } else if (at("mm") || at("dd") || at("hh") || at("nn") || at("ss")) {
            const char c = pattern[i];
            const int v = c == 'm' ? t.month : c == 'd' ? t.day : c == 'h' ? t.hour : c == 'n' ? t.minute : t.second;
            std::snprintf(buf, sizeof buf, "%02d", v);
            out += buf;
            i += 2;
        } else {
            out.push_back(pattern[i++]);
        }
    }
    return out;
}

}  // namespace platform
