// The main chain: one global order of blocks. Every block written to another
// chain is followed by a main block naming it. No fast index, no acceptance
// rule: every pending image of version 0 or 1 is signed and appended.
#pragma once

#include <string>
#include <vector>

#include "chain/ChainNames.h"
#include "chain/KindChain.h"
#include "chain/MainBlock.h"
#include "wallet/WalletTypes.h"

class TMainChain : public TKindChain<TMainBlockV0, TMainBlockV1> {
public:
    explicit TMainChain(const std::string& AName = ChainNames::Main) : TKindChain(AName) {}
    const char* ClassName() const override { return "TMainChain"; }

    // Sign every pending image and append it.
    using TBaseChain::ApproveBlocks;
    using TBaseChain::ApproveBlocks2;

protected:
    void AfterApprove(const TBaseBlock& ABlock, bool AWritten) override;
};
