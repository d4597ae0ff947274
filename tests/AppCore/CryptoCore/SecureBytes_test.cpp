#include "AppCore/CryptoCore/SecureBytes.h"

#include <gtest/gtest.h>

namespace {

// The buffer moved in is the one held, so no unwiped copy of the secret stays
// behind; wiping zeroes it in place.
TEST(SecureBytes, TakesTheBufferOverAndWipesItInPlace) {
    TBytes secret{1, 2, 3, 0xFF};
    const uint8_t* storage = secret.data();
    TSecureBytes held(std::move(secret));
    EXPECT_EQ(held.View().data(), storage);
    EXPECT_EQ(held.Bytes(), (TBytes{1, 2, 3, 0xFF}));

    TSecureBytes::Wipe(held.Bytes());
    EXPECT_EQ(held.View().data(), storage);
    EXPECT_EQ(held.Bytes(), (TBytes{0, 0, 0, 0}));

    TBytes none;
    TSecureBytes::Wipe(none);
    EXPECT_TRUE(none.empty());
}

}  // namespace
