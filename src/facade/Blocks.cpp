/*
 * Holds one shared block reference per chain, reached by kind through Slot. Reading and replacing
 * go through that one mapping, while Clear and SetLastBlocks walk kChainOrder to reach all the
 * references.
 */
#include "facade/Blocks.h"

namespace {

// Each kind listed here must have a case in Slot, because Clear and SetLastBlocks use the returned
// pointer without a null test.
constexpr TTypesChain kChainOrder[] = {
    TTypesChain::Main,          TTypesChain::Accounts,    TTypesChain::Tokens,  TTypesChain::Transfers,
    TTypesChain::MultiSigns,    TTypesChain::VotingResults, TTypesChain::Commissions, TTypesChain::Mining,
    TTypesChain::Service,       TTypesChain::ServiceResult, TTypesChain::Mined,
};

}  // namespace

TBlocks::TBlocks(const TLinkChain& ALinkChain) : FLinkChain(ALinkChain.IsOk() ? ALinkChain : TLinkChain{}) {}

TBlockRef* TBlocks::Slot(TTypesChain AKind) {
    switch (AKind) {
        case TTypesChain::Main: return &FBlockMain;
        case TTypesChain::Accounts: return &FBlockAccounts;
        case TTypesChain::Tokens: return &FBlockTokens;
        case TTypesChain::Transfers: return &FBlockTransfers;
        case TTypesChain::MultiSigns: return &FBlockMultiSigns;
        case TTypesChain::VotingResults: return &FBlockVotingResults;
        case TTypesChain::Commissions: return &FBlockCommissions;
        case TTypesChain::Mining: return &FBlockMining;
        case TTypesChain::Service: return &FBlockService;
        case TTypesChain::ServiceResult: return &FBlockServiceResult;
        case TTypesChain::Mined: return &FBlockMined;
        case TTypesChain::VoteRequest:
        case TTypesChain::FastIndex: break;
    }
    return nullptr;
}

void TBlocks::Clear() {
    for (TTypesChain kind : kChainOrder) Slot(kind)->reset();
}

TBlockRef TBlocks::GetBlock(TTypesChain AKind) const {
    // Slot is not const because SetBlock writes through it; here the reference is only copied, so
    // the object stays unchanged.
    TBlockRef* slot = const_cast<TBlocks*>(this)->Slot(AKind);
    return slot ? *slot : nullptr;
}

void TBlocks::SetBlock(TTypesChain AKind, TBlockRef ABlock) {
    if (TBlockRef* slot = Slot(AKind)) *slot = std::move(ABlock);
}

void TBlocks::SetLastBlocks(const TLinkChain& ALinkChain) {
    // The blocks come from the link passed in, not from FLinkChain, and a null answer replaces
    // whatever block was held before.
    for (TTypesChain kind : kChainOrder) *Slot(kind) = ALinkChain.GetBlock(kind, ALinkChain.GetLastIDBlock(kind));
}
