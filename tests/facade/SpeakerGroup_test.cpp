// The initial speaker's group intake: transactions taken together give the
// same answers, the same blocks in the same numbers, the same main-chain
// records and files of the same sizes as taken one by one (signatures carry
// random padding, so the files differ in them only).
#include <gtest/gtest.h>

#include <vector>

#include "NodeFixture.h"
#include "chain/FaultInjection.h"

namespace {

struct TTrx {
    TTypesChain kind;
    TBytes bytes;
};

// The same chains apart from signatures: files of the same sizes, the same
// blocks in every chain, the same main records, the same balances.
void ExpectSameChains(TNode& a, TNode& b) {
    const auto fa = a.Files(), fb = b.Files();
    ASSERT_EQ(fa.size(), fb.size());
    for (const auto& [name, bytes] : fa) {
        ASSERT_TRUE(fb.count(name)) << name;
        EXPECT_EQ(bytes.size(), fb.at(name).size()) << name;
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
        Bootstrap(one);
        Bootstrap(group);
        std::vector<bool> wantTaken;
        std::vector<uint64_t> wantCounts;
        one.Select();
        for (const TTrx& t : c.trxs) {
            uint64_t count = 0;
            const bool taken = !c.cutByFlush && Intake(one, t.kind, t.bytes, w0, &count);
            wantTaken.push_back(taken);
            wantCounts.push_back(count);
        }
        group.Select();
        std::vector<TBlockChainInquiries::TTrxRequest> requests;
        for (const TTrx& t : c.trxs) requests.push_back({t.kind, t.bytes, &w0});
        {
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
        ExpectSameChains(one, group);
        if (c.cutByFlush) {
            group.Open();
            ExpectSameChains(one, group);
        }
    }
}
