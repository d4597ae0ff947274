// The record layouts, block texts and approval rules of the mining, mined,
// service, service-result, multi-signature, voting-result and commission
// chains.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "chain/CommissionChain.h"
#include "chain/MinedChain.h"
#include "chain/MiningChain.h"
#include "chain/MultiSignChain.h"
#include "chain/ServiceChain.h"
#include "chain/ServiceResultChain.h"
#include "chain/VotingResultChain.h"
#include "wallet/WalletCore.h"
#include "TestKind.h"
#include "support/FileSizeLimit.h"

namespace {

// Builds the value from its lowest byte up, the order in which the images store numbers: bytes 11
// 11 and six zeros give 0x1111. The cast precedes the shift, because shifting an int by 32 or more
// is undefined. An offset too near the end makes at() throw.
uint64_t U64At(const TBytes& b, size_t off) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v |= static_cast<uint64_t>(b.at(off + i)) << (8 * i);
    return v;
}

// Gives 64 equal bytes rather than a real signature, enough to check placement or to hand
// SignBlock3 a ready one.
TSignedHash SignOf(uint8_t fill) {
    TSignedHash s;
    s.data.fill(fill);
    return s;
}

// One kind: its filled image, and where each field must lie.
struct LayoutCase {
    const char* name;
    TTypesChain kind;
    size_t imageSize;
    // Held as functions, so the images are made when the test calls them, after the fixture has
    // chosen the network.
    std::function<TBytes()> genesis;
    std::function<TBytes()> filledImage;
    std::vector<std::pair<size_t, uint64_t>> u64At;  // 64-bit fields by image offset
    size_t signAt;                                   // OwnerSign, filled with 0xAB
    std::vector<std::pair<size_t, std::string>> textAt = {};  // names, padding included
};

