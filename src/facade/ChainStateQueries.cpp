// The main chain's state, the results of a service and an account's transfer
// history as texts. The history reads only the account's transfer blocks,
// which the query index names.
#include "chain/BlockText.h"
#include "chain/MainChain.h"
#include "chain/TransferChain.h"
#include "facade/Amounts.h"
#include "facade/BlockChainInquiries.h"

uint64_t TBlockChainInquiries::MainChainCount() {
    // The result is the last block's number, not a count: blocks 0 to 5 give 5. It is also kept in
    // FMainChainCnt.
    FMainChainCnt = MainChain->GetLastBlockID();
    return FMainChainCnt;
}

THash TBlockChainInquiries::GetMainLastblocHash() { return MainChain->GetLastBlockHash(); }

std::vector<TServiceResultV0> TBlockChainInquiries::GetServiceData(uint64_t ID) { return TryGetServiceDataByID(ID); }

std::vector<std::string> TBlockChainInquiries::GetTransactionHistory(uint64_t AID, uint64_t ATID) {
    // Token ID 0 stands for all tokens, so a history of token 0 alone cannot be asked for.
    const std::vector<uint64_t> blocks =
        ATID == 0 ? FQueryIndex.AccountTransferBlocks(AID) : FQueryIndex.TransferBlocks(AID, ATID);
    std::vector<std::string> out;
    // Each transfer adds six texts to one flat list, which the caller must read in steps of six.
    out.reserve(blocks.size() * 6);
    for (uint64_t n : blocks) {
        const auto block = TransferChain->GetKindBlock(n);
        if (!block || block->Header.VersionData > 1) continue;
        const TTransferInfoV0& t = block->Trx.TransferInfo;
        // The index only proposes blocks; account and token are checked again in the block itself.
        if ((t.DirectFrom != AID && t.DirectTo != AID) || (ATID != 0 && t.TokenID != ATID)) continue;
        // A transfer from the account to itself counts as received, so its amount has no minus
        // sign.
        const bool received = t.DirectTo == AID;
        out.push_back(TryGetAccountAddress(t.DirectFrom).ToString());
        out.push_back(TryGetAccountAddress(t.DirectTo).ToString());
        out.push_back((received ? "" : "-") + VolumeTextFromAmount(t.Amount, TryGetTokenDecimals(t.TokenID)));
        out.push_back(TryGetTokenSymbol(t.TokenID).ToString());
        // This is the block's time, not the transfer's own DateTimeUnix.
        out.push_back(UtcDateTimeText(block->Header.UnixTime));
        out.push_back(block->Header.CurrentHash.ToString());
    }
    return out;
}
