// The date after which a version of the node is out of date.
#pragma once

#include <cstdint>

#include "platform/Clock.h"

// The local date 2025-09-01 00:00 plus (major - 1) * 360 + minor * 180 +
// release * 30 days, counted on the calendar so that a change of daylight
// saving time cannot move the time of day.
platform::DateTime CalcLimitDate(uint8_t major, uint8_t minor, uint8_t release);
