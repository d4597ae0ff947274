// The facade's batch operations: the orator's batch from the pending caches,
// exports of stored ranges, received batches written; and the road of one
// iteration: intake on two validators, their caches handed to the orator,
// its batch written by all three.
#include <gtest/gtest.h>

#include "NodeFixture.h"

namespace {

// Node A built by an initial speaker; the process then a validator with
// wallet 0 (account 1) open.
struct BlockSyncTest : NodeTest {
    // Two tests run on this node and one more uses it as the orator, so its state before each test
    // is what SetUp leaves.
    std::unique_ptr<TNode> a;
    // The order matters: the chains are founded while the process is still the initial speaker,
    // and only then do the role and the open wallet change.
    void SetUp() override {
        a = std::make_unique<TNode>(Folder("A"));
        Bootstrap(*a);
        BeValidator();
        WalletID = 1;
    }
};

}  // namespace

TEST_F(BlockSyncTest, TheOratorsBatchIsFramedByItsStartAndStopLines) {
    TBlockChainInquiries& f = a->Facade();
    LogCapture log(BlockChainLogs, dir.path);
    // Starts at 7 so that the 0 below has to be written by the call and cannot be a leftover.
    int32_t count = 7;
    EXPECT_TRUE(f.ApproveBlocksToBytes2(1, Wallet(0).PrivKey, count).empty());
    EXPECT_EQ(count, 0);

    // A run that cannot sign fails whole: nothing made, the transfer kept.
    ASSERT_TRUE(Intake(*a, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 2, 10, kCoin), Wallet(0)));
    // An empty key gives an empty batch just as empty caches do, so callers must read count to
    // tell them apart: 0 for nothing pending, -1 for a failed run.
    EXPECT_TRUE(f.ApproveBlocksToBytes2(1, TPrivateKey{}, count).empty());
    EXPECT_EQ(count, -1);
    EXPECT_EQ(a->Cached(TTypesChain::Transfers), 1u);

    const uint64_t main = a->Last(TTypesChain::Main);
    const TBytes batch = f.ApproveBlocksToBytes2(1, Wallet(0).PrivKey, count);
    // The transfer that survived the failed run is the one item in this batch.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(f.CacheTrxCount(), 0);
    EXPECT_EQ(a->Last(TTypesChain::Main), main);  // the batch is written by its import only
    std::string error;
    EXPECT_TRUE(f.SetNewBlocks(batch, error));
    // Success is reported as "-", not as an empty string; refused batches in the next test leave
    // the text empty.
    EXPECT_EQ(error, "-");
    EXPECT_EQ(f.MainChainCnt(), main + 1);
    EXPECT_EQ(a->Balance(2, kCoin), 10u);

    const TStrings lines = log.Lines();
    std::vector<std::string> frame;
    for (const std::string& l : lines)
        if (l.find("[TBlockChainInquiries.ApproveBlocksToBytes2][lsAllert][Message: <<< ") != std::string::npos)
            frame.push_back(l.substr(l.find("<<< ")));
    // Three runs give two lines each, so the empty and the failed run are framed as well.
    ASSERT_EQ(frame.size(), 6u);
    for (size_t i = 0; i < 6; i += 2) {
        // Each line ends in "]" and CR LF.
        EXPECT_EQ(frame[i], "<<< START >>>]\r");
        EXPECT_EQ(frame[i + 1].rfind("<<< STOP >>> Time execute: 00:00:", 0), 0u) << frame[i + 1];
        // The size check pins the time to the width of 00:00:00.000, while the prefix above fails
        // for a run of a minute or more.
        EXPECT_EQ(frame[i + 1].size(), std::string("<<< STOP >>> Time execute: 00:00:00.000]\r").size());
    }
}

