// Amounts typed by users: decimal text read into a token's raw units exactly,
// never through a floating-point number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Reads digits with at most one "." (at least one digit; no sign, blank or
// exponent) as value × 10^decimals raw units. Fraction digits beyond the
// decimals are rounded half to even. Nothing for another text or a value past
// 64 bits.
std::optional<uint64_t> ReadAmount(std::string_view text, unsigned decimals);

// True when the text has the form ReadAmount reads and names a value above 0
// (at any number of decimals).
bool IsPositiveAmountText(std::string_view text);
