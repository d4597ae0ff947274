// Verification of the stored chains: which ranges pass, what a failure logs,
// the progress on the console, the stop and the own default orator's backup.
#include <gtest/gtest.h>
#include <unistd.h>

#include "AppCore/Config.h"
#include "NodeFixture.h"
#include "chain/CommissionChain.h"
#include "chain/MultiSignChain.h"
#include "facade/CheckText.h"

namespace {

// The working folder moved into a test folder while it lives.
class WorkingFolder {
public:
    // saved_ is set in the initialiser list, before the move, so the destructor has the real
    // starting folder. The target is created first because current_path throws on a folder that
    // does not exist.
    explicit WorkingFolder(const std::string& AFolder) : saved_(std::filesystem::current_path()) {
        std::filesystem::create_directories(AFolder);
        std::filesystem::current_path(AFolder);
    }
    ~WorkingFolder() { std::filesystem::current_path(saved_); }

private:
    std::filesystem::path saved_;
};

// Looks at the top level alone and gives the names in no fixed order. The callers expect one name
// or none, so they need no sort.
std::vector<std::string> FilesIn(const std::string& AFolder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(AFolder))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    return names;
}

struct ChainCheckTest : NodeTest {
    // Members are initialised in declaration order, so the global is moved out before node is
    // built. The constructor body installs the test's own configuration only after that.
    std::unique_ptr<TConfig> savedConfig = std::move(Config);
    TNode node{Folder("A")};
    const TWallet& w0 = Wallet(0);

    ChainCheckTest() {
        Config = std::make_unique<TConfig>();
        Config->FTypeNet = TNET::TESTNET;
        // Accounts 1 to 3 registered by w0: its own registration is signed
        // before it has an account, so main block 1 names witness 0 and the
        // check passes over it; main blocks 2 and 3 carry witness 1.
        BeInitialSpeaker();
        WalletID = 1;
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor. A failed registration would shift the main block
        // numbers that the tests count on.
        for (size_t k = 0; k < 3; ++k)
            EXPECT_TRUE(Intake(node, TTypesChain::Accounts, AccountRecord(Wallet(k)), w0));
    }
    // The body of a destructor runs before the members are destroyed, so the former configuration
    // is back in place when node closes.
    ~ChainCheckTest() override { Config = std::move(savedConfig); }

    TBlockChainInquiries& facade() { return node.Facade(); }
    uint64_t LastMain() const { return node.Last(TTypesChain::Main); }

    // Signs ABlock as witness 1 over APrevious (the last block's hash when
    // none is given), writes it to its chain and records it in a main block.
    void WriteRecorded(TBaseBlock& ABlock, std::optional<THash> APrevious = std::nullopt) {
        // The result of ChainOf is dereferenced at once, so ABlock must be of a kind that has a
        // chain. RecordVoteRequest covers the other case without coming through here.
        TBaseChain& chain = *node.Link().ChainOf(ABlock.Header.TypeBlock);
        // APrevious changes just the hash that is signed over; the number still follows the
        // chain's last one. That lets a test store a block in its right place with a broken link
        // to its predecessor. A fatal assertion leaves this helper alone, and the calling test
        // runs on.
        ASSERT_TRUE(ABlock.SignBlock2(1, w0.PrivKey, APrevious.value_or(chain.GetLastBlockHash()),
                                      chain.GetLastBlockID()));
        ASSERT_TRUE(chain.WriteApprovedBlock(ABlock));
        ASSERT_TRUE(chain.Flush());
        // Read after the write, the last number and hash are those of ABlock itself. The main
        // block therefore matches what was stored, even when ABlock was signed over a foreign
        // hash.
        ASSERT_TRUE(facade().RegisterInMainChain(ABlock.Header.TypeBlock, chain.GetLastBlockID(),
                                                 chain.GetLastBlockHash(), w0));
    }
    // A main block naming block 1 of kind 7, which has no chain.
    void RecordVoteRequest() {
        // The kind, number and hash are taken as given, so the record is accepted with no block
        // behind it and the fault shows up in CheckBlocks.
        ASSERT_TRUE(facade().RegisterInMainChain(TTypesChain::VoteRequest, 1, THash{}, w0));
    }
    // Each transfer taken in adds one main block too: with 6 main blocks before, Transfers(2)
    // leads to 8.
    void Transfers(int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(Intake(node, TTypesChain::Transfers, TransferRecord(w0, 1, 2, 0, kCoin), w0));
    }

