// The mining reward run: who is paid, how much, and what a trigger within the
// reuse window puts back into the caches.
#include <gtest/gtest.h>

#include "FacadeFixture.h"
#include "facade/BytesToBaseBlock.h"
#include "wallet/WalletCore.h"

namespace {

constexpr uint64_t kTVRC = 1;

struct TPayment {
    uint64_t to, amount;
    bool operator==(const TPayment&) const = default;
};

// The wallet number is process-wide state that the run writes into its record as the witness, so
// it is saved before the constructor sets it to 5 and put back at the end.
struct MiningRunTest : FacadeFixture {
    uint64_t savedWalletID = WalletID;
    const TWallet& wallet = TestWallet();

    MiningRunTest() {
        WalletID = 5;
        Token("TVRC", 0);
    }
    ~MiningRunTest() override { WalletID = savedWalletID; }

    // The reward pool, account 0's balance of TVRC.
    void Pool(uint64_t AAmount) {
        if (AAmount) Transfer(0, 0, kTVRC, AAmount);
    }
    // A main block signed by AWitness.
    void MainBy(uint64_t AWitness) {
        // The block is linked to the present last main block, so repeated calls build a chain in
        // call order.
        TMainTrxV0 t;
        t.MainInfo.IDChain = 3;
        t.MainInfo.IDBlock = 1;
        TMainBlockV0 b(t, THash{});
        b.HashBlock(AWitness, link.MainChain->GetLastBlockHash(), link.MainChain->GetLastBlockID());
        ASSERT_TRUE(link.MainChain->WriteApprovedBlock(b));
        ASSERT_TRUE(link.MainChain->Flush());
    }

    // DoMining has to overwrite the 7. Its count is the number of miners when it computes a run,
    // the number of images put back when it reuses one, and -1 on failure.
    int32_t Run(const TWallet& AWallet) {
        int32_t count = 7;
        facade().DoMining(AWallet, count);
        return count;
    }
    int32_t Run() { return Run(wallet); }

    // The packed cache is a row of 8-byte lengths, each followed by its image. Reading it leaves
    // the images pending, which lets a test compare them before and after a trigger.
    static TArrayBytes Pending(TBaseChain& AChain) {
        TArrayBytes images;
        const TBytes packed = AChain.GetCachedTrxs();
        ByteReader r(packed);
        while (r.Ok() && !r.AtEnd()) images.push_back(r.ReadBytes(r.Read<uint64_t>()));
        return images;
    }
    TArrayBytes PendingTransfers() const { return Pending(*link.TransfersChain); }
    TArrayBytes PendingRuns() const { return Pending(*link.MinedChain); }

    static std::vector<TPayment> Payments(const TArrayBytes& AImages) {
        std::vector<TPayment> out;
        for (const TBytes& image : AImages) {
            TTransferBlockV1 b;
            EXPECT_TRUE(b.SetData(image));
            out.push_back({b.Trx.TransferInfo.DirectTo, b.Trx.TransferInfo.Amount});
        }
        return out;
    }

    // Writes pending images of AChain as an approval and import would.
    void WritePending(TBaseChain& AChain) {
        for (const TBytes& image : AChain.GetCacheBlocks()) {
            auto block = BytesToBaseBlock(image);
            ASSERT_TRUE(block);
            Write(AChain, *block);
        }
    }
};

}  // namespace

