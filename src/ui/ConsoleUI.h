// The console UI: reads command lines from standard input on a reader thread,
// runs the local words (help, node, check, quit) and hands every other command
// to the command handler; runs the main thread's queue until terminated.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "AppCore/Types.h"
#include "platform/LineSource.h"
#include "platform/MainQueue.h"
#include "ui/BaseUI.h"
#include "ui/CommandTypes.h"

class TConsoleUI : public TBaseUI {
public:
    static constexpr std::chrono::milliseconds DefaultShutdownDelay{5000};

    // `shutdownDelay` is the time from ShutDown to the end of the run; lines
    // come from `input`, queued procedures from `queue`. Installs the SIGINT
    // and SIGTERM handlers, which end the run as `quit` does.
    explicit TConsoleUI(std::chrono::milliseconds shutdownDelay = DefaultShutdownDelay,
                        platform::LineSource& input = platform::LineSource::Stdin(),
                        platform::MainQueue& queue = platform::MainQueue::Instance());
    ~TConsoleUI() override;

    // Shows one line through ShowMessage; without one, or when it fails, the
    // line is printed at once, without colour.
    void Msg(std::string_view AMsg, uint8_t b);
    // Hands the command to the handler (nothing without one).
    void HandleCommand(uint8_t Command, const TStrings& Args);
    // Runs one parsed command, one at a time; never throws.
    void RunCommand(const TCommandData& Data);

    // The end of the run `shutdownDelay` from now (an earlier end already set
    // stays), with the message shown and logged. Returns at once.
    void ShutDown(std::string_view AMsg) override;
    // On the main thread: starts the reader thread, sends the handler command
    // 255, runs queued procedures until terminated, then stops and joins the
    // reader. Only one DoRun runs in the process at a time.
    void DoRun() override;
    void DoTerminate() override;
    // True after DoTerminate or once the shutdown time has come.
    bool GetTerminated() const override;
    // When the run ends after ShutDown; none before the first ShutDown.
    std::optional<std::chrono::steady_clock::time_point> ShutdownTime() const;
    void DoUpdate() override {}

private:
    void ReadCommands(std::stop_token stop);
    // The time the main loop may wait for queued work now.
    std::chrono::milliseconds LoopWait() const;
    void TakeSignal();

    static constexpr int64_t NoDeadline = INT64_MAX;

    std::recursive_mutex FCSRunCommand;
    std::atomic<bool> isTerminate{false};
    // steady-clock nanoseconds of the shutdown time, NoDeadline while none.
    std::atomic<int64_t> deadline_{NoDeadline};
    const std::chrono::milliseconds shutdownDelay_;
    platform::LineSource& input_;
    platform::MainQueue& queue_;
    std::atomic<bool> readerDone_{true};
    bool signalTaken_ = false;  // main loop only
    std::jthread reader_;
};
