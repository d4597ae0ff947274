/*
 * Exercises the account chain from registration to lookup by address and by ID. Pending images go
 * in through SetBlock and are checked and numbered by ApproveBlocks, while already signed blocks
 * enter through WriteApprovedBlock under fewer checks. Both paths also feed a fast index that
 * answers the lookups, and the tests replace or outdate that index to see it brought back in line
 * with the chain at opening.
 */
#include "chain/AccountChain.h"

#include <gtest/gtest.h>

#include "AppCore/CryptoCore/Sha256.h"
#include "AppCore/Notifyer.h"
#include "ChainFixture.h"

namespace {

// A key of one repeated byte is enough here, since registration compares only the key's digest
// with the address.
TPublicKey KeyOf(uint8_t b) {
    TPublicKey k;
    k.data.fill(b);
    return k;
}

// A registration of key `key` under `address` (by default the key's digest).
TBytes AccountImage(const TPublicKey& key, const THash* address = nullptr, uint8_t version = 0) {
    TAccountTrxV0 t;
    t.AccountInfo.PublicKey = key;
    t.AccountInfo.Address = address ? *address : Sha256Hash(key.View());
    TAccountBlockV0 b(t, THash{});
    // Changes the header byte alone; the record keeps its version 0 layout, so a refusal is due to
    // the version and not the length.
    b.Header.VersionData = version;
    return b.GetData();
}

struct AccountChainTest : ChainFixture {
    std::unique_ptr<TAccountChain> chain = std::make_unique<TAccountChain>();
    void Reopen() {
        // The old chain goes first: make_unique on its own would build the new one while the old
        // still had the same files open.
        chain.reset();
        chain = std::make_unique<TAccountChain>();
    }
};

}  // namespace

TEST_F(AccountChainTest, GenesisAndLookups) {
    const TBytes genesis = ReadFileBytes(ChainFile("AccountChain"));
    ASSERT_EQ(genesis.size(), 314u);
    EXPECT_EQ(genesis[8], 1);
    EXPECT_EQ(FileSize(FastFile("AccountChain")), 162u);
    EXPECT_EQ(chain->GetID(THash{}), 0u);  // the genesis account has the zero address
    // An unknown address gives UINT64_MAX because 0 is a real ID, that of the genesis account.
    EXPECT_EQ(chain->GetID(Sha256Hash(KeyOf(1).View())), UINT64_MAX);
    EXPECT_EQ(chain->GetName(0), THash{});
    // ID 1 doesn't exist yet, but the answer equals that for ID 0, so a zero hash doesn't tell a
    // missing account from the genesis one.
    EXPECT_EQ(chain->GetName(1), THash{});
    // Starts at 5 to show that a failed lookup still overwrites the output with 0. As 0 is also
    // the genesis ID, callers must test the returned bool.
    uint64_t id = 5;
    EXPECT_FALSE(chain->GetIDB(id, Sha256Hash(KeyOf(1).View())));
    EXPECT_EQ(id, 0u);
}

// The images are approved one at a time on the same chain, so the order of the rows matters: the
// third is a duplicate only because the first was written.
TEST_F(AccountChainTest, Registrations) {
    const THash zero{};
    const THash someoneElses = Sha256Hash(KeyOf(9).View());
    struct Case {
        const char* what;
        TBytes image;
        bool written;
    } cases[] = {
        {"a new address", AccountImage(KeyOf(1)), true},
        {"another new address", AccountImage(KeyOf(2)), true},
        {"the same address again", AccountImage(KeyOf(1)), false},
        {"the zero address", AccountImage(KeyOf(3), &zero), false},
        {"an address that is not the digest of its key", AccountImage(KeyOf(3), &someoneElses), false},
        {"version 1", AccountImage(KeyOf(4), nullptr, 1), false},
        {"a third new address", AccountImage(KeyOf(5)), true},
    };
    uint64_t next = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chain->SetBlock(c.image);
        const auto result = chain->ApproveBlocks(TestWallet());
        ASSERT_EQ(result.size(), c.written ? 1u : 0u);
        // A refused image uses up no ID, so `next` stays put and the written rows get 1, 2 and 3.
        if (!c.written) continue;
        EXPECT_EQ(result[0].ID, next);
        TAccountBlockV0 b;
        ASSERT_TRUE(b.SetData(c.image));
        EXPECT_EQ(chain->GetID(b.Trx.AccountInfo.Address), next);
        EXPECT_EQ(chain->GetName(next), b.Trx.AccountInfo.Address);
        ++next;
    }
    // Two registrations of one address in one call: the first is written.
    chain->SetBlock(AccountImage(KeyOf(6)));
    chain->SetBlock(AccountImage(KeyOf(6)));
    EXPECT_EQ(chain->ApproveBlocks(TestWallet()).size(), 1u);
    EXPECT_EQ(chain->GetCacheCount(), 0u);
    // Three accounts were written above, so this one is the fourth; the refused twin left the
    // pending list as well.
    EXPECT_EQ(chain->GetID(Sha256Hash(KeyOf(6).View())), 4u);
}

