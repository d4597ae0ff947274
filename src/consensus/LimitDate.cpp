/*
 * Turns a version number into a calendar date.
 */
#include "consensus/LimitDate.h"

platform::DateTime CalcLimitDate(uint8_t major, uint8_t minor, uint8_t release) {
    // Version 1.2.3 gives 0 + 360 + 90 = 450 days; major 0 counts 360 days back.
    const int days = (int{major} - 1) * 360 + int{minor} * 180 + int{release} * 30;
    platform::DateTime start;
    start.year = 2025;
    start.month = 9;
    start.day = 1;
    return platform::AddDays(start, days);
}
