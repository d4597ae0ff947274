// The lock that keeps one frame at a time on a connection's wire; a sender
// waits for it at most until its own deadline.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class TSendLock {
public:
    // True when taken before the deadline.
    bool TryLockUntil(std::chrono::steady_clock::time_point ADeadline) {
        std::unique_lock lock(mu_);
        if (!cv_.wait_until(lock, ADeadline, [this] { return !busy_; })) return false;
        busy_ = true;
        return true;
    }
    void Unlock() {
        {
            std::lock_guard lock(mu_);
            busy_ = false;
        }
        cv_.notify_one();
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool busy_ = false;  // needs mu_
};

// Holds a TSendLock taken by TryLockUntil until Release or the end of scope.
class TSendLockHold {
public:
    TSendLockHold(TSendLock& ALock, std::chrono::steady_clock::time_point ADeadline)
        : lock_(ALock), held_(ALock.TryLockUntil(ADeadline)) {}
    ~TSendLockHold() { Release(); }
    TSendLockHold(const TSendLockHold&) = delete;
    TSendLockHold& operator=(const TSendLockHold&) = delete;
    bool Held() const { return held_; }
    void Release() {
        if (held_) lock_.Unlock();
        held_ = false;
    }

private:
    TSendLock& lock_;
    bool held_;
};
