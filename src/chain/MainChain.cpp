/*
 * Logs each main block reported as written, together with the block it names.
 */
#include "chain/MainChain.h"

#include "AppCore/Logs.h"

void TMainChain::AfterApprove(const TBaseBlock& ABlock, bool AWritten) {
    if (!AWritten) return;
    // The cast holds for both versions, because the version 1 class derives from TMainBlockV0.
    const TMainInfoV0& info = static_cast<const TMainBlockV0&>(ABlock).Trx.MainInfo;
    BlockChainLogs.DoAlert("ApproveBlocks", " IDChain: " + std::to_string(info.IDChain) + " IDBlock: " +
                                                std::to_string(info.IDBlock) + " HashBlock: " +
                                                info.HashBlock.ToString() + " Header: " + ABlock.Header.LogText());
}
