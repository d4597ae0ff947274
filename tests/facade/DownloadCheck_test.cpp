// A download and the chain check that follows it: the signatures the import
// tested are not tested again, a block damaged on disk after the import is
// still caught where a full check catches it, the parsed keys kept across
// imports are dropped when the account chain is cut back, and the export
// reads its blocks in runs with the same bytes and log lines as one read per
// block.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "NodeFixture.h"
#include "facade/AccountKeys.h"
#include "facade/BatchBody.h"
#include "support/FileSizeLimit.h"

namespace {

// Node A built by an initial speaker (accounts 1 to 3, two tokens, five
// transfers each signed on its own); B downloads it through the facade, as a
// full node does, C imports the same batches without the facade's records,
// as before: C's check tests every block.
struct DownloadTest : NodeTest {
    TNode a{Folder("A")};
    std::unique_ptr<TNode> b, c;
    int checks = 0;

    DownloadTest() {
        Bootstrap(a);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(Intake(a, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 2, 10 + i, kCoin), Wallet(0)));
        BeValidator();
        b = std::make_unique<TNode>(Folder("B"));
        c = std::make_unique<TNode>(Folder("C"));
        Download(0);
    }
    // A's main blocks from AFrom on into B (through the facade) and C.
    void Download(uint64_t AFrom) {
        const TBytes batch = a.Export(AFrom);
        b->Select();
        std::string error;
        EXPECT_TRUE(b->Facade().SetNewBlocks(batch, error)) << error;
        EXPECT_TRUE(c->Import(batch));
        a.Select();
    }
    // The check of AFrom to AToID on the node: its answer, console output
    // and the signature tests it made.
    struct TCheck {
        bool ok;
        std::string console;
        uint64_t tests;
        TStrings failures;  // the check's failure lines, without their times
    };
    TCheck Check(TNode& ANode, uint64_t AFrom, uint64_t ATo) {
        ANode.Select();
        LogCapture log(BlockChainLogs, Folder("check " + std::to_string(++checks)));
        const uint64_t before = ANode.Facade().CheckBlocksSignatureTests();
        testing::internal::CaptureStdout();
        TCheck r;
        r.ok = ANode.Facade().CheckBlocks(AFrom, ATo);
        r.console = testing::internal::GetCapturedStdout();
        r.tests = ANode.Facade().CheckBlocksSignatureTests() - before;
        for (const std::string& line : log.Lines())
            if (line.find("CheckBlocks:") != std::string::npos || line.find(".CheckBlock]") != std::string::npos)
                r.failures.push_back(line.substr(line.find("][")));
        a.Select();
        return r;
    }
};

// Where the image of block ANumber of AKind lies in the node's data file.
size_t ImageOffset(TNode& ANode, TTypesChain AKind, uint64_t ANumber) {
    TBaseChain& chain = *ANode.Link().ChainOf(AKind);
    const TBytes image = chain.GetBlock(ANumber)->GetData();
    const TBytes file = ReadFileBytes(chain.Path());
    const auto at = std::search(file.begin(), file.end(), image.begin(), image.end());
    EXPECT_NE(at, file.end());
    return static_cast<size_t>(at - file.begin());
}

// Flips one byte of the node's data file of AKind, behind the chain's back.
void Damage(TNode& ANode, TTypesChain AKind, size_t AOffset) {
    const std::string path = ANode.Link().ChainOf(AKind)->Path();
    TBytes file = ReadFileBytes(path);
    ASSERT_LT(AOffset, file.size());
    file[AOffset] ^= 0x5A;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(file.data()),
                                                                   static_cast<std::streamsize>(file.size()));
}

}  // namespace

