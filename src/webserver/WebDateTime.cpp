/*
 * Turns the date-time text of a request into calendar fields and on into Unix seconds. Field
 * consumes one number and its separator and moves the shared position on, so the calls must run in
 * text order; the || chain stops at the first that fails. Ranges are checked after the whole text
 * has been read.
 */
#include "webserver/WebDateTime.h"

namespace {

// Reads 1 to maxDigits digits at pos, then the separator (none at the end).
bool Field(std::string_view t, size_t& pos, size_t minDigits, size_t maxDigits, char sep, int& out) {
    size_t n = 0;
    out = 0;
    // The digit limit, at most 4 here, also keeps out from overflowing.
    while (pos < t.size() && n < maxDigits && t[pos] >= '0' && t[pos] <= '9') {
        out = out * 10 + (t[pos] - '0');
        ++pos, ++n;
    }
    if (n < minDigits) return false;
    if (sep == 0) return pos == t.size();
    if (pos >= t.size() || t[pos] != sep) return false;
    ++pos;
    return true;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

}  // namespace

std::optional<platform::DateTime> ParseWebDateTime(std::string_view text) {
    platform::DateTime t;
    size_t pos = 0;
    if (!Field(text, pos, 1, 2, '.', t.day) || !Field(text, pos, 1, 2, '.', t.month) ||
        !Field(text, pos, 4, 4, '_', t.year) || !Field(text, pos, 1, 2, ':', t.hour) ||
        !Field(text, pos, 1, 2, ':', t.minute) || !Field(text, pos, 1, 2, 0, t.second))
        return std::nullopt;
    // The month test must come before DaysInMonth, which uses the month as an array index.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 ||
        t.minute > 59 || t.second > 59)
        return std::nullopt;
    // Day 0 of the date-time scale is 30.12.1899; the value must be above it.
    const bool after = t.year > 1899 || (t.month == 12 && (t.day == 31 || (t.day == 30 && (t.hour || t.minute || t.second))));
    // 31.12.1898 makes after true, so the year needs its own test.
    if (t.year < 1899 || !after) return std::nullopt;
    return t;
}

std::optional<int64_t> WebDateTimeToUnix(std::string_view text) {
    const auto t = ParseWebDateTime(text);
    if (!t) return std::nullopt;
    return platform::UnixSecondsFromLocal(*t);
}
