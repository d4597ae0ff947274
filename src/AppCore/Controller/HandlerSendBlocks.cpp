// Block sending: the main blocks a peer lacks, cut into batches of 501 block
// numbers, each batch one packet of type 8 sent through the main thread.
#include <algorithm>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "AppCore/Controller/HandlerCore.h"
#include "AppCore/PacketCodes.h"
#include "net/IClient.h"
#include "net/Packet.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

namespace {

// What a queued send and its waiter share; it lives until both are done, so
// a send that runs after its waiter gave up still goes out.
struct TSendCell {
    std::mutex Mutex;
    std::condition_variable Done;
    bool Ran = false;
    int32_t Result = -1;
};

std::string Elapsed(int64_t AStartMs) {
    return platform::FormatDateTime(platform::UtcFromUnixMillis(platform::UnixMillisNow() - AStartMs), "hh:nn:ss.zzz");
}

}  // namespace

int32_t THandlerCore::SendRequestedBlocks(const std::shared_ptr<IClient>& AClient, uint64_t AFrom) {
    const std::string proc = Proc("SendRequestedBlocks");
    if (!AClient) {
        FLog.DoError(proc, "AClient = nil");
        return -1;
    }
    const int64_t started = platform::UnixMillisNow();
    // One packet through the main thread: its send result, or -1 when the
    // main thread did not run it within the wait or the node stops.
    auto SendBuf = [&](TBytes ABytes) -> int32_t {
        try {
            auto cell = std::make_shared<TSendCell>();
            std::weak_ptr<IClient> target = AClient;
            FParts.Queue->Post([cell, target, bytes = std::move(ABytes)] {
                int32_t r = -1;
                if (auto client = target.lock()) r = client->SendMessage(bytes);
                std::lock_guard lock(cell->Mutex);
                cell->Result = r;
                cell->Ran = true;
                cell->Done.notify_all();
            });
            std::unique_lock lock(cell->Mutex);
            const auto deadline = std::chrono::steady_clock::now() + FTimings.SendWait;
            // Short slices so that a shutdown ends the wait at once.
            while (!cell->Ran && !GetisTerminated() && std::chrono::steady_clock::now() < deadline)
                cell->Done.wait_for(lock, std::chrono::milliseconds(20));
            if (!cell->Ran) {
                FLog.DoAlert(proc, "SendBuf WaitResult = wrTimeout | tm: " + Elapsed(started));
                return -1;
            }
            return cell->Result;
        } catch (const std::exception& e) {
            FLog.DoError(proc, std::string("SendBuf ERROR: ") + e.what());
            return -1;
        }
    };

    // The sum only tells the caller's log line how much went out; it stops
    // growing at the largest Integer rather than wrapping.
    int64_t total = 0;
    const auto result = [&] { return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)); };
    const uint64_t L = FParts.Chain->MainChainCount();
    const uint64_t S = AFrom > 1 ? AFrom - 1 : 0;
    if (S > L) return 0;
    for (uint64_t first = S;; first += BatchBlocks) {
        const uint64_t last = L - first >= BatchBlocks ? first + BatchBlocks - 1 : L;
        TBytes buf = FParts.Chain->GetBlocksIntervalToBytes(first, last);
        const int32_t r = SendBuf(TPacket::CreatePacket(CMD_RESPONSE_GET_BLOCK_FROM, std::move(buf)).ToBytes());
        if (r < 0) return result();
        total += r;
        if (last == L) break;
    }
    return result();
}
