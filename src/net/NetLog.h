// Log helpers of the peer network: lines are composed only when the logger
// writes somewhere, so a node without log files pays nothing per frame.
#pragma once

#include <chrono>
#include <string>

#include "AppCore/Logs.h"

inline bool LogActive(const TLogs& log) { return log.Active(); }

// "hh:nn:ss.zzz" of a monotonic interval.
std::string IntervalText(std::chrono::steady_clock::duration d);
