// The handler log's lines of the peer receive path, written by a thread of
// their own so that a packet's socket thread does not wait for the file. The
// lines keep their order; what is queued is written before the log closes.
#pragma once

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "AppCore/Logs.h"

class TDeferredLog {
public:
    explicit TDeferredLog(TLogs& ALog);
    // Writes every queued line, then ends the writer.
    ~TDeferredLog();
    TDeferredLog(const TDeferredLog&) = delete;
    TDeferredLog& operator=(const TDeferredLog&) = delete;

    // An alert line; AProc must outlive the log (a constant).
    void DoAlert(std::string_view AProc, std::string AMsg);

private:
    void Run(std::stop_token AStop);
    void WriteQueued(std::vector<std::pair<std::string_view, std::string>>& ALines);

    TLogs& FLog;
    std::mutex FMutex;
    std::condition_variable_any FWake;
    std::vector<std::pair<std::string_view, std::string>> FQueue;
    std::jthread FWriter;  // last: it ends before the queue goes
};
