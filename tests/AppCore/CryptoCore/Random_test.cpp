#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "AppCore/CryptoCore/Random.h"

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
