#include "facade/BlockChainInquiries.h"

#include <stdexcept>

TBlockChainInquiries::TBlockChainInquiries(const TLinkChain& ALinkChain)
    : FLinkChain(ALinkChain),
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
      MinedChain(ALinkChain.MinedChain) {
    // Every operation of the facade reaches the chains through these.
    if (!FLinkChain.IsOk()) throw std::invalid_argument("TBlockChainInquiries.Create: the chain link is not complete");
}

TBlockChainInquiries::~TBlockChainInquiries() = default;
