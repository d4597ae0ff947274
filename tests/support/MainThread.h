// A thread that serves a main queue as the program's main thread until Stop or
// until it goes.
#pragma once

#include <chrono>
#include <thread>

#include "platform/MainQueue.h"

class TMainThread {
public:
    explicit TMainThread(platform::MainQueue& AQueue, std::chrono::milliseconds APoll = std::chrono::milliseconds(5))
        : queue_(AQueue), thread_([this, APoll](std::stop_token stop) {
              queue_.SetMainThread();
              while (!stop.stop_requested()) queue_.RunPending(APoll);
          }) {}
    ~TMainThread() { Stop(); }
    TMainThread(const TMainThread&) = delete;
    TMainThread& operator=(const TMainThread&) = delete;

    void Stop() {
        if (!thread_.joinable()) return;
        thread_.request_stop();
        queue_.Wake();
        thread_.join();
    }

private:
    platform::MainQueue& queue_;
    std::jthread thread_;
};
