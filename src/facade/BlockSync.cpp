// Block batches through the facade: the orator's batch made from every
// pending transaction, stored main blocks exported for a download, and a
// received batch checked and written. Each call works on a TMemoryChains of
// its own, under the facade's locks in their order.
#include <chrono>
#include <exception>
#include <mutex>

#include "AppCore/Logs.h"
#include "chain/MainChain.h"
#include "facade/BlockChainInquiries.h"
#include "facade/MemoryChains.h"
#include "platform/Clock.h"

namespace {

constexpr const char* kApprove = "TBlockChainInquiries.ApproveBlocksToBytes2";

// An elapsed time as "hh:nn:ss.zzz".
std::string ElapsedText(std::chrono::steady_clock::duration ADuration) {
    // The duration is formatted as a moment counted from the Unix epoch, whose time of day starts
    // at zero: 3725004 ms reads 01:02:05.004.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(ADuration).count();
    return platform::FormatDateTime(platform::UtcFromUnixMillis(ms), "hh:nn:ss.zzz");
}

}  // namespace

TBytes TBlockChainInquiries::ApproveBlocksToBytes2(uint64_t APrivKeyID, const TPrivateKey& APrivKey,
                                                   int32_t& ACount) {
    const auto start = std::chrono::steady_clock::now();
    TBytes result;
    ACount = 0;
    BlockChainLogs.DoAlert(kApprove, "<<< START >>>");
    {
        std::unique_lock cacheLock(FCSCacheTrx);
        std::unique_lock writeLock(FCSWriteBlocks);
        try {
            TMemoryChains batch(FLinkChain);
            result = ApproveAndPack(batch, APrivKeyID, APrivKey, ACount,
                                    [](TMemoryChains& ABatch) { return ABatch.arrayChainPairToBytes(); });
        } catch (const std::exception& e) {
            ACount = -1;
            result.clear();
            BlockChainLogs.DoError(kApprove, std::string("ERROR: ") + e.what());
        }
        cacheLock.unlock();
        writeLock.unlock();
    }
    GetAllCacheTrxCount();
    BlockChainLogs.DoAlert(kApprove, "<<< STOP >>> Time execute: " + ElapsedText(std::chrono::steady_clock::now() - start));
    return result;
}

TBytes TBlockChainInquiries::GetBlocksIntervalToBytes(uint64_t AIDIntervalBegin, uint64_t AIDIntervalEnd) {
    // An interval reaching past the last block is refused whole, not shortened: with 8 as the last
    // block, 5 to 9 gives no bytes, while 8 to 8 is a valid request for one block.
    if (AIDIntervalEnd < AIDIntervalBegin || AIDIntervalEnd > MainChain->GetLastBlockID()) return {};
    std::lock_guard writeLock(FCSWriteBlocks);
    try {
        TMemoryChains batch(FLinkChain);
        return batch.GetBlocksIntervalToBytes(AIDIntervalBegin, AIDIntervalEnd);
    } catch (const std::exception& e) {
        BlockChainLogs.DoError("TBlockChainInquiries.GetBlocksIntervalToBytes", std::string("ERROR: ") + e.what());
        return {};
    }
}

bool TBlockChainInquiries::SetNewBlocks(TByteView buf, std::string& AError) {
    AError = "-";
    bool result = false;
    std::lock_guard writeLock(FCSWriteBlocks);
    try {
        TMemoryChains batch(FLinkChain);
        batch.UseRunMemory(&FKeyCache, &FVerified);
        batch.ParseBufer2(buf, false);
        std::string error;
        result = batch.SetNewBlocks(error);
        if (!result) AError = error;
        MainChainCount();
    } catch (const std::exception& e) {
        result = false;
        AError = e.what();
        BlockChainLogs.DoError("TBlockChainInquiries.SetNewBlocks", std::string("ERROR: ") + e.what());
    }
    return result;
}