    // Checks and captures what went to the console.
    bool Check(uint64_t AFrom, uint64_t ATo, std::string* AConsole = nullptr) {
        return Check(node, AFrom, ATo, AConsole);
    }
    // Static, with the node as a parameter, so that a test can check a second node besides the
    // fixture's own.
    static bool Check(TNode& ANode, uint64_t AFrom, uint64_t ATo, std::string* AConsole = nullptr) {
        // The capture surrounds nothing but the call, which keeps other output out of the exact
        // comparisons. It runs even when the caller passes no AConsole, so the progress stays out
        // of the test output.
        testing::internal::CaptureStdout();
        const bool ok = ANode.Facade().CheckBlocks(AFrom, ATo);
        const std::string out = testing::internal::GetCapturedStdout();
        if (AConsole) *AConsole = out;
        return ok;
    }
};

}  // namespace

TEST_F(ChainCheckTest, RangesPassWhenEveryWitnessedBlockAndItsRecordedBlockAreSigned) {
    // Version-0 blocks of every kind are checked alike, multi-signatures,
    // voting results and commissions included.
    TMultiSignTrxV0 multi;
    multi.MultiSignInfo.ValID = 1;
    TMultiSignBlockV0 multiBlock(multi, THash{});
    WriteRecorded(multiBlock);
    TVotingResultTrxV0 vote;
    vote.VotingResultInfo.VotingID = 4;
    TVotingResultBlockV0 voteBlock(vote, THash{});
    WriteRecorded(voteBlock);
    TCommissionTrxV0 fee;
    TCommissionBlockV0 feeBlock(fee, THash{});
    WriteRecorded(feeBlock);
    Transfers(2);  // version-1 main and transfer blocks
    const uint64_t last = LastMain();
    // Three account registrations, three recorded blocks and two transfers give main blocks 1 to
    // 8. The ranges in the table below rest on these places.
    ASSERT_EQ(last, 8u);

    // Opened after the chains are filled, so the text searched below comes from the checks.
    LogCapture log(BlockChainLogs, dir.path);
    struct Case {
        uint64_t from, to;
        bool ok;
    } cases[] = {
        {0, 0, true},      // nothing to check, nothing logged
        {1, 3, true},      // accounts
        {0, last, true},   // the genesis block passed over
        {4, 6, true},      // multi-signature, voting result, commission
        {7, 8, true},      // transfers
        {5, 4, false},     // an empty range
        {last, last + 1, false},  // past the last block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        EXPECT_EQ(Check(c.from, c.to), c.ok);
    }
    // The closing bracket matters: the range from 0 to 8 also starts with AFromID 0, and it must
    // not match.
    EXPECT_EQ(log.Text().find("CheckBlocks][lsAllert][Message: AFromID: 0 AToID: 0]"), std::string::npos);
}

TEST_F(ChainCheckTest, ARangeOfBlocksWithoutAWitnessFails) {
    // A node of its own, since the fixture's already holds blocks that carry a witness. Here main
    // block 1 is the first registration and names witness 0.
    TNode b(Folder("B"));
    WalletID = 0;  // the first registration, signed before the wallet has an account
    ASSERT_TRUE(Intake(b, TTypesChain::Accounts, AccountRecord(Wallet(1)), w0));
    std::string console;
    // Both the genesis block and block 1 are passed over, so the range ends with nothing verified,
    // and that counts as a failure. No progress is shown for them, just the closing line.
    EXPECT_FALSE(Check(b, 0, 1, &console));
    EXPECT_EQ(console, "CheckBlocks: 0001/0001 100%  \n");
}

