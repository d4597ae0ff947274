#include "ui/ConsoleUI.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>

#include "AppCore/Logs.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Signals.h"
#include "platform/Wipe.h"
#include "ui/CommandsParser.h"
#include "ui/ConsoleMode.h"
#include "ui/ConsoleText.h"
#include "ui/ConsoleTextColor.h"
#include "ui/HelpLines.h"

namespace {

constexpr const char* ClassName = "TConsoleUI";
constexpr const char* QuitMessage = "TConsoleUI.RunCommand TCommandsNames.quit";
constexpr uint8_t HelpColor = 4;
constexpr uint8_t CodeStart = 255;
constexpr uint8_t CodeRefused = 252;

// Handler code per command word; -1 for the words the console runs itself.
constexpr std::array<int16_t, CommandsNamesCount> HandlerCodes = {
    CodeRefused,  // badcommand
    -1,           // help
    -1,           // node
    -1,           // check
    CodeRefused,  // update
    -1,           // quit
    0,            // createwallet
    1,            // openwallet
    2,            // getwalletlist
    3,            // createtoken
    4,            // createtransfer
    5,            // whoami
    6,            // getbalance
    7,            // buyqm
    253,          // domining
    8,            // doeasybuyqm
    9,            // checkbc
    10,           // regservice
    13,           // newservicedata
    11,           // restorewallet
    12,           // setpassword
    CodeRefused,  // generatewallet
    CodeRefused,  // registrationwallet
};

// Only one DoRun runs in the process.
std::atomic_flag _CSConsoleUI = ATOMIC_FLAG_INIT;

void FinishConsoleUI() {
    if (ProgramArgs.empty()) platform::WriteOut("finalization UI.ConsoleUI\n");
}

int64_t SteadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

TConsoleUI::TConsoleUI(std::chrono::milliseconds shutdownDelay, platform::LineSource& input,
                       platform::MainQueue& queue)
    : shutdownDelay_(shutdownDelay), input_(input), queue_(queue) {
    static std::once_flag finishing;
    std::call_once(finishing, [] { std::atexit(FinishConsoleUI); });
    platform::InstallShutdownSignals();
    // The input mode is saved before the node changes anything.
    AppConsoleMode();
}

TConsoleUI::~TConsoleUI() {
    DoTerminate();
    if (reader_.joinable()) {
        reader_.request_stop();
        reader_.join();
    }
}

void TConsoleUI::Msg(std::string_view AMsg, uint8_t b) {
    if (FShowMessage) {
        try {
            FShowMessage(std::string(AMsg), b);
            return;
        } catch (...) {
            // The line is printed below.
        }
    }
    PrintDirect(AMsg);
}

void TConsoleUI::HandleCommand(uint8_t Command, const TStrings& Args) {
    if (const auto handler = FHandler) handler->HandleCommand(Command, Args);
}

void TConsoleUI::RunCommand(const TCommandData& Data) {
    std::lock_guard lock(FCSRunCommand);
    const std::string_view word = CommandWord(Data.CommandName);
    try {
        switch (Data.CommandName) {
            case TCommandsNames::help:
                for (const auto& line : ConsoleHelpLines()) Msg("->  " + line, HelpColor);
                return;
            case TCommandsNames::node: return;
            case TCommandsNames::check: Msg("ECHO: check", tcDefault); return;
            case TCommandsNames::quit: ShutDown(QuitMessage); return;
            default: break;
        }
        const auto index = static_cast<size_t>(Data.CommandName);
        const int code = index < HandlerCodes.size() ? HandlerCodes[index] : CodeRefused;
        TStrings args = FlattenParametrs(Data);
        HandleCommand(static_cast<uint8_t>(code), args);
        platform::WipeTexts(args);
        if (code == CodeRefused)
            Msg(std::string(ClassName) + ".RunCommand CommandName: " + std::string(word), tcError);
    } catch (const std::exception& e) {
        const std::string text =
            std::string(ClassName) + ".RunCommand CommandName: " + std::string(word) + " ERROR: " + e.what();
        try {
            Msg(text, tcError);
        } catch (...) {
            const std::string bar(39, '!');
            platform::WriteOut(bar + "\n!! " + EscapeConsoleText(text) + "\n" + bar + "\n");
        }
    }
}

void TConsoleUI::ShutDown(std::string_view AMsg) {
    const int64_t at = SteadyNanos() + std::chrono::nanoseconds(shutdownDelay_).count();
    int64_t current = deadline_.load();
    while (at < current && !deadline_.compare_exchange_weak(current, at)) {
    }
    UILog.DoAlert("TConsoleUI.ShutDown", " <<< SHUTDOWN >>> Msg: " + EscapeForLog(AMsg));
    Msg(AMsg, tcDefault);
    Msg("The application is exiting, please wait...", tcAlert);
    // The main loop shortens its wait to the new end.
    queue_.Wake();
}

void TConsoleUI::DoTerminate() {
    isTerminate = true;
    queue_.Wake();
}

bool TConsoleUI::GetTerminated() const { return isTerminate || SteadyNanos() >= deadline_.load(); }

std::optional<std::chrono::steady_clock::time_point> TConsoleUI::ShutdownTime() const {
    const int64_t deadline = deadline_.load();
    if (deadline == NoDeadline) return std::nullopt;
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(deadline)));
}

