#include "AppCore/Controller/HandlerLog.h"

#include <utility>

#include "AppCore/PacketCodes.h"

TDeferredLog::TDeferredLog(TLogs& ALog, std::string_view AProc) : FLog(ALog), FProc(AProc) {
    FWriter = std::jthread([this](std::stop_token AStop) { Run(AStop); });
}

TDeferredLog::~TDeferredLog() {
    FWriter.request_stop();
    FWake.notify_all();
    if (FWriter.joinable()) FWriter.join();
    WriteQueued(FQueue);
}

void TDeferredLog::DoReceive(TReceiveNote ANote) {
    bool wasEmpty;
    {
        std::lock_guard lock(FMutex);
        wasEmpty = FQueue.empty();
        FQueue.push_back(std::move(ANote));
    }
    // The writer takes everything queued once woken; one wake per batch.
    if (wasEmpty) FWake.notify_one();
}

void TDeferredLog::Run(std::stop_token AStop) {
    std::vector<TReceiveNote> notes;
    while (!AStop.stop_requested()) {
        {
            std::unique_lock lock(FMutex);
            FWake.wait(lock, AStop, [this] { return !FQueue.empty(); });
            // The packets of a busy moment go out together: one wake and one
            // write for many, instead of one of each per packet.
            FWake.wait_for(lock, AStop, kGather, [] { return false; });
            notes.swap(FQueue);
        }
        WriteQueued(notes);
    }
}

void TDeferredLog::WriteQueued(std::vector<TReceiveNote>& ANotes) {
    {
        // One file check and one write for the whole batch.
        const TLogBatch batch(FLog);
        std::string line;
        for (const TReceiveNote& n : ANotes) {
            const std::string count = std::to_string(n.Count);
            line.assign("Count: ").append(count).append(" Size: ").append(std::to_string(n.Size));
            if (n.ID)
                line.append(" ID: ").append(std::to_string(*n.ID));
            else
                line.append(" ID: <<<ERROR>>>");
            if (n.IP)
                line.append(" GetIP: ").append(*n.IP);
            else
                line.append(" GetIP: <<<ERROR>>>");
            FLog.DoAlert(FProc, line);
            line.assign("[CntRcv: ").append(count).append("]  PacketType: ").append(CmdTypeName(n.Type));
            FLog.DoAlert(FProc, line);
        }
    }
    ANotes.clear();
}
