// The account chain: wallets registered as accounts. The number of an
// account's block is its account id; block 0 is account 0, the issuing
// account, with the zero address. An address is registered once, and the
// approval takes a registration only when its address is the SHA-256 of its
// public key.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "chain/AccountBlock.h"
#include "chain/ChainNames.h"
#include "chain/FastIndexAccount.h"
#include "chain/PositionalChain.h"
#include "wallet/WalletTypes.h"

class TAccountChain : public TPositionalChain<TFastIndexAccount, TAccountBlockV0> {
public:
    // Opens the chain and its account index (AccountChain in the chain and
    // fast-index folders), completing the index from the chain's blocks when
    // it lags. Throws std::runtime_error when the chain cannot be opened or
    // the index cannot be completed.
    explicit TAccountChain(const std::string& AName = ChainNames::Accounts);
    // Closing puts the blocks not yet flushed on the disk, then writes the
    // index files (Close).
    ~TAccountChain() override;
    const char* ClassName() const override { return "TAccountChain"; }

    // Approves the pending registrations: each whose address is the digest
    // of its key and not yet registered is signed with the open wallet,
    // appended and indexed (raising nOnAcceptCC). A failure is logged and
    // answers an empty list.
    using TBaseChain::ApproveBlocks;
    using TBaseChain::ApproveBlocks2;

    // The account id of an address; all ones when it is not registered.
    uint64_t GetID(const THash& AHash) const;
    // True and the id when the address is registered, else false and 0.
    bool GetIDB(uint64_t& ID, const THash& AName) const;
    // The address of an account; the zero hash for 0 and for an unknown id.
    THash GetName(uint64_t AID) const;

protected:
    bool IndexImage(uint64_t AID, TByteView AData) override;
    // Indexes the image; nOnAcceptCC follows when its batch is flushed.
    bool AddToFastIndex(TByteView AData) override;
    TApprovePolicy ApprovePolicy() const override { return {true, true}; }
    bool AcceptBlock(TBaseBlock& ABlock) override;
    void AfterApprove(const TBaseBlock& ABlock, bool AWritten) override;
    std::vector<THelpInfoMainChain> Approve(const TBlockSigner& ASign) override;
};
