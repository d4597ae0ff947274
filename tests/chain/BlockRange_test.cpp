// Reading a run of blocks at once gives the blocks that reading them one by
// one gives, whether the run lies in the file or still in the write buffer.
#include <gtest/gtest.h>

#include "TestKind.h"

namespace {

struct BlockRangeTest : ChainFixture {
    std::unique_ptr<TTestChain> chain = std::make_unique<TTestChain>();

    void Approve(std::initializer_list<uint64_t> amounts) {
        for (uint64_t amount : amounts) chain->SetBlock(PendingImage(amount));
        ASSERT_EQ(chain->RunApproveLoop(TestSign).size(), amounts.size());
    }
    void ExpectSameAsOneByOne(uint64_t from, uint64_t count, size_t expected) {
        SCOPED_TRACE(std::to_string(from) + " + " + std::to_string(count));
        const auto blocks = chain->GetBlocks(from, count);
        ASSERT_EQ(blocks.size(), expected);
        for (size_t k = 0; k < blocks.size(); ++k) {
            const auto one = chain->GetBlock(from + k);
            ASSERT_TRUE(one && blocks[k]);
            EXPECT_EQ(blocks[k]->GetData(), one->GetData());
        }
    }
};

}  // namespace

TEST_F(BlockRangeTest, ARunGivesTheBlocksOneByOneReadsGive) {
    Approve({10, 20, 30, 40});
    // Written but not yet flushed: the last ones still in the write buffer.
    TTestBlock pending;
    pending.SetData(PendingImage(50));
    ASSERT_TRUE(TestSign(pending, chain->GetLastBlockHash(), chain->GetLastBlockID()));
    ASSERT_TRUE(chain->WriteApprovedBlock(pending));
    const struct {
        uint64_t from, count;
        size_t expected;
    } cases[] = {{0, 6, 6}, {1, 2, 2}, {3, 100, 3}, {5, 1, 1}, {6, 4, 0}, {2, 0, 0}, {UINT64_MAX, 2, 0}};
    for (const auto& c : cases) ExpectSameAsOneByOne(c.from, c.count, c.expected);
    ASSERT_TRUE(chain->Flush());
    ExpectSameAsOneByOne(0, 6, 6);
}
