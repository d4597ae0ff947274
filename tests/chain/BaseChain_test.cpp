/*
 * Tests the storage and approval machinery that chains share, using a small test kind with a
 * 104-byte record. SetBlock queues images, RunApproveLoop checks, signs, numbers and writes them,
 * and WriteApprovedBlock stores a block signed elsewhere. Hooks on the test chain (a rule, a
 * policy and a fast-index callback) inject refusals and failures. After those, StoredAmounts walks
 * the stored blocks to prove that numbering and hash links are unbroken.
 */
#include "chain/BaseChain.h"

#include <gtest/gtest.h>

#include "AppCore/CryptoCore/Sha256.h"
#include "TestKind.h"

namespace {

struct BaseChainTest : ChainFixture {
    std::unique_ptr<TTestChain> chain = std::make_unique<TTestChain>();

    void Reopen() {
        // Closes the files before they are opened again; the new object also starts with default
        // hooks and an empty `fed`.
        chain.reset();
        chain = std::make_unique<TTestChain>();
    }

    // The stored blocks 1..last: their amounts in order, each hashed over
    // the block before it and numbered after it.
    std::vector<uint64_t> StoredAmounts() {
        std::vector<uint64_t> amounts;
        THash prev = chain->GetBlock(0)->GetHash();
        for (uint64_t n = 1; n <= chain->GetLastBlockID(); ++n) {
            auto b = chain->GetBlock(n);
            // The expectation records the gap and the break ends the walk, since the next line
            // would dereference null.
            EXPECT_TRUE(b) << n;
            if (!b) break;
            auto& block = static_cast<TTestBlock&>(*b);
            TBytes hashed(prev.data.begin(), prev.data.end());
            const TBytes rec = block.GetDataWithoutHeader();
            hashed.insert(hashed.end(), rec.begin(), rec.end());
            // Recomputes the hash from the previous block's stored hash and this record, so a
            // block linked to a dropped one would show up.
            EXPECT_EQ(block.GetHash(), Sha256Hash(hashed)) << n;
            EXPECT_EQ(block.Header.IDBlock, n);
            prev = block.GetHash();
            amounts.push_back(block.Trx.Info.Amount);
        }
        return amounts;
    }
};

}  // namespace

TEST_F(BaseChainTest, FreshChain) {
    EXPECT_EQ(chain->GetLastBlockID(), 0u);
    EXPECT_TRUE(chain->CheckID(0));
    EXPECT_FALSE(chain->CheckID(1));
    THash ones;
    // Repeated 0x01 is the genesis hash for TESTNET, the network these files are created under.
    ones.data.fill(0x01);
    EXPECT_EQ(chain->GetLastBlockHash(), ones);
    EXPECT_EQ(chain->Path(), ChainFile("TestChain"));
    EXPECT_EQ(ReadFileBytes(ChainFile("TestChain")), TTestBlock::GenerateInitBlock());
    auto genesis = chain->GetBlock(0);
    ASSERT_TRUE(genesis);
    EXPECT_EQ(genesis->GetDataWithoutHeader(), TBytes(104, 0));
    // Asking for a block past the end gives null and doesn't throw.
    EXPECT_FALSE(chain->GetBlock(1));
}

TEST_F(BaseChainTest, CachedImagesAsLengthPrefixedRun) {
    const TBytes a = PendingImage(1), b = PendingImage(2);
    chain->SetBlock(a);
    chain->SetBlock(b);
    const TBytes run = chain->GetCachedTrxs();
    TBytes expect;
    for (const TBytes* img : {&a, &b}) {
        // The length is eight bytes, lowest first, so the whole run is 2 * (8 + 226) = 468 bytes.
        const TBytes len = {226, 0, 0, 0, 0, 0, 0, 0};
        expect.insert(expect.end(), len.begin(), len.end());
        expect.insert(expect.end(), img->begin(), img->end());
    }
    EXPECT_EQ(run.size(), 468u);
    EXPECT_EQ(run, expect);
    EXPECT_EQ(chain->GetCacheCount(), 2u);
    // GetCachedTrxs only copied the pending images, as the count of 2 shows; GetCacheBlocks hands
    // them over and empties the list.
    EXPECT_EQ(chain->GetCacheBlocks(), (TArrayBytes{a, b}));
    EXPECT_EQ(chain->GetCacheCount(), 0u);
    EXPECT_TRUE(chain->GetCachedTrxs().empty());
}

