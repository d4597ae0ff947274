// The voting-result chain: voters' signed results, received from other nodes
// and only stored.
#pragma once

#include <cstdint>
#include <string>

#include "chain/ChainNames.h"
#include "chain/KindBlock.h"
#include "chain/KindChain.h"
#include "chain/SignedTrx.h"

struct TVotingResultInfoV0 : TTrxRecord<TVotingResultInfoV0, 33> {
    uint64_t VotingID = 0;
    int64_t VotingTime = 0;  // Unix seconds, UTC
    uint64_t VotingRequest = 0;
    uint64_t VotingOwnerID = 0;  // account id of the voter; its key checks OwnerSign
    // A Boolean, any byte but 0 true; the byte is kept as received, since
    // CurrentHash and OwnerSign cover it.
    uint8_t VotingOwnerResult = 0;

    template <class S>
    void Fields(S& s) {
        s(VotingID, VotingTime, VotingRequest, VotingOwnerID, VotingOwnerResult);
    }
};

struct TVotingResultTrxV0 : TSignedTrxRecord<TVotingResultTrxV0, 97> {
    TVotingResultInfoV0 VotingResultInfo;
    TSignedHash OwnerSign;

    const TVotingResultInfoV0& Payload() const { return VotingResultInfo; }
    template <class S>
    void Fields(S& s) {
        s(VotingResultInfo, OwnerSign);
    }
};

class TVotingResultBlockV0 : public TKindBlock<TVotingResultTrxV0, TTypesChain::VotingResults> {
public:
    TVotingResultBlockV0() = default;
    // A new block of the record; unlike the other kinds its header time stays 0.
    TVotingResultBlockV0(const TVotingResultTrxV0& AVotingResultInfo, const THash& LastBlockHash);

    std::string GetString() const;
};

class TVotingResultChain : public TKindChain<TVotingResultBlockV0> {
public:
    explicit TVotingResultChain(const std::string& AName = ChainNames::VotingResult) : TKindChain(AName) {}
    const char* ClassName() const override { return "TVotingResultChain"; }
};
