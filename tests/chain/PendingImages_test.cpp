// The pending images of a chain kept back to back in one arena: each image
// read back whole and in order, runs taken out and put back ahead of later
// arrivals, storage kept across clears.
#include "chain/PendingImages.h"

#include <gtest/gtest.h>

#include "TestKind.h"

namespace {

TBytes Bytes(std::initializer_list<uint8_t> b) { return TBytes(b); }

TArrayBytes Images(const TPendingImages& p) { return p.ToArray(); }

}  // namespace

TEST(PendingImages, ImagesReadBackInOrderAcrossGrowthAndClear) {
    TPendingImages p{Bytes({1, 2, 3}), Bytes({}), Bytes({4})};
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p.Bytes(), 4u);
    EXPECT_EQ(Images(p), (TArrayBytes{{1, 2, 3}, {}, {4}}));
    EXPECT_TRUE(p[1].empty());

    // Enough images to move the arena several times: every view read after
    // the growth still gives its own image.
    TArrayBytes expect = Images(p);
    for (uint8_t i = 0; i < 200; ++i) {
        const TBytes image(static_cast<size_t>(i) % 7 + 1, i);
        p.push_back(image);
        expect.push_back(image);
    }
    EXPECT_EQ(Images(p), expect);

    const size_t held = p.Capacity();
    p.clear();
    EXPECT_TRUE(p.empty());
    EXPECT_EQ(p.Bytes(), 0u);
    EXPECT_EQ(p.Capacity(), held);  // cleared without giving its storage back
    p.emplace_back(expect[5].begin(), expect[5].end());
    EXPECT_EQ(Images(p), TArrayBytes{expect[5]});

    TPendingImages q{Bytes({9, 9})};
    q.Append(p);
    q.Append(TPendingImages{});
    EXPECT_EQ(Images(q), (TArrayBytes{{9, 9}, expect[5]}));
}

struct PendingCacheTest : ChainFixture {
    TTestChain chain;
};

TEST_F(PendingCacheTest, TakenRunsGoBackAheadOfLaterImages) {
    const TBytes a = PendingImage(1), b = PendingImage(2), c = PendingImage(3), d = PendingImage(4);
    chain.SetBlock(a);
    chain.SetBlock(b);
    TPendingImages taken = chain.TakeCache();
    EXPECT_EQ(chain.GetCacheCount(), 0u);
    EXPECT_EQ(Images(taken), (TArrayBytes{a, b}));

    chain.SetBlock(c);
    chain.PutBackCache(std::move(taken));
    EXPECT_EQ(chain.GetCacheCount(), 3u);
    chain.SetBlock(d);
    EXPECT_EQ(chain.GetCacheBlocks(), (TArrayBytes{a, b, c, d}));

    // A recycled run only lends its storage: none of its images comes back.
    chain.SetBlock(a);
    TPendingImages done = chain.TakeCache();
    chain.RecycleCache(std::move(done));
    EXPECT_EQ(chain.GetCacheCount(), 0u);
    chain.SetBlock(b);
    EXPECT_EQ(Images(chain.TakeCache()), TArrayBytes{b});
    chain.SetBlock(c);
    EXPECT_EQ(Images(chain.TakeCache()), TArrayBytes{c});
    EXPECT_EQ(chain.GetCacheCount(), 0u);
}
