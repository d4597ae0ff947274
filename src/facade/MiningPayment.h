// The mining right's price and the rule that a transfer pays for a right.
// A right names only its owner and carries no signature, so the transfer
// that pays for it is what makes it valid: the intake, the cache exchange
// and the approval run take a right only together with such a payment.
#pragma once

#include <cstdint>
#include <optional>

#include "chain/TransferBlock.h"

class TTokensChain;

// A right is paid in the network's first token (the coin TVRC) to the
// reward pool, account 0.
inline constexpr uint64_t kMiningRightCoin = 1;
inline constexpr uint64_t kMiningRightPayee = 0;
// The price in whole coins, and the raw amount the console sends (10000
// coins at 8 decimals).
inline constexpr uint64_t kMiningRightCoins = 10000;
inline constexpr uint64_t kMiningRightRawPrice = 1000000000000;

// The lowest price a wallet sends: the smaller of the console's raw amount
// and 10000 coins at the coin's decimals.
uint64_t MiningRightPrice(uint64_t ACoinDecimals);
// The price on these chains; none while the coin is not registered, when no
// right can be paid.
std::optional<uint64_t> MiningRightPrice(TTokensChain& ATokens);

// True when APayment is a transfer of at least APrice coins from AOwner to
// the reward pool.
bool PaysForMiningRight(const TTransferInfoV0& APayment, uint64_t AOwner, std::optional<uint64_t> APrice);
