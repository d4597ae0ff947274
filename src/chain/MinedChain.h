// The mined chain: one block per weekly mining reward run, naming the node
// that computed it, the main-chain block it looked up to and when.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "chain/ChainNames.h"
#include "chain/KindBlock.h"
#include "chain/KindChain.h"
#include "chain/SignedTrx.h"

// Set by the reward schedule when a run is due; cleared by every approval of
// the mined chain.
extern std::atomic<bool> MiningTriggered;

struct TMinedInfoV0 : TTrxRecord<TMinedInfoV0, 24> {
    uint64_t IDWitness = 0;  // account id of the node that computed the run
    uint64_t FromBlock = 0;  // last main-chain block when the run was computed
    int64_t DateTime = 0;    // time of the computation, Unix seconds UTC

    template <class S>
    void Fields(S& s) {
        s(IDWitness, FromBlock, DateTime);
    }
};

struct TMinedTrxV0 : TSignedTrxRecord<TMinedTrxV0, 88> {
    TMinedInfoV0 MinedInfo;
    TSignedHash OwnerSign;

    const TMinedInfoV0& Payload() const { return MinedInfo; }
    template <class S>
    void Fields(S& s) {
        s(MinedInfo, OwnerSign);
    }
};

class TMinedBlockV0 : public TKindBlock<TMinedTrxV0, TTypesChain::Mined> {
public:
    TMinedBlockV0() = default;
    // A new block of the record, stamped with the current time.
    TMinedBlockV0(const TMinedTrxV0& AMinedInfo, const THash& LastBlockHash);

    std::string GetString() const;
};

class TMinedChain : public TKindChain<TMinedBlockV0> {
public:
    explicit TMinedChain(const std::string& AName = ChainNames::Mined) : TKindChain(AName) {}
    const char* ClassName() const override { return "TMinedChain"; }

    // Signs and writes every pending block under the chain's lock, then
    // clears MiningTriggered.
    using TBaseChain::ApproveBlocks;
    using TBaseChain::ApproveBlocks2;

protected:
    TApprovePolicy ApprovePolicy() const override { return {true, false}; }
    void AfterApprove(const TBaseBlock& ABlock, bool AWritten) override;
    void ApproveLoopEnded() override;
};
