/*
 * Runs the console UI from typed input to shown lines and handler calls. Most tests prepare the
 * input, a callback or a shutdown, call DoRun, which blocks until the run ends, and then compare
 * what was recorded. A run reports its start to the handler as code 255 and can be ended by quit,
 * ShutDown, DoTerminate or a signal. Tests without a run call RunCommand or Msg directly.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/Signals.h"
#include "support/TempFolder.h"
#include "ui/ConsolePrinter.h"
#include "ui/HelpLines.h"
#include "UIFixture.h"

namespace {

const ShownLine QuitLine{"TConsoleUI.RunCommand TCommandsNames.quit", tcDefault};
const ShownLine ExitingLine{"The application is exiting, please wait...", tcAlert};

using ConsoleUI = UIFixture;

// The start command runs on the main thread while the reader already takes
// lines, so it may come before or among the reader's commands: the run must
// have sent it once, and the reader's own commands keep their order.
std::vector<HandlerCall> ReaderCalls(RecordingHandler& handler) {
    std::vector<HandlerCall> calls = handler.Calls();
    const auto start = std::find(calls.begin(), calls.end(), HandlerCall{255, {}});
    EXPECT_NE(start, calls.end()) << "the run sent no start command";
    // EXPECT_NE does not stop the function, and erasing end() is undefined, so the check is needed
    // again here.
    if (start != calls.end()) calls.erase(start);
    return calls;
}

TEST_F(ConsoleUI, LinesRunInOrderUntilQuitEndsTheRun) {
    // The blank lines, including the one with a tab and a carriage return, must leave no trace.
    // The "\r" before a newline is dropped too, or the password would arrive as "B\r". The second
    // help is refused for its leading blanks.
    Write("help\n  help\nupdate\ncheck\nnode\n\n   \n\t\r\nopenwallet -wa A -p B\r\nquit\n");
    ui.DoRun();
    EXPECT_TRUE(ui.GetTerminated());

    std::vector<ShownLine> expected;
    for (const auto& line : ConsoleHelpLines()) expected.push_back({"->  " + line, 4});
    expected.push_back({"TConsoleUI.RunCommand CommandName: badcommand", tcError});
    expected.push_back({"TConsoleUI.RunCommand CommandName: update", tcError});
    expected.push_back({"ECHO: check", tcDefault});
    expected.push_back(QuitLine);
    expected.push_back(ExitingLine);
    EXPECT_EQ(Lines(), expected);
    // The two 252 calls come from "  help" and "update"; help, check, node and quit send nothing
    // to the handler.
    EXPECT_EQ(ReaderCalls(*handler), (std::vector<HandlerCall>{{252, {}}, {252, {}}, {1, {"wa", "A", "p", "B"}}}));
}

TEST_F(ConsoleUI, HelpThroughThePrinterHasFourBlanksAndNoTime) {
    std::vector<std::string> printed;
    TConsoleColorState color(false, [&](std::string_view b) { printed.emplace_back(b); });
    // This replaces the fixture's recording of lines with a real printer. The UI puts "->  "
    // before each help line and the printer turns the arrow into two blanks, which gives the four
    // expected below. No RunPending is needed, as the command runs on the main thread.
    ui.SetShowMessage(TConsolePrinter(queue, platform::NowLocal, color));
    TCommandData help;
    help.CommandName = TCommandsNames::help;
    ui.RunCommand(help);
    ASSERT_EQ(printed.size(), ConsoleHelpLines().size());
    for (size_t i = 0; i < printed.size(); ++i) EXPECT_EQ(printed[i], "    " + ConsoleHelpLines()[i] + "\n");
}

TEST_F(ConsoleUI, WithoutAPrinterLinesArePrintedDirectly) {
    ui.SetShowMessage(nullptr);
    TCommandData data;
    data.CommandName = TCommandsNames::help;
    ::testing::internal::CaptureStdout();
    ui.RunCommand(data);
    data.CommandName = TCommandsNames::check;
    ui.RunCommand(data);
    ui.Msg("=== as it is", tcError);
    const std::string out = ::testing::internal::GetCapturedStdout();
    std::string expected;
    for (const auto& line : ConsoleHelpLines()) expected += "    " + line + "\n";
    // If the output were shorter than expected, the substr that takes the rest would throw instead
    // of failing the test clearly.
    ASSERT_GT(out.size(), expected.size());
    EXPECT_EQ(out.substr(0, expected.size()), expected);
    const std::string rest = out.substr(expected.size());
    // "**[hh:nn:ss.zzz]ECHO: check"
    ASSERT_EQ(rest.size(), std::string("**[00:00:00.000]ECHO: check\n=== as it is\n").size()) << rest;
    // The time varies, so only the parts around it are compared: "**[" takes 3 characters and the
    // time 12, which puts the closing bracket at offset 15.
    EXPECT_EQ(rest.substr(0, 3), "**[");
    EXPECT_EQ(rest.substr(15), "]ECHO: check\n=== as it is\n");
}

TEST_F(ConsoleUI, AFailingPrinterLosesNoLine) {
    // The exception must not leave Msg, and the line has to appear on standard output instead.
    ui.SetShowMessage([](const std::string&, uint8_t) { throw std::runtime_error("printer down"); });
    ::testing::internal::CaptureStdout();
    ui.Msg("=kept", tcDefault);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "=kept\n");
}

TEST_F(ConsoleUI, ACommandThatThrowsIsReportedAndTheReaderGoesOn) {
    handler->onCommand = [](uint8_t code) {
        if (code == 5) throw std::runtime_error("no wallet");
    };
    // Code 5 is whoami, which fails; getwalletlist after it shows that later lines are still read
    // and run.
    Write("whoami\ngetwalletlist\nquit\n");
    ui.DoRun();
    const auto lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), (ShownLine{"TConsoleUI.RunCommand CommandName: whoami ERROR: no wallet", tcError}));
    const auto calls = ReaderCalls(*handler);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), (HandlerCall{2, {}}));
}

TEST_F(ConsoleUI, TheEarliestShutdownWins) {
    TempFolder tmp;
    LogCapture log(UILog, tmp.path);
    EXPECT_FALSE(ui.ShutdownTime().has_value());
    ui.ShutDown("first");
    const auto first = ui.ShutdownTime();
    ASSERT_TRUE(first.has_value());
    // Without the pause both calls could fall on the same clock value, and the comparison below
    // would pass even if the second had replaced the first.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ui.ShutDown("second");
    EXPECT_EQ(ui.ShutdownTime(), first);
    // No quit was written, so it is the shutdown time that ends this run, and not before it is
    // reached.
    ui.DoRun();
    EXPECT_GE(std::chrono::steady_clock::now(), *first);
    // The second call does not move the time, but its message and the exiting line are still
    // shown.
    EXPECT_EQ(Lines(), (std::vector<ShownLine>{{"first", tcDefault}, ExitingLine, {"second", tcDefault}, ExitingLine}));
    const TStrings logged = log.Lines();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[0].find("[TConsoleUI.ShutDown][lsAllert][Message:  <<< SHUTDOWN >>> Msg: first]"),
              std::string::npos)
        << logged[0];
}

TEST_F(ConsoleUI, EndOfInputLeavesTheRunGoing) {
    CloseInput();
    // The run goes on until terminated from elsewhere: here once its start
    // command has come and the reader has met the end of input.
    std::thread watcher;
    handler->onCommand = [&](uint8_t code) {
        if (code != 255) return;
        // The wait needs a thread of its own, since spinning inside the start command would hold
        // up the main thread. DoTerminate is then posted so that it runs there.
        watcher = std::thread([this] {
            while (!input.Ended()) std::this_thread::yield();
            queue.Post([this] { ui.DoTerminate(); });
        });
    };
    ui.DoRun();
    // DoRun can return only after the watcher has posted the termination, so the thread has been
    // started by now and can be joined.
    watcher.join();
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(handler->Calls(), (std::vector<HandlerCall>{{255, {}}}));
}

TEST_F(ConsoleUI, ASecondRunInTheProcessOnlySaysSo) {
    // Set on the first run's thread and polled on this one, so it must be atomic. Without the
    // wait, the second run might start first and the test would hang or check the wrong one.
    std::atomic<bool> started{false};
    handler->onCommand = [&](uint8_t code) {
        if (code == 255) started = true;
    };
    std::thread first([this] { ui.DoRun(); });
    while (!started) std::this_thread::yield();

    platform::MainQueue otherQueue;
    // It shares the input but has its own queue and handler, so calls from the refused run cannot
    // be mixed up with those of the first.
    TConsoleUI second(std::chrono::milliseconds(1), input, otherQueue);
    auto otherHandler = std::make_shared<RecordingHandler>();
    second.SetHandler(otherHandler);
    ::testing::internal::CaptureStdout();
    second.DoRun();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(otherHandler->Calls().empty());
    EXPECT_EQ(out.size(), std::string("[yyyymmdd hh:nn:ss.zzz][not _CSConsoleUI.TryEnter]\n").size()) << out;
    EXPECT_NE(out.find("][not _CSConsoleUI.TryEnter]\n"), std::string::npos) << out;

    ui.DoTerminate();
    first.join();
    // Once the first run has ended, a run can start again.
    second.SetShowMessage([](const std::string&, uint8_t) {});
    // Asking for the shutdown beforehand lets this run end by itself. The single 255 checked below
    // comes from it, as the refused run sent none.
    second.ShutDown("again");
    second.DoRun();
    EXPECT_EQ(otherHandler->Calls(), (std::vector<HandlerCall>{{255, {}}}));
}

TEST_F(ConsoleUI, ASignalDoesWhatQuitDoesOnce) {
    // One before the run, and one more while the run is shutting down.
    ASSERT_EQ(::raise(SIGTERM), 0);
    // Raised while the exiting line is being shown, the second signal must not repeat the quit or
    // exiting lines.
    onLine = [](const std::string& text) {
        if (text == ExitingLine.text) ::raise(SIGINT);
    };
    ui.DoRun();
    EXPECT_EQ(Lines(), (std::vector<ShownLine>{QuitLine, ExitingLine}));
    // Zero means no signal is left pending that could end a later run in the same process.
    EXPECT_EQ(platform::TakeShutdownSignal(), 0);
}

}  // namespace