// Within a kind the numbers differ, so two fields that changed places would be noticed. The
// signature closes the image: signAt plus 64 gives imageSize, as 130 + 64 = 194 for Mining.
std::vector<LayoutCase> LayoutCases() {
    return {
        {"Mining", TTypesChain::Mining, 194, TMiningBlockV0::GenerateInitBlock,
         [] {
             TMiningTrxV0 t;
             t.MiningInfo.OwnerID = 0x1111;
             t.OwnerSign = SignOf(0xAB);
             return TMiningBlockV0(t, THash{}).GetData();
         },
         {{122, 0x1111}},
         130},
        {"Mined", TTypesChain::Mined, 210, TMinedBlockV0::GenerateInitBlock,
         [] {
             TMinedTrxV0 t;
             // The empty braces fill the first slot of the aggregate and take no room in the
             // image: the three numbers land at 122, 130 and 138.
             t.MinedInfo = {{}, 0x21, 0x22, 0x23};
             t.OwnerSign = SignOf(0xAB);
             return TMinedBlockV0(t, THash{}).GetData();
         },
         {{122, 0x21}, {130, 0x22}, {138, 0x23}},
         146},
        {"Service", TTypesChain::Service, 234, TServiceBlockV0::GenerateInitBlock,
         [] {
             TServiceV0 t;
             t.ServiceInfo.Owner = 0x31;
             // A name takes 32 bytes, 130 to 161: seven letters and 25 zeros. That puts the time
             // at 162 and the signature at 170.
             t.ServiceInfo.Name = TName::FromString("weather");
             t.ServiceInfo.UnixTime = 0x33;
             t.OwnerSign = SignOf(0xAB);
             return TServiceBlockV0(t, THash{}).GetData();
         },
         {{122, 0x31}, {162, 0x33}},
         170,
         {{130, std::string("weather") + std::string(25, '\0')}}},
        {"ServiceResult", TTypesChain::ServiceResult, 302, TServiceResultBlockV0::GenerateInitBlock,
         [] {
             TServiceResultV0 t;
             t.ServiceResultInfo.ID = 0x41;
             // The data runs from 130 to 229. Reading eight bytes at 130 and at 222 pins both
             // ends, and the time follows at 230.
             t.ServiceResultInfo.Data.fill(0x42);
             t.ServiceResultInfo.UnixTime = 0x43;
             t.OwnerSign = SignOf(0xAB);
             return TServiceResultBlockV0(t, THash{}).GetData();
         },
         {{122, 0x41}, {130, 0x4242424242424242}, {222, 0x4242424242424242}, {230, 0x43}},
         238},
        {"MultiSign", TTypesChain::MultiSigns, 562, TMultiSignBlockV0::GenerateInitBlock,
         [] {
             TMultiSignTrxV0 t;
             t.MultiSignInfo.ValID = 0x51;
             t.MultiSignInfo.BeginBlock = 0x52;
             t.MultiSignInfo.EndBlock = 0x53;
             t.MultiSignInfo.SignLastBlock.Data.fill(0x54);
             for (size_t i = 0; i < 8; ++i) {
                 // An item is an 8-byte number and a 32-byte sign. Item 7 starts at 178 + 7 * 40 =
                 // 458, its sign at 466, and the last eight bytes of that sign at 490, right
                 // before the signature at 498.
                 t.MultiSignInfo.SetValSign.Items[i].ValID = static_cast<int64_t>(0x60 + i);
                 t.MultiSignInfo.SetValSign.Items[i].Sign.Data.fill(static_cast<uint8_t>(0x70 + i));
             }
             t.OwnerSign = SignOf(0xAB);
             return TMultiSignBlockV0(t, THash{}).GetData();
         },
         {{122, 0x51}, {130, 0x52}, {138, 0x53}, {146, 0x5454545454545454}, {178, 0x60},
          {186, 0x7070707070707070}, {178 + 7 * 40, 0x67}, {178 + 7 * 40 + 8 + 24, 0x7777777777777777}},
         498},
        {"VotingResult", TTypesChain::VotingResults, 219, TVotingResultBlockV0::GenerateInitBlock,
         [] {
             TVotingResultTrxV0 t;
             // The flag takes a single byte, at 154, which moves the signature to 155. It is too
             // narrow for u64At, so the next test checks it.
             t.VotingResultInfo = {{}, 0x81, 0x82, 0x83, 0x84, true};
             t.OwnerSign = SignOf(0xAB);
             return TVotingResultBlockV0(t, THash{}).GetData();
         },
         {{122, 0x81}, {130, 0x82}, {138, 0x83}, {146, 0x84}},
         155},
        {"Commission", TTypesChain::Commissions, 234, TCommissionBlockV0::GenerateInitBlock,
         [] {
             TCommissionTrxV0 t;
             t.CommissionInfo = {{}, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96};
             t.OwnerSign = SignOf(0xAB);
             return TCommissionBlockV0(t, THash{}).GetData();
         },
         {{122, 0x91}, {130, 0x92}, {138, 0x93}, {146, 0x94}, {154, 0x95}, {162, 0x96}},
         170},
    };
}

struct ChainKindsTest : ChainFixture {};

}  // namespace

TEST_F(ChainKindsTest, RecordLayoutsAndGenesisImages) {
    for (const LayoutCase& c : LayoutCases()) {
        SCOPED_TRACE(c.name);
        const TBytes genesis = c.genesis();
        ASSERT_EQ(genesis.size(), c.imageSize);
        EXPECT_EQ(static_cast<int64_t>(genesis.size()), BlockSizeByType(c.kind, 0));
        // A genesis image is zero but for the kind in byte 8 and the ones in bytes 10 to 41, so
        // the record and its signature are zero too.
        TBytes expectGenesis(c.imageSize, 0);
        expectGenesis[8] = static_cast<uint8_t>(c.kind);
        std::fill(expectGenesis.begin() + 10, expectGenesis.begin() + 42, 0x01);  // TESTNET
        EXPECT_EQ(genesis, expectGenesis);

        const TBytes image = c.filledImage();
        ASSERT_EQ(image.size(), c.imageSize);
        EXPECT_EQ(image[8], static_cast<uint8_t>(c.kind));
        EXPECT_EQ(image[9], 0);
        for (const auto& [off, v] : c.u64At) EXPECT_EQ(U64At(image, off), v) << "offset " << off;
        for (const auto& [off, text] : c.textAt)
            EXPECT_EQ(std::string(image.begin() + static_cast<ptrdiff_t>(off),
                                  image.begin() + static_cast<ptrdiff_t>(off + text.size())),
                      text);
        // Comparing up to the end also proves that nothing follows the 64 signature bytes.
        EXPECT_EQ(TBytes(image.begin() + static_cast<ptrdiff_t>(c.signAt), image.end()), TBytes(64, 0xAB));
    }
}

