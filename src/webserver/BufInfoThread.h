// The refresh thread of the general lists: after a first pause it calls the
// refresh every period, testing at short steps; every pause ends at once when
// the thread is stopped. The owner stops (joins) it before freeing what the
// refresh uses.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "AppCore/Logs.h"

class TBufInfoThread {
public:
    struct TTiming {
        std::chrono::milliseconds FirstDelay{10000};
        std::chrono::milliseconds Period{5000};
        std::chrono::milliseconds Tick{100};
    };

    TBufInfoThread(std::function<void()> ARefresh, TLogs& ALog, TTiming ATiming);
    ~TBufInfoThread();
    TBufInfoThread(const TBufInfoThread&) = delete;
    TBufInfoThread& operator=(const TBufInfoThread&) = delete;

    // Starts the thread the first time; later calls, also after Stop, change
    // nothing.
    void Start();
    // Ends the thread and waits for it; idempotent.
    void Stop();
    bool Running() const;

private:
    void Execute(std::stop_token st);
    // False when the thread is to end.
    bool Pause(std::stop_token& st, std::chrono::milliseconds d);

    const std::function<void()> FRefresh;
    TLogs& FLog;
    const TTiming FTiming;
    mutable std::mutex FCS;  // guards FThread and FStarted
    std::condition_variable_any FWake;
    std::mutex FWakeCS;
    bool FStarted = false;
    std::jthread FThread;
};
