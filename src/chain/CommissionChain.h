// The commission chain: signed tables of the five fees, received from other
// nodes and only stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chain/ChainNames.h"
#include "chain/KindBlock.h"
#include "chain/KindChain.h"
#include "chain/SignedTrx.h"

struct TCommissionInfoV0 : TTrxRecord<TCommissionInfoV0, 48> {
    uint64_t ownerId = 0;  // account whose key checks OwnerSign
    uint64_t CommTransOrigCoin = 0;
    uint64_t CommRecService = 0;
    uint64_t CommTransTokenInside = 0;
    uint64_t CommCreateToken = 0;
    uint64_t CommCreateService = 0;

    template <class S>
    void Fields(S& s) {
        s(ownerId, CommTransOrigCoin, CommRecService, CommTransTokenInside, CommCreateToken, CommCreateService);
    }
};

struct TCommissionTrxV0 : TSignedTrxRecord<TCommissionTrxV0, 112> {
    TCommissionInfoV0 CommissionInfo;
    TSignedHash OwnerSign;

    const TCommissionInfoV0& Payload() const { return CommissionInfo; }
    template <class S>
    void Fields(S& s) {
        s(CommissionInfo, OwnerSign);
    }
};

class TCommissionBlockV0 : public TKindBlock<TCommissionTrxV0, TTypesChain::Commissions> {
public:
    TCommissionBlockV0() = default;
    // A new block of the record, stamped with the current time.
    TCommissionBlockV0(const TCommissionTrxV0& ACommissionInfo, const THash& LastBlockHash);

    std::string GetString() const;
};

class TCommissionChain : public TKindChain<TCommissionBlockV0> {
public:
    explicit TCommissionChain(const std::string& AName = ChainNames::Commission) : TKindChain(AName) {}
    const char* ClassName() const override { return "TCommissionChain"; }

    // The five fees of the last stored block (CommTransOrigCoin, CommRecService,
    // CommTransTokenInside, CommCreateToken, CommCreateService); empty when the
    // last block cannot be read.
    std::vector<uint64_t> GetCommissions();
};
