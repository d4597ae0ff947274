// The BIP39 English word list that seed phrases are written in.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

inline constexpr size_t BIP39WordCount = 2048;

// Sorted, from "abandon" (number 0) to "zoo" (number 2047).
extern const std::array<std::string_view, BIP39WordCount> BIP39Words;

// The number of a word in the list, or, for a word that is not there, the
// number at which it would be inserted (BIP39WordCount past the last word).
size_t BIP39InsertPosition(std::string_view Word);
