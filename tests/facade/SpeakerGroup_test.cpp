// The initial speaker's group intake: transactions taken together give the
// same answers, the same blocks in the same numbers, the same main-chain
// records and the same files as taken one by one. The signatures carry
// random padding: runs on one thread from the same test random source write
// the same bytes; runs on many threads draw in another order, so there the
// files are compared by their sizes.
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "AppCore/CryptoCore/TestRandom.h"
#include "NodeFixture.h"
#include "chain/FaultInjection.h"

namespace {

struct TTrx {
    TTypesChain kind;
    TBytes bytes;
};

// The same chains: the same blocks in every chain, the same main records,
// the same balances, and files of the same sizes, or (with ASameBytes) the
// same files byte for byte.
void ExpectSameChains(TNode& a, TNode& b, bool ASameBytes) {
    if (ASameBytes) {
        ExpectSameFiles(a, b);
    } else {
        const auto fa = a.Files(), fb = b.Files();
        ASSERT_EQ(fa.size(), fb.size());
        for (const auto& [name, bytes] : fa) {
            ASSERT_TRUE(fb.count(name)) << name;
            EXPECT_EQ(bytes.size(), fb.at(name).size()) << name;
        }
    }
    for (uint8_t k = 1; k <= static_cast<uint8_t>(TTypesChain::Mined); ++k) {
        TBaseChain* ca = a.Link().ChainOf(static_cast<TTypesChain>(k));
        if (!ca) continue;
        TBaseChain* cb = b.Link().ChainOf(static_cast<TTypesChain>(k));
        ASSERT_EQ(ca->GetLastBlockID(), cb->GetLastBlockID()) << ca->Name();
    }
    const uint64_t last = a.Last(TTypesChain::Main);
    for (uint64_t n = 1; n <= last; ++n) {
        const auto ma = a.Link().MainChain->GetKindBlock(n), mb = b.Link().MainChain->GetKindBlock(n);
        ASSERT_TRUE(ma && mb) << "main block " << n;
        EXPECT_EQ(ma->Trx.MainInfo.IDChain, mb->Trx.MainInfo.IDChain) << "main block " << n;
        EXPECT_EQ(ma->Trx.MainInfo.IDBlock, mb->Trx.MainInfo.IDBlock) << "main block " << n;
        EXPECT_EQ(ma->Header.UnixTime, mb->Header.UnixTime) << "main block " << n;
    }
    for (uint64_t account = 1; account <= 4; ++account)
        for (uint64_t token = 1; token <= 4; ++token)
            EXPECT_EQ(a.Balance(account, token), b.Balance(account, token)) << account << " " << token;
}

}  // namespace

TEST_F(NodeTest, GroupIntakeEqualsOneByOne) {
    platform::ManualClock clock(1'700'000'000'000);
    const TWallet& w0 = Wallet(0);
    using K = TTypesChain;
    struct Case {
        const char* name;
        std::vector<TTrx> trxs;
        bool cutByFlush;  // the group's main sync fails
    } cases[] = {
        {"all accepted",
         {{K::Transfers, TransferRecord(w0, 1, 2, 5, kCoin)},
          {K::Transfers, TransferRecord(w0, 1, 3, 6, kCoin)},
          {K::Transfers, TransferRecord(Wallet(1), 2, 3, 1, kCoin)}},
         false},
        {"the second spend of the same funds refused",
         {{K::Transfers, TransferRecord(w0, 1, 2, 900, kCoin)},
          {K::Transfers, TransferRecord(w0, 1, 3, 200, kCoin)},
          {K::Transfers, TransferRecord(w0, 1, 2, 50, kCoin)}},
         false},
        {"one of each kind",
         {{K::Accounts, AccountRecord(Wallet(3))},
          {K::Tokens, TokenRecord(w0, 1, "GOLD", 70)},
          {K::Tokens, TokenRecord(w0, 1, "GOLD", 80)},
          {K::Transfers, TransferRecord(w0, 1, 2, 5, kCoin)},
          {K::Mining, TransferRecord(w0, 1, 3, 1, kCoin)},
          {K::Service, Concat(TransferRecord(w0, 1, 3, 1, kCoin), ServiceRecord(w0, 1, "s"))},
          {K::Mined, MinedRecord(w0, 1)},
          {K::Transfers, TransferRecord(w0, 1, 2, 4, kCoin)}},
         false},
        {"cut by a failed flush",
         {{K::Transfers, TransferRecord(w0, 1, 2, 5, kCoin)}, {K::Accounts, AccountRecord(Wallet(3))}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folders;
        TNode one(folders.File("one")), group(folders.File("group"));
        // Both nodes sign on this thread (a group's leader is its caller when
        // no group runs) in the same order, from the same random sequence.
        constexpr uint64_t kSeed = 20240601;
        std::vector<bool> wantTaken;
        std::vector<uint64_t> wantCounts;
        {
            TScopedTestRandom random(kSeed);
            one.Select();
            Bootstrap(one);
            // A group cut by a failed flush leaves the node as before it.
            for (const TTrx& t : c.trxs) {
                uint64_t count = 0;
                const bool taken = !c.cutByFlush && Intake(one, t.kind, t.bytes, w0, &count);
                wantTaken.push_back(taken);
                wantCounts.push_back(count);
            }
        }
        std::vector<TBlockChainInquiries::TTrxRequest> requests;
        for (const TTrx& t : c.trxs) requests.push_back({t.kind, t.bytes, &w0});
        {
            TScopedTestRandom random(kSeed);
            group.Select();
            Bootstrap(group);
            std::unique_ptr<FaultInjection> fault;
            if (c.cutByFlush)
                fault = std::make_unique<FaultInjection>(group.Link().MainChain->Path(), platform::FileOp::Sync);
            group.Facade().SetTrxCacheChains(requests);
        }
        for (size_t i = 0; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].Taken, wantTaken[i]) << "transaction " << i;
            EXPECT_EQ(requests[i].CountBlocks, wantCounts[i]) << "transaction " << i;
        }
        for (TTypesChain k : {K::Accounts, K::Tokens, K::Transfers, K::Mining, K::Service, K::Mined})
            EXPECT_EQ(group.Cached(k), one.Cached(k)) << TypesChainToStr(k);
        ExpectSameChains(one, group, true);
        if (c.cutByFlush) {
            group.Open();
            ExpectSameChains(one, group, true);
        }
    }
}

