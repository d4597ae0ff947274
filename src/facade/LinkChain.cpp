/*
 * Picks one of the linked chains by block kind and forwards block and last-number reads to it.
 * Both reads go through ChainOf and turn a null chain or a standard exception into null or 0, so a
 * caller cannot tell a failing chain from an absent one. Nothing is logged on that path. IsOk lets
 * a holder find out beforehand whether a reference is still unset.
 */
#include "facade/LinkChain.h"

#include <exception>

#include "chain/AccountChain.h"
#include "chain/CommissionChain.h"
#include "chain/MainChain.h"
#include "chain/MinedChain.h"
#include "chain/MiningChain.h"
#include "chain/MultiSignChain.h"
#include "chain/ServiceChain.h"
#include "chain/ServiceResultChain.h"
#include "chain/TokensChain.h"
#include "chain/TransferChain.h"
#include "chain/VotingResultChain.h"

bool TLinkChain::IsOk() const {
    return MainChain && AccountsChain && MultiSignChain && VotingResultChain && CommissionChain && TokensChain &&
           TransfersChain && MiningChain && ServiceChain && ServiceResultChain && MinedChain;
}

TBaseChain* TLinkChain::ChainOf(TTypesChain kind) const {
    switch (kind) {
        case TTypesChain::Main: return MainChain;
        case TTypesChain::Accounts: return AccountsChain;
        case TTypesChain::Tokens: return TokensChain;
        case TTypesChain::Transfers: return TransfersChain;
        case TTypesChain::MultiSigns: return MultiSignChain;
        case TTypesChain::VotingResults: return VotingResultChain;
        case TTypesChain::Commissions: return CommissionChain;
        case TTypesChain::Mining: return MiningChain;
        case TTypesChain::Service: return ServiceChain;
        case TTypesChain::ServiceResult: return ServiceResultChain;
        case TTypesChain::Mined: return MinedChain;
        // Named instead of covered by a default label, so a compiler that checks switches can
        // report a kind added later. A value outside the enumeration also ends at the null below.
        case TTypesChain::VoteRequest:
        case TTypesChain::FastIndex: break;
    }
    return nullptr;
}

std::unique_ptr<TBaseBlock> TLinkChain::GetBlock(TTypesChain kind, uint64_t ANumber) const {
    try {
        TBaseChain* chain = ChainOf(kind);
        return chain ? chain->GetBlock(ANumber) : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

uint64_t TLinkChain::GetLastIDBlock(TTypesChain kind) const {
    try {
        TBaseChain* chain = ChainOf(kind);
        return chain ? chain->GetLastBlockID() : 0;
    } catch (const std::exception&) {
        return 0;
    }
}
