// The initial speaker's answers tell the truth: a transaction answered
// accepted is on the disk with the main block naming it, one answered
// refused is never written, then or later, and a chain block is never kept
// without the main block naming it.
#include <gtest/gtest.h>

#include <filesystem>

#include "NodeFixture.h"
#include "chain/FaultInjection.h"

namespace {

using platform::FileOp;

uint64_t FileSize(const std::string& path) { return std::filesystem::file_size(path); }

struct SpeakerTruthTest : NodeTest {
    TNode a{Folder("A")};
    SpeakerTruthTest() { Bootstrap(a); }

    std::string PathOf(TTypesChain kind) const { return a.Link().ChainOf(kind)->Path(); }
    // The blocks and bytes of the transfer and main chains, and the pending
    // transfers and main blocks.
    struct TState {
        uint64_t transfers, main, transferBytes, mainBytes;
        size_t cachedTransfers, cachedMain;
        bool operator==(const TState&) const = default;
    };
    TState State() const {
        return {a.Last(TTypesChain::Transfers),   a.Last(TTypesChain::Main),
                FileSize(PathOf(TTypesChain::Transfers)), FileSize(PathOf(TTypesChain::Main)),
                a.Cached(TTypesChain::Transfers), a.Cached(TTypesChain::Main)};
    }
    // Every chain block is named by a main block, and another node takes
    // the whole main chain and ends with the same files.
    void ExpectWholeAndImportable() {
        uint64_t blocks = 0;
        for (TTypesChain k : {TTypesChain::Accounts, TTypesChain::Tokens, TTypesChain::Transfers,
                              TTypesChain::Mining, TTypesChain::Service, TTypesChain::Mined})
            blocks += a.Last(k);
        EXPECT_EQ(a.Last(TTypesChain::Main), blocks);
        BeValidator();
        TNode b(Folder("B"));
        EXPECT_TRUE(b.Import(a.Export(1)));
        ExpectSameFiles(a, b);
        BeInitialSpeaker();
        a.Select();
    }
};

}  // namespace

// A write or sync that fails after the transfer's block went into its batch:
// in the transfer chain itself, or in the main chain when the transfer chain
// was already synced. The transfer is refused and nothing of it stays, also
// after a reopen and after the next transfer, which is written alone.
TEST_F(SpeakerTruthTest, FailedWriteOrSyncCutsTheBlockAndItsMainBlock) {
    struct Case {
        const char* name;
        TTypesChain file;
        FileOp op;
    } cases[] = {
        {"main chain sync", TTypesChain::Main, FileOp::Sync},
        {"main chain write", TTypesChain::Main, FileOp::Write},
        {"transfer chain sync", TTypesChain::Transfers, FileOp::Sync},
        {"transfer chain write", TTypesChain::Transfers, FileOp::Write},
    };
    uint64_t paid = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TState before = State();
        const uint64_t balance = a.Balance(2, kCoin);
        {
            FaultInjection fault(PathOf(c.file), c.op);
            uint64_t count = 9;
            EXPECT_FALSE(Intake(a, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 2, 7, kCoin), Wallet(0),
                                &count));
            EXPECT_EQ(fault.Failed(), 1);
            EXPECT_EQ(count, 0u);
        }
        EXPECT_EQ(State(), before);
        EXPECT_EQ(a.Balance(2, kCoin), balance);
        a.Open();
        EXPECT_EQ(State(), before);
        // The next transfer is written alone: the refused one never comes back.
        uint64_t count = 0;
        EXPECT_TRUE(Intake(a, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 2, 3, kCoin), Wallet(0), &count));
        EXPECT_EQ(count, 1u);
        paid += 3;
        EXPECT_EQ(a.Last(TTypesChain::Transfers), before.transfers + 1);
        EXPECT_EQ(a.Last(TTypesChain::Main), before.main + 1);
        EXPECT_EQ(a.Balance(2, kCoin), paid);
        EXPECT_EQ(State().cachedTransfers, 0u);
    }
    ExpectWholeAndImportable();
}

