/*
 * Checks the escape sequences given for message colour codes, with an unlisted code falling back
 * to the default's, and that a stored title loses its control characters.
 */
#include <gtest/gtest.h>

#include "platform/Console.h"

namespace {

TEST(Console, ColorSequences) {
    EXPECT_EQ(platform::ColorSequence(tcDefault), "\x1b[37m");
    EXPECT_EQ(platform::ColorSequence(tcSuccesful), "\x1b[32m");
    EXPECT_EQ(platform::ColorSequence(tcAlert), "\x1b[33m");
    EXPECT_EQ(platform::ColorSequence(tcError), "\x1b[31m");
    EXPECT_EQ(platform::ColorSequence(4), "\x1b[37m");
}

TEST(Console, TitleIsKeptWithoutControlCharacters) {
    platform::SetConsoleTitle("TEVRO 2.0.1\x1b]0;x\x07 ok");
    EXPECT_EQ(platform::ConsoleTitle(), "TEVRO 2.0.1]0;x ok");
}

}  // namespace
