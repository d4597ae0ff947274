// The chain core: owns the eleven chains of the running network, opens them
// (creating them with their genesis blocks and fast indexes on a first
// start) in their fixed order, and the chain facade over them.
#pragma once

#include <memory>

#include "chain/ChainNames.h"
#include "facade/BlockChainInquiries.h"
#include "facade/LinkChain.h"

class TBlockChainCore {
public:
    // Opens every chain of the running network (Paths, CurrentNet). When a
    // chain cannot be created or opened, logs and throws std::runtime_error
    // "BlockChain files not exists. ERROR: <message>" after freeing the
    // chains opened so far: the node never runs on part of its chains.
    TBlockChainCore();
    // Frees the facade, then the chains; pending images are lost, the files
    // stay.
    ~TBlockChainCore();
    TBlockChainCore(const TBlockChainCore&) = delete;
    TBlockChainCore& operator=(const TBlockChainCore&) = delete;

    const TLinkChain& LinkChain() const { return FLinkChain; }
    TBlockChainInquiries& Inquiries() { return *FInquiries; }

private:
    void Release();

    std::unique_ptr<TMainChain> MainChain;
    std::unique_ptr<TAccountChain> AccountsChain;
    std::unique_ptr<TMultiSignChain> MultiSignChain;
    std::unique_ptr<TVotingResultChain> VotingResultChain;
    std::unique_ptr<TCommissionChain> CommissionChain;
    std::unique_ptr<TTokensChain> TokensChain;
    std::unique_ptr<TTransferChain> TransfersChain;
    std::unique_ptr<TMiningChain> MiningChain;
    std::unique_ptr<TServiceChain> ServiceChain;
    std::unique_ptr<TServiceResultChain> ServiceResultChain;
    std::unique_ptr<TMinedChain> MinedChain;
    TLinkChain FLinkChain;
    std::unique_ptr<TBlockChainInquiries> FInquiries;
};
