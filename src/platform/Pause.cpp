#include "platform/Pause.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/Clock.h"

namespace platform {

namespace {
std::atomic<uint32_t> gDivisor{1};
}  // namespace

uint32_t TimeDivisor() { return gDivisor.load(std::memory_order_relaxed); }

void SetTimeDivisor(uint32_t ADivisor) { gDivisor.store(ADivisor < 1 ? 1 : ADivisor, std::memory_order_relaxed); }

int64_t ScaledMillis(int64_t ms) {
    if (ms <= 0) return ms;
    const int64_t scaled = ms / TimeDivisor();
    return scaled < 1 ? 1 : scaled;
}

bool Pause(int64_t ms, const std::stop_token& stop) {
    if (stop.stop_requested()) return false;
    if (ClockIsSet()) {
        if (ms > 0) AdvanceClockMillis(ms);
        // Lets the other threads of a test run between the passes of a loop.
        std::this_thread::yield();
        return !stop.stop_requested();
    }
    if (ms <= 0) return true;
    std::mutex mu;
    std::condition_variable_any cv;
    std::unique_lock lock(mu);
    // Nothing notifies: the wait ends at its time or when the stop comes.
    cv.wait_for(lock, stop, std::chrono::milliseconds(ms), [] { return false; });
    return !stop.stop_requested();
}

}  // namespace platform

namespace platform {

void TEvent::Set() {
    {
        std::lock_guard lock(mu_);
        set_ = true;
    }
    cv_.notify_all();
}

bool TEvent::IsSet() const {
    std::lock_guard lock(mu_);
    return set_;
}

bool TEvent::WaitFor(int64_t ms) {
    const int64_t deadline = UnixMillisNow() + (ms > 0 ? ms : 0);
    std::unique_lock lock(mu_);
    while (!set_) {
        const int64_t left = deadline - UnixMillisNow();
        if (left <= 0) return false;
        // A manual clock moves without notice: look at it every millisecond.
        const int64_t slice = ClockIsSet() ? 1 : left;
        cv_.wait_for(lock, std::chrono::milliseconds(slice));
    }
    return true;
}

}  // namespace platform
