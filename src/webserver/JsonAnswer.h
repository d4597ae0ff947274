// Numbers and printing of the JSON answers.
#pragma once

#include <cstdint>
#include <string>

#include "webserver/Abstractions.h"

// Integral values below 2^53 in magnitude as integers ("42000000", not
// "42000000.0"); every other value as a double, printed in the shortest form
// that reads back.
TJsonAnswer JsonFromDouble(double v);
// Unsigned 64-bit values go through a double, as the answers define them.
inline TJsonAnswer JsonFromUInt64(uint64_t v) { return JsonFromDouble(static_cast<double>(v)); }

// Compact JSON text (no blanks between tokens), UTF-8 as it is; bytes that are
// not valid UTF-8 inside strings are printed as U+FFFD.
std::string PrintAnswer(const TJsonAnswer& answer);
