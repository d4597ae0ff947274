/*
 * Turns a steady-clock interval into text for log lines.
 */
#include "net/NetLog.h"

#include <cstdio>

std::string IntervalText(std::chrono::steady_clock::duration d) {
    long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    if (ms < 0) ms = 0;
    char buf[32];
    // Hours wrap at 24: 90061001 ms prints 01:01:01.001.
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld.%03lld", (ms / 3600000) % 24, (ms / 60000) % 60,
                  (ms / 1000) % 60, ms % 1000);
    return buf;
}
