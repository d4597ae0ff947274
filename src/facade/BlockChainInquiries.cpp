/*
 * Sets up the facade's chain pointers and query index from one link, and refuses a link that is
 * not complete.
 */
#include "facade/BlockChainInquiries.h"

#include <stdexcept>

#include "chain/ServiceResultChain.h"
#include "chain/TokensChain.h"
#include "chain/TransferChain.h"

namespace {

// Every operation of the facade reaches the chains through the link.
const TLinkChain& Complete(const TLinkChain& ALinkChain) {
    if (!ALinkChain.IsOk()) throw std::invalid_argument("TBlockChainInquiries.Create: the chain link is not complete");
    return ALinkChain;
}

}  // namespace

// Complete runs first because FLinkChain is declared before the chain pointers and FQueryIndex,
// and members are initialised in declaration order. Its exception thus comes before FQueryIndex
// dereferences three of the pointers; moving FLinkChain below them would lose that.
TBlockChainInquiries::TBlockChainInquiries(const TLinkChain& ALinkChain)
    : FLinkChain(Complete(ALinkChain)),
      MainChain(ALinkChain.MainChain),
      AccountsChain(ALinkChain.AccountsChain),
      MultiSignChain(ALinkChain.MultiSignChain),
      VotingResultChain(ALinkChain.VotingResultChain),
      CommissionChain(ALinkChain.CommissionChain),
      TransferChain(ALinkChain.TransfersChain),
      TokensChain(ALinkChain.TokensChain),
      MiningChain(ALinkChain.MiningChain),
      ServiceChain(ALinkChain.ServiceChain),
      ServiceResultChain(ALinkChain.ServiceResultChain),
      MinedChain(ALinkChain.MinedChain),
      FQueryIndex(*ALinkChain.TransfersChain, *ALinkChain.TokensChain, *ALinkChain.ServiceResultChain) {}

TBlockChainInquiries::~TBlockChainInquiries() = default;
