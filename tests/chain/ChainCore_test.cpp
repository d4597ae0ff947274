/*
 * Starts the whole core on an empty work folder and checks the files it creates, what a restart
 * keeps, and how it behaves when a chain can't be opened. Constructing TBlockChainCore opens the
 * eleven chains, which are then reached by kind through its TLinkChain. The expected names, kinds
 * and sizes stand in two tables, so a change of disk format shows up here. Cores are closed by
 * leaving a scope before the files are read or another core is started.
 */
#include "chain/BlockChainCore.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "chain/AccountChain.h"
#include "chain/CommissionChain.h"
#include "chain/MainChain.h"
#include "chain/MinedChain.h"
#include "chain/MiningChain.h"
#include "chain/MultiSignChain.h"
#include "chain/ServiceChain.h"
#include "chain/ServiceResultChain.h"
#include "chain/TokensChain.h"
#include "chain/TransferChain.h"
#include "chain/VotingResultChain.h"
#include "ChainFixture.h"

namespace {

struct ChainCase {
    const char* name;
    TTypesChain kind;
    // Size of one block image, header included: 122 + 101 = 223 for the main chain.
    size_t imageSize;
    const char* className;
};

// The eleven chains in the order they are created.
const std::vector<ChainCase> kChains = {
    {"MainChain", TTypesChain::Main, 223, "TMainChain"},
    {"AccountChain", TTypesChain::Accounts, 314, "TAccountChain"},
    {"MultiSignChain", TTypesChain::MultiSigns, 562, "TMultiSignChain"},
    {"VotingResultChain", TTypesChain::VotingResults, 219, "TVotingResultChain"},
    {"\xD0\xA1ommissionChain", TTypesChain::Commissions, 234, "TCommissionChain"},
    {"TokensChain", TTypesChain::Tokens, 256, "TTokensChain"},
    {"TransfersChain", TTypesChain::Transfers, 226, "TTransferChain"},
    {"MiningChain", TTypesChain::Mining, 194, "TMiningChain"},
    {"ServicesChain", TTypesChain::Service, 234, "TServiceChain"},
    {"ServicesResultChain", TTypesChain::ServiceResult, 302, "TServiceResultChain"},
    {"MinedChain", TTypesChain::Mined, 210, "TMinedChain"},
};

// The four fast indexes and their image sizes.
const std::vector<std::pair<const char*, size_t>> kFastIndexes = {
    {"AccountChain", 162}, {"TokensChain", 138}, {"TransfersChain", 146}, {"ServicesChain", 162}};

// One entry of a chain's Index file: image size, kind, version and the offset where the image
// starts. The genesis block is version 0 at offset 0.
TBytes IndexRecord(uint64_t size, TTypesChain kind, uint8_t version, int32_t start) {
    return ToBytesOf(TIndexData{size, kind, version, start});
}

// A ready-made signature lets SignBlock3 work with an empty private key.
TSignedHash FixedSign() {
    TSignedHash s;
    s.data.fill(0x5E);
    return s;
}

// Signs `block` over the chain's last block and writes it as a received block.
void WriteReceived(TBaseChain& chain, TBaseBlock& block) {
    // The last hash and ID are read at the moment of signing, so blocks must be signed and written
    // one after another. A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(block.SignBlock3(3, TPrivateKey{}, chain.GetLastBlockHash(), chain.GetLastBlockID(), FixedSign()));
    ASSERT_TRUE(chain.WriteApprovedBlock(block));
    ASSERT_TRUE(chain.Flush());
}

// The core starts in a work folder without a chain folder.
struct ChainCoreTest : ChainFixture {
    // The plain remove deletes only an empty folder, so it would throw if the fixture had already
    // put files there.
    ChainCoreTest() { std::filesystem::remove(Paths.load()->GetPathBlockChain()); }
};

}  // namespace

