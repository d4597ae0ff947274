// Which refusals of a burst reach the log: the first one, then none until the
// burst ends (something is admitted again) or kQuiet has passed since the
// last logged line; a later line counts the refusals that were not logged.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

class TRefusalBurst {
public:
    static constexpr std::chrono::seconds kQuiet{60};

    // Called for each refusal: true when this one is to be logged; then
    // `ASkipped` holds the refusals not logged since the last line.
    bool Refused(uint64_t& ASkipped);
    // Ends the burst: the next refusal is logged.
    void Admitted();

private:
    std::atomic<bool> FInBurst{false};  // a refusal has been logged and the burst goes on
    std::mutex FCS;                     // the two fields below
    std::chrono::steady_clock::time_point FLogged;  // when the last line was written
    uint64_t FSkipped = 0;                          // refusals since that line
};