TEST_F(DownloadTest, BlocksTheImportTestedAreNotTestedAgain) {
    const uint64_t last = a.Last(TTypesChain::Main);
    const TCheck full = Check(*c, 0, last);
    const TCheck taken = Check(*b, 0, last);
    EXPECT_TRUE(full.ok);
    EXPECT_TRUE(taken.ok);
    EXPECT_EQ(taken.console, full.console);
    // Main blocks 2 to the last with the blocks they name are tested in full
    // (main block 1 has no witness). The import tests no block numbered 2 or
    // less in its chain, so main block 2, account 2, tokens 1 and 2 and
    // transfers 1 and 2 are tested again; every other block was tested by
    // the import.
    EXPECT_EQ(full.tests, 2 * (last - 1));
    EXPECT_EQ(taken.tests, 6u);
    // A's chains were written by its approvals, not by an import: all tested.
    EXPECT_EQ(Check(a, 0, last).tests, full.tests);

    // Three more transfers, downloaded and checked from where the last
    // check ended: main block 10 and its transfer were taken by that check
    // and are tested again, the new blocks are not.
    BeInitialSpeaker();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Intake(a, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 3, 1 + i, kCoin), Wallet(0)));
    BeValidator();
    Download(last + 1);
    EXPECT_EQ(Check(*c, last, last + 3).tests, 8u);
    const TCheck next = Check(*b, last, last + 3);
    EXPECT_TRUE(next.ok);
    EXPECT_EQ(next.tests, 2u);
    // A check of the same range again tests everything: each record serves once.
    EXPECT_EQ(Check(*b, last, last + 3).tests, 8u);
}

