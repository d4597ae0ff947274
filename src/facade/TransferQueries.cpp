// Queries that describe transfers. The lookups by hash and by owner
// signature read the one block the query index names (a candidate whose
// leading 64 bits only agree is read and passed over); the account and token
// lists read only that account's or token's transfer blocks.
#include <algorithm>

#include "chain/TransferChain.h"
#include "facade/Amounts.h"
#include "facade/BlockChainInquiries.h"

namespace {

// Transfer block n as the queries take it: versions 0 and 1 only.
std::unique_ptr<TTransferBlockV0> TransferAt(TTransferChain& AChain, uint64_t n) {
    auto block = AChain.GetKindBlock(n);
    if (block && block->Header.VersionData > 1) block.reset();
    return block;
}

}  // namespace

TTransHistoryItem TBlockChainInquiries::DescribeTransfer(uint64_t n, const THeader& AHeader,
                                                         const TTransferInfoV0& AInfo) {
    TTransHistoryItem item;
    item.datetime = AHeader.UnixTime;
    item.block_number = n;
    item.Afrom = TryGetAccountAddress(AInfo.DirectFrom);
    item.Ato = TryGetAccountAddress(AInfo.DirectTo);
    item.Hash = AHeader.CurrentHash;
    item.Token = TryGetTokenSymbol(AInfo.TokenID);
    const uint64_t decimals = TryGetTokenDecimals(AInfo.TokenID);
    item.sent = VolumeFromAmount(AInfo.Amount, decimals);
    item.sentstr = VolumeTextFromAmount(AInfo.Amount, decimals);
    item.received = 0;
    item.receivedstr = "0";
    item.fee = 0;
    return item;
}

TTransHistoryItem TBlockChainInquiries::TryGetTransInfo(const THash& AHash) {
    // Of several blocks with the hash the scan kept the last.
    const std::vector<uint64_t> candidates = FQueryIndex.TransferBlocksByHash(AHash);
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        const auto block = TransferAt(*TransferChain, *it);
        if (block && block->Header.CurrentHash == AHash)
            return DescribeTransfer(*it, block->Header, block->Trx.TransferInfo);
    }
    return {};
}

std::vector<std::string> TBlockChainInquiries::TryGetTransInfoByOwnerSign(const std::string& AOwnerSign) {
    const TSignedHash sign = TSignedHash::FromString(AOwnerSign);
    // Of several blocks with the signature the scan stopped at the first.
    for (uint64_t n : FQueryIndex.TransferBlocksBySign(sign)) {
        const auto block = TransferAt(*TransferChain, n);
        if (!block || block->Trx.OwnerSign != sign) continue;
        const TTransferInfoV0& t = block->Trx.TransferInfo;
        return {block->Trx.OwnerSign.ToString(),
                "DateTimeUnix",
                std::to_string(t.DateTimeUnix),
                "DirectFrom",
                UInt64Text(t.DirectFrom),
                "DirectTo",
                UInt64Text(t.DirectTo),
                "Amount",
                UInt64Text(t.Amount),
                "TokenID",
                UInt64Text(t.TokenID),
                "Hash",
                block->Header.CurrentHash.ToString()};
    }
    return {};
}

std::vector<TTransHistoryItem> TBlockChainInquiries::TryGetTransactionHistoryItems(uint64_t AccID, int64_t UnixFrom,
                                                                                   int64_t UnixTo) {
    std::vector<TTransHistoryItem> out;
    if (UnixFrom > UnixTo) return out;
    for (uint64_t n : FQueryIndex.AccountTransferBlocks(AccID)) {
        const auto block = TransferAt(*TransferChain, n);
        if (!block) continue;
        const TTransferInfoV0& t = block->Trx.TransferInfo;
        const int64_t time = block->Header.UnixTime;
        if ((t.DirectFrom != AccID && t.DirectTo != AccID) || time < UnixFrom || time > UnixTo) continue;
        TTransHistoryItem item = DescribeTransfer(n, block->Header, t);
        item.received = item.sent;
        item.receivedstr = item.sentstr;
        out.push_back(std::move(item));
    }
    return out;
}

uint64_t TBlockChainInquiries::TryGetTransCount(uint64_t AccID, uint64_t TokenID) {
    // The index lists each transfer block of the account once, as the
    // history describes it once.
    return TokenID == 0 ? FQueryIndex.AccountTransferCount(AccID) : FQueryIndex.TransferCount(AccID, TokenID);
}

std::vector<TTransHistoryItem> TBlockChainInquiries::TryGetTransactions(std::vector<TTransHistoryItem> AData) {
    // Every transfer block has version 0 or 1, so the list's length is the
    // last block it holds.
    const uint64_t last = TransferChain->GetLastBlockID();
    for (uint64_t n = AData.size() + 1; n <= last; ++n)
        if (const auto block = TransferAt(*TransferChain, n))
            AData.push_back(DescribeTransfer(n, block->Header, block->Trx.TransferInfo));
    std::stable_sort(AData.begin(), AData.end(), [](const TTransHistoryItem& a, const TTransHistoryItem& b) {
        return a.block_number < b.block_number;
    });
    return AData;
}

std::vector<TTransHistoryItem> TBlockChainInquiries::TryGetAllTransactionsBySymbol(const TSymbol& Symbol) {
    const uint64_t token = TryGetTokenID(Symbol);
    std::vector<TTransHistoryItem> out;
    for (uint64_t n : FQueryIndex.TokenTransferBlocks(token)) {
        const auto block = TransferAt(*TransferChain, n);
        if (block && block->Trx.TransferInfo.TokenID == token)
            out.push_back(DescribeTransfer(n, block->Header, block->Trx.TransferInfo));
    }
    return out;
}
