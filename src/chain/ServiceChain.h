// The service chain: one block per registered service, its id the block's
// number, its name unique; the service fast index maps names and ids.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chain/FastIndexService.h"
#include "chain/ChainNames.h"
#include "chain/KindBlock.h"
#include "chain/PositionalChain.h"
#include "chain/SignedTrx.h"

struct TServiceInfoV0 : TTrxRecord<TServiceInfoV0, 48> {
    uint64_t Owner = 0;  // account id of the registering account
    TName Name;          // UTF-8, zero-padded
    int64_t UnixTime = 0;

    template <class S>
    void Fields(S& s) {
        s(Owner, Name, UnixTime);
    }
};

struct TServiceV0 : TSignedTrxRecord<TServiceV0, 112> {
    TServiceInfoV0 ServiceInfo;
    TSignedHash OwnerSign;

    const TServiceInfoV0& Payload() const { return ServiceInfo; }
    template <class S>
    void Fields(S& s) {
        s(ServiceInfo, OwnerSign);
    }
};

class TServiceBlockV0 : public TKindBlock<TServiceV0, TTypesChain::Service> {
public:
    TServiceBlockV0() = default;
    // A new block of the record, stamped with the current time.
    TServiceBlockV0(const TServiceV0& AServiceInfo, const THash& LastBlockHash);

    std::string GetString() const;
};

class TServiceChain : public TPositionalChain<TFastIndexService, TServiceBlockV0> {
public:
    // Opens the chain, then its fast index under the same name, completing the
    // index from the chain when it lags. Throws std::runtime_error when the
    // chain cannot be opened or the index cannot be completed.
    explicit TServiceChain(const std::string& AName = ChainNames::Service);
    // Closing puts the blocks not yet flushed on the disk, then writes the
    // index files (Close).
    ~TServiceChain() override;
    const char* ClassName() const override { return "TServiceChain"; }

    // The id of the service named AName; 0 when no service has that name.
    uint64_t GetIDService(const std::string& AName) const;
    // The name of service AID; the zero name when there is none.
    TName GetServiceName(uint64_t AID) const;

    // Signs and writes every pending registration of a name not yet taken
    // (tested before signing, against the blocks written so far).
    using TBaseChain::ApproveBlocks;
    using TBaseChain::ApproveBlocks2;

protected:
    bool AcceptBlock(TBaseBlock& ABlock) override;
    // Adds {AID, name} to the fast index; throws when it cannot.
    bool IndexImage(uint64_t AID, TByteView AData) override;
};