TEST_F(ChainKindsTest, VotingResultByteAndTimeAndTexts) {
    TVotingResultTrxV0 t;
    t.VotingResultInfo.VotingOwnerResult = true;
    // One day in seconds, hence 02.01.1970 in the text.
    t.VotingResultInfo.VotingTime = 86400;
    const TVotingResultBlockV0 vote(t, THash{});
    EXPECT_EQ(vote.Header.UnixTime, 0);  // the one kind whose blocks keep time 0
    EXPECT_EQ(vote.GetData()[154], 1);
    const std::string text = vote.GetString();
    EXPECT_TRUE(text.starts_with("VotingResult. Header.\r\nHeader: "));
    EXPECT_NE(text.find("\r\nVotingResult. Data.\r\nVotingID: 0\r\nVotingTime: 02.01.1970 00:00:00\r\n"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with("\r\nVotingOwnerResult: -1"));
    t.VotingResultInfo.VotingOwnerResult = false;
    EXPECT_TRUE(TVotingResultBlockV0(t, THash{}).GetString().ends_with("VotingOwnerResult: 0"));
    // A received image keeps its byte as it came: its hash and signature
    // cover it.
    for (uint8_t byte : {0x02, 0xFF}) {
        // A flag parsed into a bool and written back would turn 2 into 1. The block has to keep
        // the raw byte, while the text shows both values as -1.
        TBytes image = vote.GetData();
        image[154] = byte;
        TVotingResultBlockV0 received;
        ASSERT_TRUE(received.SetData(image));
        EXPECT_EQ(received.GetData(), image) << int{byte};
        EXPECT_TRUE(received.GetString().ends_with("\r\nVotingOwnerResult: -1"));
    }

    // Taken before the blocks are made, as the lower bound for the times their constructors set.
    const int64_t before = platform::UnixSecondsNow();
    EXPECT_GE(TMultiSignBlockV0(TMultiSignTrxV0{}, THash{}).Header.UnixTime, before);
    EXPECT_GE(TCommissionBlockV0(TCommissionTrxV0{}, THash{}).Header.UnixTime, before);

    TCommissionTrxV0 c;
    c.CommissionInfo.CommCreateService = UINT64_MAX;
    const std::string ctext = TCommissionBlockV0(c, THash{}).GetString();
    EXPECT_NE(ctext.find("\r\nCommCreateService: -1\r\n"), std::string::npos);  // printed signed
    EXPECT_TRUE(ctext.ends_with("-1\r\n"));
    TMinedTrxV0 m;
    m.MinedInfo = {{}, 7, 8, 0};
    EXPECT_TRUE(TMinedBlockV0(m, THash{}).GetString().ends_with(
        "Mined. Data.\r\nIDWitness: 7\r\nFromBlock: 8\r\nDateTime: 01.01.1970 00:00:00"));
}

TEST_F(ChainKindsTest, StoredOnlyChainsReadVersionZeroOnly) {
    TMultiSignChain multi("MultiSignChain");
    TCommissionChain comm("CommissionChain");
    EXPECT_EQ(comm.GetCommissions(), (std::vector<uint64_t>{0, 0, 0, 0, 0}));

    TCommissionTrxV0 c;
    // GetCommissions hands out the last five of these six numbers; the first is left out.
    c.CommissionInfo = {{}, 1, 2, 3, 4, 5, 6};
    TCommissionBlockV0 cb(c, THash{});
    // The hash and number of the last block are read just before writing, so the new block follows
    // the present end. A ready signature is passed, so an empty key is enough.
    ASSERT_TRUE(cb.SignBlock3(1, TPrivateKey{}, comm.GetLastBlockHash(), comm.GetLastBlockID(), SignOf(1)));
    ASSERT_TRUE(comm.WriteApprovedBlock(cb));
    EXPECT_EQ(comm.GetCommissions(), (std::vector<uint64_t>{2, 3, 4, 5, 6}));

    TMultiSignBlockV0 v1(TMultiSignTrxV0{}, THash{});
    // Writing accepts this version, so the block counts and becomes number 1. Reading does not:
    // GetBlock returns nothing for it, just as for block 2, which does not exist.
    v1.Header.VersionData = 1;
    ASSERT_TRUE(v1.SignBlock3(1, TPrivateKey{}, multi.GetLastBlockHash(), 0, SignOf(1)));
    ASSERT_TRUE(multi.WriteApprovedBlock(v1));
    EXPECT_EQ(multi.GetLastBlockID(), 1u);
    EXPECT_FALSE(multi.GetBlock(1));
    EXPECT_TRUE(multi.GetBlock(0));
    EXPECT_FALSE(multi.GetBlock(2));

    EXPECT_TRUE(multi.GetCacheBlocks().empty());
    // The image appears among the pending blocks, yet GetCacheCount stays 0 for this chain, so one
    // cannot be used in place of the other.
    multi.SetBlock(TMultiSignBlockV0(TMultiSignTrxV0{}, THash{}).GetData());
    EXPECT_EQ(multi.GetCacheBlocks().size(), 1u);
    EXPECT_EQ(multi.GetCacheCount(), 0u);
}

namespace {

// The image of a pending block of the record, of the given version.
template <class TBlock>
TBytes PendingOf(const typename TBlock::TrxType& t, uint8_t version) {
    // The version is changed after construction and the record keeps its layout, so a version 1
    // image differs in the header alone.
    TBlock b(t, THash{});
    b.Header.VersionData = version;
    return b.GetData();
}

// The record stays unsigned; the approval tests below show that the loop writes it all the same.
TBytes MiningImage(uint64_t owner, uint8_t version = 0) {
    TMiningTrxV0 t;
    t.MiningInfo.OwnerID = owner;
    return PendingOf<TMiningBlockV0>(t, version);
}

// The owner is fixed, so that the name alone decides whether approval takes the block.
TBytes ServiceImage(const std::string& name, uint8_t version = 0) {
    TServiceV0 t;
    t.ServiceInfo.Owner = 3;
    t.ServiceInfo.Name = TName::FromString(name);
    return PendingOf<TServiceBlockV0>(t, version);
}

TBytes ResultImage(uint64_t service, uint8_t version = 0) {
    TServiceResultV0 t;
    t.ServiceResultInfo.ID = service;
    return PendingOf<TServiceResultBlockV0>(t, version);
}

TBytes MinedImage(uint64_t from, uint8_t version = 0) {
    TMinedTrxV0 t;
    t.MinedInfo.FromBlock = from;
    return PendingOf<TMinedBlockV0>(t, version);
}

// A kind's approval: what was written first (the chain's earlier blocks),
// the pending images, and the blocks that must be written by one loop.
struct RuleCase {
    const char* name;
    std::vector<TBytes> before;
    std::vector<TBytes> pending;
    std::vector<size_t> written;  // indexes into `pending`, in block order
};

// Runs one case on a new chain: writes the earlier blocks, lets a single loop handle the pending
// images, then compares the results with the stored blocks. The cleanup builds its paths from
// chainName, so it must be the name the chain gives its files.
template <class TChain>
void RunRuleCase(const RuleCase& c, const std::string& chainName) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    std::filesystem::remove_all(Paths.load()->GetPathBlockChain() + "/" + chainName, ec);
    std::filesystem::remove_all(Paths.load()->GetPathBlockChain() + "/" + chainName + "Index", ec);
    // The fast index has to go with the chain, or it could still know names from the previous
    // case.
    std::filesystem::remove_all(Paths.load()->GetPathFastIndex() + "/" + chainName, ec);
    std::filesystem::remove_all(Paths.load()->GetPathFastIndex() + "/" + chainName + "Index", ec);
    TChain chain(chainName);
    for (const TBytes& image : c.before) chain.SetBlock(image);
    // Earlier blocks pass through approval themselves, so they must satisfy the rule too.
    ASSERT_EQ(chain.RunApproveLoop(TestSign).size(), c.before.size());
    const uint64_t first = chain.GetLastBlockID() + 1;
    for (const TBytes& image : c.pending) chain.SetBlock(image);
    const auto result = chain.RunApproveLoop(TestSign);
    // Refused images leave the cache as well; they do not wait for another loop.
    EXPECT_EQ(chain.GetCacheCount(), 0u);
    ASSERT_EQ(result.size(), c.written.size());
    // With nothing written this is first - 1, the former last number. Block 0 makes first at least
    // 1, so it cannot wrap.
    ASSERT_EQ(chain.GetLastBlockID(), first + c.written.size() - 1);
    for (size_t i = 0; i < c.written.size(); ++i) {
        EXPECT_EQ(result[i].ID, first + i);
        auto b = chain.GetBlock(first + i);
        ASSERT_TRUE(b);
        EXPECT_EQ(result[i].Hash, b->GetHash());
        // Approval fills in the header, so just the record bytes are compared. For written = {0,
        // 2} on a new chain, block 2 must hold pending image 2.
        EXPECT_EQ(b->GetDataWithoutHeader(),
                  TBytes(c.pending[c.written[i]].begin() + THeader::Size, c.pending[c.written[i]].end()));
    }
}

}  // namespace