TEST_F(ChainCoreTest, FirstStartCreatesEveryChainAndASecondStartOpensThemUnchanged) {
    {
        // Declared before the core so that it catches anything logged during construction.
        const LogCapture log(BlockChainLogs, dir.path);
        TBlockChainCore core;
        EXPECT_EQ(log.Text(), "") << "creating files is no repair";
        const TLinkChain& link = core.LinkChain();
        ASSERT_TRUE(link.IsOk());
        EXPECT_EQ(core.Inquiries().LinkChain(), link);
        for (const ChainCase& c : kChains) {
            SCOPED_TRACE(c.name);
            TBaseChain* chain = link.ChainOf(c.kind);
            ASSERT_TRUE(chain);
            // Compares the text of the names, not the pointers.
            EXPECT_STREQ(chain->ClassName(), c.className);
            EXPECT_EQ(chain->Name(), c.name);
            EXPECT_EQ(link.GetLastIDBlock(c.kind), 0u);
            TBytes genesis(c.imageSize, 0);
            // The kind is at offset 8 and the hash of repeated 0x01 at offsets 10 to 41; all else
            // stays zero.
            genesis[8] = static_cast<uint8_t>(c.kind);
            std::fill(genesis.begin() + 10, genesis.begin() + 42, 0x01);
            EXPECT_EQ(ReadFileBytes(ChainFile(c.name)), genesis);
            EXPECT_EQ(ReadFileBytes(ChainFile(std::string(c.name) + "Index")),
                      IndexRecord(c.imageSize, c.kind, 0, 0));
        }
        for (const auto& [name, size] : kFastIndexes) {
            SCOPED_TRACE(name);
            EXPECT_EQ(FileSize(FastFile(name)), size);
            // A new fast index also holds a single image, so its Index file is one record long.
            EXPECT_EQ(FileSize(FastFile(std::string(name) + "Index")), TIndexData::RecordSize);
        }
    }
    // Taken after the first core is closed, so no buffered write can make the comparison differ.
    const auto first = Snapshot();
    { TBlockChainCore core; }
    EXPECT_EQ(Snapshot(), first);
}

// Temporary files a kill left in the chain and fast-index folders are
// removed at the next start; nothing else is.
TEST_F(ChainCoreTest, LeftoverTemporaryFilesAreRemovedAtStart) {
    { TBlockChainCore core; }
    const auto clean = Snapshot();
    // Two leftovers in each of the two folders, four files in all.
    for (const std::string& folder : {Paths.load()->GetPathBlockChain(), Paths.load()->GetPathFastIndex()})
        for (const char* name : {"TransfersChainState.tmp.aB3dE9", "MainChainIndex.tmp.ZZZZZZ"})
            WriteFileBytes(folder + "/" + name, TBytes(9, 1));
    // This name contains ".tmp." too, but that alone must not get a file deleted.
    const std::string other = Paths.load()->GetPathFastIndex() + "/notes.tmp.1";
    WriteFileBytes(other, TBytes(1, 1));
    { TBlockChainCore core; }
    auto after = Snapshot();
    // Erasing one entry proves the file survived and takes it out, so the rest must match the
    // earlier snapshot exactly.
    EXPECT_EQ(after.erase(other), 1u);
    EXPECT_EQ(after, clean);
}

// The first letter is U+0421, two bytes in UTF-8, and looks just like a Latin C. It is part of the
// file names on disk, so retyping it in Latin would make the core look for files that don't exist.
TEST_F(ChainCoreTest, TheCommissionChainsNameBeginsWithCyrillicEs) {
    const std::string name = ChainNames::Commission;
    // Guards the two index reads below.
    ASSERT_GE(name.size(), 2u);
    EXPECT_EQ(static_cast<uint8_t>(name[0]), 0xD0);
    EXPECT_EQ(static_cast<uint8_t>(name[1]), 0xA1);
    EXPECT_EQ(name.substr(2), "ommissionChain");
    TBlockChainCore core;
    EXPECT_TRUE(std::filesystem::exists(ChainFile(name)));
    EXPECT_TRUE(std::filesystem::exists(ChainFile(name + "Index")));
    EXPECT_FALSE(std::filesystem::exists(ChainFile("CommissionChain")));
}

// The mining chain is eighth in creation order, so seven chains are already open when it fails.
// The constructor must throw as a whole and release them, or the second attempt could not open the
// same files.
TEST_F(ChainCoreTest, AChainThatCannotBeOpenedStopsTheWholeCore) {
    // A folder where the mining chain's data file belongs.
    std::filesystem::create_directories(ChainFile("MiningChain"));
    try {
        TBlockChainCore core;
        FAIL() << "the core opened without its mining chain";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("BlockChain files not exists. ERROR: ")) << e.what();
    }
    // The chains opened before it were released: once the fault is gone the
    // core opens.
    std::filesystem::remove(ChainFile("MiningChain"));
    TBlockChainCore core;
    EXPECT_TRUE(core.LinkChain().IsOk());
}

