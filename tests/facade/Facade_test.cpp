/*
 * Opens the chains of a fresh folder and tests how a link finds a chain by its kind and what state
 * the facade starts in. The link is tried with every chain in place, with one removed and cleared;
 * the facade must accept the first and refuse an incomplete one.
 */
#include <gtest/gtest.h>

#include "chain/BaseChain.h"
#include "chain/BlockChainCore.h"
#include "chain/ChainFixture.h"
#include "chain/MiningChain.h"
#include "facade/BlockChainInquiries.h"
#include "facade/LinkChain.h"

namespace {

struct FacadeTest : ChainFixture {};

}  // namespace

TEST_F(FacadeTest, LinkAnswersOnlyForKindsWithAChain) {
    TBlockChainCore core;
    const TLinkChain& link = core.LinkChain();
    for (uint8_t v : {0, 1, 2, 3, 4, 5, 6, 8, 10, 11, 12}) {
        const auto kind = static_cast<TTypesChain>(v);
        SCOPED_TRACE(TypesChainToStr(kind));
        ASSERT_TRUE(link.ChainOf(kind));
        const auto genesis = link.GetBlock(kind, 0);
        ASSERT_TRUE(genesis);
        EXPECT_EQ(genesis->Header.TypeBlock, kind);
        // A new chain ends at its genesis block, so number 1 gives an empty result.
        EXPECT_FALSE(link.GetBlock(kind, 1));
    }
    for (uint8_t v : {7, 9, 13, 255}) {
        const auto kind = static_cast<TTypesChain>(v);
        SCOPED_TRACE(static_cast<int>(v));
        EXPECT_FALSE(link.ChainOf(kind));
        EXPECT_FALSE(link.GetBlock(kind, 0));
        // A missing chain answers 0, just like a chain with nothing but its genesis block. ChainOf
        // tells the two apart.
        EXPECT_EQ(link.GetLastIDBlock(kind), 0u);
    }

    TLinkChain copy = link;
    EXPECT_TRUE(copy.IsOk());
    EXPECT_FALSE(copy.IsEmpty());
    // One missing chain is enough to make the link not ok, and lookups of that kind then come back
    // empty instead of failing.
    copy.MinedChain = nullptr;
    EXPECT_FALSE(copy.IsOk());
    EXPECT_NE(copy, link);
    EXPECT_FALSE(copy.GetBlock(TTypesChain::Mined, 0));
    EXPECT_EQ(copy.GetLastIDBlock(TTypesChain::Mined), 0u);
    copy.Clear();
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy, TLinkChain::Empty());
}

TEST_F(FacadeTest, FacadeObjectStartsIdleOverACompleteLink) {
    TBlockChainCore core;
    TBlockChainInquiries& facade = core.Inquiries();
    EXPECT_EQ(facade.LinkChain(), core.LinkChain());
    EXPECT_FALSE(facade.Terminated());
    EXPECT_EQ(facade.MainChainCnt(), 0u);
    EXPECT_EQ(facade.CacheTrxCount(), 0);
    facade.SetTerminated();
    EXPECT_TRUE(facade.Terminated());

    TLinkChain partial = core.LinkChain();
    partial.ServiceChain = nullptr;
    // The constructor throws, so no facade exists over an incomplete link.
    EXPECT_THROW(TBlockChainInquiries{partial}, std::invalid_argument);
}
