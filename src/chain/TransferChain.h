// The transfer chain: every movement of coins and tokens between accounts,
// and the only writer of balances. Each transfer written debits the sender
// and credits the receiver in the balances index. Account 0 is the issuing
// account, which may send without a balance; the all-ones account id stands
// for an unknown account and is never accepted on either side.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "chain/ChainInfo.h"
#include "chain/ChainNames.h"
#include "chain/FastIndexBalances.h"
#include "chain/KindChain.h"
#include "chain/TransferBlock.h"
#include "wallet/WalletTypes.h"

class TTransferChain : public TKindChain<TTransferBlockV0, TTransferBlockV1> {
public:
    // Opens the chain and its balances index (TransfersChain in the chain and
    // fast-index folders), completing the index from the chain's blocks when
    // a crash left it behind, and building it again when it cannot tell.
    // Throws std::runtime_error when the chain cannot be opened or the index
    // cannot be completed.
    explicit TTransferChain(const std::string& AName = ChainNames::Transfers);
    // Closing puts the blocks not yet flushed on the disk, then writes the
    // index files (Close).
    ~TTransferChain() override;
    const char* ClassName() const override { return "TTransferChain"; }

    // Approves the pending transfers that pass the balance rule: the sender
    // is account 0 or holds the amount, neither account id is all ones, and
    // no balance of an account other than 0 would pass 2^64 - 1. Transfers of
    // one call are tested against the balances the earlier ones left.
    using TBaseChain::ApproveBlocks;
    using TBaseChain::ApproveBlocks2;

    // The balance of an account in a token; 0 when the pair has none.
    uint64_t GetBalance(uint64_t AAID, uint64_t ATID) const;
    // Token id and balance, 8 bytes little-endian each, of every pair of the
    // account in index order; empty when it has none.
    TBytes GetBalances(uint64_t AAID) const;
    // True when the balances index has a record of the pair.
    bool CheckToken(uint64_t AAccountID, uint64_t ATokenID) const;
    // The transfers (blocks 1 to the last) that send from or to AID, of
    // token ATID (0: every token), in block order.
    std::vector<TTransferHistoryData> GetTransactioHistory(uint64_t AID, uint64_t ATID);

    TFastIndexBalances& FastIndex() { return *FFastIndex; }

protected:
    // Debits the sender and credits the receiver, both or neither;
    // nOnAcceptTransfers follows when the block's batch is flushed.
    bool AddToFastIndex(TByteView AData) override;
    void CommitFastIndex() override;
    void RollbackFastIndex() override;
    bool CheckpointFastIndex() override;
    TApprovePolicy ApprovePolicy() const override { return {true, true}; }
    bool AcceptBlock(TBaseBlock& ABlock) override;
    void AfterApprove(const TBaseBlock& ABlock, bool AWritten) override;

private:
    // Moves the amount of a transfer image in the balances index, both sides
    // or neither; false when the image is not a transfer.
    bool ApplyImage(TByteView AData);

    std::unique_ptr<TFastIndexBalances> FFastIndex;
    // The last block whose transfer the balances index took, and the last
    // one on the disk (committed).
    std::atomic<uint64_t> FIndexedThrough{0};
    uint64_t FCommittedThrough = 0;
};