TEST_F(ChainKindsTest, ApprovalRulesPerKind) {
    // The rule has to see blocks written in the same run: of owners 5, 5 and 6 the second 5 is
    // dropped and 6 becomes block 2. Owner 0 is accepted like another, so 0 cannot mean that there
    // is no owner.
    const std::vector<RuleCase> mining = {
        {"new owners, owner 0 included", {}, {MiningImage(5), MiningImage(0)}, {0, 1}},
        {"second block of one owner in a run", {}, {MiningImage(5), MiningImage(5), MiningImage(6)}, {0, 2}},
        {"owner already recorded", {MiningImage(5)}, {MiningImage(5)}, {}},
        {"version 1 skipped", {}, {MiningImage(7, 1), MiningImage(8)}, {1}},
    };
    for (const RuleCase& c : mining) RunRuleCase<TMiningChain>(c, "MiningChain");

    // Names are compared exactly, so a change of case or a trailing blank makes a new name. A
    // skipped version 1 block does not take its name: the version 0 delta after it is still
    // written.
    const std::vector<RuleCase> service = {
        {"name already taken", {ServiceImage("alpha")}, {ServiceImage("alpha")}, {}},
        {"two pending of one new name", {}, {ServiceImage("beta"), ServiceImage("beta")}, {0}},
        {"names differing in case", {ServiceImage("Gamma")}, {ServiceImage("gamma")}, {0}},
        {"names differing in a trailing blank", {ServiceImage("epsilon")}, {ServiceImage("epsilon ")}, {0}},
        {"the all-zero name once only", {ServiceImage("")}, {ServiceImage("")}, {}},
        {"version 1 skipped", {}, {ServiceImage("delta", 1), ServiceImage("delta")}, {1}},
    };
    for (const RuleCase& c : service) RunRuleCase<TServiceChain>(c, "ServicesChain");

    // The service number is not looked up, so 99 passes although this test creates no such service
    // here.
    const std::vector<RuleCase> results = {
        {"every result, also of a service that does not exist", {}, {ResultImage(1), ResultImage(99)}, {0, 1}},
        {"version 1 skipped", {}, {ResultImage(1, 1)}, {}},
    };
    for (const RuleCase& c : results)
        RunRuleCase<TServiceResultChain>(c, "ServicesResultChain");

    const std::vector<RuleCase> mined = {
        {"every record, consecutive numbers", {MinedImage(1)}, {MinedImage(2), MinedImage(3)}, {0, 1}},
        {"version 1 skipped", {}, {MinedImage(4, 1)}, {}},
    };
    for (const RuleCase& c : mined) RunRuleCase<TMinedChain>(c, "MinedChain");
}

