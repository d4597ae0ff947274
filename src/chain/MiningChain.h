// The mining chain: the register of the mining right QM. Every block after
// the genesis block names one account as a holder of the right.
//
// The holders are kept in memory, loaded when the chain opens and extended as
// blocks are written (approved here or received in batches), so GetQMs and
// CheckOwner never read the chain file.
#pragma once

#include <cstdint>
#include <shared_mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "chain/ChainNames.h"
#include "chain/KindBlock.h"
#include "chain/KindChain.h"
#include "chain/SignedTrx.h"

struct TMiningInfoV0 : TTrxRecord<TMiningInfoV0, 8> {
    uint64_t OwnerID = 0;  // account id of the holder of the right

    template <class S>
    void Fields(S& s) {
        s(OwnerID);
    }
};

// No CheckTrx: the intake checks the transfer that pays for the right.
struct TMiningTrxV0 : TTrxRecord<TMiningTrxV0, 72> {
    TMiningInfoV0 MiningInfo;
    TSignedHash OwnerSign;

    bool SignTrx(const TWallet& Wallet) { return SignPayload(Wallet.PrivKey.View(), MiningInfo, OwnerSign); }
    template <class S>
    void Fields(S& s) {
        s(MiningInfo, OwnerSign);
    }
};

class TMiningBlockV0 : public TKindBlock<TMiningTrxV0, TTypesChain::Mining> {
public:
    TMiningBlockV0() = default;
    // A new block of the record, stamped with the current time.
    TMiningBlockV0(const TMiningTrxV0& AMiningInfo, const THash& LastBlockHash);

    std::string GetString() const;
};

class TMiningChain : public TKindChain<TMiningBlockV0> {
public:
    // Opens the chain and loads its holders.
    explicit TMiningChain(const std::string& AName = ChainNames::Mining);
    const char* ClassName() const override { return "TMiningChain"; }

    // The holders in block order (block 1 first), duplicates kept.
    std::vector<uint64_t> GetQMs() const;
    // True when AUID holds the right.
    bool CheckOwner(uint64_t AUID) const;

    // Signs and writes every pending block whose owner holds no right yet,
    // tested after signing against the blocks written so far, so a second
    // block of one owner in the same run is refused too.
    using TBaseChain::ApproveBlocks;
    using TBaseChain::ApproveBlocks2;

protected:
    TApprovePolicy ApprovePolicy() const override { return {false, true}; }
    bool AcceptBlock(TBaseBlock& ABlock) override;
    // Records the owner of a block just written.
    bool AddToFastIndex(TByteView AData) override;
    void CommitFastIndex() override;
    // Forgets the owners of the blocks the chain dropped.
    void RollbackFastIndex() override;
    void AfterApprove(const TBaseBlock& ABlock, bool AWritten) override;

private:
    void LoadQMs();
    void AddOwner(uint64_t AOwnerID);

    // Guards FQMs and FOwners; a leaf lock.
    mutable std::shared_mutex FQMLock;
    // The owners of the stored blocks in block order; FOwners holds the same.
    std::vector<uint64_t> FQMs;
    std::unordered_multiset<uint64_t> FOwners;
    // How many owners (the last entries of FQMs) came with the blocks of the
    // open batch.
    size_t FAdded = 0;
};
