/*
 * Checks how input from a descriptor is split into lines and shared between a reader, which takes
 * lines in a loop and can be stopped by its token, and waiters, which each ask for one line and go
 * first. Most tests feed the source through a pipe and run both sides on threads. They wait for
 * the source's waiter count before writing, so that who gets which line does not depend on
 * scheduling. Results are read after the threads are joined.
 */
#include <fcntl.h>
#include <sys/eventfd.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/LineSource.h"

namespace {

using Result = platform::LineSource::Result;

// A pipe whose read end feeds a line source.
struct PipeInput {
    int fds[2] = {-1, -1};
    // ASSERT macros return from the function, which a constructor does not allow, so this uses
    // EXPECT.
    PipeInput() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0); }
    ~PipeInput() {
        CloseWrite();
        ::close(fds[0]);
    }
    void Write(const std::string& s) { ASSERT_EQ(::write(fds[1], s.data(), s.size()), static_cast<ssize_t>(s.size())); }
    void CloseWrite() {
        if (fds[1] >= 0) ::close(fds[1]);
        // Marks the end as closed, so that the destructor does not close a descriptor number that
        // may by then belong to something else.
        fds[1] = -1;
    }
};

// Every line the source gives until its end.
std::vector<std::string> AllLines(platform::LineSource& src) {
    std::vector<std::string> lines;
    std::string line;
    while (src.ReadLine(line, {}) == Result::Line) lines.push_back(line);
    return lines;
}

// Returns once exactly n callers are counted as waiting; tests that write earlier could see the
// line go to the reader instead.
void WaitForWaiters(const platform::LineSource& src, size_t n) {
    while (src.WaitingCount() != n) std::this_thread::yield();
}

TEST(LineSource, LineEndsAndEndOfInput) {
    struct Case {
        std::string input;
        std::vector<std::string> lines;
    };
    const std::string longLine(10000, 'x');
    // A carriage return is dropped only at the end of a line: "x\ry" keeps its own, while "\r\n"
    // gives an empty line. Text after the last newline still counts as a line, but empty input
    // gives none.
    const Case cases[] = {
        {"a\nb\r\nc", {"a", "b", "c"}},
        {"x\ry\n\n\r\n", {"x\ry", "", ""}},
        {"last\r", {"last"}},
        {longLine + "\n" + longLine, {longLine, longLine}},
        {"", {}},
    };
    for (const auto& c : cases) {
        PipeInput in;
        platform::LineSource src(in.fds[0]);
        // The input is written before anything reads it, so it must fit in the pipe's buffer; the
        // longest case is 20001 bytes.
        in.Write(c.input);
        in.CloseWrite();
        EXPECT_EQ(AllLines(src), c.lines) << c.input.substr(0, 20);
        // The end stays: every later call returns at once.
        std::string line;
        EXPECT_EQ(src.ReadLine(line, {}), Result::End);
        EXPECT_EQ(src.WaitLine(line), Result::End);
        EXPECT_TRUE(src.Ended());
    }
}

TEST(LineSource, DevNullEndsAtOnce) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    platform::LineSource src(fd);
    std::string line;
    EXPECT_EQ(src.ReadLine(line, {}), Result::End);
    EXPECT_EQ(src.WaitLine(line), Result::End);
    ::close(fd);
}

TEST(LineSource, StopEndsABlockedRead) {
    PipeInput in;
    platform::LineSource src(in.fds[0]);
    // Starts as a value the test does not expect, so that a read which never stored its result
    // cannot pass.
    Result got = Result::Line;
    std::jthread reader([&](std::stop_token stop) {
        std::string line;
        got = src.ReadLine(line, stop);
    });
    // The stop may come before the read begins or while it blocks; both must give Stopped, as no
    // input is ever written before the join.
    reader.request_stop();
    reader.join();
    EXPECT_EQ(got, Result::Stopped);
    // The source goes on for the next reader.
    in.Write("after\n");
    std::string line;
    EXPECT_EQ(src.ReadLine(line, {}), Result::Line);
    EXPECT_EQ(line, "after");
}

