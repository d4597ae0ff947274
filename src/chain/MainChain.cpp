#include "chain/MainChain.h"

#include "AppCore/Logs.h"
#include "chain/WalletSigner.h"

std::vector<THelpInfoMainChain> TMainChain::ApproveBlocks(const TWallet& Awallet) {
    return RunApproveLoop(SignWithWallet(Awallet));
}

std::vector<THelpInfoMainChain> TMainChain::ApproveBlocks2(uint64_t APrivKeyID, const TPrivateKey& APrivKey) {
    return RunApproveLoop(SignWithKey(APrivKeyID, APrivKey));
}

void TMainChain::AfterApprove(const TBaseBlock& ABlock, bool AWritten) {
    if (!AWritten) return;
    const TMainInfoV0& info = static_cast<const TMainBlockV0&>(ABlock).Trx.MainInfo;
    BlockChainLogs.DoAlert("ApproveBlocks", " IDChain: " + std::to_string(info.IDChain) + " IDBlock: " +
                                                std::to_string(info.IDBlock) + " HashBlock: " +
                                                info.HashBlock.ToString() + " Header: " + ABlock.Header.LogText());
}
