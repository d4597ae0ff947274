// Amounts in base units and volumes in whole units: a token of Decimals d
// has 10^d base units to the unit. The power of ten is taken in single
// precision, exact for every d up to 10 (tokens have 0 to 8).
#pragma once

#include <cstdint>
#include <string>

// Whole units to base units, rounded half to even; 0 for a negative,
// non-finite or too large volume (a product of 2^64 or more).
uint64_t AmountFromVolume(double AVolume, uint64_t ADecimals);
// Base units to whole units.
double VolumeFromAmount(uint64_t AAmount, uint64_t ADecimals);
// The same for a sum wider than 64 bits.
double VolumeFromWideAmount(unsigned __int128 AAmount, uint64_t ADecimals);
// Base units to whole units as text: the digits with the separator
// DecimalSeparatorText before the last ADecimals of them (zeros put in front
// as needed, "0" before a leading separator), trailing fraction zeros and a
// bare separator removed: (150000000, 8) "1.5", (5, 8) "0.00000005", (1000, 2)
// "10", (100, 0) "100".
std::string VolumeTextFromAmount(uint64_t AAmount, uint64_t ADecimals);