// Writes one block to each of ten chains plus a main block for each, closes the core, and compares
// everything after a restart. It checks the stored images and also the lookups, balances and lists
// that a new core must derive from them.
TEST_F(ChainCoreTest, BlocksWrittenToAllElevenChainsAreThereAfterReopening) {
    TAccountTrxV0 account;
    account.AccountInfo.PublicKey.data.fill(0x11);
    account.AccountInfo.Address.data.fill(0x22);
    TTokensTrxV0 token;
    token.TokensInfo.Symbol = TSymbol::FromString("ABC");
    token.TokensInfo.Decimals = 2;
    TTransferTrxV0 transfer;
    transfer.TransferInfo.DirectFrom = 0;
    // Account 1 and token 1 are the blocks written ahead of this one, so the transfer refers to
    // records that exist.
    transfer.TransferInfo.DirectTo = 1;
    transfer.TransferInfo.Amount = 500;
    transfer.TransferInfo.TokenID = 1;
    TMiningTrxV0 mining;
    mining.MiningInfo.OwnerID = 1;
    TServiceV0 service;
    service.ServiceInfo.Owner = 1;
    service.ServiceInfo.Name = TName::FromString("weather");
    TServiceResultV0 result;
    result.ServiceResultInfo.ID = 1;
    result.ServiceResultInfo.Data.fill(0x33);
    TMinedTrxV0 mined;
    mined.MinedInfo = {{}, 1, 7, 1000};
    TMultiSignTrxV0 multi;
    multi.MultiSignInfo.EndBlock = 9;
    TVotingResultTrxV0 vote;
    vote.VotingResultInfo.VotingOwnerResult = true;
    TCommissionTrxV0 commission;
    commission.CommissionInfo.CommCreateToken = 40;

    std::map<TTypesChain, TBytes> written;
    {
        TBlockChainCore core;
        const TLinkChain& link = core.LinkChain();
        TAccountBlockV0 b1(account, THash{});
        TTokensBlockV0 b2(token, THash{});
        TTransferBlockV0 b3(transfer, THash{});
        TMultiSignBlockV0 b4(multi, THash{});
        TVotingResultBlockV0 b5(vote, THash{});
        TCommissionBlockV0 b6(commission, THash{});
        TMiningBlockV0 b8(mining, THash{});
        TServiceBlockV0 b10(service, THash{});
        TServiceResultBlockV0 b11(result, THash{});
        TMinedBlockV0 b12(mined, THash{});
        // Pointers to the common base let one loop handle ten block types. Accounts and tokens
        // come before the transfer that uses them.
        for (TBaseBlock* b : std::initializer_list<TBaseBlock*>{&b1, &b2, &b3, &b4, &b5, &b6, &b8, &b10, &b11, &b12}) {
            const TTypesChain kind = b->Header.TypeBlock;
            SCOPED_TRACE(TypesChainToStr(kind));
            WriteReceived(*link.ChainOf(kind), *b);
            // Copied after the write, because signing has by then filled in number, hash and
            // signature.
            written[kind] = b->GetData();
            // Every block is recorded by a main block that names it.
            TMainTrxV0 m;
            m.MainInfo.IDChain = static_cast<uint8_t>(kind);
            // Every chain held only its genesis block, so the new one is number 1.
            m.MainInfo.IDBlock = 1;
            m.MainInfo.HashBlock = b->GetHash();
            TMainBlockV0 mb(m, THash{});
            WriteReceived(*link.MainChain, mb);
        }
        // Ten blocks were recorded, so the last main block is number 10; it is the only main image
        // kept for comparison.
        written[TTypesChain::Main] = link.GetBlock(TTypesChain::Main, 10)->GetData();
    }
    // A new core after the scope above, so what follows can come only from the files.
    TBlockChainCore core;
    const TLinkChain& link = core.LinkChain();
    for (const auto& [kind, image] : written) {
        SCOPED_TRACE(TypesChainToStr(kind));
        const uint64_t last = kind == TTypesChain::Main ? 10 : 1;
        EXPECT_EQ(link.GetLastIDBlock(kind), last);
        const auto b = link.GetBlock(kind, last);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->GetData(), image);
        EXPECT_EQ(b->Header.IDBlock, last);
    }
    EXPECT_EQ(link.AccountsChain->GetID(account.AccountInfo.Address), 1u);
    EXPECT_EQ(link.TokensChain->GetIDToken(TSymbol::FromString("ABC")), 1u);
    // The 500 units of token 1 sent to account 1. No balance was stored by the test itself, so
    // this shows that the transfer reached the chain's balance data.
    EXPECT_EQ(link.TransfersChain->GetBalance(1, 1), 500u);
    EXPECT_EQ(link.MiningChain->GetQMs(), std::vector<uint64_t>{1});
    EXPECT_EQ(link.ServiceChain->GetIDService("weather"), 1u);
    // The list has a fixed order in which the fee for creating a token comes fourth; fees left
    // unset read as 0.
    EXPECT_EQ(link.CommissionChain->GetCommissions(), (std::vector<uint64_t>{0, 0, 0, 40, 0}));
}
