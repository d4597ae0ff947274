// Texts of block fields for logs and chain dumps.
#pragma once

#include <cstdint>
#include <string>

// Unix seconds as UTC "dd.mm.yyyy hh:nn:ss" (the platform's default short date
// and long time form); empty when the value has no calendar date.
std::string UtcDateTimeText(int64_t seconds);
