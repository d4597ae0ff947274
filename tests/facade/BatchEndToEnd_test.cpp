// Two nodes take one approved batch: the approver's own and another node's
// chains come out the same, byte for byte.
#include <gtest/gtest.h>

#include "NodeFixture.h"

TEST_F(NodeTest, AnApprovedBatchGivesEveryNodeTheSameChains) {
    TNode a(Folder("A"));
    Bootstrap(a);
    BeValidator();
    TNode b(Folder("B"));
    ASSERT_TRUE(b.Import(a.Export(1)));
    a.Select();

    const TWallet& w0 = Wallet(0);
    ASSERT_TRUE(Intake(a, TTypesChain::Accounts, AccountRecord(Wallet(3)), w0));
    ASSERT_TRUE(Intake(a, TTypesChain::Tokens, TokenRecord(w0, 1, "GOLD", 70), w0));
    ASSERT_TRUE(a.Facade().CreateTokenWithCommisson(
        Concat(TransferRecord(w0, 1, 2, 9, kCoin), TokenRecord(w0, 1, "SILV", 80)), w0));
    ASSERT_TRUE(Intake(a, TTypesChain::Transfers, TransferRecord(w0, 1, 2, 100, kCoin), w0));
    ASSERT_TRUE(Intake(a, TTypesChain::Transfers, TransferRecord(w0, 1, 3, 50, kCoin), w0));
    // Six records from five calls: CreateTokenWithCommisson caches both the commission transfer
    // and the token.
    EXPECT_EQ(a.Facade().CacheTrxCount(), 6);

    TMemoryChains approval(a.Link());
    std::string error;
    ASSERT_EQ(approval.ApproveAllCachedToBytes(1, w0.PrivKey, error), 6) << error;
    const TBytes batch = approval.arrayChainPairToBytes();
    // Approval alone empties the cache; neither node has stored the batch yet, and the approver
    // imports its own batch just as the other node does.
    EXPECT_EQ(a.Facade().GetAllCacheTrxCount(), 0);

    EXPECT_TRUE(a.Import(batch));
    EXPECT_TRUE(b.Import(batch));
    ExpectSameFiles(a, b);
    for (const TNode* node : {&a, &b}) {
        EXPECT_EQ(node->Last(TTypesChain::Accounts), 4u);
        EXPECT_EQ(node->Link().TokensChain->GetIDToken(TSymbol::FromString("SILV")), 4u);
        // Account 1 starts from 1000 and pays 9 + 100 + 50 = 159. Account 2 receives 9 + 100,
        // account 3 receives 50.
        EXPECT_EQ(node->Balance(1, kCoin), 1000u - 159);
        EXPECT_EQ(node->Balance(2, kCoin), 109u);
        EXPECT_EQ(node->Balance(3, kCoin), 50u);
    }
    // What one node exports from the batch on, another takes as stored.
    EXPECT_TRUE(b.Import(a.Export(a.Last(TTypesChain::Main) - 5)));
    // From last - 5 to last are the six main blocks of this batch. Node b has them already, so the
    // second import must leave its files unchanged.
    ExpectSameFiles(a, b);
}
