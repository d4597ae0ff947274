#include "AppCore/HandlerLog.h"

TDeferredLog::TDeferredLog(TLogs& ALog) : FLog(ALog) {
    FWriter = std::jthread([this](std::stop_token AStop) { Run(AStop); });
}

TDeferredLog::~TDeferredLog() {
    FWriter.request_stop();
    FWake.notify_all();
    if (FWriter.joinable()) FWriter.join();
    WriteQueued(FQueue);
}

void TDeferredLog::DoAlert(std::string_view AProc, std::string AMsg) {
    bool wasEmpty;
    {
        std::lock_guard lock(FMutex);
        wasEmpty = FQueue.empty();
        FQueue.emplace_back(AProc, std::move(AMsg));
    }
    // The writer takes everything queued once woken; one wake per batch.
    if (wasEmpty) FWake.notify_one();
}

void TDeferredLog::Run(std::stop_token AStop) {
    std::vector<std::pair<std::string_view, std::string>> lines;
    while (!AStop.stop_requested()) {
        {
            std::unique_lock lock(FMutex);
            FWake.wait(lock, AStop, [this] { return !FQueue.empty(); });
            lines.swap(FQueue);
        }
        WriteQueued(lines);
    }
}

void TDeferredLog::WriteQueued(std::vector<std::pair<std::string_view, std::string>>& ALines) {
    for (const auto& [proc, msg] : ALines) FLog.DoAlert(proc, msg);
    ALines.clear();
}
