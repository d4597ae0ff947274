/*
 * Checks the colour codes, escaping and time stamps of console lines. A recorder takes the place
 * of the terminal and keeps each write as a separate string, so the tests see how output is
 * divided as well as what it says. The printer works on top of the colour state: lines from
 * another thread wait in the main queue until RunPending, and lines from the main thread go
 * straight out.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/MainQueue.h"
#include "ui/ConsolePrinter.h"
#include "ui/ConsoleTextColor.h"

namespace {

struct Recorder {
    std::vector<std::string> writes;
    TConsoleColorState::Writer Writer() {
        // The lambda holds a pointer to this recorder, so the recorder must stay in place and
        // outlive the colour state that writes through it.
        return [this](std::string_view b) { writes.emplace_back(b); };
    }
};

TEST(ConsoleColor, OnlyChangesAreWrittenAndOnlyOnATerminal) {
    Recorder term;
    TConsoleColorState color(true, term.Writer());
    // Starting as tcAlert, the state sets tcDefault itself.
    ASSERT_EQ(term.writes, std::vector<std::string>{"\x1b[37m"});
    term.writes.clear();
    color.Set(tcAlert);
    color.Set(tcAlert);
    EXPECT_EQ(term.writes, std::vector<std::string>{"\x1b[33m"});
    color.Set(9);  // outside the colours: the default
    color.Set(tcDefault);
    // Set(9) has already switched to the default, so the Set(tcDefault) after it adds no third
    // write.
    EXPECT_EQ(term.writes, (std::vector<std::string>{"\x1b[33m", "\x1b[37m"}));
    EXPECT_EQ(color.Current(), tcDefault);

    Recorder pipe;
    TConsoleColorState plain(false, pipe.Writer());
    plain.Set(tcError);
    EXPECT_TRUE(pipe.writes.empty());
    // Without a terminal the colour is still tracked, though no code is written.
    EXPECT_EQ(plain.Current(), tcError);
}

TEST(ConsoleColor, ALineIsOneWriteWithItsColourAndEscapedText) {
    Recorder term;
    TConsoleColorState color(true, term.Writer());
    term.writes.clear();
    color.WriteLine("bad\x1b]0;x\x07", tcError);
    color.WriteLine("plain", tcDefault);
    // Colour code, text, return to the default and newline arrive as one string, so another writer
    // cannot get between them. The second line already has the current colour and needs no codes.
    EXPECT_EQ(term.writes, (std::vector<std::string>{"\x1b[31mbad\\x1B]0;x\\x07\x1b[37m\n", "plain\n"}));

    Recorder pipe;
    TConsoleColorState plain(false, pipe.Writer());
    plain.WriteLine("ok", tcSuccesful);
    EXPECT_EQ(pipe.writes, std::vector<std::string>{"ok\n"});
}

TEST(ConsolePrinter, LinesShowTheTimeOfQueuing) {
    platform::MainQueue queue;  // its main thread is the test's
    Recorder term;
    TConsoleColorState color(true, term.Writer());
    term.writes.clear();
    platform::DateTime now{2026, 1, 2, 3, 4, 5, 6};
    // The clock reads now by reference, so the test can move the time between queuing and
    // printing.
    const TConsolePrinter print(queue, [&] { return now; }, color);

    std::thread worker([&] {
        print("queued", tcAlert);
        print("->  help line -> kept", 4);
        print("=== banner", tcSuccesful);
        print("", tcError);
    });
    worker.join();
    EXPECT_TRUE(term.writes.empty());
    now.second = 59;  // printed later than queued
    queue.RunPending();
    // Four calls give three writes, because the empty text prints nothing. The leading "->" turns
    // into two blanks, which with the two already there makes four, and neither that line nor the
    // "=" line gets a time.
    EXPECT_EQ(term.writes, (std::vector<std::string>{"\x1b[33m[03:04:05.006] queued\x1b[37m\n",
                                                     "    help line -> kept\n",
                                                     "\x1b[32m=== banner\x1b[37m\n"}));

    // On the main thread a line is printed at once.
    print("direct", tcDefault);
    EXPECT_EQ(term.writes.back(), "[03:04:59.006] direct\n");
}

TEST(ConsolePrinter, TextRules) {
    const platform::DateTime t{2026, 1, 2, 13, 14, 15, 16};
    // Only the leading "->" is replaced; the later one is text. A single "-" is no prefix, so "-x"
    // gets the time, with 16 milliseconds padded to ".016".
    EXPECT_EQ(QueuedLineText("->x->y", t), "  x->y");
    EXPECT_EQ(QueuedLineText("=", t), "=");
    EXPECT_EQ(QueuedLineText("-x", t), "[13:14:15.016] -x");
    EXPECT_EQ(QueuedLineText("\n", t), "[13:14:15.016] \n");
}

}  // namespace
