/*
 * Runs the refresh callback on a thread of its own: Start launches Execute, which alternates Pause
 * with the period test, and Stop requests the end and joins.
 */
#include "webserver/BufInfoThread.h"

#include <exception>

TBufInfoThread::TBufInfoThread(std::function<void()> ARefresh, TLogs& ALog, TTiming ATiming)
    : FRefresh(std::move(ARefresh)), FLog(ALog), FTiming(ATiming) {}

TBufInfoThread::~TBufInfoThread() { Stop(); }

void TBufInfoThread::Start() {
    std::lock_guard lock(FCS);
    if (FStarted) return;
    FStarted = true;
    FThread = std::jthread([this](std::stop_token st) { Execute(st); });
}

void TBufInfoThread::Stop() {
    std::jthread t;
    {
        std::lock_guard lock(FCS);
        // Moved out under the lock but joined outside it, so Running does not wait for a refresh
        // in progress.
        t = std::move(FThread);
    }
    if (t.joinable()) {
        t.request_stop();
        t.join();
    }
}

bool TBufInfoThread::Running() const {
    std::lock_guard lock(FCS);
    return FThread.joinable();
}

bool TBufInfoThread::Pause(std::stop_token& st, std::chrono::milliseconds d) {
    std::unique_lock lock(FWakeCS);
    // The predicate is constantly false, so only the timeout or a stop request ends the wait.
    FWake.wait_for(lock, st, d, [] { return false; });
    return !st.stop_requested();
}

void TBufInfoThread::Execute(std::stop_token st) {
    using Clock = std::chrono::steady_clock;
    if (!Pause(st, FTiming.FirstDelay)) return;
    Clock::time_point checkTime = Clock::now();
    while (!st.stop_requested()) {
        if (Clock::now() - checkTime >= FTiming.Period) {
            try {
                FRefresh();
            } catch (const std::exception& e) {
                FLog.DoError("TBufInfoThread.Execute", std::string("ERROR: ") + e.what());
            }
            // Counted from the end of a refresh, so a slow one is not followed at once by another.
            checkTime = Clock::now();
        }
        if (!Pause(st, FTiming.Tick)) return;
    }
}
