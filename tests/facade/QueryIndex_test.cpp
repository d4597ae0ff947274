#include "facade/QueryIndex.h"

#include <gtest/gtest.h>

#include <map>

#include "facade/FacadeFixture.h"
#include "support/FileSizeLimit.h"

namespace {

// What the index must hold, from a plain scan of the chains.
struct TScan {
    // Keyed by (account, token), with ascending block numbers. A transfer to oneself is listed
    // once.
    std::map<std::pair<uint64_t, uint64_t>, std::vector<uint64_t>> Blocks;
    // Transfers per token, where a transfer to oneself also counts once.
    std::map<uint64_t, uint64_t> Count;
    std::map<uint64_t, std::vector<uint64_t>> AccountBlocks, TokenBlocks;
    std::map<uint64_t, std::pair<THash, TSignedHash>> Keys;  // block -> its hash and owner signature
    // Token to the accounts on either side of its transfers, without duplicates, including account
    // 0 as the sender of newly issued amounts.
    std::map<uint64_t, std::vector<uint64_t>> Accounts;
    std::map<uint64_t, std::vector<uint64_t>> Results;
};

TScan Scan(const TLinkChain& link) {
    TScan s;
    // Starts at 1, so the genesis block is no transfer.
    for (uint64_t n = 1; n <= link.TransfersChain->GetLastBlockID(); ++n) {
        const auto b = link.TransfersChain->GetKindBlock(n);
        if (!b) continue;
        const TTransferInfoV0& t = b->Trx.TransferInfo;
        ++s.Count[t.TokenID];
        s.TokenBlocks[t.TokenID].push_back(n);
        s.Keys[n] = {b->Header.CurrentHash, b->Trx.OwnerSign};
        // Handles sender and receiver alike. For block 4 with 3 to 3 the second pass finds 4
        // already at the back and adds nothing; looking at the last element is enough because n
        // only grows.
        for (uint64_t a : {t.DirectFrom, t.DirectTo}) {
            auto& list = s.Blocks[{a, t.TokenID}];
            if (list.empty() || list.back() != n) list.push_back(n);
            auto& all = s.AccountBlocks[a];
            if (all.empty() || all.back() != n) all.push_back(n);
            auto& accounts = s.Accounts[t.TokenID];
            // The accounts arrive in any order, so the whole list has to be searched here; it is
            // sorted after the loop because the index returns them ascending.
            if (std::find(accounts.begin(), accounts.end(), a) == accounts.end()) accounts.push_back(a);
        }
    }
    for (auto& [token, accounts] : s.Accounts) std::sort(accounts.begin(), accounts.end());
    for (uint64_t n = 1; n <= link.ServiceResultChain->GetLastBlockID(); ++n)
        if (const auto b = link.ServiceResultChain->GetKindBlock(n))
            s.Results[b->Trx.ServiceResultInfo.ID].push_back(n);
    return s;
}

struct QueryIndexTest : FacadeFixture {
    // Writes without the flush, as an approval does before its one flush.
    void WriteUnflushed(TBaseChain& AChain, TBaseBlock& ABlock) {
        // Links the block to the current end of the chain, so this must come right before the
        // write and after any earlier block was written.
        ABlock.HashBlock(1, AChain.GetLastBlockHash(), AChain.GetLastBlockID());
        ASSERT_TRUE(AChain.WriteApprovedBlock(ABlock));
    }
    void TransferUnflushed(uint64_t from, uint64_t to, uint64_t token, uint64_t amount) {
        TTransferTrxV0 t;
        t.TransferInfo.DirectFrom = from;
        t.TransferInfo.DirectTo = to;
        t.TransferInfo.Amount = amount;
        t.TransferInfo.TokenID = token;
        TTransferBlockV0 b(t, THash{});
        WriteUnflushed(*link.TransfersChain, b);
    }

