/*
 * Pins console help output to the exact character: how a raw line becomes direct console text,
 * with a fixed time so that the stamp is predictable, and how the fixed help list begins, ends and
 * is padded.
 */
#include <gtest/gtest.h>

#include "ui/HelpLines.h"

namespace {

TEST(DirectConsoleLine, Rules) {
    const platform::DateTime t{2024, 1, 2, 3, 4, 5, 6};
    struct Case {
        const char* in;
        const char* out;
    };
    // Each "->" becomes two blanks wherever it stands, so "-> a -> b" gives three blanks, a, four
    // blanks, b.
    const Case cases[] = {
        {"->  help", "    help"},
        {"-> a -> b", "   a    b"},
        {"->", "  "},
        {"=== x", "=== x"},
        {"-", "**[03:04:05.006]-"},
        {"text", "**[03:04:05.006]text"},
        {"", "**[03:04:05.006]"},
    };
    for (const auto& c : cases) EXPECT_EQ(DirectConsoleLine(c.in, t), c.out) << c.in;
}

TEST(HelpLines, FixedTexts) {
    const TStrings& lines = ConsoleHelpLines();
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines.front(), "----------- info parameters -----------");
    EXPECT_EQ(lines[4], "-p \"WORK_PATH\"                       Set root dir for running app");
    EXPECT_EQ(lines[4].size(), 65u);
    EXPECT_EQ(lines.back(),
              "createtoken -n Name -sn NameToken -d 8 -v Value      Create token: Name, NameToken - 4 symbol in [A-Z], "
              "Value");
}

}  // namespace