TEST(LineSource, WaiterTakesTheNextLineBeforeTheReader) {
    PipeInput in;
    platform::LineSource src(in.fds[0]);
    std::vector<std::string> readerLines;
    std::jthread reader([&](std::stop_token stop) {
        std::string line;
        while (src.ReadLine(line, stop) == Result::Line) readerLines.push_back(line);
    });
    std::string waited;
    Result waitedResult = Result::End;
    std::thread waiter([&] { waitedResult = src.WaitLine(waited); });
    // From here on the waiter is registered, so "yes" is its line even if the reader is already
    // blocked on the pipe.
    WaitForWaiters(src, 1);
    in.Write("yes\nnext\n");
    waiter.join();
    in.CloseWrite();
    reader.join();
    EXPECT_EQ(waitedResult, Result::Line);
    EXPECT_EQ(waited, "yes");
    EXPECT_EQ(readerLines, std::vector<std::string>{"next"});
}

// With the reader gone nobody else reads the pipe, so the waiter has to fetch the line itself.
TEST(LineSource, WaiterReadsOnWhenTheReaderStops) {
    PipeInput in;
    platform::LineSource src(in.fds[0]);
    std::jthread reader([&](std::stop_token stop) {
        std::string line;
        src.ReadLine(line, stop);
    });
    std::string waited;
    Result waitedResult = Result::End;
    std::thread waiter([&] { waitedResult = src.WaitLine(waited); });
    WaitForWaiters(src, 1);
    reader.request_stop();
    reader.join();
    in.Write("confirm\n");
    waiter.join();
    EXPECT_EQ(waitedResult, Result::Line);
    EXPECT_EQ(waited, "confirm");
}

TEST(LineSource, WaitersAreServedInArrivalOrderAndEndTogether) {
    PipeInput in;
    platform::LineSource src(in.fds[0]);
    std::string first, second, third;
    Result thirdResult = Result::Line;
    std::thread a([&] { src.WaitLine(first); });
    // Each thread is counted before the next one starts, which fixes the arrival order.
    WaitForWaiters(src, 1);
    std::thread b([&] { src.WaitLine(second); });
    WaitForWaiters(src, 2);
    std::thread c([&] { thirdResult = src.WaitLine(third); });
    WaitForWaiters(src, 3);
    // Two lines for three waiters: the third stays blocked until the write end closes and then
    // gets End.
    in.Write("1\n2\n");
    a.join();
    b.join();
    in.CloseWrite();
    c.join();
    EXPECT_EQ(first, "1");
    EXPECT_EQ(second, "2");
    EXPECT_EQ(thirdResult, Result::End);
}

TEST(LineSource, AShutdownSignalEndsWaitsButNotTheReader) {
    PipeInput in;
    const int signalFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ASSERT_GE(signalFd, 0);
    {
        platform::LineSource src(in.fds[0], signalFd);
        std::vector<std::string> readerLines;
        std::jthread reader([&](std::stop_token stop) {
            std::string line;
            while (src.ReadLine(line, stop) == Result::Line) readerLines.push_back(line);
        });
        std::string waited;
        Result waitedResult = Result::Line;
        std::thread waiter([&] { waitedResult = src.WaitLine(waited); });
        WaitForWaiters(src, 1);
        const uint64_t one = 1;
        // An eventfd takes 8-byte writes and is readable while its counter is above zero, which is
        // how the source sees the shutdown.
        ASSERT_EQ(::write(signalFd, &one, sizeof one), 8);
        waiter.join();
        EXPECT_EQ(waitedResult, Result::Stopped);
        // Later waits end at once; the commands still reach the reader.
        EXPECT_EQ(src.WaitLine(waited), Result::Stopped);
        in.Write("quit\n");
        in.CloseWrite();
        reader.join();
        EXPECT_EQ(readerLines, std::vector<std::string>{"quit"});
    }
    ::close(signalFd);
}

}  // namespace
