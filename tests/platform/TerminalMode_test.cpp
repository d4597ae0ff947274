/*
 * Checks that a terminal's mode is saved on construction and put back by Restore, using a
 * pseudo-terminal so that no real one is needed, and that a pipe has nothing to save.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "platform/TerminalMode.h"

namespace {

TEST(TerminalMode, RestoresTheSavedModeOfATerminal) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);

    termios before{};
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    const platform::TerminalMode mode(slave);
    EXPECT_TRUE(mode.Saved());

    termios changed = before;
    // Flipping the bits changes the mode whatever it was before, so the comparison below cannot
    // pass without a restore.
    changed.c_lflag ^= (ECHO | ICANON);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &changed), 0);
    EXPECT_TRUE(mode.Restore());
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag & (ECHO | ICANON), before.c_lflag & (ECHO | ICANON));
    ::close(slave);
    ::close(master);
}

TEST(TerminalMode, APipeHasNoModeAndNothingIsRestored) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const platform::TerminalMode mode(fds[0]);
    EXPECT_FALSE(mode.Saved());
    EXPECT_FALSE(mode.Restore());
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace
