// Date-time arguments of the HTTP routes: "dd.mm.yyyy_hh:mm:ss", local time.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/Clock.h"

// The calendar time the text names; nothing when the text is not of that form
// (one or two digits for each field but the four-digit year), names no valid
// date or time, or is not after 30.12.1899 00:00:00.
std::optional<platform::DateTime> ParseWebDateTime(std::string_view text);

// The Unix seconds of such a text read as local time.
std::optional<int64_t> WebDateTimeToUnix(std::string_view text);