TEST_F(BlockSyncTest, StaleBatchesAndRangesOutsideTheChain) {
    // Set before the batch is made, so its age can be chosen exactly instead of waited for.
    platform::ManualClock clock(platform::UnixMillisNow());
    TNode b(Folder("B"));
    ASSERT_TRUE(b.Import(a->Export(1)));
    // B was built and filled in between, so A is selected again before it takes input.
    a->Select();
    ASSERT_TRUE(Intake(*a, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 2, 10, kCoin), Wallet(0)));
    int32_t count = 0;
    const TBytes batch = a->Facade().ApproveBlocksToBytes2(1, Wallet(0).PrivKey, count);
    ASSERT_EQ(count, 1);

    const uint64_t last = b.Last(TTypesChain::Main);
    // At 11 minutes the batch is too old. Stepping back 2 minutes makes it 9 minutes old and the
    // same bytes are accepted, so the limit lies between the two and a refusal does not spoil the
    // batch.
    clock.Advance(11 * 60 * 1000);
    std::string error;
    EXPECT_FALSE(b.Facade().SetNewBlocks(batch, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(b.Last(TTypesChain::Main), last);
    EXPECT_FALSE(b.Facade().SetNewBlocks({}, error));
    EXPECT_EQ(error, "");
    clock.Advance(-2 * 60 * 1000);
    EXPECT_TRUE(b.Facade().SetNewBlocks(batch, error));
    EXPECT_EQ(error, "-");
    EXPECT_EQ(b.Last(TTypesChain::Main), last + 1);

    TBlockChainInquiries& f = b.Facade();
    // The chain now ends at last + 1, so this range runs one block past it and is refused whole,
    // not cut to what exists.
    EXPECT_TRUE(f.GetBlocksIntervalToBytes(last + 1, last + 2).empty());
    EXPECT_TRUE(f.GetBlocksIntervalToBytes(3, 2).empty());
    // A length computed as last - first + 1 would wrap to 0 here, so the bounds themselves have to
    // be checked.
    EXPECT_TRUE(f.GetBlocksIntervalToBytes(0, UINT64_MAX).empty());
    const TBytes range = f.GetBlocksIntervalToBytes(1, last + 1);
    EXPECT_FALSE(range.empty());
    a->Select();
    std::string importError;
    EXPECT_TRUE(a->Import(range, importError)) << importError;  // every pair already stored
    // In this test A built the batch while B wrote it, so equal files show that B's range carries
    // the chain over unchanged.
    ExpectSameFiles(*a, b);
}

TEST_F(BlockSyncTest, TwoValidatorsHandTheirCachesToTheOratorAndAllWriteItsBatch) {
    TNode& orator = *a;
    TNode v1(Folder("V1")), v2(Folder("V2"));
    for (TNode* v : {&v1, &v2}) ASSERT_TRUE(v->Import(orator.Export(1)));

    ASSERT_TRUE(Intake(v1, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 2, 100, kCoin), Wallet(0)));
    ASSERT_TRUE(Intake(v1, TTypesChain::Accounts, AccountRecord(Wallet(3)), Wallet(0)));
    ASSERT_TRUE(Intake(v2, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 3, 50, kCoin), Wallet(0)));
    // The two records joined in one buffer are cached as two items, a transfer of 9 and the token,
    // which makes three pending on v2 with the transfer above.
    ASSERT_TRUE(v2.Facade().CreateTokenWithCommisson(
        Concat(TransferRecord(Wallet(0), 1, 2, 9, kCoin), TokenRecord(Wallet(0), 1, "SILV", 80)), Wallet(0)));

    EXPECT_EQ(orator.Facade().SetAllCacheTrx(v1.Facade().GetAllCacheTrx()), 2);
    EXPECT_EQ(orator.Facade().SetAllCacheTrx(v2.Facade().GetAllCacheTrx()), 3);
    // Packing the caches also emptied them, so no item stays pending on two nodes.
    EXPECT_EQ(v1.Facade().CacheTrxCount(), 0);
    EXPECT_EQ(v2.Facade().CacheTrxCount(), 0);
    int32_t count = 0;
    const TBytes batch = orator.Facade().ApproveBlocksToBytes2(1, Wallet(0).PrivKey, count);
    ASSERT_EQ(count, 5);

    // The orator goes first because its main chain length is the yardstick for the other two;
    // placed last, it would still be one batch behind.
    for (TNode* node : {&orator, &v1, &v2}) {
        node->Select();
        std::string error;
        EXPECT_TRUE(node->Facade().SetNewBlocks(batch, error)) << error;
        EXPECT_EQ(node->Facade().MainChainCnt(), orator.Last(TTypesChain::Main));
        // Account 1 pays 100 + 50 + 9 = 159, and account 2 receives 100 + 9 = 109. The new account
        // follows the three founding ones, and the new token follows tokens 1 and 2.
        EXPECT_EQ(node->Balance(1, kCoin), 1000u - 159);
        EXPECT_EQ(node->Balance(2, kCoin), 109u);
        EXPECT_EQ(node->Balance(3, kCoin), 50u);
        EXPECT_EQ(node->Last(TTypesChain::Accounts), 4u);
        EXPECT_EQ(node->Link().TokensChain->GetIDToken(TSymbol::FromString("SILV")), 3u);
    }
    ExpectSameFiles(orator, v1);
    ExpectSameFiles(orator, v2);
}
