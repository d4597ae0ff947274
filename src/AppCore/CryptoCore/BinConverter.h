// Texts of "0" and "1" characters, the bit form in which seed phrases are
// built and checked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Eight characters, the most significant bit first.
std::string ByteToBinStr(uint8_t Value);
// Eight characters, the first one the most significant bit; each character
// adds (its code - '0') shifted to its bit position, unchecked.
uint8_t inStringToByte(std::string_view Text);
// No leading zeros; "0" for 0.
std::string IntToBin(int64_t Value);
// Upper-cases the text, drops one trailing "B" and reads the rest most
// significant first; 0 when any other character than "0" or "1" is left.
int64_t BinToInt(std::string_view Text);