TEST_F(DownloadTest, ABlockDamagedOnDiskAfterTheImportIsCaughtWhereAFullCheckCatchesIt) {
    // Offsets in a block image: the header's Sign, a record's first bytes
    // (a transfer's amount, a token's name), an account's public key.
    constexpr size_t kSign = 58, kAmount = THeader::Size + 24, kName = THeader::Size + 8, kKey = THeader::Size + 30;
    struct Case {
        const char* what;
        TTypesChain kind;
        uint64_t number;
        size_t at;
        bool caught;  // by the full check
    } cases[] = {
        {"a main block's signature", TTypesChain::Main, 8, kSign, true},
        {"a token's record", TTypesChain::Tokens, 2, kName, true},
        {"an account's key", TTypesChain::Accounts, 1, kKey, true},
        // A version-1 block is tested by its statement, not its record.
        {"a transfer's record", TTypesChain::Transfers, 3, kAmount, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // B downloads through the facade, C imports without its records.
        auto taken = std::make_unique<TNode>(Folder(std::string(k.what) + " B"));
        std::string error;
        EXPECT_TRUE(taken->Facade().SetNewBlocks(a.Export(0), error)) << error;
        auto full = std::make_unique<TNode>(Folder(std::string(k.what) + " C"));
        EXPECT_TRUE(full->Import(a.Export(0)));
        a.Select();
        for (TNode* n : {taken.get(), full.get()}) Damage(*n, k.kind, ImageOffset(*n, k.kind, k.number) + k.at);
        const uint64_t last = a.Last(TTypesChain::Main);
        const TCheck want = Check(*full, 0, last), got = Check(*taken, 0, last);
        EXPECT_EQ(want.ok, !k.caught);
        EXPECT_EQ(got.ok, want.ok);
        EXPECT_EQ(got.console, want.console);
        EXPECT_EQ(got.failures, want.failures);
        EXPECT_EQ(got.failures.empty(), !k.caught) << JoinStrings(got.failures, "\n");
    }
}

TEST_F(DownloadTest, TheKeyCacheIsDroppedWhenTheAccountChainIsCutBack) {
    // Account 4 as X registers it (Wallet 3) and as Y does (another wallet).
    const TWallet other = TWallet::Create();
    auto accountFour = [&](const std::string& name, const TWallet& w) {
        TNode n(Folder(name));
        EXPECT_TRUE(n.Import(a.Export(0)));
        BeInitialSpeaker();
        WalletID = 1;
        EXPECT_TRUE(Intake(n, TTypesChain::Accounts, AccountRecord(w), Wallet(0)));
        BeValidator();
        a.Select();
        return n.Link().AccountsChain->GetBlock(4);
    };
    const auto x = accountFour("X", Wallet(3)), y = accountFour("Y", other);

    TAccountKeyCache cache;
    TAccountChain& accounts = *a.Link().AccountsChain;
    ASSERT_TRUE(cache.Get(a.Link(), 1));
    EXPECT_EQ(cache.Size(), 1u);
    ASSERT_TRUE(accounts.WriteApprovedBlock(*x));
    ASSERT_EQ(cache.Get(a.Link(), 4)->Bytes(), Wallet(3).PubKey);
    {
        // The account chain's file cannot grow: its flush fails and account
        // 4 is gone.
        FileSizeLimit disk(std::filesystem::file_size(accounts.Path()));
        EXPECT_FALSE(accounts.Flush());
    }
    EXPECT_EQ(a.Last(TTypesChain::Accounts), 3u);
    EXPECT_EQ(cache.Get(a.Link(), 4), nullptr);
    EXPECT_EQ(cache.Size(), 0u);  // every key went with the cut-back
    ASSERT_TRUE(accounts.WriteApprovedBlock(*y));
    ASSERT_TRUE(accounts.Flush());
    ASSERT_TRUE(cache.Get(a.Link(), 4));
    EXPECT_EQ(cache.Get(a.Link(), 4)->Bytes(), other.PubKey);
}

TEST_F(DownloadTest, ExportsReadInRunsGiveTheBytesAndLinesOfOneReadPerBlock) {
    // A main block naming kind 7, which has no chain, ends the chain.
    BeInitialSpeaker();
    WalletID = 1;
    ASSERT_TRUE(a.Facade().RegisterInMainChain(TTypesChain::VoteRequest, 1, THash{}, Wallet(0)));
    BeValidator();
    const uint64_t last = a.Last(TTypesChain::Main);
    const std::string logs = Paths.load()->GetPathLog();
    struct Case {
        uint64_t from, to;
    } cases[] = {{0, 10}, {2, 7}, {5, 5}, {3, last}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.from) + " to " + std::to_string(k.to));
        std::filesystem::remove(logs + "/TMemoryChains.GetBlocks.log");
        std::filesystem::remove(logs + "/BlockChain.MemoryChains.log");
        // The old way: each pair read on its own, each line written alone.
        ByteWriter body;
        std::string lines, error;
        for (uint64_t i = k.from; i <= k.to && error.empty(); ++i) {
            TChainPair pair;
            try {
                pair.SetID(a.Link(), i);
            } catch (const std::exception& e) {
                error = e.what();
                break;
            }
            lines += "[GetBlocks][lsAllert][Message: i: " + std::to_string(i) +
                     " buf.Len: " + std::to_string(pair.Len()) + "]\r\n";
            ASSERT_TRUE(AppendEntry(body, pair));
        }
        TMemoryChains exporter(a.Link());
        const TBytes got = exporter.GetBlocksIntervalToBytes(k.from, k.to);
        if (error.empty()) {
            ASSERT_FALSE(got.empty());
            const TBuferHeader header = TBuferHeader::FromBytes(got);
            EXPECT_EQ(TBytes(got.begin() + static_cast<std::ptrdiff_t>(header.Len()), got.end()), body.Bytes());
            EXPECT_EQ(header.IDIntervalBegin, k.from);
            EXPECT_EQ(header.IDIntervalEnd, k.to);
        } else {
            EXPECT_TRUE(got.empty());
            EXPECT_NE(ReadFileText(logs + "/BlockChain.MemoryChains.log")
                          .find("[TMemoryChains.GetBlocksIntervalToBytes][lsError][Error: ERROR: " + error + "]"),
                      std::string::npos);
        }
        // The same lines in the same order, times aside.
        std::string written;
        std::istringstream in(ReadFileText(logs + "/TMemoryChains.GetBlocks.log"));
        for (std::string line; std::getline(in, line);) written += line.substr(line.find("][") + 1) + "\n";
        std::string want;
        std::istringstream expected(lines);
        for (std::string line; std::getline(expected, line);) want += line + "\n";
        EXPECT_EQ(written, want);
    }
}