std::chrono::milliseconds TConsoleUI::LoopWait() const {
    constexpr std::chrono::milliseconds pass{100};
    const int64_t deadline = deadline_.load();
    if (deadline == NoDeadline) return pass;
    const int64_t left = deadline - SteadyNanos();
    if (left <= 0) return std::chrono::milliseconds(0);
    // Rounded up, so the loop wakes at or after the end, never just before it.
    const auto ms = std::chrono::milliseconds((left + 999999) / 1000000);
    return ms < pass ? ms : pass;
}

void TConsoleUI::TakeSignal() {
    if (platform::TakeShutdownSignal() == 0 || signalTaken_) return;
    signalTaken_ = true;
    ShutDown(QuitMessage);
}

void TConsoleUI::DoRun() {
    if (_CSConsoleUI.test_and_set()) {
        platform::WriteOut("[" + platform::FormatDateTime(platform::NowLocal(), "yyyymmdd hh:nn:ss.zzz") +
                           "][not _CSConsoleUI.TryEnter]\n");
        return;
    }
    // Whatever ends the run, the reader is stopped and joined and the next
    // run may start.
    struct RunEnd {
        TConsoleUI& ui;
        ~RunEnd() {
            ui.reader_.request_stop();
            // The reader may be inside a command that waits for the main thread.
            while (ui.reader_.joinable() && !ui.readerDone_) ui.queue_.RunPending(std::chrono::milliseconds(100));
            if (ui.reader_.joinable()) ui.reader_.join();
            ui.queue_.RunPending();
            _CSConsoleUI.clear();
        }
    } end{*this};
    readerDone_ = false;
    reader_ = std::jthread([this](std::stop_token stop) { ReadCommands(stop); });
    HandleCommand(CodeStart, {});
    for (;;) {
        TakeSignal();
        if (GetTerminated()) break;
        queue_.RunPending(LoopWait());
    }
}

void TConsoleUI::ReadCommands(std::stop_token stop) {
    try {
        TCommandsParser parser;
        TCommandData data;
        std::string line;
        while (!stop.stop_requested() && !GetTerminated()) {
            // At end of input the reader stops; the node runs on.
            if (input_.ReadLine(line, stop) != platform::LineSource::Result::Line) break;
            // Blank: nothing above U+0020 (tested without a copy of the line).
            if (std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; }))
                continue;
            TStrings words = SplitWords(line);
            parser.TryParse(data, words);
            // A line may carry a password or seed words: every copy of it is
            // wiped once the command has run.
            platform::WipeTexts(words);
            RunCommand(data);
            WipeCommandData(data);
            platform::WipeText(line);
        }
    } catch (const std::exception& e) {
        Msg(std::string("[") + ClassName + ".DoRun] [TThread.CreateAnonymousThread] ERROR: " + e.what(), tcError);
    } catch (...) {
        Msg(std::string("[") + ClassName + ".DoRun] [TThread.CreateAnonymousThread] ERROR: unknown exception", tcError);
    }
    readerDone_ = true;
    queue_.Wake();
}
