/*
 * Keeps a symbol index beside the token chain and answers symbol and id lookups from it.
 * IndexImage files each block's symbol under the block number, and AcceptBlock asks the same index
 * to refuse a symbol already taken. Decimals are read from the block itself.
 */
#include "chain/TokensChain.h"

#include "AppCore/Logs.h"
#include "chain/BlockText.h"

// Called here because virtual calls made during a base constructor would not reach this class's
// IndexImage.
TTokensChain::TTokensChain(const std::string& AName) : TPositionalChain(AName) { OpenFastIndex(); }

TTokensChain::~TTokensChain() { Close(); }

bool TTokensChain::IndexImage(uint64_t AID, TByteView AData) {
    TTokensBlockV0 block;
    if (!block.SetData(AData)) {
        BlockChainLogs.DoError(Label("AddToFastIndex"), "ERROR block " + UInt64Text(AID) + " is not a token image");
        return false;
    }
    return FFastIndex->SetData(AID, block.Trx.TokensInfo.Symbol);
}

bool TTokensChain::AcceptBlock(TBaseBlock& ABlock) {
    // Id 0 means unknown, so a symbol already held by token 7 returns 7 and the block is refused.
    return GetIDToken(static_cast<TTokensBlockV0&>(ABlock).Trx.TokensInfo.Symbol) == 0;
}

void TTokensChain::AfterApprove(const TBaseBlock& ABlock, bool AWritten) {
    if (!AWritten) return;
    const TTokensInfoV0& info = static_cast<const TTokensBlockV0&>(ABlock).Trx.TokensInfo;
    BlockChainLogs.DoAlert("ApproveBlocks", "Owner: " + UInt64Text(info.Owner) + "Symbol: " +
                                                BytesLogText(info.Symbol.View()) + "Header: " +
                                                BytesLogText(ABlock.Header.ToBytes()));
}

uint64_t TTokensChain::GetIDToken(const TSymbol& ASymbol) const { return FFastIndex->GetID(ASymbol); }

TSymbol TTokensChain::GetTokenName(uint64_t AID) const { return FFastIndex->GetName(AID); }

uint64_t TTokensChain::GetTokenDecimals(uint64_t AID) {
    const auto block = GetBlock(AID);
    // The version is tested before the cast below. A result of 0 can also be a token's real
    // Decimals.
    if (!block || block->Header.VersionData != 0) return 0;
    return static_cast<const TTokensBlockV0&>(*block).Trx.TokensInfo.Decimals;
}