TEST_F(BaseChainTest, ApproveLoopWritesConsecutiveLinkedBlocks) {
    for (uint64_t amount : {10, 20, 30}) chain->SetBlock(PendingImage(amount));
    const auto result = chain->RunApproveLoop(TestSign);
    EXPECT_EQ(chain->GetCacheCount(), 0u);
    ASSERT_EQ(result.size(), 3u);
    for (uint64_t n = 1; n <= 3; ++n) {
        EXPECT_EQ(result[n - 1].ID, n);
        // The returned hash must be that of the stored block, as callers get only the ID and hash.
        EXPECT_EQ(result[n - 1].Hash, chain->GetBlock(n)->GetHash());
    }
    EXPECT_EQ(chain->fed.size(), 3u);
    Reopen();  // written through to the files
    EXPECT_EQ(StoredAmounts(), (std::vector<uint64_t>{10, 20, 30}));
    EXPECT_TRUE(chain->RunApproveLoop(TestSign).empty());
}

// Eight images go in and only amounts 1 and 8 come out. Each of the others fails at a different
// point, and none may stop the loop, remain pending or use up a number.
TEST_F(BaseChainTest, ApproveLoopDropsWhatItCannotWrite) {
    chain->rule = [](TBaseBlock& b) { return static_cast<TTestBlock&>(b).Trx.Info.Amount != 666; };
    TBytes torn = PendingImage(4);
    torn.pop_back();
    chain->SetBlock(PendingImage(1));
    chain->SetBlock(PendingImage(2, 2));  // a version the kind does not know
    chain->SetBlock(TBytes(50, 0));        // shorter than a header
    chain->SetBlock(torn);
    TBytes foreign = PendingImage(9);
    // Offset 8 is the kind byte. The length still fits, so only the kind can give this image away.
    foreign[8] = static_cast<uint8_t>(TTypesChain::Accounts);  // a whole image of another kind
    chain->SetBlock(foreign);
    chain->SetBlock(PendingImage(666));    // refused by the rule
    chain->SetBlock(PendingImage(7));      // signing fails
    chain->SetBlock(PendingImage(8, 1));
    const auto failSeven = [](TBaseBlock& b, const THash& prev, uint64_t id) {
        if (static_cast<TTestBlock&>(b).Trx.Info.Amount == 7) return false;
        return TestSign(b, prev, id);
    };
    for (bool afterSign : {false, true}) {
        // The second pass applies the rule after signing, when the block already has a number and
        // hash; refusing it then must still leave no gap.
        chain->policy.RuleAfterSign = afterSign;
        // Read before the loop runs: 1 in the first pass, and 3 in the second because two blocks
        // were stored.
        const uint64_t first = chain->GetLastBlockID() + 1;
        if (afterSign)
            for (uint64_t a : {1, 666, 8}) chain->SetBlock(PendingImage(a));
        const auto result = chain->RunApproveLoop(failSeven);
        EXPECT_EQ(chain->GetCacheCount(), 0u);
        ASSERT_EQ(result.size(), 2u);
        EXPECT_EQ(result[0].ID, first);
        EXPECT_EQ(result[1].ID, first + 1);
    }
    // Both passes stored the same amounts, and the walk confirms that the second pair links on to
    // the first.
    EXPECT_EQ(StoredAmounts(), (std::vector<uint64_t>{1, 8, 1, 8}));
}

