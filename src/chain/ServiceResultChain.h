// The service-result chain: one block per published result of a service,
// with a 100-byte payload the chain gives no structure.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "chain/ChainNames.h"
#include "chain/KindBlock.h"
#include "chain/KindChain.h"
#include "chain/SignedTrx.h"

using TSRData = std::array<uint8_t, 100>;

struct TServiceResultInfoV0 : TTrxRecord<TServiceResultInfoV0, 116> {
    uint64_t ID = 0;  // id of the service the result belongs to
    TSRData Data{};
    int64_t UnixTime = 0;

    template <class S>
    void Fields(S& s) {
        s(ID, Data, UnixTime);
    }
};

struct TServiceResultV0 : TSignedTrxRecord<TServiceResultV0, 180> {
    TServiceResultInfoV0 ServiceResultInfo;
    TSignedHash OwnerSign;

    const TServiceResultInfoV0& Payload() const { return ServiceResultInfo; }
    template <class S>
    void Fields(S& s) {
        s(ServiceResultInfo, OwnerSign);
    }
};

class TServiceResultBlockV0 : public TKindBlock<TServiceResultV0, TTypesChain::ServiceResult> {
public:
    TServiceResultBlockV0() = default;
    // A new block of the record, stamped with the current time.
    TServiceResultBlockV0(const TServiceResultV0& AServiceResultInfo, const THash& LastBlockHash);

    // The payload is not shown.
    std::string GetString() const;
};

class TServiceResultChain : public TKindChain<TServiceResultBlockV0> {
public:
    explicit TServiceResultChain(const std::string& AName = ChainNames::ServiceResult) : TKindChain(AName) {}
    const char* ClassName() const override { return "TServiceResultChain"; }

    // Signs and writes every pending result; whether its service exists is
    // the facade's check.
    using TBaseChain::ApproveBlocks;
    using TBaseChain::ApproveBlocks2;
};
