// Pauses of the node's thread loops and the process-wide divisor of its long
// waits.
//
// A pause is measured on the node's clock (platform/Clock.h) and ends at once
// when its stop token is asked to stop. While a test has set the clock, a
// pause does not wait at all: it moves the clock on by its length and
// returns, so loops driven on a manual clock see time pass exactly as their
// pauses say, without any real waiting.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace platform {

// The divisor of the node's long pauses and step limits (never of the ages
// that peers check); 1 unless the program entry sets another. Values below 1
// count as 1.
uint32_t TimeDivisor();
void SetTimeDivisor(uint32_t ADivisor);
// `ms` divided by the divisor, at least 1 when `ms` is positive.
int64_t ScaledMillis(int64_t ms);

// Waits `ms` milliseconds or until `stop` is asked to stop. False when it was
// stopped (also when the stop came before the call), true otherwise.
bool Pause(int64_t ms, const std::stop_token& stop = {});

}  // namespace platform

namespace platform {

// An event that one thread sets once and others wait for with a time-out
// measured on the node's clock, so that a test moving a manual clock past the
// time-out ends the wait.
class TEvent {
public:
    void Set();
    bool IsSet() const;
    // True when the event was set within `ms` milliseconds of the clock.
    bool WaitFor(int64_t ms);

private:
    mutable std::mutex mu_;
    std::condition_variable cv_;
    bool set_ = false;
};

}  // namespace platform
