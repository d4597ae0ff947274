// History pages and totals of an account, and pages of a token's transfers,
// chosen from the query index: only the blocks on a page are read.
#include "chain/AccountChain.h"
#include "chain/TransferChain.h"
#include "facade/BlockChainInquiries.h"

bool TBlockChainInquiries::SidesByNumber(uint64_t AccID, const THash& AAddress, uint64_t AMaxOther) const {
    // A side of a transfer is the account when its address is AAddress. By
    // number that holds when AAddress is the account's own and no other
    // account number on the other side has it: only the zero address of
    // account 0 is shared, by the numbers no account has.
    if (TryGetAccountAddress(AccID) != AAddress) return false;
    return !AAddress.IsEmpty() || AMaxOther == 0 || !TryGetAccountAddress(AMaxOther).IsEmpty();
}

std::optional<TAccountHistoryPage> TBlockChainInquiries::TryGetAccountHistoryPage(const TAccountHistoryQuery& AQuery) {
    THistoryRequest request;
    request.Account = AQuery.AccID;
    for (uint64_t token : FQueryIndex.AccountTokens(AQuery.AccID))
        if (const uint64_t weight = AQuery.Weight(TryGetTokenSymbol(token))) request.Weights.emplace_back(token, weight);
    request.Received = AQuery.Received;
    request.Sent = AQuery.Sent;
    request.From = AQuery.From;
    request.To = AQuery.To;
    request.EverFrom = AQuery.EverFrom;
    request.EverTo = AQuery.EverTo;
    request.Skip = AQuery.Skip;
    request.Take = AQuery.Take;
    const THistorySelection selection = FQueryIndex.AccountHistory(request);
    if (!SidesByNumber(AQuery.AccID, AQuery.Address, selection.MaxOther)) return std::nullopt;

    TAccountHistoryPage page;
    page.Any = selection.Any;
    page.Count = selection.Count;
    page.Selected = selection.Selected;
    page.Ever = selection.Ever;
    for (const auto& [block, token] : selection.FirstBlocks) page.Symbols.push_back(TryGetTokenSymbol(token));
    page.Items.reserve(selection.Page.size());
    for (size_t i = 0; i < selection.Page.size(); ++i) {
        // A block listed several times in a row is read once.
        if (i > 0 && selection.Page[i] == selection.Page[i - 1]) {
            page.Items.push_back(page.Items.back());
            continue;
        }
        const uint64_t n = selection.Page[i];
        const auto block = TransferChain->GetKindBlock(n);
        if (!block || block->Header.VersionData > 1) continue;
        TTransHistoryItem item = DescribeTransfer(n, block->Header, block->Trx.TransferInfo);
        item.received = item.sent;
        item.receivedstr = item.sentstr;
        page.Items.push_back(std::move(item));
    }
    return page;
}

std::optional<std::vector<TAccountTokenTotal>> TBlockChainInquiries::TryGetAccountTokenTotals(uint64_t AccID,
                                                                                            const THash& AAddress,
                                                                                            int64_t AFrom,
                                                                                            int64_t ATo) {
    const std::optional<TAccountTotals> totals = FQueryIndex.AccountTotals(AccID, AFrom, ATo);
    if (!totals || !SidesByNumber(AccID, AAddress, totals->MaxOther)) return std::nullopt;
    std::vector<TAccountTokenTotal> out;
    out.reserve(totals->Tokens.size());
    for (const TTokenTotal& t : totals->Tokens) {
        TAccountTokenTotal o;
        o.TokenID = t.Token;
        o.Symbol = TryGetTokenSymbol(t.Token);
        o.Count = t.Count;
        o.FirstBlock = t.FirstBlock;
        o.Sent = static_cast<uint64_t>(t.Sent + t.Self);
        o.Received = static_cast<uint64_t>(t.Received);
        out.push_back(o);
    }
    return out;
}

std::vector<TTransHistoryItem> TBlockChainInquiries::TryGetTokenTransactionsPage(const TSymbol& Symbol, int64_t ASkip,
                                                                                 int64_t ATake) {
    std::vector<TTransHistoryItem> out;
    for (uint64_t n : FQueryIndex.TokenTransferPage(TryGetTokenID(Symbol), ASkip, ATake)) {
        const auto block = TransferChain->GetKindBlock(n);
        if (block && block->Header.VersionData <= 1)
            out.push_back(DescribeTransfer(n, block->Header, block->Trx.TransferInfo));
    }
    return out;
}
