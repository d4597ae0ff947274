// Batches out of this node: stored main blocks by number (downloads and
// backups), and the pairs an approval run made.
#include <charconv>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "chain/MainChain.h"
#include "facade/BatchBody.h"
#include "facade/BlockRuns.h"
#include "facade/MemoryChains.h"

namespace {

void AppendDecimal(std::string& AOut, uint64_t AValue) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, AValue).ptr;
    AOut.append(digits, end);
}

}  // namespace

TBytes TMemoryChains::GetBlocksIntervalToBytes(uint64_t AIDIntervalBegin, uint64_t AIDIntervalEnd) {
    try {
        if (!FLinkChain.IsOk() || AIDIntervalBegin > AIDIntervalEnd) return {};
        const uint64_t last = FLinkChain.MainChain->GetLastBlockID();
        if (AIDIntervalEnd > last) return {};
        std::lock_guard lock(FCS);
        // The main blocks with one read, then the blocks their records name,
        // one read per run of consecutive numbers of each chain.
        TBlockRuns runs;
        TMainChain& mainChain = *FLinkChain.MainChain;
        runs.ReadRun(mainChain, AIDIntervalBegin, AIDIntervalEnd - AIDIntervalBegin + 1);
        std::map<uint8_t, std::vector<uint64_t>> named;
        for (uint64_t i = AIDIntervalBegin; i <= AIDIntervalEnd; ++i) {
            const TBaseBlock* main = runs.Peek(mainChain, i);
            uint8_t kind = 0;
            uint64_t number = 0;
            if (main) TChainPair::NamedBlock(*main, kind, number);
            if (kind != 0) named[kind].push_back(number);
        }
        for (auto& [kind, numbers] : named) {
            const auto type = static_cast<TTypesChain>(kind);
            if (TBaseChain* chain = type == TTypesChain::Main ? nullptr : FLinkChain.ChainOf(type))
                runs.ReadNumbers(*chain, std::move(numbers));
        }
        // The lines of the batch go to the log with one write.
        const TLogBatch lines(FLog1);
        std::string line;  // one buffer for every line's text
        ByteWriter body;
        for (uint64_t i = AIDIntervalBegin; i <= AIDIntervalEnd; ++i) {
            TChainPair pair;
            pair.SetID(FLinkChain, i, runs);
            if (!pair.MainBlock() || pair.GetMainHeader().IDBlock != i) return {};
            if (FLog1.Active()) {
                line.assign("i: ");
                AppendDecimal(line, i);
                line.append(" buf.Len: ");
                AppendDecimal(line, pair.Len());
                FLog1.DoAlert("GetBlocks", line);
            }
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
