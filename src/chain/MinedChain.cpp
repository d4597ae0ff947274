#include "chain/MinedChain.h"

#include "AppCore/Logs.h"
#include "chain/BlockText.h"

// Header 122 bytes, payload 24 and signature 64 make 210; a changed field size stops the build
// here.
static_assert(TMinedBlockV0::ImageSize == 210);

std::atomic<bool> MiningTriggered{false};

TMinedBlockV0::TMinedBlockV0(const TMinedTrxV0& AMinedInfo, const THash&) : TKindBlock(AMinedInfo, 0) {}

std::string TMinedBlockV0::GetString() const {
    const TMinedInfoV0& i = Trx.MinedInfo;
    return "Mined. Header.\r\n" + Header.LogText() + "\r\nMined. Data.\r\nIDWitness: " + UInt64Text(i.IDWitness) +
           "\r\nFromBlock: " + UInt64Text(i.FromBlock) + "\r\nDateTime: " + UtcDateTimeText(i.DateTime);
}

// Every approval clears the trigger, one that fails too.
void TMinedChain::ApproveLoopEnded() { MiningTriggered = false; }

void TMinedChain::AfterApprove(const TBaseBlock& ABlock, bool AWritten) {
    if (!AWritten) return;
    const TMinedInfoV0& i = static_cast<const TMinedBlockV0&>(ABlock).Trx.MinedInfo;
    BlockChainLogs.DoAlert("ApproveBlocks", "IDWitness: " + UInt64Text(i.IDWitness) + "FromBlock: " +
                                                UInt64Text(i.FromBlock) + "DateTime: " + std::to_string(i.DateTime) +
                                                "Header: " + BytesLogText(ABlock.GetHeader().ToBytes()));
}