TEST_F(ChainKindsTest, MiningHoldersFollowEveryWrittenBlockAndReload) {
    auto chain = std::make_unique<TMiningChain>("MiningChain");
    // Block 0 is no holder, though the owner number in its record is 0.
    EXPECT_TRUE(chain->GetQMs().empty());
    EXPECT_FALSE(chain->CheckOwner(0));
    chain->SetBlock(MiningImage(4));
    chain->SetBlock(MiningImage(2));
    ASSERT_EQ(chain->RunApproveLoop(TestSign).size(), 2u);
    // A received block is written without the rule: a duplicate stays.
    TMiningBlockV0 received;
    ASSERT_TRUE(received.SetData(MiningImage(4)));
    ASSERT_TRUE(received.SignBlock3(1, TPrivateKey{}, chain->GetLastBlockHash(), chain->GetLastBlockID(), SignOf(2)));
    ASSERT_TRUE(chain->WriteApprovedBlock(received));
    ASSERT_TRUE(chain->Flush());
    // One entry per written block in block order, so owner 4 stands there twice and nothing is
    // sorted.
    const std::vector<uint64_t> holders = {4, 2, 4};
    EXPECT_EQ(chain->GetQMs(), holders);
    EXPECT_TRUE(chain->CheckOwner(2));
    EXPECT_FALSE(chain->CheckOwner(3));

    // Closed first: in a plain assignment the new chain would open the files while the old one
    // still has them.
    chain.reset();
    chain = std::make_unique<TMiningChain>("MiningChain");
    EXPECT_EQ(chain->GetQMs(), holders);
    EXPECT_TRUE(chain->CheckOwner(4));
}