// A token's two blocks (the token and its emission) and their main blocks
// count together: a failing main sync at the last of them cuts them all.
TEST_F(SpeakerTruthTest, FailedMainSyncCutsEveryBlockOfTheIntake) {
    const uint64_t tokens = a.Last(TTypesChain::Tokens), transfers = a.Last(TTypesChain::Transfers),
                   main = a.Last(TTypesChain::Main);
    {
        FaultInjection fault(PathOf(TTypesChain::Main), FileOp::Sync);
        EXPECT_FALSE(Intake(a, TTypesChain::Tokens, TokenRecord(Wallet(0), 1, "GOLD", 50), Wallet(0)));
    }
    a.Open();
    EXPECT_EQ(a.Last(TTypesChain::Tokens), tokens);
    EXPECT_EQ(a.Last(TTypesChain::Transfers), transfers);
    EXPECT_EQ(a.Last(TTypesChain::Main), main);
    EXPECT_EQ(a.Cached(TTypesChain::Tokens) + a.Cached(TTypesChain::Transfers), 0u);
    // The symbol is free: nothing of the refused token was kept.
    EXPECT_TRUE(Intake(a, TTypesChain::Tokens, TokenRecord(Wallet(0), 1, "GOLD", 50), Wallet(0)));
    ExpectWholeAndImportable();
}

// A service's fee is written with its service: after a reopen (the caches
// gone, as after a crash) both are there, each named by a main block; a fee
// that cannot be synced refuses its service, and nothing of either stays.
TEST_F(SpeakerTruthTest, AServicesFeeIsWrittenWithItsService) {
    const TBytes paid = Concat(TransferRecord(Wallet(0), 1, 3, 1, kCoin), ServiceRecord(Wallet(0), 1, "s"));
    {
        const TState before = State();
        const uint64_t services = a.Last(TTypesChain::Service);
        FaultInjection fault(PathOf(TTypesChain::Transfers), FileOp::Sync);
        EXPECT_FALSE(Intake(a, TTypesChain::Service, paid, Wallet(0)));
        a.Open();
        EXPECT_EQ(State(), before);
        EXPECT_EQ(a.Last(TTypesChain::Service), services);
    }
    const uint64_t transfers = a.Last(TTypesChain::Transfers), services = a.Last(TTypesChain::Service);
    const uint64_t balance = a.Balance(3, kCoin);
    uint64_t count = 0;
    EXPECT_TRUE(Intake(a, TTypesChain::Service, paid, Wallet(0), &count));
    EXPECT_EQ(count, 2u);
    a.Open();
    EXPECT_EQ(a.Last(TTypesChain::Transfers), transfers + 1);
    EXPECT_EQ(a.Last(TTypesChain::Service), services + 1);
    EXPECT_EQ(a.Balance(3, kCoin), balance + 1);
    EXPECT_EQ(a.Cached(TTypesChain::Transfers), 0u);
    ExpectWholeAndImportable();
}

// Without a wallet whose key signs, the speaker refuses what it must write
// at once and caches nothing; kinds that only wait are still taken.
TEST_F(SpeakerTruthTest, NoSigningWalletRefusesAndCachesNothing) {
    TWallet broken = Wallet(0);
    broken.PrivKey.data.fill(0x5a);
    for (const TWallet& w : {TWallet{}, broken}) {
        const TState before = State();
        EXPECT_FALSE(Intake(a, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 2, 1, kCoin), w));
        EXPECT_FALSE(Intake(a, TTypesChain::Accounts, AccountRecord(Wallet(3)), w));
        EXPECT_EQ(State(), before);
        EXPECT_EQ(a.Cached(TTypesChain::Accounts), 0u);
    }
    EXPECT_TRUE(Intake(a, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 2, 1, kCoin), Wallet(0)));
    EXPECT_EQ(a.Balance(2, kCoin), 1u);
}

// A crash between the transfer chain's sync and the main chain's leaves a
// transfer block no main block names; the next approval names it, so the
// main chain names every block and another node takes all of it.
TEST_F(SpeakerTruthTest, BlockLeftWithoutItsMainBlockIsNamedByTheNextApproval) {
    const uint64_t transfers = a.Last(TTypesChain::Transfers);
    {
        // The main sync fails and the transfer chain cannot cut its block,
        // until the process ends: the block stays in the file.
        const std::string main = PathOf(TTypesChain::Main), transfer = PathOf(TTypesChain::Transfers);
        platform::SetFileFaultHook([&](FileOp op, const std::string& path) {
            if (op == FileOp::Sync && path == main) return EIO;
            if (op == FileOp::Truncate && path == transfer) return EIO;
            return 0;
        });
        EXPECT_FALSE(Intake(a, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 2, 4, kCoin), Wallet(0)));
        a.core.reset();
        platform::SetFileFaultHook(nullptr);
    }
    a.Open();
    ASSERT_EQ(a.Last(TTypesChain::Transfers), transfers + 1);
    EXPECT_TRUE(Intake(a, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 2, 5, kCoin), Wallet(0)));
    EXPECT_EQ(a.Last(TTypesChain::Transfers), transfers + 2);
    ExpectWholeAndImportable();
}
