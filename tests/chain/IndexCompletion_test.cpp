// Every chain with a fast index completes a lagging index from its blocks
// when it opens; a block it cannot take fails the open, and nothing past it
// is counted as taken.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "AppCore/CryptoCore/Sha256.h"
#include "chain/AccountChain.h"
#include "chain/ChainNames.h"
#include "chain/ServiceChain.h"
#include "chain/TokensChain.h"
#include "chain/TransferChain.h"
#include "TestKind.h"

namespace {

// Derives the address from the same key fill that AccountImage uses, so a check can look up block
// n by its number alone.
THash AddressOf(uint8_t n) {
    TPublicKey k;
    k.data.fill(n);
    return Sha256Hash(k.View());
}

TBytes AccountImage(uint8_t n) {
    TAccountTrxV0 t;
    t.AccountInfo.PublicKey.data.fill(n);
    t.AccountInfo.Address = AddressOf(n);
    return TAccountBlockV0(t, THash{}).GetData();
}

TBytes TokenImage(uint8_t n) {
    TTokensTrxV0 t;
    t.TokensInfo.Symbol = TSymbol::FromString(std::string(1, static_cast<char>('A' + n)));
    t.TokensInfo.Decimals = 2;
    return TTokensBlockV0(t, THash{}).GetData();
}

TBytes TransferImage(uint8_t n) {
    TTransferTrxV0 t;
    t.TransferInfo.DirectFrom = 0;
    t.TransferInfo.DirectTo = 5;
    // Each block adds its own power of two, so blocks 1 to 3 give 2 + 4 + 8 = 14. A block missed
    // or taken twice changes the total.
    t.TransferInfo.Amount = uint64_t{1} << n;
    t.TransferInfo.TokenID = 1;
    return TTransferBlockV1(t, THash{}).GetData();
}

TBytes ServiceImage(uint8_t n) {
    TServiceV0 t;
    t.ServiceInfo.Owner = 3;
    t.ServiceInfo.Name = TName::FromString("service" + std::to_string(n));
    return TServiceBlockV0(t, THash{}).GetData();
}

// One chain kind. imageSize is the size of a whole stored block, header included, and serves to
// find a block in the chain file.
struct CompletionCase {
    const char* name;
    size_t imageSize;
    std::function<std::unique_ptr<TBaseChain>()> open;
    std::function<TBytes(uint8_t n)> image;
    // Checks the lookups of a chain holding blocks 1 to 3.
    std::function<void(TBaseChain&)> check;
};

template <class Chain>
std::function<std::unique_ptr<TBaseChain>()> Opener() {
    return [] { return std::make_unique<Chain>(); };
}

struct IndexCompletionTest : ChainFixture {
    // Changes the version byte, the tenth byte of the block at offset, by rewriting the whole
    // file; call it only while no chain has the file open. A file too short makes at() throw
    // instead of writing past the end.
    void SetVersionByte(const std::string& file, size_t offset, uint8_t version) {
        TBytes data = ReadFileBytes(file);
        data.at(offset + 9) = version;
        WriteFileBytes(file, data);
    }
};

}  // namespace

// Puts back a fast index that knows only block 1 while the chain holds three, makes block 2
// unreadable and expects the open to fail. Once block 2 is readable again, opening must complete
// the index.
TEST_F(IndexCompletionTest, ABlockTheIndexCannotTakeFailsTheOpenUntilItCan) {
    const CompletionCase cases[] = {
        {ChainNames::Accounts, 314, Opener<TAccountChain>(), AccountImage,
         [](TBaseChain& c) {
             auto& a = static_cast<TAccountChain&>(c);
             for (uint8_t n = 1; n <= 3; ++n) {
                 EXPECT_EQ(a.GetName(n), AddressOf(n)) << int{n};
                 EXPECT_EQ(a.GetID(AddressOf(n)), n);
             }
         }},
        {ChainNames::Tokens, 256, Opener<TTokensChain>(), TokenImage,
         [](TBaseChain& c) {
             auto& t = static_cast<TTokensChain&>(c);
             for (uint8_t n = 1; n <= 3; ++n)
                 EXPECT_EQ(t.GetIDToken(TSymbol::FromString(std::string(1, static_cast<char>('A' + n)))), n);
         }},
        {ChainNames::Transfers, 226, Opener<TTransferChain>(), TransferImage,
         [](TBaseChain& c) { EXPECT_EQ(static_cast<TTransferChain&>(c).GetBalance(5, 1), 2u + 4u + 8u); }},
        {ChainNames::Service, 234, Opener<TServiceChain>(), ServiceImage,
         [](TBaseChain& c) {
             auto& s = static_cast<TServiceChain&>(c);
             for (uint8_t n = 1; n <= 3; ++n) EXPECT_EQ(s.GetIDService("service" + std::to_string(n)), n);
         }},
    };
    for (const CompletionCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto chain = c.open();
            chain->SetBlock(c.image(1));
            ASSERT_EQ(chain->RunApproveLoop(TestSign).size(), 1u);
            // Taken between the two approvals, so the saved index covers block 1 and lags by two
            // blocks once it is restored.
            SaveFast(c.name, ".old");
            chain->SetBlock(c.image(2));
            chain->SetBlock(c.image(3));
            ASSERT_EQ(chain->RunApproveLoop(TestSign).size(), 2u);
        }
        // The index a crash left behind, and block 2 of a version no class
        // reads.
        RestoreFast(c.name, ".old");
        // The genesis and block 1 come first and have the same size, so block 2 starts at twice
        // the image size: for transfers at 452, with its version at byte 461.
        SetVersionByte(ChainFile(c.name), 2 * c.imageSize, 9);
        EXPECT_THROW(c.open(), std::runtime_error);
        EXPECT_THROW(c.open(), std::runtime_error) << "a failed open counts blocks as taken";

        // Restores the version the image was built with: TransferImage makes a V1 block, the other
        // three V0.
        SetVersionByte(ChainFile(c.name), 2 * c.imageSize, c.name == std::string(ChainNames::Transfers) ? 1 : 0);
        auto chain = c.open();
        c.check(*chain);
        chain.reset();
        // A second open must find nothing left to complete. Applying the blocks again would raise
        // the transfer balance above 14.
        chain = c.open();
        c.check(*chain);
    }
}
