// One block batch in memory: the header of the last buffer read and its pairs
// of main and sub-chain blocks. The facade makes one for each approval, export
// and import; the operations that build, export and read batches live in
// files of their own beside this one.
//
// Lock order: the facade's locks, then FCS, then a chain's locks.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "AppCore/Logs.h"
#include "facade/BuferHeader.h"
#include "facade/ChainPair.h"
#include "facade/LinkChain.h"

class TMemoryChains {
public:
    using TarrayChainPair = std::vector<TChainPair>;

    // Copies the link and opens the three logs in the running network's log
    // folder: "BlockChain.MemoryChains", "TMemoryChains.GetBlocks" and
    // "TMemoryChains.Parse".
    explicit TMemoryChains(const TLinkChain& ALinkChain);
    ~TMemoryChains();
    TMemoryChains(const TMemoryChains&) = delete;
    TMemoryChains& operator=(const TMemoryChains&) = delete;

    // Drops the batch: every pair cleared and the pair list emptied.
    void Clear();

    const TLinkChain& LinkChain() const { return FLinkChain; }
    const TarrayChainPair& arrayChainPair() const { return FarrayChainPair; }
    const TBuferHeader& BuferHeader() const { return FBuferHeader; }
    int32_t CountMainBlocks() const { return FCountMainBlocks; }

private:
    // Guards the pair list and the batch header; re-entrant.
    std::recursive_mutex FCS;
    TLinkChain FLinkChain;
    int32_t FCountMainBlocks = 0;  // pairs taken from the last buffer read
    TBuferHeader FBuferHeader;     // header of the last buffer read
    TarrayChainPair FarrayChainPair;
    TLogs FLog;
    TLogs FLog1;
    TLogs FLog2;
};

// The log "BlockChain.MemoryChains" for code of the batches that runs without
// an instance at hand; it writes to the same file as every instance's FLog.
TLogs& MemoryChainsLog();
