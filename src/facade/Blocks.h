// The newest block of each chain during one approval run. It refers to blocks
// it shares with its caller; clearing it drops the references.
#pragma once

#include <memory>

#include "chain/BaseBlock.h"
#include "facade/LinkChain.h"

class TBlocks {
public:
    // Keeps the link when it is complete, else an empty one.
    explicit TBlocks(const TLinkChain& ALinkChain);
    ~TBlocks() { Clear(); }
    TBlocks(const TBlocks&) = delete;
    TBlocks& operator=(const TBlocks&) = delete;

    const TLinkChain& LinkChain() const { return FLinkChain; }

    // The eleven block references null.
    void Clear();
    // The held block of AKind; null for a kind without a chain.
    TBlockRef GetBlock(TTypesChain AKind) const;
    // Replaces the held block of AKind; kinds without a chain are ignored.
    void SetBlock(TTypesChain AKind, TBlockRef ABlock);
    // Holds the last block of each chain of ALinkChain, in the chain order
    // Main, Accounts, Tokens, Transfers, MultiSigns, VotingResults,
    // Commissions, Mining, Service, ServiceResult, Mined; null where a chain
    // is missing or fails.
    void SetLastBlocks(const TLinkChain& ALinkChain);

private:
    // The reference that holds AKind's block; null for a kind without a chain.
    TBlockRef* Slot(TTypesChain AKind);

    TLinkChain FLinkChain;
    TBlockRef FBlockMain;
    TBlockRef FBlockAccounts;
    TBlockRef FBlockTokens;
    TBlockRef FBlockTransfers;
    TBlockRef FBlockMultiSigns;
    TBlockRef FBlockVotingResults;
    TBlockRef FBlockCommissions;
    TBlockRef FBlockMining;
    TBlockRef FBlockService;
    TBlockRef FBlockServiceResult;
    TBlockRef FBlockMined;
};
