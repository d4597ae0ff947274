// The cache exchange between nodes: packing the pending caches, taking a
// buffer in (its layout checked whole, each item as the intake would), and
// the packing's failure putting every image back.
#include <gtest/gtest.h>

#include <stdexcept>

#include "NodeFixture.h"
#include "facade/CacheBuffer.h"
#include "facade/CacheExchange.h"

namespace {

// Reads eight bytes, lowest first: 58 1 followed by zeros gives 58 + 256 = 314. The at() calls
// throw when the offset runs past the buffer.
uint64_t U64At(const TBytes& b, size_t at) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v |= static_cast<uint64_t>(b.at(at + i)) << (8 * i);
    return v;
}
// The inverse of U64At, used to damage one field of a buffer without changing its size.
void PutU64(TBytes& b, size_t at, uint64_t v) {
    for (size_t i = 0; i < 8; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

// Block images as the intake caches them.
TBytes TransferImage(const TTransferTrxV0& t) { return TTransferBlockV1(t, THash{}).GetData(); }
// The record is made and signed as for the intake, then wrapped in a block whose hash argument is
// all zero.
TBytes AccountImage(const TWallet& w) {
    return TAccountBlockV0(*TAccountTrxV0::FromBytes(AccountRecord(w)), THash{}).GetData();
}
TBytes MinedImage(const TWallet& w, uint64_t witness) {
    return TMinedBlockV0(*TMinedTrxV0::FromBytes(MinedRecord(w, witness)), THash{}).GetData();
}
TBytes VotingImage(const TWallet& w, uint64_t voter) {
    TVotingResultTrxV0 t;
    t.VotingResultInfo = {{}, 5, platform::UnixSecondsNow(), 6, voter, 1};
    // Signed after the fields are filled; a later change to them would no longer match the
    // signature.
    t.SignTrx(w);
    return TVotingResultBlockV0(t, THash{}).GetData();
}

// The pending images of the exchanged chains, in their length-prefixed form.
std::map<TTypesChain, TBytes> Caches(TNode& node) {
    std::map<TTypesChain, TBytes> out;
    // Reading does not empty the caches, so the tests can take this picture before packing and
    // compare with it afterwards.
    for (TTypesChain kind : kCacheSectionOrder) out[kind] = node.Link().ChainOf(kind)->GetCachedTrxs();
    return out;
}

// Node A, built by an initial speaker (accounts 1 to 3, tokens 1 and 2 held
// by account 1), and node B with the same chains; both then validators.
struct CacheExchangeTest : NodeTest {
    std::unique_ptr<TNode> a, b;
    void SetUp() override {
        a = std::make_unique<TNode>(Folder("A"));
        Bootstrap(*a);
        BeValidator();
        b = std::make_unique<TNode>(Folder("B"));
        // B starts from A's exported blocks, so accounts and tokens named in A's pending records
        // exist there too.
        ASSERT_TRUE(b->Import(a->Export(1)));
        // B was built last, so A has to be selected again before the tests feed it.
        a->Select();
        WalletID = 1;
    }
};

}  // namespace

TEST_F(CacheExchangeTest, TwoTransfersAndAnAccountTravelInSectionOrder) {
    TNode& A = *a;
    EXPECT_TRUE(A.Facade().GetAllCacheTrx().empty());  // nothing pending: nothing changes
    ASSERT_TRUE(Intake(A, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 2, 10, kCoin), Wallet(0)));
    ASSERT_TRUE(Intake(A, TTypesChain::Accounts, AccountRecord(Wallet(3)), Wallet(0)));
    ASSERT_TRUE(Intake(A, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 3, 20, kCoin), Wallet(0)));
    const auto before = Caches(A);

    const TBytes buffer = A.Facade().GetAllCacheTrx();
    // The total takes 8 bytes. Each section adds a kind byte and an 8-byte count, and each image
    // is preceded by an 8-byte length: 8 + (9 + 8 + 314) + (9 + 2 * (8 + 226)) = 816. That leaves
    // no room for the empty caches, which get no section.
    ASSERT_EQ(buffer.size(), 816u);
    EXPECT_EQ(U64At(buffer, 0), 3u);
    // The account was taken in between the two transfers but travels first: sections follow the
    // fixed order, not the order of arrival.
    EXPECT_EQ(buffer[8], static_cast<uint8_t>(TTypesChain::Accounts));
    EXPECT_EQ(U64At(buffer, 9), 1u);
    EXPECT_EQ(U64At(buffer, 17), 314u);
    EXPECT_EQ(buffer[339], static_cast<uint8_t>(TTypesChain::Transfers));
    EXPECT_EQ(U64At(buffer, 340), 2u);
    EXPECT_EQ(U64At(buffer, 348), 226u);
    // The second transfer's length field follows the first image: 348 + 8 + 226 = 582.
    EXPECT_EQ(U64At(buffer, 582), 226u);
    for (const auto& [kind, cached] : Caches(A)) EXPECT_TRUE(cached.empty()) << TypesChainToStr(kind);
    EXPECT_EQ(A.Facade().CacheTrxCount(), 0);

    EXPECT_EQ(b->Facade().SetAllCacheTrx(buffer), 3);
    // Images arrive byte for byte and in their order within each chain, not rebuilt from their
    // records.
    EXPECT_EQ(Caches(*b), before);
    EXPECT_EQ(b->Facade().CacheTrxCount(), 3);
    // An empty buffer means that nothing was pending and returns 0; -1 is kept for a damaged one.
    EXPECT_EQ(b->Facade().SetAllCacheTrx({}), 0);
}