TEST_F(ChainCheckTest, AMainBlockNamingKind7FailsAndStopsTheCheck) {
    LogCapture log(BlockChainLogs, dir.path);
    // The fixture leaves three main blocks, so this record becomes block 4 and the transfer after
    // it block 5. The failing block is thus not the last one, and a stop can be told from a normal
    // end.
    RecordVoteRequest();
    Transfers(1);
    std::string console;
    // Block 1 is passed over; 2 of 5 and 3 of 5 give 40.00% and 60.00%. Block 4 fails before its
    // own progress line, yet the closing line still shows 0005/0005.
    EXPECT_FALSE(Check(1, LastMain(), &console));
    // The progress of the blocks before, an empty line, then the end.
    EXPECT_EQ(console,
              "CheckBlocks: 0002/0005 40.00%  \r"
              "CheckBlocks: 0003/0005 60.00%  \r\nCheckBlocks: 0005/0005 100%  \n");
    const std::string text = log.Text();
    EXPECT_NE(text.find("[CheckBlocks: AFromID 1, AToId 5][lsAllert][Message: Header: IDBlock :4,"),
              std::string::npos);
    // One failure gives two entries, the first with the range and this one with the block numbers.
    // With no block to read, IDBlock is 0 and AnyBlockID is the recorded number 1. The position is
    // kept so that the next two searches start inside this entry.
    const size_t second = text.find("[CheckBlocks: IDBlock 0, AnyBlockID 1][lsAllert][Message: Header: IDBlock :4,");
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(text.find("\r\nChain: VoteRequest idblock: 1 hash:", second), std::string::npos);
    EXPECT_NE(text.find("VoteRequest]", second), std::string::npos);
}

TEST_F(ChainCheckTest, ABlockSignedOverAnotherPreviousHashFailsWithBothHashesLogged) {
    TAccountTrxV0 account;
    // Wallets 0 to 2 are registered by the fixture, which makes wallet 3 the first one free.
    account.AccountInfo.PublicKey = Wallet(3).PubKey;
    account.AccountInfo.Address = Wallet(3).GetAddress();
    TAccountBlockV0 block(account, THash{});
    THash other;
    other.data.fill(9);
    // Signed over a hash of nines instead of the last account block's. The main block made for it
    // is in order, so the check gets past that one and fails on the account block.
    WriteRecorded(block, other);
    // The stored block's own hash, taken before the check so that the log can be compared with it
    // in both of its written forms.
    const THash signedHash = node.Link().AccountsChain->GetLastBlockHash();

    LogCapture log(BlockChainLogs, dir.path);
    EXPECT_FALSE(Check(1, LastMain()));
    const std::string text = log.Text();
    EXPECT_NE(text.find("[TBlockChainInquiries.CheckBlock][lsAllert][Message:  TypeBlock: 1 ACountBlockInChain: 4 "
                        "EncryptedHash <> SemiHash EncryptedHash: " +
                        signedHash.ToString()),
              std::string::npos);
    EXPECT_NE(text.find(" EncryptedHash: " + signedHash.ToHexStr() + " SemiHash: 0x"), std::string::npos);
    // A sub failure: the lines without the leading "2. ".
    EXPECT_NE(text.find("[CheckBlocks: IDBlock 4, AnyBlockID 4][lsAllert][Message: Header: IDBlock :4,"),
              std::string::npos);
    EXPECT_NE(text.find("Account. Header.\r\n"), std::string::npos);
    EXPECT_EQ(text.find("[2. CheckBlocks"), std::string::npos);
}

