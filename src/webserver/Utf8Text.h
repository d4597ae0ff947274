// UTF-8 text as code points: decoding, and making outside bytes valid UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr char32_t kReplacementChar = 0xFFFD;

// The code points of the text; every byte that does not start a well-formed
// sequence (overlong forms, surrogates and values past U+10FFFF included)
// gives one U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

// The text with every such byte replaced by U+FFFD; valid text is returned
// unchanged.
std::string ValidUtf8(std::string_view bytes);

void AppendUtf8(std::string& out, char32_t cp);

// The number of code points (as DecodeUtf8 counts them).
size_t CodePointCount(std::string_view text);

// ASCII letters lower- or upper-cased, every other byte kept: the node runs in
// the C locale.
std::string LowerAscii(std::string_view text);
std::string UpperAscii(std::string_view text);
