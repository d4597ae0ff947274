// Wall-clock time in UTC and local time, with Unix-seconds conversion.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// A calendar date and time of day, to the millisecond.
struct DateTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool operator==(const DateTime&) const = default;
};

// The node's one clock: milliseconds since 1970-01-01 00:00:00 UTC. It
// follows the system clock unless a test has set it; every "now" of the node
// (time stamps, ages, local-time texts) is read through it.
int64_t UnixMillisNow();
int64_t UnixSecondsNow();

// Stops the clock at `ms`: from now on UnixMillisNow gives `ms` until the clock
// is moved, set again or given back to the system.
void SetClockMillis(int64_t ms);
// Moves a stopped clock by `ms` (negative: back); nothing when it runs.
void AdvanceClockMillis(int64_t ms);
// The clock follows the system clock again.
void UseSystemClock();
bool ClockIsSet();

// Stops the clock at an instant for the life of the object (a test's scope)
// and gives it back to the system afterwards.
class ManualClock {
public:
    explicit ManualClock(int64_t ms) { SetClockMillis(ms); }
    ~ManualClock() { UseSystemClock(); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
    void Set(int64_t ms) { SetClockMillis(ms); }
    void Advance(int64_t ms) { AdvanceClockMillis(ms); }
};

DateTime NowUtc();
DateTime NowLocal();

DateTime UtcFromUnixMillis(int64_t ms);
int64_t UnixMillisFromUtc(const DateTime& t);
DateTime LocalFromUnixMillis(int64_t ms);
// The instant that the local calendar time names (the zone's rules at that time).
int64_t UnixMillisFromLocal(const DateTime& t);

// Whole Unix seconds (times before 1970 round down).
inline DateTime UtcFromUnixSeconds(int64_t s) { return UtcFromUnixMillis(s * 1000); }
inline int64_t UnixSecondsFromUtc(const DateTime& t) {
    const int64_t ms = UnixMillisFromUtc(t);
    return ms / 1000 - (ms % 1000 < 0);
}
inline DateTime LocalFromUnixSeconds(int64_t s) { return LocalFromUnixMillis(s * 1000); }
inline int64_t UnixSecondsFromLocal(const DateTime& t) {
    const int64_t ms = UnixMillisFromLocal(t);
    return ms / 1000 - (ms % 1000 < 0);
}

// Adds whole days on the civil calendar, keeping the time of day.
DateTime AddDays(const DateTime& t, int days);

// Formats with the tokens yyyy, mm, dd, hh, nn, ss, zzz (all zero-padded);
// every other character is copied.
std::string FormatDateTime(const DateTime& t, const std::string& pattern);

}  // namespace platform
