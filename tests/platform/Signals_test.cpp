/*
 * Checks that shutdown signals are recorded for the program to take, with a descriptor to poll,
 * and that installing them turns a broken pipe into a write error. Installing twice is harmless.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Signals.h"

namespace {

TEST(Signals, ShutdownSignalsOnlySetTheFlagFirstOneWins) {
    platform::InstallShutdownSignals();
    platform::InstallShutdownSignals();
    // Discards a signal that may be pending from before.
    platform::TakeShutdownSignal();
    EXPECT_EQ(platform::TakeShutdownSignal(), 0);
    // raise returns only after the handler has run, so the order of the two signals is certain.
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_EQ(platform::TakeShutdownSignal(), SIGTERM);
    EXPECT_EQ(platform::TakeShutdownSignal(), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_EQ(platform::TakeShutdownSignal(), SIGINT);
    // The descriptor stays readable once a signal has come.
    pollfd p{platform::ShutdownSignalFd(), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 1);
    EXPECT_EQ(::poll(&p, 1, 0), 1);
}

TEST(Signals, WritingToAClosedPipeFailsInsteadOfEndingTheProcess) {
    platform::InstallShutdownSignals();
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ::close(fds[0]);
    const char byte = 'x';
    EXPECT_EQ(::write(fds[1], &byte, 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(fds[1]);
}

}  // namespace