TEST_F(ChainCheckTest, ABlockWhoseNumberIsNotItsPlaceIsAMainFailure) {
    // A main block stored at 4 that claims number 9.
    TMainTrxV0 trx;
    trx.MainInfo.IDChain = 1;
    trx.MainInfo.IDBlock = 1;
    TMainBlockV0 main(trx, THash{});
    TMainChain& chain = *node.Link().MainChain;
    // The number signed is one above the last argument, so 8 gives 9, while the chain appends the
    // block at place 4. It is written directly because RegisterInMainChain offers no way to choose
    // the main block's number.
    ASSERT_TRUE(main.SignBlock2(1, w0.PrivKey, chain.GetLastBlockHash(), 8));
    ASSERT_TRUE(chain.WriteApprovedBlock(main));
    ASSERT_TRUE(chain.Flush());
    ASSERT_EQ(LastMain(), 4u);

    LogCapture log(BlockChainLogs, dir.path);
    EXPECT_FALSE(Check(0, 4));
    const std::string text = log.Text();
    // The header shows the claimed number 9, not the place 4. The leading "2. " marks a failure of
    // the main block itself, and both numbers in the next entry are 0 because no recorded block is
    // involved.
    EXPECT_NE(text.find("[2. CheckBlocks: AFromID 0, AToId 4][lsAllert][Message: Header: IDBlock :9,"),
              std::string::npos);
    EXPECT_NE(text.find("[2. CheckBlocks: IDBlock 0, AnyBlockID 0][lsAllert]"), std::string::npos);
}

TEST_F(ChainCheckTest, TheProgressLineOverwritesItselfUntilTheLastBlock) {
    std::string console;
    ASSERT_TRUE(Check(1, 3, &console));
    // Main block 1 is passed over, so the first line is for block 2, at 66.67%. It ends in a
    // carriage return and is overwritten by the next. Block 3 ends its line with a newline, and
    // the closing line then repeats the same text.
    EXPECT_EQ(console,
              "CheckBlocks: 0002/0003 66.67%  \r"
              "CheckBlocks: 0003/0003 100%  \n"
              "CheckBlocks: 0003/0003 100%  \n");
}