TEST_F(CacheExchangeTest, AVotingResultSectionIsReadWithTheSectionsAfterIt) {
    TMiningTrxV0 right;
    right.MiningInfo.OwnerID = 1;
    const TBytes payment = TTransferBlockV0(Transfer(Wallet(0), 1, 0, kRightPrice, 1), THash{}).GetData();
    const TBytes buffer =
        PackCacheSections({{TTypesChain::VotingResults, {VotingImage(Wallet(1), 2)}},
                           {TTypesChain::Commissions, {}},
                           {TTypesChain::Transfers, {TransferImage(Transfer(Wallet(0), 1, 2, 5, kCoin)), payment}},
                           {TTypesChain::Mining, {TMiningBlockV0(right, THash{}).GetData()}}});
    EXPECT_EQ(b->Facade().SetAllCacheTrx(buffer), 4);
    EXPECT_EQ(b->Cached(TTypesChain::VotingResults), 1u);
    EXPECT_EQ(b->Cached(TTypesChain::Transfers), 2u);
    EXPECT_EQ(b->Cached(TTypesChain::Mining), 1u);
}

TEST_F(CacheExchangeTest, OnlyWhatTheIntakeWouldTakeIsCached) {
    // This node's own reward run (account 1 is its wallet's) travels back to
    // it; on a node of another account it is dropped, as is any forgery.
    const TBytes pool = TransferImage(Transfer(Wallet(0), 0, 2, 7, kCoin));
    const TBytes mined = MinedImage(Wallet(0), 1);
    const TBytes ownRun = PackCacheSections({{TTypesChain::Transfers, {pool}}, {TTypesChain::Mined, {mined}}});
    struct Case {
        const char* name;
        uint64_t reader;  // the reader's WalletID
        std::vector<TCacheSection> sections;
        // How many items the reader caches. These buffers are well formed, so even when each item
        // is dropped the result is 0 and not -1. Items are judged singly: in the case of the
        // transfer signed by another key, the first is dropped and the one after it is still
        // taken.
        int32_t taken;
    } cases[] = {
        {"own reward run", 1, {{TTypesChain::Transfers, {pool}}, {TTypesChain::Mined, {mined}}}, 2},
        {"reward run on another node", 2, {{TTypesChain::Transfers, {pool}}, {TTypesChain::Mined, {mined}}}, 0},
        {"reward run with no wallet open", NoWalletID, {{TTypesChain::Mined, {mined}}}, 0},
        {"mined record of another witness", 1, {{TTypesChain::Mined, {MinedImage(Wallet(1), 2)}}}, 0},
        {"mined record signed by another key", 2, {{TTypesChain::Mined, {MinedImage(Wallet(0), 2)}}}, 0},
        {"transfer signed by another key", 1,
         {{TTypesChain::Transfers, {TransferImage(Transfer(Wallet(0), 2, 1, 5, kCoin)), pool}}}, 1},
        {"account whose address is not its key's", 1,
         {{TTypesChain::Accounts, {[] {
               TAccountTrxV0 t = *TAccountTrxV0::FromBytes(AccountRecord(Wallet(3)));
               // Changed after the record was made, so the layout stays valid and the content
               // alone is wrong.
               t.AccountInfo.Address = Wallet(2).GetAddress();
               return TAccountBlockV0(t, THash{}).GetData();
           }()}}},
         0},
        {"service result of no service", 1,
         {{TTypesChain::ServiceResult, {TServiceResultBlockV0(TServiceResultV0{}, THash{}).GetData()}}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNode& reader = *b;
        // The same node plays each reader; the global wallet number decides whose reward run
        // counts as its own.
        WalletID = c.reader;
        EXPECT_EQ(reader.Facade().SetAllCacheTrx(PackCacheSections(c.sections)), c.taken);
        // Without this emptying, images from one case would still be pending in the next.
        EXPECT_EQ(reader.Facade().GetAllCacheTrx().empty(), c.taken == 0);  // empties the caches again
    }

    // A validator putting back its own packed caches keeps its reward run.
    WalletID = 1;
    ASSERT_EQ(a->Facade().SetAllCacheTrx(ownRun), 2);
    // Packing again gives identical bytes, so a round trip loses neither order nor content.
    EXPECT_EQ(a->Facade().GetAllCacheTrx(), ownRun);
}

TEST_F(CacheExchangeTest, MalformedBuffersCacheNothing) {
    const TBytes account = AccountImage(Wallet(3));
    const TBytes transfer = TransferImage(Transfer(Wallet(0), 1, 2, 5, kCoin));
    const TBytes good = PackCacheSections({{TTypesChain::Accounts, {account}}, {TTypesChain::Transfers, {transfer}}});
    ASSERT_EQ(good.size(), 8 + 9 + 8 + 314 + 9 + 8 + 226u);
    // Evaluates to 339. The edits below reach the transfers' section from here: the count at
    // second + 1 = 340 and the image's length at second + 9 = 348.
    constexpr size_t second = 8 + 9 + 8 + 314;  // where the transfers' section begins

    // Each edit works on its own copy of the good buffer, so the damages do not add up.
    auto edited = [&](auto edit) {
        TBytes b = good;
        edit(b);
        return b;
    };
    // Rewrites the header at the front of the image and leaves the rest, so a case differs from a
    // good image in that one header field.
    auto withHeader = [](TBytes image, auto edit) {
        THeader h = *THeader::FromBytes(image);
        edit(h);
        const TBytes hb = h.ToBytes();
        std::copy(hb.begin(), hb.end(), image.begin());
        return image;
    };
    struct Case {
        std::string name;
        TBytes buffer;
    };
    std::vector<Case> cases = {
        {"count 0 under a positive total",
         Concat(edited([](TBytes& b) { PutU64(b, 0, 2); }), TBytes{3, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"total above the items", edited([](TBytes& b) { PutU64(b, 0, 3); })},
        {"total below the items", edited([](TBytes& b) { PutU64(b, 0, 1); })},
        {"count above the items", edited([&](TBytes& b) { PutU64(b, second + 1, 2); })},
        {"unknown kind", edited([](TBytes& b) { b[8] = 99; })},
        {"kind without a cache", PackCacheSections({{TTypesChain::Main, {withHeader(TBytes(223, 0), [](THeader& h) {
                                                        // Header and section name the same kind, so the
                                                        // refusal is due to the kind itself and not to a
                                                        // mismatch.
                                                        h.TypeBlock = TTypesChain::Main;
                                                    })}}})},
        {"unknown version", PackCacheSections({{TTypesChain::Transfers, {withHeader(transfer, [](THeader& h) {
                                                   h.VersionData = 2;
                                               })}}})},
        {"account of version 1", PackCacheSections({{TTypesChain::Accounts, {withHeader(account, [](THeader& h) {
                                                       // Transfers are built here as TTransferBlockV1 but
                                                       // accounts as TAccountBlockV0, so whether a version
                                                       // is known depends on the kind.
                                                       h.VersionData = 1;
                                                   })}}})},
        {"length field short", edited([&](TBytes& b) { PutU64(b, second + 9, 225); })},
        {"length field long", edited([&](TBytes& b) { PutU64(b, second + 9, 227); })},
        {"item of another kind", PackCacheSections({{TTypesChain::Transfers, {account}}})},
        {"bytes after the last section", Concat(good, TBytes{0})},
        {"Total cut", TBytes{3, 0, 0}},
    };
    // Every truncation, at every field.
    for (size_t n = 1; n < good.size(); ++n)
        cases.push_back({"cut at " + std::to_string(n), TBytes(good.begin(), good.begin() + static_cast<long>(n))});

    LogCapture log(BlockChainLogs, dir.path);
    // The cuts run from 1 to 581 bytes of the 582. A cut to 0 is left out because an empty buffer
    // is valid input.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(b->Facade().SetAllCacheTrx(c.buffer), -1);
        // A fault late in the buffer must also keep out the items before it. A cut inside the
        // transfer leaves the account section whole, yet the account is not cached: the layout is
        // checked to the end before the first item is stored.
        for (TTypesChain kind : kCacheSectionOrder) EXPECT_EQ(b->Cached(kind), 0u) << TypesChainToStr(kind);
    }
    const TStrings lines = log.Lines();
    // One error line for each refused buffer, neither more nor fewer.
    ASSERT_EQ(lines.size(), cases.size());
    EXPECT_NE(lines[0].find("[TBlockChainInquiries.SetAllCacheTrx][lsError][Error: ChainCounter: 0 ERROR: "),
              std::string::npos)
        << lines[0];
    // The undamaged buffer is still accepted, which shows that the edits caused the refusals and
    // that those left the node usable.
    EXPECT_EQ(b->Facade().SetAllCacheTrx(good), 2);
}

TEST_F(CacheExchangeTest, AFailedPackingPutsEveryImageBack) {
    TNode& A = *a;
    ASSERT_TRUE(Intake(A, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 2, 10, kCoin), Wallet(0)));
    ASSERT_TRUE(Intake(A, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 3, 20, kCoin), Wallet(0)));
    ASSERT_TRUE(Intake(A, TTypesChain::Accounts, AccountRecord(Wallet(3)), Wallet(0)));
    // The picture to restore, with images in two different chains, so that putting back just one
    // of them would be noticed.
    const auto before = Caches(A);
    const TBytes late = TransferImage(Transfer(Wallet(0), 1, 2, 1, kCoin));
    // The packing step is passed in as a function, so the test can make it fail at the moment when
    // the images are out of the caches.
    EXPECT_THROW(TakeAndPackCaches(A.Link(),
                                   [&](const std::vector<TCacheSection>& s) -> TBytes {
                                       // The caches are already empty while the packing runs, so
                                       // from here until the images are put back the taken list is
                                       // what holds them.
                                       EXPECT_EQ(A.Cached(TTypesChain::Transfers), 0u);
                                       // An image cached meanwhile stays after the ones taken.
                                       A.Link().TransfersChain->SetBlock(late);
                                       // The packing step gets one section for each exchanged
                                       // chain, including those with nothing pending.
                                       EXPECT_EQ(s.size(), kCacheSectionOrder.size());
                                       throw std::runtime_error("out of memory");
                                   }),
                 std::runtime_error);
    auto expected = before;
    // GetCachedTrxs prefixes each image with its length in eight bytes, lowest first, so the 226
    // bytes of a transfer begin with 226 and seven zeros.
    const TBytes lateEntry = Concat(TBytes{226, 0, 0, 0, 0, 0, 0, 0}, late);
    expected[TTypesChain::Transfers] = Concat(expected[TTypesChain::Transfers], lateEntry);
    // Compares each exchanged chain: the account is back as well, and the late transfer follows
    // the two restored ones.
    EXPECT_EQ(Caches(A), expected);
}

// Approved pairs that cannot be packed are not made: every image the
// approval took goes back to the front of its cache, as when the cache
// exchange cannot pack, and the next approval makes them.
TEST_F(CacheExchangeTest, AnApprovalWhosePairsCannotBePackedPutsItsImagesBack) {
    TNode& A = *a;
    ASSERT_TRUE(Intake(A, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 2, 10, kCoin), Wallet(0)));
    ASSERT_TRUE(Intake(A, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 3, 20, kCoin), Wallet(0)));
    ASSERT_TRUE(Intake(A, TTypesChain::Accounts, AccountRecord(Wallet(3)), Wallet(0)));
    const TBytes late = TransferImage(Transfer(Wallet(0), 1, 2, 1, kCoin));
    auto expected = Caches(A);
    // An image cached meanwhile stays after the ones taken.
    expected[TTypesChain::Transfers] =
        Concat(expected[TTypesChain::Transfers], Concat(TBytes{226, 0, 0, 0, 0, 0, 0, 0}, late));
    struct Case {
        const char* what;
        TPairsPacker pack;
    } cases[] = {
        {"nothing packed",
         [&](TMemoryChains& batch) {
             EXPECT_EQ(batch.arrayChainPair().size(), 3u);
             EXPECT_EQ(A.Cached(TTypesChain::Transfers), 0u);
             A.Link().TransfersChain->SetBlock(late);
             return TBytes{};
         }},
        {"the packing throws", [&](TMemoryChains&) -> TBytes { throw std::runtime_error("out of memory"); }},
    };
    for (const Case& c : cases) {
        TMemoryChains batch(A.Link());
        int32_t count = 0;
        EXPECT_THROW(ApproveAndPack(batch, 1, Wallet(0).PrivKey, count, c.pack), std::runtime_error) << c.what;
        EXPECT_EQ(count, -1) << c.what;
        EXPECT_EQ(Caches(A), expected) << c.what;
    }
    int32_t count = 0;
    EXPECT_FALSE(A.Facade().ApproveBlocksToBytes2(1, Wallet(0).PrivKey, count).empty());
    EXPECT_EQ(count, 4);
}