// Amount 2 fails once, in the index or in the signer. The index failure is absorbed and 3 is
// written in the same run; the signer's exception reaches the caller with 3 still pending. After 4
// is queued and the loop runs again, both cases hold 1, 3, 4.
TEST_F(BaseChainTest, ApproveLoopFailingMidwayWritesNothingTwice) {
    struct Case {
        const char* where;
        bool failInFastIndex;  // else the signer throws
        size_t pendingAfterFailure;
        std::vector<uint64_t> stored;
    } cases[] = {
        // The block the index could not take is not stored; the loop goes on.
        {"fast index", true, 0, {1, 3, 4}},
        // The block being signed is dropped, the loop ends and the rest stays
        // pending.
        {"signing", false, 1, {1, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // The chain must be closed before its files are deleted, so each case begins with a
        // genesis block only.
        chain.reset();
        std::filesystem::remove(ChainFile("TestChain"));
        std::filesystem::remove(ChainFile("TestChainIndex"));
        chain = std::make_unique<TTestChain>();
        chain->policy.HoldsLock = c.failInFastIndex;
        for (uint64_t a : {1, 2, 3}) chain->SetBlock(PendingImage(a));
        bool failed = false;
        if (c.failInFastIndex)
            chain->fastIndex = [&](TByteView image) {
                // Offset 146 is the lowest byte of Amount: 122 header bytes plus 24 within the
                // record. `failed` limits the fault to one time.
                if (image[146] == 2 && !failed) {  // Amount 2
                    failed = true;
                    throw std::runtime_error("injected");
                }
            };
        auto sign = [&](TBaseBlock& b, const THash& prev, uint64_t id) {
            if (!c.failInFastIndex && !failed && static_cast<TTestBlock&>(b).Trx.Info.Amount == 2) {
                failed = true;
                throw std::runtime_error("injected");
            }
            return TestSign(b, prev, id);
        };
        if (c.failInFastIndex)
            EXPECT_EQ(chain->RunApproveLoop(sign).size(), 2u);
        else
            EXPECT_THROW(chain->RunApproveLoop(sign), std::runtime_error);
        EXPECT_EQ(chain->GetCacheCount(), c.pendingAfterFailure);
        chain->SetBlock(PendingImage(4));
        // The signer no longer throws, so this run also writes what the failed one left pending.
        chain->RunApproveLoop(sign);
        EXPECT_EQ(chain->GetCacheCount(), 0u);
        // Besides checking the files, this discards the hook that refers to the local `failed`.
        Reopen();
        EXPECT_EQ(StoredAmounts(), c.stored);
    }
}

TEST_F(BaseChainTest, WriteApprovedBlockStoresSignedBlocksUntilFlushAndReopen) {
    TTestTrx t;
    t.Info.Amount = 5;
    TTestBlock b(t, 0);
    ASSERT_TRUE(TestSign(b, chain->GetLastBlockHash(), chain->GetLastBlockID()));
    EXPECT_TRUE(chain->WriteApprovedBlock(b));
    // The written block is the chain's last one at once, before any flush.
    EXPECT_EQ(chain->GetLastBlockHash(), b.GetHash());
    EXPECT_EQ(chain->fed, (std::vector<TBytes>{b.GetData()}));

    // A block of another kind is refused.
    TTestBlock foreign(t, 0);
    // Changed before signing, so the block is correctly linked and only its kind can be the reason
    // for refusal.
    foreign.Header.TypeBlock = TTypesChain::Accounts;
    ASSERT_TRUE(TestSign(foreign, chain->GetLastBlockHash(), chain->GetLastBlockID()));
    EXPECT_FALSE(chain->WriteApprovedBlock(foreign));
    EXPECT_EQ(chain->GetLastBlockID(), 1u);
    // The refusal came before the fast index was fed, so index and chain still agree.
    EXPECT_EQ(chain->fed, (std::vector<TBytes>{b.GetData()}));

    // A version the kind does not know is stored but not read back as a block.
    TTestBlock odd(t, 2);
    ASSERT_TRUE(TestSign(odd, chain->GetLastBlockHash(), chain->GetLastBlockID()));
    EXPECT_TRUE(chain->WriteApprovedBlock(odd));
    // The block has number 2, yet there is no class to read it into, so callers must expect null
    // even for an ID within range.
    EXPECT_FALSE(chain->GetBlock(2));
    ASSERT_TRUE(chain->Flush());
    Reopen();
    EXPECT_EQ(chain->GetLastBlockID(), 2u);
    ASSERT_TRUE(chain->GetBlock(1));
    EXPECT_EQ(chain->GetBlock(1)->GetData(), b.GetData());
    EXPECT_EQ(chain->GetBlock(UINT64_MAX), nullptr);  // the last block, of an unknown version
}

// The fixture's own chain is already built; this second one finds no folder and throws instead of
// creating it.
TEST_F(BaseChainTest, MissingFolderFailsConstruction) {
    std::filesystem::remove_all(Paths.load()->GetPathBlockChain());
    EXPECT_THROW(TTestChain(), std::runtime_error);
}