    // The index answers as the plain scan, for every pair and token the scan
    // knows and for a few it does not.
    void ExpectMatchesScan(TQueryIndex& index) {
        // Scanned anew on each call, so the expectation follows whatever the chains hold at that
        // moment, including blocks not yet flushed.
        const TScan s = Scan(link);
        for (const auto& [key, blocks] : s.Blocks)
            EXPECT_EQ(index.TransferBlocks(key.first, key.second), blocks) << key.first << " " << key.second;
        EXPECT_TRUE(index.TransferBlocks(12345, 1).empty());
        // The index gives the counts in no fixed order; sorting by token makes them comparable
        // with the map.
        auto counts = index.TransferCounts();
        std::sort(counts.begin(), counts.end());
        EXPECT_EQ(counts, (std::vector<std::pair<uint64_t, uint64_t>>(s.Count.begin(), s.Count.end())));
        for (const auto& [token, accounts] : s.Accounts) EXPECT_EQ(index.TokenAccounts(token), accounts) << token;
        for (const auto& [account, blocks] : s.AccountBlocks)
            EXPECT_EQ(index.AccountTransferBlocks(account), blocks) << account;
        EXPECT_TRUE(index.AccountTransferBlocks(12345).empty());
        for (const auto& [token, blocks] : s.TokenBlocks) EXPECT_EQ(index.TokenTransferBlocks(token), blocks);
        EXPECT_TRUE(index.TokenTransferBlocks(999).empty());
        // Every block among the candidates of its hash and of its signature,
        // and every candidate sharing the key's leading bytes.
        for (const auto& [n, keys] : s.Keys) {
            for (const auto& candidates :
                 {index.TransferBlocksByHash(keys.first), index.TransferBlocksBySign(keys.second)}) {
                EXPECT_TRUE(std::is_sorted(candidates.begin(), candidates.end()));
                // A lookup by hash or signature yields candidates, not a final answer: the wanted
                // block has to be among them, but others may be too.
                EXPECT_NE(std::find(candidates.begin(), candidates.end(), n), candidates.end()) << n;
            }
            // Extra candidates are allowed only if the leading bytes agree. `at` throws for a
            // number the scan does not know, so a dropped block among the candidates fails the
            // test.
            for (uint64_t c : index.TransferBlocksByHash(keys.first))
                EXPECT_EQ(LeadingKey(s.Keys.at(c).first), LeadingKey(keys.first));
        }
        EXPECT_TRUE(index.TransferBlocksByHash(AddressOf(77)).empty());
        EXPECT_TRUE(index.TokenAccounts(999).empty());
        for (const auto& [service, blocks] : s.Results) EXPECT_EQ(index.ServiceResultBlocks(service), blocks);
        EXPECT_TRUE(index.ServiceResultBlocks(999).empty());
        // Tokens start at 0, as the index also answers for the genesis token; one past the last
        // gives an empty result.
        for (uint64_t n = 0; n <= link.TokensChain->GetLastBlockID(); ++n) {
            const auto info = index.Token(n);
            ASSERT_TRUE(info) << n;
            EXPECT_EQ(info->ToBytes(), link.TokensChain->GetKindBlock(n)->Trx.TokensInfo.ToBytes());
        }
        EXPECT_FALSE(index.Token(link.TokensChain->GetLastBlockID() + 1));
    }
};

}  // namespace

TEST(KeyedBlocks, EveryBlockOfAKeyAscending) {
    TKeyedBlocks k;
    EXPECT_TRUE(k.Find(5).empty());
    k.Add(5, 1);
    // Another key in between: the list of 5 must skip block 2 and continue with 3.
    k.Add(6, 2);
    k.Add(5, 3);
    k.Add(5, 4);
    EXPECT_EQ(k.Find(5), (std::vector<uint64_t>{1, 3, 4}));
    EXPECT_EQ(k.Find(6), (std::vector<uint64_t>{2}));
    EXPECT_TRUE(k.Find(7).empty());
}

TEST_F(QueryIndexTest, FollowsWritesAndReopening) {
    TQueryIndex index(*link.TransfersChain, *link.TokensChain, *link.ServiceResultChain);
    ExpectMatchesScan(index);  // genesis blocks only

    // The index exists before these writes and is not told about them; it has to notice the longer
    // chains by itself.
    const uint64_t t1 = Token("TVRC", 8), t2 = Token("TOKB", 2);
    Transfer(0, 5, t1, 100);
    Transfer(0, 3, t2, 100);
    Transfer(5, 3, t1, 10, 1);
    // A transfer to oneself: account 3 must get block 4 once for t2, after block 2.
    Transfer(3, 3, t2, 1);
    ServiceResult(1, 1);
    ExpectMatchesScan(index);

    // Later accounts and lower numbers arrive after higher ones.
    Transfer(0, 9, t1, 7);
    // The accounts of t1 were 0, 3 and 5; after these writes they must read 0, 1, 2, 3, 5, 9, so
    // new ones are put in their place and not just appended.
    Transfer(9, 1, t1, 7);
    Transfer(0, 2, t1, 7);
    ServiceResult(2, 1);
    ServiceResult(1, 1);
    Token("LATE", 0);
    ExpectMatchesScan(index);

    // A new index over the same files after the chains are reopened.
    Reopen();
    // Built from chains that already hold blocks, so everything is read at once; the transfer
    // below then checks that it goes on following.
    TQueryIndex again(*link.TransfersChain, *link.TokensChain, *link.ServiceResultChain);
    ExpectMatchesScan(again);
    Transfer(0, 4, t2, 1);
    ExpectMatchesScan(again);
}