TEST_F(ChainKindsTest, ServiceIndexLookupsReopenAndCatchUp) {
    const auto open = [] {
        return std::make_unique<TServiceChain>("ServicesChain");
    };
    auto chain = open();
    // 0 means that no such service exists. The number is free for that, since block 0 is the
    // genesis and the first service is block 1.
    EXPECT_EQ(chain->GetIDService("alpha"), 0u);
    for (const char* n : {"alpha", "beta", "gamma"}) chain->SetBlock(ServiceImage(n));
    ASSERT_EQ(chain->RunApproveLoop(TestSign).size(), 3u);
    // Used on the live chain, the reopened one and the one with a rebuilt index, which must give
    // the same answers.
    const auto check = [](TServiceChain& c) {
        EXPECT_EQ(c.GetIDService("alpha"), 1u);
        EXPECT_EQ(c.GetIDService("gamma"), 3u);
        EXPECT_EQ(c.GetIDService("delta"), 0u);
        EXPECT_EQ(TrimText(c.GetServiceName(2).ToString()), "beta");
        EXPECT_TRUE(c.GetServiceName(4).IsEmpty());
    };
    check(*chain);
    chain.reset();
    chain = open();
    check(*chain);

    // An index that lost its files is built again from the chain.
    chain.reset();
    // Both files of the index go while the chain's own files stay, so the names can come from the
    // blocks alone.
    std::filesystem::remove(Paths.load()->GetPathFastIndex() + "/ServicesChain");
    std::filesystem::remove(Paths.load()->GetPathFastIndex() + "/ServicesChainIndex");
    chain = open();
    check(*chain);
}

