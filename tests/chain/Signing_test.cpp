/*
 * Checks signing at three levels: a bare payload, a single block, and a whole approve loop with
 * either a key or a wallet. The tests share one key pair from TestKeys and verify each result with
 * the public half. They also cover a missing key, which must yield no signature and no block.
 */
#include "chain/Signing.h"

#include <gtest/gtest.h>

#include "AppCore/CryptoCore/CryptoRSA.h"
#include "wallet/WalletCore.h"
#include "TestKind.h"

namespace {

// One key pair for the whole program: key generation is the slow part.
struct Keys {
    TPrivateKey priv;
    TBytes pub;
    TBytes otherPub;
};

// The static is built on the first call and reused by every later one. otherPub belongs to a
// second private key that is not kept, so it can only serve as a wrong key.
const Keys& TestKeys() {
    static const Keys k = [] {
        Keys k;
        k.priv = TPrivateKey::FromBytes(RSAGenPrivateKey());
        k.pub = RSAGetPublicKey(k.priv.View());
        k.otherPub = RSAGetPublicKey(RSAGenPrivateKey());
        return k;
    }();
    return k;
}

struct SigningTest : ChainFixture {};

}  // namespace

TEST_F(SigningTest, PayloadSignatureChecksOnlyAgainstItsKeyAndPayload) {
    const Keys& k = TestKeys();
    ASSERT_EQ(k.pub.size(), 96u);
    TTestInfo info;
    info.Amount = 1000;
    TSignedHash sign;
    ASSERT_TRUE(SignPayload(k.priv.View(), info, sign));
    EXPECT_FALSE(sign.IsEmpty());
    EXPECT_TRUE(CheckPayload(k.pub, info, sign));

    TTestInfo changed = info;
    changed.Amount = 1001;
    TSignedHash flipped = sign;
    // Flips a single bit; the signature keeps its length and only its content is wrong.
    flipped.data[10] ^= 1;
    EXPECT_FALSE(CheckPayload(k.pub, changed, sign));
    EXPECT_FALSE(CheckPayload(k.otherPub, info, sign));
    EXPECT_FALSE(CheckPayload(k.pub, info, flipped));
    EXPECT_FALSE(CheckPayload(k.pub, info, TSignedHash{}));
    EXPECT_FALSE(CheckPayload(TBytes(), info, sign));

    // No key, no signature.
    TSignedHash none = sign;
    // none starts as a copy of a valid signature, so finding it empty afterwards proves that a
    // failed call clears its output.
    EXPECT_FALSE(SignPayload(TPrivateKey{}.View(), info, none));
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_FALSE(SignPayload(TByteView(), info, none));
}

TEST_F(SigningTest, SignBlock2SignsTheLinkedHash) {
    const Keys& k = TestKeys();
    TTestTrx t;
    t.Info.Amount = 3;
    TTestBlock a(t, 0), b(t, 0);
    THash prev;
    prev.data.fill(0x42);
    ASSERT_TRUE(a.SignBlock2(12, k.priv, prev, 6));
    // Signs nothing: the key and the signature are both empty. The equal hashes below show that
    // the hash does not depend on either, and previous ID 6 makes both blocks number 7.
    ASSERT_TRUE(b.SignBlock3(12, TPrivateKey{}, prev, 6, TSignedHash{}));
    EXPECT_EQ(a.GetHash(), b.GetHash());
    EXPECT_EQ(a.Header.IDBlock, 7u);
    EXPECT_EQ(a.Header.WitnessID, 12u);
    EXPECT_TRUE(CheckDigest(k.pub, a.GetHash(), a.Header.Sign));

    TTestBlock unsigned_(t, 0);
    EXPECT_FALSE(unsigned_.SignBlock2(12, TPrivateKey{}, prev, 6));
    EXPECT_TRUE(unsigned_.Header.Sign.IsEmpty());
}

TEST_F(SigningTest, ApproveLoopWithAKeySignsEveryBlockAndDropsWhatCannotBeSigned) {
    const Keys& k = TestKeys();
    TTestChain chain;
    for (uint64_t a : {1, 2}) chain.SetBlock(PendingImage(a));
    const auto result = chain.RunApproveLoop(SignWithKey(3, k.priv));
    ASSERT_EQ(result.size(), 2u);
    for (uint64_t n = 1; n <= 2; ++n) {
        auto b = chain.GetBlock(n);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->Header.WitnessID, 3u);
        EXPECT_TRUE(CheckDigest(k.pub, b->GetHash(), b->Header.Sign)) << n;
    }
    chain.SetBlock(PendingImage(3));
    EXPECT_TRUE(chain.RunApproveLoop(SignWithKey(3, TPrivateKey{})).empty());
    // An image that cannot be signed is dropped, not kept for another try, and uses up no block
    // ID.
    EXPECT_EQ(chain.GetCacheCount(), 0u);
    EXPECT_EQ(chain.GetLastBlockID(), 2u);
}

TEST_F(SigningTest, SignBlockSignsWithTheOpenWalletAsWitness) {
    const Keys& k = TestKeys();
    TWallet w;
    w.PrivKey = k.priv;
    w.PubKey = TPublicKey::FromBytes(k.pub);
    const uint64_t saved = WalletID;
    WalletID = 31;
    TTestChain chain;
    chain.SetBlock(PendingImage(1));
    const auto result = chain.RunApproveLoop(SignWithWallet(w));
    // WalletID is global, so it is restored before the first ASSERT, which could leave the test
    // early.
    WalletID = saved;
    ASSERT_EQ(result.size(), 1u);
    auto b = chain.GetBlock(1);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Header.WitnessID, 31u);
    EXPECT_TRUE(CheckDigest(w.PubKey.View(), b->GetHash(), b->Header.Sign));
}
