#include "facade/MiningPayment.h"

#include <algorithm>

#include "chain/TokensChain.h"

uint64_t MiningRightPrice(uint64_t ACoinDecimals) {
    // 10000 × 10^8 is the raw price already; fewer decimals give less.
    uint64_t price = kMiningRightCoins;
    for (uint64_t d = 0; d < ACoinDecimals && price < kMiningRightRawPrice; ++d) price *= 10;
    return std::min(price, kMiningRightRawPrice);
}

std::optional<uint64_t> MiningRightPrice(TTokensChain& ATokens) {
    if (ATokens.GetLastBlockID() < kMiningRightCoin) return std::nullopt;
    // A coin record that cannot be read gives no price rather than the
    // lowest one.
    const auto block = ATokens.GetBlock(kMiningRightCoin);
    if (!block || block->Header.VersionData != 0) return std::nullopt;
    return MiningRightPrice(static_cast<const TTokensBlockV0&>(*block).Trx.TokensInfo.Decimals);
}

bool PaysForMiningRight(const TTransferInfoV0& APayment, uint64_t AOwner, std::optional<uint64_t> APrice) {
    return APrice && APayment.DirectFrom == AOwner && APayment.DirectTo == kMiningRightPayee &&
           APayment.TokenID == kMiningRightCoin && APayment.Amount >= *APrice;
}
