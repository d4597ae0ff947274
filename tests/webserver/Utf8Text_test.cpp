/*
 * Runs one table of well-formed and broken byte strings through ValidUtf8, CodePointCount and
 * DecodeUtf8, so that the three are held to the same replacement rule.
 */
#include "webserver/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8Text, InvalidSequencesBecomeOneReplacementPerByte) {
    const std::string R = "\uFFFD";
    struct Case {
        std::string in, out;
        // Code points after replacement, not bytes: "a\xE2\x84" gives one for the letter and one
        // for each stray byte, so 3.
        size_t chars;
    } cases[] = {
        {"plain", "plain", 5},
        {"\u2116\U0001F600", "\u2116\U0001F600", 2},
        {"\xC0\xAF", R + R, 2},              // overlong "/"
        {"\xE0\x80\xAF", R + R + R, 3},      // overlong, three bytes
        {"\xED\xA0\x80", R + R + R, 3},      // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R, 4},  // past U+10FFFF
        {"a\xE2\x84", "a" + R + R, 3},       // cut at the end
        {"\xFF\xFE", R + R, 2},
        {"\x80x", R + "x", 2},               // a lone continuation byte
        {std::string("a\0b", 3), std::string("a\0b", 3), 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValidUtf8(c.in), c.out) << c.in;
        EXPECT_EQ(CodePointCount(c.in), c.chars) << c.in;
        EXPECT_EQ(DecodeUtf8(c.in).size(), c.chars) << c.in;
    }
}

}  // namespace
