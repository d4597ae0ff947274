// Date-times as peers send them: an IEEE double of days since 1899-12-30 in
// local time, the fraction being the time of day.
#pragma once

#include "platform/Clock.h"

// The double of a local calendar time, to the millisecond. A time outside the
// years 1 to 9999 gives 0.
double DateTimeToWire(const platform::DateTime& ALocal);
// The local calendar time of a double, rounded to the millisecond. A value that
// is not finite or lies outside the years 1 to 9999 reads as 0 (1899-12-30
// 00:00); for negative values the fraction counts forward from the start of
// the day, as the format defines.
platform::DateTime WireToDateTime(double AValue);

// The clock's current local time as a double.
double WireNow();
