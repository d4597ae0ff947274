// Text made safe for the terminal, and UTF-8 character counts for titles.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text with every control character written as \xHH: C0 controls other
// than CR, LF and tab, DEL, and the C1 controls U+0080 to U+009F (HH is the
// code point). A byte that does not belong to valid UTF-8 is written as \xHH
// of that byte. Text from peers and users can thus never drive the terminal;
// valid UTF-8 passes unchanged.
std::string EscapeConsoleText(std::string_view text);

// The number of characters of UTF-8 text (a byte outside valid UTF-8 counts as
// one character).
size_t Utf8Length(std::string_view text);
// The last `count` characters, or the first `count`, of UTF-8 text, never
// splitting a character.
std::string_view Utf8Last(std::string_view text, size_t count);
std::string_view Utf8First(std::string_view text, size_t count);
