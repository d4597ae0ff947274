/*
 * Drives TMainChain through its chain file. A new chain writes its genesis; images queued with
 * SetBlock become signed, linked blocks in ApproveBlocks and are read back with GetBlock.
 * MainImage supplies those images in version 0, version 1 or a version the chain does not know.
 * The last test needs no chain and looks at the signature of a single record.
 */
#include "chain/MainChain.h"

#include <gtest/gtest.h>

#include "AppCore/CryptoCore/Sha256.h"
#include "ChainFixture.h"

namespace {

// Version 1 has its own class; any other number is a V0 block with its version byte overwritten,
// which is how the unknown version 2 is made.
TBytes MainImage(uint8_t chain, int32_t number, uint8_t version = 0) {
    TMainTrxV0 t;
    t.MainInfo.IDChain = chain;
    t.MainInfo.IDBlock = number;
    t.MainInfo.HashBlock.data.fill(static_cast<uint8_t>(number));
    if (version == 1) return TMainBlockV1(t, THash{}).GetData();
    TMainBlockV0 b(t, THash{});
    b.Header.VersionData = version;
    return b.GetData();
}

struct MainChainTest : ChainFixture {};

}  // namespace

TEST_F(MainChainTest, GenesisAndEmptyApproval) {
    TMainChain chain;
    ExpectTestnetGenesis(ReadFileBytes(ChainFile("MainChain")), 223, 0);
    EXPECT_TRUE(chain.ApproveBlocks(TestWallet()).empty());
    EXPECT_EQ(FileSize(ChainFile("MainChain")), 223u);
    EXPECT_EQ(FileSize(ChainFile("MainChainIndex")), 14u);
    auto genesis = chain.GetBlock(0);
    ASSERT_TRUE(genesis);
    EXPECT_EQ(genesis->GetDataWithoutHeader(), TBytes(101, 0));
    EXPECT_FALSE(chain.GetBlock(1));
}

TEST_F(MainChainTest, ApprovesVersionsZeroAndOneInOrder) {
    TMainChain chain;
    chain.SetBlock(MainImage(3, 7));
    chain.SetBlock(MainImage(1, 2, 2));  // unknown version: dropped
    chain.SetBlock(MainImage(2, INT32_MIN, 1));
    // Read before approval, because the last hash moves on with each block.
    const THash genesisHash = chain.GetLastBlockHash();
    const auto result = chain.ApproveBlocks(TestWallet());
    EXPECT_EQ(chain.GetCacheCount(), 0u);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].ID, 1u);
    EXPECT_EQ(result[1].ID, 2u);

    auto first = chain.GetBlock(1);
    auto second = chain.GetBlock(2);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(dynamic_cast<TMainBlockV1*>(first.get()), nullptr);
    ASSERT_NE(dynamic_cast<TMainBlockV1*>(second.get()), nullptr);
    EXPECT_EQ(first->GetHash(), result[0].Hash);
    EXPECT_EQ(second->GetHash(), result[1].Hash);
    EXPECT_EQ(first->GetHash(), Sha256Hash(genesisHash + first->GetDataWithoutHeader()));
    EXPECT_EQ(second->GetHash(), Sha256Hash(first->GetHash() + second->GetDataWithoutHeader()));
    // A number of 2^31 is stored as the signed value -2147483648.
    const TBytes image = second->GetData();
    // The 223-byte image less 101 bytes of data leaves a 122-byte header. Byte 122 is the chain
    // number, and the block number follows in 123 to 126, lowest byte first.
    EXPECT_EQ(TBytes(image.begin() + 123, image.begin() + 127), (TBytes{0x00, 0x00, 0x00, 0x80}));
    EXPECT_EQ(static_cast<TMainBlockV0&>(*second).Trx.MainInfo.IDBlock, INT32_MIN);
}

TEST_F(MainChainTest, RecordSignatureCoversOnlyTheInfo) {
    TMainTrxV0 t;
    t.MainInfo.IDChain = 3;
    t.MainInfo.IDBlock = 9;
    const TBytes before = t.ToBytes();
    t.SignTrx(TestWallet());
    const TBytes once = t.ToBytes();
    // The info takes 37 bytes: 1 for the chain, 4 for the block number and 32 for the hash.
    // Signing must leave them alone.
    EXPECT_EQ(TBytes(once.begin(), once.begin() + 37), TBytes(before.begin(), before.begin() + 37));
    EXPECT_FALSE(t.OwnerSign.IsEmpty());
    t.SignTrx(TestWallet());
    EXPECT_NE(t.ToBytes(), once);  // the padding of the signature is random
}
