#include "facade/BytesToBaseBlock.h"

#include "chain/AccountBlock.h"
#include "chain/CommissionChain.h"
#include "chain/MainBlock.h"
#include "chain/MinedChain.h"
#include "chain/MiningChain.h"
#include "chain/MultiSignChain.h"
#include "chain/ServiceChain.h"
#include "chain/ServiceResultChain.h"
#include "chain/TokensBlock.h"
#include "chain/TransferBlock.h"
#include "chain/VotingResultChain.h"

namespace {

// Gives every class a creator of one signature, returning the base type, so that its address fits
// the table's New field.
template <class TBlock>
std::unique_ptr<TBaseBlock> Make() {
    return std::make_unique<TBlock>();
}

struct TBlockClass {
    TTypesChain Kind;
    uint8_t Version;
    std::unique_ptr<TBaseBlock> (*New)();
};

constexpr TBlockClass kClasses[] = {
    {TTypesChain::Main, 0, Make<TMainBlockV0>},
    {TTypesChain::Main, 1, Make<TMainBlockV1>},
    {TTypesChain::Accounts, 0, Make<TAccountBlockV0>},
    {TTypesChain::Tokens, 0, Make<TTokensBlockV0>},
    {TTypesChain::Transfers, 0, Make<TTransferBlockV0>},
    {TTypesChain::Transfers, 1, Make<TTransferBlockV1>},
    {TTypesChain::MultiSigns, 0, Make<TMultiSignBlockV0>},
    {TTypesChain::VotingResults, 0, Make<TVotingResultBlockV0>},
    {TTypesChain::Commissions, 0, Make<TCommissionBlockV0>},
    {TTypesChain::Mining, 0, Make<TMiningBlockV0>},
    {TTypesChain::Service, 0, Make<TServiceBlockV0>},
    {TTypesChain::ServiceResult, 0, Make<TServiceResultBlockV0>},
    {TTypesChain::Mined, 0, Make<TMinedBlockV0>},
};

}  // namespace

std::unique_ptr<TBaseBlock> BytesToBaseBlock(TByteView AData) {
    // The kind and version pick the class; SetData then reads the header once.
    const auto kind = ImageKindOf(AData);
    if (!kind) return nullptr;
    for (const TBlockClass& c : kClasses) {
        if (c.Kind != kind->Kind || c.Version != kind->Version) continue;
        std::unique_ptr<TBaseBlock> block = c.New();
        if (!block->SetData(AData)) return nullptr;
        return block;
    }
    return nullptr;
}