// Callers at once on the leader/follower path: every answer true, every
// main record naming the chain block written for it, and the same counts,
// balances and main records as the same transfers one by one.
TEST_F(NodeTest, GroupIntakeFromManyThreadsEqualsOneByOne) {
    platform::ManualClock clock(1'700'000'000'000);
    constexpr size_t kSenders = 3;   // accounts 1 to 3, of wallets 0 to 2
    constexpr size_t kPerThread = 8;
    TempFolder folders;
    TNode one(folders.File("one")), group(folders.File("group"));
    // Accounts 2 and 3 get coins too, so that each sender's own funds cover
    // all it sends, in whatever order the transfers are taken.
    const TBytes funding[] = {TransferRecord(Wallet(0), 1, 2, 100, kCoin), TransferRecord(Wallet(0), 1, 3, 100, kCoin)};
    for (TNode* n : {&one, &group}) {
        Bootstrap(*n);
        for (const TBytes& f : funding) ASSERT_TRUE(Intake(*n, TTypesChain::Transfers, f, Wallet(0)));
    }
    std::vector<std::vector<TBytes>> records(kSenders);
    for (size_t t = 0; t < kSenders; ++t)
        for (size_t i = 0; i < kPerThread; ++i)
            records[t].push_back(TransferRecord(Wallet(t), t + 1, (t + 1 + i % 2) % kSenders + 1, i + 1, kCoin));

    one.Select();
    for (const auto& rs : records)
        for (const TBytes& r : rs) ASSERT_TRUE(Intake(one, TTypesChain::Transfers, r, Wallet(0)));

    group.Select();
    const uint64_t mainBefore = group.Last(TTypesChain::Main);
    std::latch start(kSenders);
    std::vector<std::vector<bool>> taken(kSenders);
    std::vector<std::vector<uint64_t>> counts(kSenders);
    {
        std::vector<std::jthread> threads;
        for (size_t t = 0; t < kSenders; ++t)
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                for (const TBytes& r : records[t]) {
                    uint64_t count = 0;
                    taken[t].push_back(Intake(group, TTypesChain::Transfers, r, Wallet(0), &count));
                    counts[t].push_back(count);
                }
            });
    }
    for (size_t t = 0; t < kSenders; ++t)
        for (size_t i = 0; i < kPerThread; ++i) {
            EXPECT_TRUE(taken[t][i]) << "thread " << t << " transfer " << i;
            EXPECT_EQ(counts[t][i], 1u) << "thread " << t << " transfer " << i;
        }
    EXPECT_EQ(group.Cached(TTypesChain::Transfers), 0u);
    EXPECT_EQ(group.Facade().GetAllCacheTrxCount(), 0);
    ExpectSameChains(one, group, false);
    // Each new main record names one transfer block, in the order written,
    // by its number and its hash.
    const uint64_t last = group.Last(TTypesChain::Main);
    ASSERT_EQ(last - mainBefore, kSenders * kPerThread);
    uint64_t transferBlock = group.Last(TTypesChain::Transfers) - kSenders * kPerThread;
    for (uint64_t n = mainBefore + 1; n <= last; ++n) {
        const auto main = group.Link().MainChain->GetKindBlock(n);
        ASSERT_TRUE(main) << "main block " << n;
        EXPECT_EQ(main->Trx.MainInfo.IDChain, static_cast<uint8_t>(TTypesChain::Transfers));
        EXPECT_EQ(static_cast<uint64_t>(main->Trx.MainInfo.IDBlock), ++transferBlock);
        const auto block = group.Link().TransfersChain->GetBlock(transferBlock);
        ASSERT_TRUE(block) << "transfer block " << transferBlock;
        EXPECT_EQ(main->Trx.MainInfo.HashBlock, block->GetHash()) << "main block " << n;
    }
    // After a restart the chains read back the same.
    group.Open();
    ExpectSameChains(one, group, false);
}