// Key 3 under the digest of key 9 is what ApproveBlocks refuses in the table above. Coming as a
// signed block, it is stored and can be found under the address it states.
TEST_F(AccountChainTest, ReceivedBlocksAreNotCheckedForTheirDigest) {
    const THash other = Sha256Hash(KeyOf(9).View());
    TAccountBlockV0 b;
    ASSERT_TRUE(b.SetData(AccountImage(KeyOf(3), &other)));
    // Signing takes the chain's last hash and last ID, so it must come right before the write,
    // with no other block in between.
    ASSERT_TRUE(b.SignBlock2(1, TestWallet().PrivKey, chain->GetLastBlockHash(), chain->GetLastBlockID()));
    EXPECT_TRUE(chain->WriteApprovedBlock(b));
    EXPECT_TRUE(chain->Flush());
    EXPECT_EQ(chain->GetID(other), 1u);
}

TEST_F(AccountChainTest, IndexIsReloadedAndCompletedFromTheChain) {
    chain->SetBlock(AccountImage(KeyOf(1)));
    chain->ApproveBlocks(TestWallet());
    // This copy knows accounts 0 and 1 only; the next two registrations make it out of date.
    SaveFast("AccountChain", ".old");
    chain->SetBlock(AccountImage(KeyOf(2)));
    chain->SetBlock(AccountImage(KeyOf(3)));
    chain->ApproveBlocks(TestWallet());

    RestoreFast("AccountChain", ".old");  // the index a crash left behind
    Reopen();
    for (uint8_t k = 1; k <= 3; ++k) EXPECT_EQ(chain->GetID(Sha256Hash(KeyOf(k).View())), k);
    // Opening added records 2 and 3 from the chain to the restored index. The second Reopen shows
    // that the completed index also loads again.
    EXPECT_EQ(chain->FastIndex().GetLastID(), 3u);
    Reopen();
    EXPECT_EQ(chain->GetName(3), Sha256Hash(KeyOf(3).View()));

    // An index with records past the chain's last block is built again.
    chain.reset();
    // Only the chain's own files go. The index still holds three accounts, while the new chain has
    // just its genesis block, so every old address must become unknown.
    std::filesystem::remove(ChainFile("AccountChain"));
    std::filesystem::remove(ChainFile("AccountChainIndex"));
    Reopen();
    EXPECT_EQ(chain->FastIndex().GetLastID(), 0u);
    EXPECT_EQ(chain->GetID(Sha256Hash(KeyOf(1).View())), UINT64_MAX);
}

TEST_F(AccountChainTest, RecordSignatureChecksAgainstItsKey) {
    TAccountTrxV0 t;
    t.AccountInfo.PublicKey = TestWallet().PubKey;
    t.AccountInfo.Address = TestWallet().GetAddress();
    t.SignTrx(TestWallet());
    EXPECT_TRUE(t.CheckTrx(TestWallet().PubKey.View()));
    // Flipping one bit shows that the signature covers the address.
    t.AccountInfo.Address.data[0] ^= 1;
    EXPECT_FALSE(t.CheckTrx(TestWallet().PubKey.View()));
}

TEST_F(AccountChainTest, EachWrittenAccountRaisesItsEventOutsideTheIndexLock) {
    std::vector<std::pair<TBytes, uint64_t>> seen;  // event data, and the lookup made inside the callback
    const THash address = Sha256Hash(KeyOf(1).View());
    const TSubscribeToken token = NewSubscribeToken();
    // The callback looks the account up itself: this could hang if the event were raised under the
    // index lock, and would find nothing if it came before the index update.
    Notifyer.Subscribe([&](const TBytes& data) { seen.emplace_back(data, chain->GetID(address)); },
                       TEvents::nOnAcceptCC, token);
    chain->SetBlock(AccountImage(KeyOf(1)));
    chain->SetBlock(AccountImage(KeyOf(1)));  // refused: no event
    chain->ApproveBlocks(TestWallet());
    // The callback refers to the local `seen`, so it must be removed before the test returns.
    Notifyer.UnSubscribe(token);
    // One event with ID 1 already visible; its four data bytes don't name the account.
    EXPECT_EQ(seen, (std::vector<std::pair<TBytes, uint64_t>>{{TBytes{7, 7, 7, 7}, 1}}));
}
