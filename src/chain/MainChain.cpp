#include "chain/MainChain.h"

#include "AppCore/Logs.h"
#include "chain/WalletSigner.h"

TMainChain::TMainChain(const std::string& AName)
    : TBaseChain(AName, TMainBlockV0::GenerateInitBlock(), TTypesChain::Main) {}

std::unique_ptr<TBaseBlock> TMainChain::BlockForVersion(uint8_t AVersion) const {
    if (AVersion == 0) return std::make_unique<TMainBlockV0>();
    if (AVersion == 1) return std::make_unique<TMainBlockV1>();
    return nullptr;
}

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
