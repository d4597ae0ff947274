// The chain facade: the one object through which the command handler, the
// consensus engine and the HTTP data source reach the eleven chains. It holds
// references to the chains (the chain core owns them), its two locks, a stop
// flag and two counters other parts read without a lock.
//
// Lock order: FCSCacheTrx before FCSWriteBlocks wherever both are held, then
// the lock of a temporary memory chain, then a chain's own locks.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "facade/CalcMiningResultCache.h"
#include "facade/LinkChain.h"

class TBlockChainInquiries {
public:
    // Takes the references of a complete link.
    explicit TBlockChainInquiries(const TLinkChain& ALinkChain);
    ~TBlockChainInquiries();
    TBlockChainInquiries(const TBlockChainInquiries&) = delete;
    TBlockChainInquiries& operator=(const TBlockChainInquiries&) = delete;

    const TLinkChain& LinkChain() const { return FLinkChain; }

    // The stop request for a running chain verification; only ever set.
    bool Terminated() const { return FTerminated; }
    void SetTerminated() { FTerminated = true; }
    // The last main-chain block number as last read; 0 at first.
    uint64_t MainChainCnt() const { return FMainChainCnt; }
    // Pending transactions in the caches as last counted; -1 after a failure.
    int32_t CacheTrxCount() const { return FCacheTrxCount; }

protected:
    std::atomic<bool> FTerminated{false};
    // Held while received batches are applied, batches exported or produced,
    // a cache-exchange buffer read, and during the mining reward run.
    std::recursive_mutex FCSWriteBlocks;
    TLinkChain FLinkChain;
    // The chains of FLinkChain, in the facade's order (transfers before tokens).
    TMainChain* MainChain;
    TAccountChain* AccountsChain;
    TMultiSignChain* MultiSignChain;
    TVotingResultChain* VotingResultChain;
    TCommissionChain* CommissionChain;
    TTransferChain* TransferChain;
    TTokensChain* TokensChain;
    TMiningChain* MiningChain;
    TServiceChain* ServiceChain;
    TServiceResultChain* ServiceResultChain;
    TMinedChain* MinedChain;
    std::atomic<uint64_t> FMainChainCnt{0};
    std::atomic<int32_t> FCacheTrxCount{0};
    // Held by every operation that adds to, packs or reads the pending caches.
    std::recursive_mutex FCSCacheTrx;
    TCalcMiningResultCache FCalcMiningResultCache;
};
