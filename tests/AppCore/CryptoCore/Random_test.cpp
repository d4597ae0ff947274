#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <thread>
#include <vector>

#include "AppCore/CryptoCore/Random.h"
#include "AppCore/CryptoCore/TestRandom.h"

TEST(Random, BelowOneOrLessIsZero) {
    for (int32_t n : {1, 0, -1, -5, INT_MIN}) EXPECT_EQ(RandomBelow(n), 0u) << n;
}

TEST(Random, DrawsStayInRangeAndVary) {
    std::set<uint32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const uint32_t v = RandomBelow(15);
        EXPECT_LT(v, 15u);
        seen.insert(v);
        EXPECT_NE(RandomNonZeroByte(), 0);
    }
    // Every one of the 15 values turns up in 2000 draws (a miss is below 2^-180).
    EXPECT_EQ(seen.size(), 15u);
    std::set<uint32_t> words;
    for (int i = 0; i < 8; ++i) words.insert(RandomWord32());
    EXPECT_GT(words.size(), 1u);
}

// The test source: a seed gives the same draws on every run, an inner source
// rules only while it lives, and other threads keep drawing from the system.
TEST(Random, TestSourceRepeatsItsSeedOnItsThreadOnly) {
    const auto draw = [] {
        std::vector<uint32_t> v;
        for (int i = 0; i < 4; ++i) v.push_back(RandomWord32());
        v.push_back(RandomBelow(1000));
        v.push_back(RandomNonZeroByte());
        return v;
    };
    std::vector<uint32_t> first, second, inner, afterInner, otherThread;
    {
        TScopedTestRandom source(42);
        first = draw();
    }
    {
        TScopedTestRandom source(42);
        second = draw();
        {
            TScopedTestRandom nested(42);
            inner = draw();
        }
        afterInner = draw();
        std::thread([&] { otherThread = draw(); }).join();
    }
    EXPECT_EQ(first, second);
    EXPECT_EQ(inner, first);
    EXPECT_NE(afterInner, first);  // the outer sequence goes on where it was
    EXPECT_NE(otherThread, first);
    {
        TScopedTestRandom source(43);
        EXPECT_NE(draw(), first);
    }
    EXPECT_NE(draw(), first);  // the system again
}