// The line's numbers: zero-padded to four digits and wider when they need
// it, the percent in hundredths rounded as printf's "%.2f" rounds the float.
TEST(CheckProgressLineTest, NumbersArePaddedAndThePercentRounded) {
    const struct {
        uint64_t Index, End;
        const char* Line;
    } cases[] = {
        {0, 3, "CheckBlocks: 0000/0003 0.00%  \r"},
        {1, 3, "CheckBlocks: 0001/0003 33.33%  \r"},
        {1, 16, "CheckBlocks: 0001/0016 6.25%  \r"},
        {1, 200, "CheckBlocks: 0001/0200 0.50%  \r"},
        {12345, 99999, "CheckBlocks: 12345/99999 12.35%  \r"},
        {9999, 10000, "CheckBlocks: 9999/10000 99.99%  \r"},
        {18446744073709551614ull, 18446744073709551615ull,
         "CheckBlocks: 18446744073709551614/18446744073709551615 100.00%  \r"},
        {10000, 10000, "CheckBlocks: 10000/10000 100%  \n"},
        {7, 5, "CheckBlocks: 0007/0005 140%  \n"},
        {0, 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckProgressLine(c.Index, c.End), c.Line) << c.Index << "/" << c.End;
}

TEST_F(ChainCheckTest, AStopRequestEndsTheCheckAtOnceAsPassed) {
    RecordVoteRequest();  // a check would fail here
    LogCapture log(BlockChainLogs, dir.path);
    // Set before the check starts. Block 4 would fail, so a passed result shows that the stop is
    // seen before that block is judged.
    facade().SetTerminated();
    std::string console;
    EXPECT_TRUE(Check(1, LastMain(), &console));
    EXPECT_EQ(console, "");
    const TStrings lines = log.Lines();
    // The start of the check is still logged, and that is the single entry; the console does not
    // even get the closing line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[CheckBlocks][lsAllert][Message: AFromID: 1 AToID: 4]"), std::string::npos);
}

TEST_F(ChainCheckTest, OnlyItsOwnDefaultOratorBacksUpTheBlocksBeforeAFailure) {
    Transfers(53);
    RecordVoteRequest();
    Transfers(1);
    // 3 registrations and 53 transfers fill main blocks 1 to 56, the vote request is 57 and the
    // last transfer 58. Block 57 fails, so the backup ends at 56, the number at the end of the
    // expected name.
    ASSERT_EQ(LastMain(), 58u);
    const std::string expectedName = "20231114_221320_56.bak";  // the local time (UTC in the tests) of the clock

    struct Case {
        const char* name;
        std::vector<std::string> connectTo;
        std::string staticIP;
        uint16_t serverPort, clientPort;
        bool backup;
    } cases[] = {
        {"its own default orator", {"10.0.0.5", "10.0.0.6"}, "10.0.0.5", 7000, 7000, true},
        {"another upstream", {"10.0.0.6"}, "10.0.0.5", 7000, 7000, false},
        {"other ports", {"10.0.0.5"}, "10.0.0.5", 7000, 7001, false},
        {"no upstream", {}, "", 7000, 7000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A backup needs the node's static address among its upstreams and equal server and client
        // ports. The last case shows that an empty address with an empty list is no match.
        Config->FConnectTo = c.connectTo;
        Config->FStaticIP = c.staticIP;
        Config->FServerPort = c.serverPort;
        Config->FClientPort = c.clientPort;
        // One folder for each case, so a backup from an earlier case cannot be counted again. The
        // path has to be absolute, because it is used below while the process already works inside
        // it.
        const std::string folder = Folder(std::string("cwd ") + c.name);
        WorkingFolder cwd(folder);
        LogCapture log(BlockChainLogs, dir.path / c.name);
        // Started anew for each case and standing still, so the file name is known in advance and
        // the logged duration is exactly zero.
        platform::ManualClock clock(1700000000000);
        EXPECT_FALSE(Check(0, LastMain()));
        const std::vector<std::string> files = FilesIn(folder);
        if (!c.backup) {
            EXPECT_TRUE(files.empty());
            EXPECT_EQ(log.Text().find("BackUp Count"), std::string::npos);
            continue;
        }
        ASSERT_EQ(files, std::vector<std::string>{expectedName});
        const TBytes file = ReadFileBytes(std::filesystem::path(folder) / expectedName);
        // The file is a 32-bit length followed by that many bytes and nothing more. The cnt in the
        // log is this length, without the four bytes of the prefix.
        ByteReader r(file);
        const auto length = r.Read<int32_t>();
        const TBytes buffer = r.ReadBytes(static_cast<uint64_t>(length));
        EXPECT_TRUE(r.Done());
        const TBuferHeader header = TBuferHeader::FromBytes(buffer);
        EXPECT_EQ(header.IDIntervalBegin, 0u);
        // The interval stops before the failing block, while CountBlocksMain still gives 58, the
        // last main block of the chain.
        EXPECT_EQ(header.IDIntervalEnd, 56u);
        EXPECT_EQ(header.CountBlocksMain, 58u);
        EXPECT_NE(log.Text().find("[TBlockChainInquiries.CheckBlocks][lsAllert][Message: BackUp Count: 56 FileName: " +
                                  expectedName + " cnt: " + std::to_string(length) + " b Time execute: 00:00:00.000]"),
                  std::string::npos);
    }
}

TEST_F(ChainCheckTest, NamesAndSymbolsReachTheFailureLinesEscaped) {
    TTokensTrxV0 t;
    t.TokensInfo.Owner = 1;
    // A line break, brackets and a backslash: written raw, the break would make the rest of the
    // name look like a new log entry.
    t.TokensInfo.Name = TName::FromString("ab\r\n[forged]\\");
    t.TokensInfo.Symbol = TSymbol::FromString("X\x1b");
    TTokensBlockV0 block(t, THash{});
    THash other;
    other.data.fill(3);
    // The wrong previous hash is there to make the check fail, since the name and symbol are
    // searched for in the failure's text.
    WriteRecorded(block, other);

    LogCapture log(BlockChainLogs, dir.path);
    EXPECT_FALSE(Check(1, LastMain()));
    const std::string text = log.Text();
    // Control bytes and the zero padding become \x and two hex digits, while brackets stay as they
    // are. The backslash is escaped too, so a name that spells out an escape cannot be mistaken
    // for a real one.
    EXPECT_NE(text.find("\r\nName:ab\\x0D\\x0A[forged]\\x5C\\x00\\x00"), std::string::npos);
    EXPECT_NE(text.find("\r\nSymbol:X\\x1B\\x00\\x00\\x00\r\nDecimals:"), std::string::npos);
    EXPECT_EQ(text.find("\r\n[forged]"), std::string::npos);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
}