TEST_F(QueryIndexTest, StartsAgainWhenAFailedFlushDropsBlocksItTookIn) {
    const uint64_t t1 = Token("TVRC", 8);
    Transfer(0, 5, t1, 100);
    TQueryIndex index(*link.TransfersChain, *link.TokensChain, *link.ServiceResultChain);
    ExpectMatchesScan(index);

    // The index takes in blocks that are written but not yet on the disk.
    TransferUnflushed(0, 6, t1, 50);
    TransferUnflushed(6, 7, t1, 5);
    // Blocks 2 and 3 must be in the index before the flush fails, otherwise there would be nothing
    // to take back.
    EXPECT_EQ(index.TransferBlocks(6, t1), (std::vector<uint64_t>{2, 3}));
    {
        // Holds the file at its present size, so the flush cannot append. The limit ends with this
        // scope, and later writes succeed again.
        FileSizeLimit full(FileSize(ChainFile(ChainNames::Transfers)));
        EXPECT_FALSE(link.TransfersChain->Flush());
    }
    // The failed flush dropped blocks 2 and 3, leaving only the one that was on the disk.
    ASSERT_EQ(link.TransfersChain->GetLastBlockID(), 1u);
    ExpectMatchesScan(index);
    EXPECT_TRUE(index.TransferBlocks(6, t1).empty());

    // As many other blocks written in their place: the same length, other
    // hashes, so the index starts again too.
    TransferUnflushed(0, 8, t1, 50);
    // Makes the index take in this block 2 before it is lost in turn.
    EXPECT_EQ(index.TransferBlocks(8, t1), (std::vector<uint64_t>{2}));
    {
        FileSizeLimit full(FileSize(ChainFile(ChainNames::Transfers)));
        EXPECT_FALSE(link.TransfersChain->Flush());
    }
    // Becomes block 2 again, for account 9 instead of 8. The length alone would look unchanged to
    // the index, which would then go on giving block 2 to account 8.
    Transfer(0, 9, t1, 50);
    ASSERT_EQ(link.TransfersChain->GetLastBlockID(), 2u);
    ExpectMatchesScan(index);
    EXPECT_TRUE(index.TransferBlocks(8, t1).empty());
    EXPECT_EQ(index.TransferBlocks(9, t1), (std::vector<uint64_t>{2}));
}

// The counts, sums and block times follow the chain back when a failed flush
// drops blocks the index took in.
TEST_F(QueryIndexTest, HistoryTotalsRollBackWithTheChain) {
    const uint64_t t1 = Token("TVRC", 8);
    Transfer(0, 5, t1, 100);
    Transfer(5, 5, t1, 7);
    TQueryIndex index(*link.TransfersChain, *link.TokensChain, *link.ServiceResultChain);
    auto totals = [&] { return index.AccountTotals(5, 0, INT64_MAX); };
    ASSERT_TRUE(totals());
    EXPECT_EQ(totals()->Tokens.size(), 1u);
    EXPECT_EQ(totals()->Tokens[0].Count, 2u);
    EXPECT_EQ(static_cast<uint64_t>(index.TransferSum(5, t1, sdReceived)), 107u);
    EXPECT_EQ(static_cast<uint64_t>(index.TransferSum(5, t1, sdSent)), 7u);
    THistoryRequest q;
    q.Account = 5;
    q.Weights = {{t1, 1}};
    q.To = q.EverTo = INT64_MAX;
    q.Take = 10;
    const THistorySelection first = index.AccountHistory(q);
    EXPECT_EQ(first.Count, 2u);
    EXPECT_EQ(first.Page, (std::vector<uint64_t>{2, 1}));

    clock.Advance(3600000);
    TransferUnflushed(0, 5, t1, 50);
    EXPECT_EQ(index.AccountHistory(q).Count, 3u);
    EXPECT_EQ(index.AccountHistory(q).Ever->second, first.Ever->second + 3600 + 60);
    EXPECT_EQ(static_cast<uint64_t>(index.TransferSum(5, t1, sdReceived)), 157u);
    {
        FileSizeLimit full(FileSize(ChainFile(ChainNames::Transfers)));
        EXPECT_FALSE(link.TransfersChain->Flush());
    }
    const THistorySelection after = index.AccountHistory(q);
    EXPECT_EQ(after.Count, 2u);
    EXPECT_EQ(after.Ever, first.Ever);
    EXPECT_EQ(after.Page, first.Page);
    EXPECT_EQ(static_cast<uint64_t>(index.TransferSum(5, t1, sdReceived)), 107u);
    EXPECT_EQ(index.AccountTransferCount(5), 2u);
}
