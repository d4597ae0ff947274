// References to the eleven chains in their fixed order. The chain core fills
// one link once; every holder copies it by value and never owns or frees the
// chains.
#pragma once

#include <cstdint>
#include <memory>

#include "chain/ChainTypes.h"

class TBaseBlock;
class TBaseChain;
class TMainChain;
class TAccountChain;
class TMultiSignChain;
class TVotingResultChain;
class TCommissionChain;
class TTokensChain;
class TTransferChain;
class TMiningChain;
class TServiceChain;
class TServiceResultChain;
class TMinedChain;

// A block shared by the facade's records (pairs, the newest-block table) and
// their callers; it lives while any of them refers to it.
using TBlockRef = std::shared_ptr<TBaseBlock>;

struct TLinkChain {
    TMainChain* MainChain = nullptr;
    TAccountChain* AccountsChain = nullptr;
    TMultiSignChain* MultiSignChain = nullptr;
    TVotingResultChain* VotingResultChain = nullptr;
    TCommissionChain* CommissionChain = nullptr;
    TTokensChain* TokensChain = nullptr;
    TTransferChain* TransfersChain = nullptr;
    TMiningChain* MiningChain = nullptr;
    TServiceChain* ServiceChain = nullptr;
    TServiceResultChain* ServiceResultChain = nullptr;
    TMinedChain* MinedChain = nullptr;

    // All eleven references null.
    void Clear() { *this = TLinkChain{}; }
    static TLinkChain Empty() { return TLinkChain{}; }
    bool IsEmpty() const { return *this == Empty(); }
    // True when all eleven references are assigned: the link is complete.
    bool IsOk() const;

    // The chain that holds blocks of `kind`; null for VoteRequest, FastIndex,
    // any other value and an unassigned reference.
    TBaseChain* ChainOf(TTypesChain kind) const;
    // Block ANumber of the chain of `kind` as a new object the caller owns;
    // null for a kind without a chain and when the chain fails.
    std::unique_ptr<TBaseBlock> GetBlock(TTypesChain kind, uint64_t ANumber) const;
    // The last block number of the chain of `kind`; 0 for a kind without a
    // chain and when the chain fails.
    uint64_t GetLastIDBlock(TTypesChain kind) const;

    bool operator==(const TLinkChain&) const = default;
};