// The expected figures fit 0.19468% of the pool for active miners and 0.11932% for passive ones,
// split evenly within each group. From 1000000000 that is 1946800 and 1193200, so two active
// miners get 973400 each and two passive ones 596600 each. The threshold rows turn on rounding:
// 51366601 gives 100000.499, rounded to 100000 and not paid, while 51366602 gives 100000.501,
// rounded to 100001 and paid.
TEST_F(MiningRunTest, SharesArePaidToActiveAndPassiveMinersAboveTheThreshold) {
    struct Case {
        const char* name;
        uint64_t pool;
        // An owner who holds two rights counts once, in order of first appearance: {3, 2, 3} pays
        // 3 and then 2.
        std::vector<uint64_t> rights;     // owners of the mining blocks, in order
        // Account 0 is not a passive miner, and a repeated witness counts once.
        std::vector<uint64_t> witnesses;  // of the main blocks after the genesis block
        // The block named here is itself included. With 2, the witnesses {4, 5, 6} of blocks 1, 2
        // and 3 leave 5 and 6 to be paid.
        uint64_t lastRunFrom;             // FromBlock of the last run (0: none yet)
        std::vector<TPayment> payments;
        // Counts miners by role, paid or not: the empty pool gives 3, two active and one passive,
        // though no transfer is made.
        int32_t count;
    } cases[] = {
        {"a share of exactly 100000 units", 51366601, {2}, {}, 0, {}, 1},
        {"a share of 100001 units", 51366602, {2}, {}, 0, {{2, 100001}}, 1},
        {"a pool of 0", 0, {2, 3}, {2}, 0, {}, 3},
        {"no passive miner, rights held twice", 1000000000, {3, 2, 3}, {0, 0}, 0, {{3, 973400}, {2, 973400}}, 2},
        {"an account both active and passive", 1000000000, {2}, {2, 3, 2}, 0,
         {{2, 1946800}, {2, 596600}, {3, 596600}}, 3},
        {"witnesses before the last run's block are not paid", 1000000000, {2}, {4, 5, 6}, 2,
         {{2, 1946800}, {5, 596600}, {6, 596600}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on chains of its own.
        core.reset();
        // The core is closed before its files are removed, and Reopen follows once the folder
        // exists again. With a new core a case does not reuse the previous case's result.
        std::filesystem::remove_all(Paths.load()->GetPathBlockChain());
        std::filesystem::remove_all(Paths.load()->GetPathFastIndex());
        std::filesystem::create_directories(Paths.load()->GetPathBlockChain());
        Reopen();
        Token("TVRC", 0);
        Pool(c.pool);
        for (uint64_t owner : c.rights) MiningRight(owner);
        for (uint64_t w : c.witnesses) MainBy(w);
        if (c.lastRunFrom) Mined(9, c.lastRunFrom, platform::UnixSecondsNow());

        const int64_t now = platform::UnixSecondsNow();
        EXPECT_EQ(Run(), c.count);
        const TArrayBytes transfers = PendingTransfers();
        EXPECT_EQ(Payments(transfers), c.payments);
        for (const TBytes& image : transfers) {
            TTransferBlockV1 b;
            ASSERT_TRUE(b.SetData(image));
            EXPECT_EQ(b.Trx.TransferInfo.DirectFrom, 0u);
            EXPECT_EQ(b.Trx.TransferInfo.TokenID, kTVRC);
            EXPECT_EQ(b.Trx.TransferInfo.DateTimeUnix, now);
            EXPECT_TRUE(b.Trx.CheckTrx(wallet.PubKey.View()));
        }
        // The run's record, whatever was paid.
        const TArrayBytes runs = PendingRuns();
        ASSERT_EQ(runs.size(), 1u);
        TMinedBlockV0 run;
        ASSERT_TRUE(run.SetData(runs[0]));
        EXPECT_EQ(run.Trx.MinedInfo.IDWitness, 5u);
        // The next run takes its witnesses from this block on.
        EXPECT_EQ(run.Trx.MinedInfo.FromBlock, link.MainChain->GetLastBlockID());
        EXPECT_EQ(run.Trx.MinedInfo.DateTime, now);
        EXPECT_TRUE(run.Trx.CheckTrx(wallet.PubKey.View()));
    }
}

// A witness alone is not enough for a run. Without an active miner even the run's record is left
// out, whereas a run over an empty pool still leaves one.
TEST_F(MiningRunTest, WithoutMiningRightsNothingIsBuilt) {
    LogCapture log(BlockChainLogs, dir.path);
    Pool(1000000000);
    MainBy(2);
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(PendingTransfers().empty());
    EXPECT_TRUE(PendingRuns().empty());
    const std::string text = log.Text();
    EXPECT_NE(text.find("[TBlockChainInquiries.DoMining][lsAllert][Message: <<< START >>>]"), std::string::npos);
    EXPECT_NE(text.find("[TBlockChainInquiries.DoMining][lsAllert][Message: <<< STOP >>>]"), std::string::npos);
}

TEST_F(MiningRunTest, ATriggerWithinTheWindowPutsBackOnlyWhatIsNeitherPendingNorWritten) {
    Pool(1000000000);
    MiningRight(2);
    MainBy(3);
    ASSERT_EQ(Run(), 2);
    const TArrayBytes transfers = PendingTransfers(), runs = PendingRuns();
    ASSERT_EQ(transfers.size(), 2u);
    ASSERT_EQ(runs.size(), 1u);

    // Still pending: nothing goes in twice.
    clock.Advance(10 * 60000);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(PendingTransfers(), transfers);
    EXPECT_EQ(PendingRuns(), runs);

    // Taken out and never written (a lost batch): the same images come back.
    link.TransfersChain->DoClearCache();
    link.MinedChain->DoClearCache();
    clock.Advance(10 * 60000);
    // Two transfers and the record, still with the first run's times and signatures, since 20
    // minutes have passed.
    EXPECT_EQ(Run(), 3);
    EXPECT_EQ(PendingTransfers(), transfers);
    EXPECT_EQ(PendingRuns(), runs);

    // The transfers written: only the run's record comes back.
    WritePending(*link.TransfersChain);
    // The previous trigger put the record back, so it is taken out again to show that it returns
    // without the written transfers.
    link.MinedChain->DoClearCache();
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(PendingTransfers().empty());
    EXPECT_EQ(PendingRuns(), runs);

    // Everything written: nothing comes back.
    WritePending(*link.MinedChain);
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(PendingTransfers().empty());
    EXPECT_TRUE(PendingRuns().empty());
}

TEST_F(MiningRunTest, After30MinutesTheRunIsComputedAfresh) {
    Pool(1000000000);
    MiningRight(2);
    ASSERT_EQ(Run(), 1);
    const TArrayBytes first = PendingTransfers();
    link.TransfersChain->DoClearCache();
    link.MinedChain->DoClearCache();

    // One millisecond short of the 1800000 that end the reuse. Putting images back does not
    // restart the window, because one more millisecond is then enough for a new run.
    clock.Advance(30 * 60000 - 1);
    EXPECT_EQ(Run(), 2) << "reused: the transfer and the record put back";
    EXPECT_EQ(PendingTransfers(), first);
    link.TransfersChain->DoClearCache();
    link.MinedChain->DoClearCache();

    clock.Advance(1);
    const int64_t now = platform::UnixSecondsNow();
    EXPECT_EQ(Run(), 1) << "computed again: one miner";
    const TArrayBytes second = PendingTransfers();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second, first);
    TTransferBlockV1 b;
    ASSERT_TRUE(b.SetData(second[0]));
    EXPECT_EQ(b.Trx.TransferInfo.DateTimeUnix, now);
    EXPECT_EQ(Payments(second), Payments(first));
}

TEST_F(MiningRunTest, AFailingRunCachesNothingAndIsNotReused) {
    LogCapture log(BlockChainLogs, dir.path);
    Pool(1000000000);
    MiningRight(2);
    MainBy(3);
    // The empty wallet makes the computation fail with the pool, right and witness in place. The
    // next run, at the same clock time, returns 2 miners and so was computed anew; putting back a
    // full result would have given 3.
    EXPECT_EQ(Run(TWallet{}), -1);
    EXPECT_TRUE(PendingTransfers().empty());
    EXPECT_TRUE(PendingRuns().empty());
    EXPECT_NE(log.Text().find("[TBlockChainInquiries.CalcMining][lsError][Error: ERROR: "), std::string::npos);

    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(PendingTransfers().size(), 2u);
    EXPECT_EQ(PendingRuns().size(), 1u);
}

TEST(CalcMiningResultCacheTest, TextAndLogLinesShowTheRecord) {
    TempFolder dir;
    LogCapture log(BlockChainLogs, dir.path);
    platform::ManualClock clock(1797674400123);  // 2026-12-19 10:00:00.123 UTC
    TCalcMiningResultCache r;
    r.SetCount(1, 0);
    // One active miner is announced but no image has been added, so the record is not yet
    // complete.
    EXPECT_FALSE(r.isSuccesful());
    r.ActiveAdd({1, 2});
    r.SetMinedChainCache({3});
    EXPECT_EQ(r.ToString(),
              "CalcMiningResultCache: { DtTmClear: [19700101 00:00:00.000]] DateTime: [20261219 10:00:00.123]] "
              "ActiveCount: 1 PassiveCount: 0 ActiveCache.Count: 1 PassiveCache.Count: 0}");
    EXPECT_TRUE(r.isSuccesful());
    clock.Advance(TCalcMiningResultCache::LifetimeMs);
    // At exactly 1800000 ms the record is no longer fresh. This one call writes three log lines:
    // the failed freshness test, the contents about to be cleared, and the emptied record with its
    // clearing time. With one line from each of the two earlier calls that makes five.
    EXPECT_FALSE(r.isSuccesful());
    EXPECT_EQ(r.FDtTmClear, 1797674400123 + TCalcMiningResultCache::LifetimeMs);
    EXPECT_TRUE(r.FActiveCache.empty());

    const TStrings lines = log.Lines();
    ASSERT_EQ(lines.size(), 5u);
    const char* expected[] = {
        "[TCalcMiningResultCache.isSuccesful][lsAllert][Message:  FALSE CalcMiningResultCache: { DtTmClear: "
        "[19700101 00:00:00.000]] DateTime: [19700101 00:00:00.000]] ActiveCount: 1 PassiveCount: 0 "
        "ActiveCache.Count: 0 PassiveCache.Count: 0}]",
        "[TCalcMiningResultCache.isSuccesful][lsAllert][Message:  TRUE]",
        "[TCalcMiningResultCache.isFresh][lsAllert][Message:  FALSE: 1800000 > 1800000]",
        "[TCalcMiningResultCache.Clear][lsAllert][Message:  CalcMiningResultCache: { DtTmClear: "
        "[19700101 00:00:00.000]] DateTime: [20261219 10:00:00.123]] ActiveCount: 1 PassiveCount: 0 "
        "ActiveCache.Count: 1 PassiveCache.Count: 0}]",
        "[TCalcMiningResultCache.isSuccesful][lsAllert][Message:  FALSE CalcMiningResultCache: { DtTmClear: "
        "[20261219 10:30:00.123]] DateTime: [19700101 00:00:00.000]] ActiveCount: 0 PassiveCount: 0 "
        "ActiveCache.Count: 0 PassiveCache.Count: 0}]",
    };
    // The 25 characters of the time stamp and the line's last character are cut off, so a line of
    // 100 characters leaves 74.
    for (size_t i = 0; i < lines.size(); ++i) {
        // Each line after its time stamp "[yyyy.mm.dd hh:nn:ss.zzz]".
        EXPECT_EQ(lines[i].substr(25, lines[i].size() - 26), expected[i]) << i;
    }
}
