// Batches out of this node: stored main blocks by number (downloads and
// backups), and the pairs an approval run made.
#include <exception>
#include <mutex>

#include "chain/MainChain.h"
#include "facade/BatchBody.h"
#include "facade/MemoryChains.h"

// Packs pairs into a sealed batch, either read from the stored chains by main block number or
// taken from FarrayChainPair. Both ways are all or nothing: one pair that AppendEntry refuses, or
// a standard exception, gives an empty buffer. For stored blocks the number read back must equal
// the one asked for, and the header's block count is the chain's last number, not the interval's
// end.
TBytes TMemoryChains::GetBlocksIntervalToBytes(uint64_t AIDIntervalBegin, uint64_t AIDIntervalEnd) {
    try {
        if (!FLinkChain.IsOk() || AIDIntervalBegin > AIDIntervalEnd) return {};
        const uint64_t last = FLinkChain.MainChain->GetLastBlockID();
        if (AIDIntervalEnd > last) return {};
        std::lock_guard lock(FCS);
        ByteWriter body;
        for (uint64_t i = AIDIntervalBegin; i <= AIDIntervalEnd; ++i) {
            TChainPair pair;
            pair.SetID(FLinkChain, i);
            if (!pair.MainBlock() || pair.GetMainHeader().IDBlock != i) return {};
            FLog1.DoAlert("GetBlocks", "i: " + UInt64Text(i) + " buf.Len: " + std::to_string(pair.Len()));
            if (!AppendEntry(body, pair)) return {};
        }
        return SealBatch(last, AIDIntervalBegin, AIDIntervalEnd, body.Bytes());
    } catch (const std::exception& e) {
        FLog.DoError("TMemoryChains.GetBlocksIntervalToBytes", std::string("ERROR: ") + e.what());
        return {};
    }
}

// The header takes its interval from the first and last pair, so the pairs must stand in ascending
// main block order; the last number also serves as the block count.
TBytes TMemoryChains::arrayChainPairToBytes() {
    try {
        if (FarrayChainPair.empty()) return {};
        ByteWriter body;
        for (const TChainPair& pair : FarrayChainPair)
            if (!AppendEntry(body, pair)) return {};
        const uint64_t first = FarrayChainPair.front().GetMainHeader().IDBlock;
        const uint64_t lastMain = FarrayChainPair.back().GetMainHeader().IDBlock;
        return SealBatch(lastMain, first, lastMain, body.Bytes());
    } catch (const std::exception& e) {
        FLog.DoError("TMemoryChains.arrayChainPairToBytes", std::string("ERROR: ") + e.what());
        return {};
    }
}
