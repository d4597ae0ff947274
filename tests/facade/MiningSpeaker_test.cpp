// The initial speaker's reward run writes its blocks at once, and another
// node takes them as it takes any batch.
#include <gtest/gtest.h>

#include "AppCore/Config.h"
#include "NodeFixture.h"

namespace {

constexpr uint64_t kTVRC = 1;

struct MiningSpeakerTest : NodeTest {
    std::unique_ptr<TConfig> savedConfig = std::move(Config);
    ~MiningSpeakerTest() override { Config = std::move(savedConfig); }

    // Accounts 1 to 3 of wallets 0 to 2, TVRC with 10^12 units owned by
    // account 1, a pool of 10^11 units, and the mining right of account 2.
    static void Build(TNode& node) {
        BeInitialSpeaker();
        WalletID = 0;
        for (size_t k = 0; k < 3; ++k) {
            ASSERT_TRUE(Intake(node, TTypesChain::Accounts, AccountRecord(Wallet(k)), Wallet(0)));
            WalletID = 1;
        }
        ASSERT_TRUE(Intake(node, TTypesChain::Tokens, TokenRecord(Wallet(0), 1, "TVRC", 1000000000000), Wallet(0)));
        // The right's price (10000 units, TVRC having no decimals) fills the
        // pool up to 10^11.
        ASSERT_TRUE(Intake(node, TTypesChain::Transfers,
                           TransferRecord(Wallet(0), 1, 0, 100000000000 - kRightPrice, kTVRC), Wallet(0)));
        ASSERT_TRUE(
            Intake(node, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 2, kRightPrice + 100, kTVRC), Wallet(0)));
        ASSERT_TRUE(Intake(node, TTypesChain::Mining, TransferRecord(Wallet(1), 2, 0, kRightPrice, kTVRC), Wallet(0)));
        ASSERT_EQ(node.Balance(0, kTVRC), 100000000000u);
        ASSERT_EQ(node.Link().MiningChain->GetQMs(), std::vector<uint64_t>{2});
    }

    // The chain files (not the fast indexes, whose token-1 balances follow
    // the initial speaker's rule of its own).
    static std::map<std::string, TBytes> ChainFiles(const TNode& node) {
        std::map<std::string, TBytes> chains;
        for (auto& [name, bytes] : node.Files())
            if (name.find("fastindex") == std::string::npos) chains[name] = bytes;
        return chains;
    }
};

}  // namespace

TEST_F(MiningSpeakerTest, TheInitialSpeakersRunIsWrittenAtOnceAndImportedElsewhere) {
    TNode a(Folder("A"));
    Build(a);
    Config = std::make_unique<TConfig>();
    Config->FTypeNet = TNET::TESTNET;
    ASSERT_TRUE(a.Facade().NeedCalcMine());
    const uint64_t main = a.Last(TTypesChain::Main), transfers = a.Last(TTypesChain::Transfers);

    int32_t count = 0;
    a.Facade().DoMining(Wallet(0), count);
    // Account 2 holds the right; account 1 (and 0, not paid) signed the main blocks.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(a.Last(TTypesChain::Transfers), transfers + 2);
    EXPECT_EQ(a.Last(TTypesChain::Mined), 1u);
    EXPECT_EQ(a.Last(TTypesChain::Main), main + 3);
    EXPECT_EQ(a.Cached(TTypesChain::Transfers), 0u);
    EXPECT_EQ(a.Cached(TTypesChain::Mined), 0u);
    EXPECT_EQ(a.Cached(TTypesChain::Main), 0u);
    EXPECT_FALSE(a.Facade().NeedCalcMine());
    const auto run = a.Link().MinedChain->GetKindBlock(1);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->Trx.MinedInfo.IDWitness, 1u);
    EXPECT_EQ(run->Trx.MinedInfo.FromBlock, main);

    // A trigger soon after finds everything written and puts nothing back.
    a.Facade().DoMining(Wallet(0), count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(a.Cached(TTypesChain::Transfers), 0u);
    EXPECT_EQ(a.Cached(TTypesChain::Mined), 0u);

    BeValidator();
    TNode b(Folder("B"));
    ASSERT_TRUE(b.Import(a.Export(1)));
    EXPECT_EQ(ChainFiles(a), ChainFiles(b));
    // The active share to account 2 (which paid the price for its right),
    // the passive share to account 1.
    EXPECT_EQ(b.Balance(2, kTVRC), 100u + 194680000);
    EXPECT_EQ(b.Balance(1, kTVRC), 1000000000000u - 100000000000 - 100 + 119320000);
}

// The node's own account number may lag its wallet (opened before its
// registration was written, so still "no account"): the run's record names
// the account whose key signs it all the same, and the chain, reopened,
// passes its own check.
TEST_F(MiningSpeakerTest, TheSpeakersRunNamesTheSigningWalletsAccount) {
    TNode a(Folder("A"));
    Build(a);
    Config = std::make_unique<TConfig>();
    Config->FTypeNet = TNET::TESTNET;
    WalletID = NoWalletID;
    int32_t count = 0;
    a.Facade().DoMining(Wallet(0), count);
    ASSERT_EQ(count, 2);
    const auto run = a.Link().MinedChain->GetKindBlock(1);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->Trx.MinedInfo.IDWitness, 1u);
    EXPECT_EQ(run->Header.WitnessID, 1u);
    EXPECT_TRUE(run->Trx.CheckTrx(a.Facade().TryGetPublicKey(run->Trx.MinedInfo.IDWitness).View()));

    a.Open();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(a.Facade().CheckBlocks(0, a.Last(TTypesChain::Main)));
    testing::internal::GetCapturedStdout();
}
