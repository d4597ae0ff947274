// The application core's title and stall-watchdog loop: while consensus is
// inactive it refreshes the console title every second; while consensus is
// active on the default orator it watches the iteration number and reports a
// stall when it has not changed for more than ten minutes. Time is read from a
// monotonic clock, so a change of the wall clock neither fakes nor hides a
// stall.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

// Whole days, one blank, then "hh:mm:ss" of the rest; 3 days 5 hours give
// "3 05:00:00".
std::string UpTimeText(int64_t AElapsedMs);

// What the title shows.
struct TTitleFacts {
    std::string NetName;
    uint64_t WalletID = 0;  // 0 and all bits set (-1) show "-"
    int64_t UpTimeMs = 0;
    bool API = false;
    std::optional<uint64_t> CountBlocks;  // none: no chain core
};
// " | Node v<version> <net> [ID: ..] [UpTime: ..][ [API]][ [CntBlock: n]]".
std::string TitleText(const TTitleFacts& AFacts);

// What the loop reads and does; every member is required.
struct TTitlePorts {
    std::function<bool()> EngineActive;
    std::function<uint64_t()> IDIteration;
    std::function<bool()> DefaultOrator;
    std::function<bool()> Terminating;
    // The facts of the title; may throw (the loop then ends).
    std::function<TTitleFacts()> Facts;
    std::function<void(std::string_view, uint8_t)> SetTitle;
    // A console line in a TConsoleTextColor.
    std::function<void(const std::string&, uint8_t)> Show;
    // An alert in the application log under "TAppCore.SetConsoleTitle".
    std::function<void(const std::string&)> Log;
    // After a stall report when the node is to restart: shut down.
    std::function<void()> OnStall;
    // Monotonic milliseconds.
    std::function<int64_t()> MonoNow;
    // Waits the milliseconds; false when stopped.
    std::function<bool(int64_t, std::stop_token)> Sleep;
};

class TTitleWatch {
public:
    static constexpr int64_t StallMs = 10 * 60 * 1000;

    // `ARestartOnTimeout` read when a stall is found.
    TTitleWatch(TTitlePorts APorts, std::function<bool()> ARestartOnTimeout);
    // Runs passes until stopped, terminating, a stall report, or an exception.
    void Run(std::stop_token AStop);

private:
    // One pass; false ends the loop.
    bool Pass(const std::stop_token& AStop);
    void Stall(uint64_t AIteration);

    TTitlePorts P;
    std::function<bool()> FRestart;
    uint64_t FLastIteration = 0;
    int64_t FLastChange = 0;
};
