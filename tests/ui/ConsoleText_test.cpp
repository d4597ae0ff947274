#include <gtest/gtest.h>

#include "ui/ConsoleText.h"

namespace {

TEST(ConsoleText, ControlCharactersAreEscapedUtf8Passes) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain text", "plain text"},
        {"tab\tcr\rlf\n", "tab\tcr\rlf\n"},
        {"\x1b[31mred", "\\x1B[31mred"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"bell\x07 del\x7f", "bell\\x07 del\\x7F"},
        // U+009B (CSI) and U+0085 in UTF-8 form: the code point is shown.
        {"\xc2\x9b" "2J \xc2\x85", "\\x9B2J \\x85"},
        // U+00A0 and wider characters pass.
        {"\xc2\xa0 \xd0\x96 \xe2\x82\xac \xf0\x9f\x98\x80", "\xc2\xa0 \xd0\x96 \xe2\x82\xac \xf0\x9f\x98\x80"},
        // Bytes outside valid UTF-8: a lone C1 byte, a cut sequence, an overlong
        // form of ESC, a surrogate.
        {"\x9b" "x", "\\x9Bx"},
        {"\xe2\x82", "\\xE2\\x82"},
        {"\xc0\x9b", "\\xC0\\x9B"},
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeConsoleText(c.in), c.out) << c.in;
}

TEST(ConsoleText, CharactersAreCountedAndCutWhole) {
    const std::string text = "ab\xd0\x96\xe2\x82\xac" "c";  // a b Ж € c
    EXPECT_EQ(Utf8Length(text), 5u);
    EXPECT_EQ(Utf8First(text, 3), "ab\xd0\x96");
    EXPECT_EQ(Utf8Last(text, 2), "\xe2\x82\xac" "c");
    EXPECT_EQ(Utf8Last(text, 9), text);
    EXPECT_EQ(Utf8First(text, 0), "");
    EXPECT_EQ(Utf8Length("\xff\xfe"), 2u);
}

}  // namespace
