// The handler log's lines of the peer receive path, written by a thread of
// their own so that a packet's socket thread neither composes them nor waits
// for the file: the socket thread queues the facts of each packet, the writer
// gathers the packets of a few milliseconds and writes their lines at once.
// The lines keep their order; what is queued is written before the log closes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "AppCore/Logs.h"

// What the receive path logs of one packet.
struct TReceiveNote {
    uint64_t Count = 0;             // the packet's number among those received
    uint64_t Size = 0;              // its bytes
    std::optional<uint64_t> ID;     // the peer's node id; none when it could not be read
    std::optional<std::string> IP;  // the peer as "address:port"; none when it could not be read
    uint8_t Type = 0;               // the packet type read from it
};

class TDeferredLog {
public:
    // AProc names the lines' procedure and must outlive the log (a constant).
    TDeferredLog(TLogs& ALog, std::string_view AProc);
    // Writes every queued line, then ends the writer.
    ~TDeferredLog();
    TDeferredLog(const TDeferredLog&) = delete;
    TDeferredLog& operator=(const TDeferredLog&) = delete;

    // Queues the two alert lines of a received packet:
    // "Count: n Size: s ID: i GetIP: a:p" and "[CntRcv: n]  PacketType: name".
    void DoReceive(TReceiveNote ANote);

private:
    // How long the writer gathers lines after the first of a batch.
    static constexpr std::chrono::milliseconds kGather{2};

    void Run(std::stop_token AStop);
    void WriteQueued(std::vector<TReceiveNote>& ANotes);

    TLogs& FLog;
    const std::string_view FProc;
    std::mutex FMutex;
    std::condition_variable_any FWake;
    std::vector<TReceiveNote> FQueue;
    std::jthread FWriter;  // last: it ends before the queue goes
};
