#include <gtest/gtest.h>

#include "AppCore/CryptoCore/RSAKeys.h"

TEST(RSAKeys, SignAndCheckRoundTrip) {
    TRSAPrivateKey key;
    ASSERT_TRUE(RSANewPrivateKey(512, key));
    TRSAPublicKey pub;
    RSAPublicKeyFromPrivate(key, pub);
    TBytes hash(32, 0xAB);
    TBytes sig = RSAPrivateEncrypt(key, hash);
    ASSERT_EQ(sig.size(), 64u);
    EXPECT_EQ(RSAPublicDecrypt(pub, sig), hash);
}
