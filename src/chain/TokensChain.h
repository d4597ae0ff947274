// The token chain: each block defines one token, whose id is the block's
// number; a symbol (its 5 bytes, exactly) is registered once. Block 0 defines
// no token, and token id 0 stands for an unknown token.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "chain/ChainNames.h"
#include "chain/FastIndexTokens.h"
#include "chain/PositionalChain.h"
#include "chain/TokensBlock.h"
#include "wallet/WalletTypes.h"

class TTokensChain : public TPositionalChain<TFastIndexTokens, TTokensBlockV0> {
public:
    // Opens the chain and its token index (TokensChain in the chain and
    // fast-index folders), completing the index when it lags. Throws
    // std::runtime_error when the chain cannot be opened or the index cannot
    // be completed.
    explicit TTokensChain(const std::string& AName = ChainNames::Tokens);
    // Closing puts the blocks not yet flushed on the disk, then writes the
    // index files (Close).
    ~TTokensChain() override;
    const char* ClassName() const override { return "TTokensChain"; }

    // Approves the pending tokens whose symbol is not yet registered.
    using TBaseChain::ApproveBlocks;
    using TBaseChain::ApproveBlocks2;

    // The id of the token with exactly this symbol; 0 when none.
    uint64_t GetIDToken(const TSymbol& ASymbol) const;
    // The symbol of a token; 5 zero bytes for 0 and for an unknown id.
    TSymbol GetTokenName(uint64_t AID) const;
    // The token's Decimals, read from its block; 0 when it cannot be read.
    uint64_t GetTokenDecimals(uint64_t AID);

protected:
    bool IndexImage(uint64_t AID, TByteView AData) override;
    bool AcceptBlock(TBaseBlock& ABlock) override;
    void AfterApprove(const TBaseBlock& ABlock, bool AWritten) override;
};
