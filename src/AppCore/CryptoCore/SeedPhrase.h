// Seed phrases: 47 words of the BIP39 English list that carry the 512 bits of
// a private key's two primes (46 words of 11 bits and a last word of 6 bits
// and 5 check bits).
#pragma once

#include <string>
#include <string_view>

#include "AppCore/ByteIO.h"
#include "AppCore/Types.h"

inline constexpr size_t SeedWordCount = 47;
inline constexpr size_t SeedPrimeBytes = 64;  // two primes of 32 bytes

// Only A..Z change: the node runs in the C locale, and the list is ASCII.
std::string LowerCaseWord(std::string_view Word);

// Each word lower-cased, its number in the list (or the number at which it
// would be inserted) written in "0"/"1", left-padded with "0" to 11 characters.
std::string SeedWordsBitText(const TStrings& Words);

// True when the first 5 bits of SHA-256 of the first 512 characters equal the
// last 5 characters.
bool SeedCheckBitsMatch(std::string_view BitText);

// The 47 words of 64 bytes (the bytes of the two primes, each least
// significant byte first). Empty for any other length.
TStrings SeedWordsOfBytes(TByteView Bytes);

// The 64 bytes written in the first 512 bits of the words; the check bits are
// not looked at here. Throws std::invalid_argument when the words give fewer
// than 512 bits.
TBytes SeedBytesOfWords(const TStrings& Words);