TEST_F(ChainKindsTest, AFailedChainFlushTakesBackWhatTheIndexesTookFromItsBlocks) {
    auto mining = std::make_unique<TMiningChain>();
    auto service = std::make_unique<TServiceChain>();
    mining->SetBlock(MiningImage(4));
    ASSERT_EQ(mining->RunApproveLoop(TestSign).size(), 1u);
    service->SetBlock(ServiceImage("alpha"));
    ASSERT_EQ(service->RunApproveLoop(TestSign).size(), 1u);
    {
        // Both data files are at or past the limit; the indexes stay below it.
        FileSizeLimit full(std::filesystem::file_size(mining->Path()));
        // The limit is the size of the mining file, two images of 194 bytes or 388. The service
        // file already has 2 * 234 = 468, so neither can grow.
        mining->SetBlock(MiningImage(5));
        EXPECT_THROW(mining->RunApproveLoop(TestSign), std::runtime_error);
        service->SetBlock(ServiceImage("beta"));
        EXPECT_THROW(service->RunApproveLoop(TestSign), std::runtime_error);
    }
    // A block adds one holder here, so the holder count is also the last block number. beta is the
    // number of that service or 0, and doubles as the sign that owner 5 is present, since the test
    // writes the two together.
    const auto check = [](TMiningChain& m, TServiceChain& s, const std::vector<uint64_t>& holders, uint64_t beta) {
        EXPECT_EQ(m.GetLastBlockID(), holders.size());
        EXPECT_EQ(m.GetQMs(), holders);
        EXPECT_EQ(m.CheckOwner(5), beta != 0);
        EXPECT_EQ(s.GetIDService("alpha"), 1u);
        EXPECT_EQ(s.GetIDService("beta"), beta);
    };
    // Had owner 5 or beta stayed in an index, the repeated approvals below would refuse them as
    // duplicates.
    check(*mining, *service, {4}, 0);
    mining->SetBlock(MiningImage(5));
    ASSERT_EQ(mining->RunApproveLoop(TestSign).size(), 1u);
    service->SetBlock(ServiceImage("beta"));
    ASSERT_EQ(service->RunApproveLoop(TestSign).size(), 1u);
    check(*mining, *service, {4, 5}, 2);
    // Both are closed so that the last check opens the chains from their files and not beside live
    // objects.
    mining.reset();
    service.reset();
    check(*std::make_unique<TMiningChain>(), *std::make_unique<TServiceChain>(), {4, 5}, 2);
}

TEST_F(ChainKindsTest, AMinedApprovalThatFailsClearsTheTriggerToo) {
    TMinedChain mined("MinedChain");
    TMinedTrxV0 t;
    t.MinedInfo = {{}, 12, 40, 1000};
    mined.SetBlock(TMinedBlockV0(t, THash{}).GetData());
    // A global flag, set by hand so that the check at the end can see the failed approval clear
    // it.
    MiningTriggered = true;
    {
        FileSizeLimit full(std::filesystem::file_size(mined.Path()));  // the flush fails
        EXPECT_THROW(mined.ApproveBlocks(TestWallet()), std::runtime_error);
    }
    EXPECT_FALSE(MiningTriggered);
}

TEST_F(ChainKindsTest, WalletApprovalsSignAndMinedClearsTheTrigger) {
    const TWallet wallet = TWallet::Create();
    ASSERT_FALSE(wallet.IsEmpty());
    const uint64_t savedID = WalletID;
    // WalletID is global, so its former value is put back at the end for the tests that follow.
    WalletID = 12;
    TMinedChain mined("MinedChain");
    TMinedTrxV0 t;
    t.MinedInfo = {{}, 12, 40, 1000};
    // Signed before the block is built, so that the pending image carries the signature.
    ASSERT_TRUE(t.SignTrx(wallet));
    EXPECT_TRUE(t.CheckTrx(wallet.PubKey.View()));
    EXPECT_FALSE(t.CheckTrx(TWallet::Create().PubKey.View()));
    EXPECT_FALSE(t.CheckTrx(TByteView()));
    mined.SetBlock(TMinedBlockV0(t, THash{}).GetData());
    MiningTriggered = true;
    const auto result = mined.ApproveBlocks(wallet);
    EXPECT_FALSE(MiningTriggered);
    ASSERT_EQ(result.size(), 1u);
    auto b = mined.GetKindBlock(1);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Header.WitnessID, 12u);
    EXPECT_EQ(b->Trx.MinedInfo.FromBlock, 40u);
    // The signature still checks after approval has filled in the header, so it does not depend on
    // the header's final values.
    EXPECT_TRUE(b->Trx.CheckTrx(wallet.PubKey.View()));
    WalletID = savedID;
}
