// A mining right is taken only together with its payment: at the intake,
// from another node's cache buffer and into an approval run.
#include <gtest/gtest.h>

#include <optional>

#include "NodeFixture.h"
#include "facade/CacheBuffer.h"
#include "facade/MiningPayment.h"

namespace {

constexpr uint64_t kTVRC = 1;
constexpr uint64_t kConsolePrice = 1000000000000;  // raw, as the console sends it
constexpr uint64_t kGuiPrice = 1000000;            // 10000 coins at TVRC's 2 decimals
constexpr uint64_t kHeld = 2000000000000;          // account 2's TVRC and COIN

// Accounts 1 to 3 of wallets 0 to 2; TVRC (2 decimals) and COIN, of which
// account 2 holds kHeld each. The process is then a validator with account 1.
struct MiningRightTest : NodeTest {
    TNode node{Folder("A")};
    MiningRightTest() {
        BeInitialSpeaker();
        WalletID = 0;
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_TRUE(Intake(node, TTypesChain::Accounts, AccountRecord(Wallet(k)), Wallet(0)));
            WalletID = 1;
        }
        EXPECT_TRUE(Intake(node, TTypesChain::Tokens, TokenRecord(Wallet(0), 1, "TVRC", 10 * kHeld, 2), Wallet(0)));
        EXPECT_TRUE(Intake(node, TTypesChain::Tokens, TokenRecord(Wallet(0), 1, "COIN", 10 * kHeld), Wallet(0)));
        for (uint64_t token : {kTVRC, kCoin})
            EXPECT_TRUE(Intake(node, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 2, kHeld, token), Wallet(0)));
        BeValidator();
        EXPECT_EQ(node.Balance(2, kTVRC), kHeld);
        EXPECT_EQ(node.Balance(2, kCoin), kHeld);
    }

    // The pairs of each kind an approval run by account 1 makes of the caches.
    std::map<TTypesChain, int> Approve() {
        TMemoryChains batch(node.Link());
        std::string error;
        EXPECT_GE(batch.ApproveAllCachedToBytes(1, Wallet(0).PrivKey, error), 0) << error;
        std::map<TTypesChain, int> kinds;
        for (const TChainPair& p : batch.arrayChainPair()) ++kinds[p.ChainBlock()->Header.TypeBlock];
        return kinds;
    }
    void EmptyCaches() { node.Facade().GetAllCacheTrx(); }
};

TBytes RightImage(uint64_t owner) {
    TMiningTrxV0 right;
    right.MiningInfo.OwnerID = owner;
    return TMiningBlockV0(right, THash{}).GetData();
}

}  // namespace

TEST(MiningPaymentTest, ThePriceIsTheLowerOfTheConsolesAndTenThousandCoins) {
    EXPECT_EQ(MiningRightPrice(0), 10000u);
    EXPECT_EQ(MiningRightPrice(2), 1000000u);
    EXPECT_EQ(MiningRightPrice(8), 1000000000000u);
    EXPECT_EQ(MiningRightPrice(9), 1000000000000u);
    EXPECT_EQ(MiningRightPrice(UINT64_MAX), 1000000000000u);
}

TEST_F(MiningRightTest, ARightIsTakenOnlyWithItsPayment) {
    struct Case {
        const char* name;
        std::optional<TTransferTrxV0> payment;  // of account 2
        uint64_t owner = 2;                     // of the right(s)
        int rights = 1;
        uint8_t version = 0;                    // of the payment's block in a buffer or run
        std::optional<bool> intake;             // none: no intake input is like this
        size_t exchanged = 0;                   // rights a cache buffer leaves cached
        int approved = 0;                       // rights a run approves
    } cases[] = {
        {"bare right", std::nullopt, 2, 1, 0, std::nullopt, 0, 0},
        {"payment of 0", Transfer(Wallet(1), 2, 0, 0, kTVRC), 2, 1, 0, false, 0, 0},
        {"paid to account 3", Transfer(Wallet(1), 2, 3, kConsolePrice, kTVRC), 2, 1, 0, false, 0, 0},
        {"paid in another token", Transfer(Wallet(1), 2, 0, kConsolePrice, kCoin), 2, 1, 0, false, 0, 0},
        {"below the price", Transfer(Wallet(1), 2, 0, kGuiPrice - 1, kTVRC), 2, 1, 0, false, 0, 0},
        {"console price", Transfer(Wallet(1), 2, 0, kConsolePrice, kTVRC), 2, 1, 0, true, 1, 1},
        {"GUI and web price", Transfer(Wallet(1), 2, 0, kGuiPrice, kTVRC), 2, 1, 0, true, 1, 1},
        {"another owner's payment", Transfer(Wallet(1), 2, 0, kConsolePrice, kTVRC), 3, 1, 0, std::nullopt, 0, 0},
        {"paid by a version-1 transfer", Transfer(Wallet(1), 2, 0, kConsolePrice, kTVRC), 2, 1, 1, std::nullopt, 0,
         0},
        {"two rights, one payment", Transfer(Wallet(1), 2, 0, kConsolePrice, kTVRC), 2, 2, 0, std::nullopt, 1, 1},
        {"payment beyond the funds", Transfer(Wallet(1), 2, 0, kHeld + 1, kTVRC), 2, 1, 0, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.intake) {
            ASSERT_TRUE(c.payment);
            EXPECT_EQ(Intake(node, TTypesChain::Mining, c.payment->ToBytes(), Wallet(0)), *c.intake);
            EXPECT_EQ(node.Cached(TTypesChain::Mining), *c.intake ? 1u : 0u);
            EXPECT_EQ(node.Cached(TTypesChain::Transfers), *c.intake ? 1u : 0u);
            // What the intake cached travels whole to another validator and
            // into its run.
            const TBytes sent = node.Facade().GetAllCacheTrx();
            EXPECT_EQ(node.Facade().SetAllCacheTrx(sent), *c.intake ? 2 : 0);
            const std::map<TTypesChain, int> want =
                *c.intake ? std::map<TTypesChain, int>{{TTypesChain::Transfers, 1}, {TTypesChain::Mining, 1}}
                          : std::map<TTypesChain, int>{};
            EXPECT_EQ(Approve(), want);
        }

        std::vector<TCacheSection> sections;
        if (c.payment) {
            const TBytes image = c.version == 0 ? TTransferBlockV0(*c.payment, THash{}).GetData()
                                                : TTransferBlockV1(*c.payment, THash{}).GetData();
            sections.push_back({TTypesChain::Transfers, {image}});
        }
        TPendingImages rights;
        for (int i = 0; i < c.rights; ++i) rights.push_back(RightImage(c.owner));
        sections.push_back({TTypesChain::Mining, std::move(rights)});

        const int32_t taken = node.Facade().SetAllCacheTrx(PackCacheSections(sections));
        EXPECT_EQ(taken, static_cast<int32_t>((c.payment ? 1 : 0) + c.exchanged));
        EXPECT_EQ(node.Cached(TTypesChain::Mining), c.exchanged);
        EmptyCaches();

        for (const TCacheSection& s : sections)
            for (TByteView image : s.Images) node.Link().ChainOf(s.Kind)->SetBlock(TBytes(image.begin(), image.end()));
        const std::map<TTypesChain, int> pairs = Approve();
        EXPECT_EQ(pairs.count(TTypesChain::Mining) ? pairs.at(TTypesChain::Mining) : 0, c.approved);
        EXPECT_EQ(node.Cached(TTypesChain::Mining), 0u);
    }
    EXPECT_FALSE(node.Link().MiningChain->CheckOwner(2));
}
