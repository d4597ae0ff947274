/*
 * Fixes the byte layout of a block image and what its hash covers. An image is a 122-byte header
 * followed by the record, and GetData and SetData must be exact inverses for it. The hash links a
 * block to the one before it through the previous hash and the record bytes alone, so the other
 * header fields can differ without changing it.
 */
#include "chain/BaseBlock.h"

#include <gtest/gtest.h>

#include "AppCore/CryptoCore/Sha256.h"
#include "TestKind.h"

namespace {

// Builds the expected hash input, with the previous hash in front of the record.
TBytes Concat(TByteView a, TByteView b) {
    TBytes out(a.begin(), a.end());
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

}  // namespace

// A genesis image is 122 header bytes plus an empty record, for example 122 + 97 = 219. All of it
// is zero except the kind at offset 8 and the hash at offsets 10 to 41, which repeats one byte
// chosen by the network.
TEST(GenerateInitBlock, GenesisBytesPerKindAndNetwork) {
    struct Case {
        TTypesChain kind;
        size_t record;
        TNET net;
        size_t size;
        uint8_t hashByte;
    } cases[] = {
        {TTypesChain::VotingResults, 97, TNET::LABNET, 219, 0x02},
        {TTypesChain::MultiSigns, 440, TNET::TESTNET, 562, 0x01},
        {TTypesChain::Transfers, 104, TNET::MAINNET, 226, 0x00},
        {TTypesChain::Main, 101, static_cast<TNET>(3), 223, 0x00},  // no such network: zero hash
    };
    for (const auto& c : cases) {
        const TBytes g = GenerateInitBlock(c.kind, c.record, c.net);
        ASSERT_EQ(g.size(), c.size);
        TBytes expect(c.size, 0);
        expect[8] = static_cast<uint8_t>(c.kind);
        for (size_t i = 10; i < 42; ++i) expect[i] = c.hashByte;
        EXPECT_EQ(g, expect) << TypesChainToStr(c.kind);
    }
    // CurrentNet is shared by the whole test program, so it is put back after the call without
    // arguments has read it.
    const TNET saved = CurrentNet;
    CurrentNet = TNET::LABNET;
    EXPECT_EQ(TTestBlock::GenerateInitBlock(), GenerateInitBlock(TTypesChain::Transfers, 104, TNET::LABNET));
    CurrentNet = saved;
}

TEST(TBaseBlock, HashLinksToThePreviousBlockOnly) {
    THash prev;
    for (size_t i = 0; i < 32; ++i) prev.data[i] = static_cast<uint8_t>(i * 3);
    TSignedHash given;
    given.data.fill(0x77);

    TTestTrx t;
    t.Info.Amount = 500;
    // The two blocks share the record but differ in version, and below in time, kind and witness
    // as well.
    TTestBlock b1(t, 0), b2(t, 1);
    b1.Header.UnixTime = 1;
    b2.Header.UnixTime = 2;
    b2.Header.TypeBlock = TTypesChain::Tokens;
    b2.Header.WitnessID = 99;
    // SignBlock3 stores the signature it is handed, so an empty private key is enough. The last ID
    // of 41 makes this block 42.
    ASSERT_TRUE(b1.SignBlock3(4, TPrivateKey{}, prev, 41, given));
    ASSERT_TRUE(b2.SignBlock3(5, TPrivateKey{}, prev, 41, given));

    const THash expect = Sha256Hash(Concat(prev.View(), t.ToBytes()));
    EXPECT_EQ(b1.GetHash(), expect);
    EXPECT_EQ(b2.GetHash(), expect);  // neither time, kind nor witness enter the hash
    EXPECT_EQ(b1.Header.IDBlock, 42u);
    EXPECT_EQ(b1.Header.WitnessID, 4u);
    EXPECT_EQ(b2.Header.WitnessID, 5u);
    EXPECT_EQ(b1.Header.Sign, given);
    // Signing fills in number, hash, witness and signature, but leaves the time, kind and version
    // set beforehand.
    EXPECT_EQ(b1.Header.UnixTime, 1);
    EXPECT_EQ(b2.Header.TypeBlock, TTypesChain::Tokens);
    EXPECT_EQ(b2.Header.VersionData, 1);
}

TEST(TBaseBlock, ImageRoundTripAndLengthChecks) {
    TTestTrx t;
    // A negative time and a two-byte token ID would expose a lost sign or a swapped byte order.
    t.Info.DateTimeUnix = -5;
    t.Info.TokenID = 0x0102;
    t.OwnerSign.data.fill(0xAA);
    TTestBlock made(t, 1);
    made.Header.IDBlock = 17;
    const TBytes image = made.GetData();
    ASSERT_EQ(image.size(), 226u);
    EXPECT_EQ(made.GetSizeBlock(), 226u);
    EXPECT_EQ(TBytes(image.begin() + 122, image.end()), made.GetDataWithoutHeader());
    EXPECT_EQ(image[8], static_cast<uint8_t>(TTypesChain::Transfers));
    EXPECT_EQ(image[9], 1);
    // Offset 154 is 122 + 32, and 0x0102 is stored as 02 01.
    EXPECT_EQ(image[154], 0x02);  // TokenID, little-endian, after the header and 32 bytes
    EXPECT_EQ(image[155], 0x01);

    TTestBlock loaded;
    EXPECT_EQ(loaded.Header.TypeBlock, TTypesChain::Main);  // an empty block has no kind yet
    ASSERT_TRUE(loaded.SetData(image));
    EXPECT_EQ(loaded.GetData(), image);

    TBytes longer = image;
    longer.push_back(0);
    // Empty, one byte short, one byte long, and a header without a record: the length must match
    // exactly.
    for (const TBytes& bad : {TBytes(), TBytes(image.begin(), image.end() - 1), longer, TBytes(122, 1)}) {
        TTestBlock b;
        EXPECT_FALSE(b.SetData(bad)) << bad.size();
        // A refused image leaves the block as it was, with no header half filled in.
        EXPECT_EQ(b.GetData(), TTestBlock().GetData()) << bad.size();
    }
    EXPECT_THROW(loaded.GetDataHeader(), std::logic_error);
    // One byte short of the 104-byte record.
    EXPECT_FALSE(TTestTrx::FromBytes(TBytes(103, 0)).has_value());
}
