// The intake of new transactions into the chains' caches, and the initial
// speaker's approval of them at once.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "NodeFixture.h"
#include "chain/CommissionChain.h"
#include "chain/MiningChain.h"
#include "chain/MultiSignChain.h"
#include "chain/VotingResultChain.h"

namespace {

// Main is left out, as are the kinds VoteRequest, FastIndex and 13. For those refused rows the
// test shows that these ten caches did not change.
constexpr TTypesChain kCachedKinds[] = {TTypesChain::Accounts,   TTypesChain::Tokens,        TTypesChain::Transfers,
                                        TTypesChain::MultiSigns, TTypesChain::VotingResults, TTypesChain::Commissions,
                                        TTypesChain::Mining,     TTypesChain::Service,       TTypesChain::ServiceResult,
                                        TTypesChain::Mined};

// Pending images per kind.
std::map<TTypesChain, size_t> CacheCounts(const TNode& node) {
    std::map<TTypesChain, size_t> counts;
    for (TTypesChain k : kCachedKinds) counts[k] = node.Cached(k);
    return counts;
}

// Bootstrap runs as the initial speaker, whose intake writes blocks at once, and leaves the
// process in that state. BeValidator must therefore come after it: from then on accepted records
// stay in the caches, where the tests count them.
struct IntakeTest : NodeTest {
    TNode node{Folder("A")};
    IntakeTest() {
        Bootstrap(node);
        BeValidator();
    }
};

// Unlike AccountRecord, the key, the address and the signer are given separately, so a row can
// make one of them wrong and keep the other two matching.
TBytes AccountSignedBy(const TWallet& owner, const TWallet& signer, const THash& address) {
    TAccountTrxV0 t;
    t.AccountInfo.PublicKey = owner.PubKey;
    t.AccountInfo.Address = address;
    t.SignTrx(signer);
    return t.ToBytes();
}

// Wallet k is registered as account k + 1, so wallet 1 signing for validator 2 matches and the
// same wallet signing for validator 3 does not.
TBytes MultiSignRecord(const TWallet& w, int64_t validator) {
    TMultiSignTrxV0 m;
    m.MultiSignInfo.ValID = validator;
    m.MultiSignInfo.EndBlock = 4;
    m.SignTrx(w);
    return m.ToBytes();
}
TBytes VotingRecord(const TWallet& w, uint64_t voter) {
    TVotingResultTrxV0 v;
    v.VotingResultInfo.VotingOwnerID = voter;
    v.VotingResultInfo.VotingOwnerResult = 1;
    v.SignTrx(w);
    return v.ToBytes();
}
TBytes CommissionRecord(const TWallet& w, uint64_t owner) {
    TCommissionTrxV0 c;
    c.CommissionInfo.ownerId = owner;
    c.CommissionInfo.CommCreateToken = 5;
    c.SignTrx(w);
    return c.ToBytes();
}
// No service block has been written when this record is tried. The service accepted a few rows
// earlier is still pending, and that is not enough for its result to be taken.
TBytes ServiceResultRecord(const TWallet& w, uint64_t service) {
    TServiceResultV0 r;
    r.ServiceResultInfo.ID = service;
    r.SignTrx(w);
    return r.ToBytes();
}

}  // namespace

TEST_F(IntakeTest, EachKindTakesOnlyWellSignedFundedNewRecords) {
    const TWallet &w0 = Wallet(0), &w1 = Wallet(1), &w3 = Wallet(3);
    using K = TTypesChain;
    struct Case {
        const char* name;
        K kind;
        TBytes bytes;
        bool taken;
        std::map<K, size_t> added;  // images each cache gains
    } cases[] = {
        {"new account", K::Accounts, AccountRecord(w3), true, {{K::Accounts, 1}}},
        {"account signed by another key", K::Accounts, AccountSignedBy(w3, w1, w3.GetAddress()), false, {}},
        {"address not the hash of its key", K::Accounts, AccountSignedBy(w3, w3, w1.GetAddress()), false, {}},
        {"new token", K::Tokens, TokenRecord(w0, 1, "GOLD", 5), true, {{K::Tokens, 1}}},
        {"taken symbol", K::Tokens, TokenRecord(w0, 1, "TVRC", 5), false, {}},
        {"token of another owner's key", K::Tokens, TokenRecord(w1, 1, "SILV", 5), false, {}},
        {"transfer of the whole balance",
         K::Transfers,
         TransferRecord(w0, 1, 2, 1000, kCoin),
         true,
         {{K::Transfers, 1}}},
        {"transfer of one unit more", K::Transfers, TransferRecord(w0, 1, 2, 1001, kCoin), false, {}},
        {"transfer signed by the receiver", K::Transfers, TransferRecord(w1, 1, 2, 5, kCoin), false, {}},
        {"transfer from the reward pool", K::Transfers, TransferRecord(w0, 0, 2, 5, kCoin), false, {}},
        {"mining right paid",
         K::Mining,
         TransferRecord(w0, 1, 0, kRightPrice, 1),
         true,
         {{K::Transfers, 1}, {K::Mining, 1}}},
        {"mining right beyond the funds", K::Mining, TransferRecord(w0, 1, 0, 2 * kRightPrice + 1, 1), false, {}},
        {"mining right paid to another account", K::Mining, TransferRecord(w0, 1, 2, kRightPrice, 1), false, {}},
        {"service with its fee",
         K::Service,
         Concat(TransferRecord(w0, 1, 2, 10, kCoin), ServiceRecord(w0, 1, "svc")),
         true,
         {{K::Transfers, 1}, {K::Service, 1}}},
        {"service signed by another key: no fee pending",
         K::Service,
         Concat(TransferRecord(w0, 1, 2, 10, kCoin), ServiceRecord(w1, 1, "svc")),
         false,
         {}},
        {"result of no service", K::ServiceResult, ServiceResultRecord(w0, 1), false, {}},
        {"multi-signature", K::MultiSigns, MultiSignRecord(w1, 2), true, {{K::MultiSigns, 1}}},
        {"multi-signature of another validator", K::MultiSigns, MultiSignRecord(w1, 3), false, {}},
        {"voting result", K::VotingResults, VotingRecord(w1, 2), true, {{K::VotingResults, 1}}},
        {"commission table", K::Commissions, CommissionRecord(w0, 1), true, {{K::Commissions, 1}}},
        {"mined record", K::Mined, MinedRecord(w0, 1), true, {{K::Mined, 1}}},
        {"mined record of another witness", K::Mined, MinedRecord(w0, 2), false, {}},
        {"kind Main", K::Main, TransferRecord(w0, 1, 2, 5, kCoin), false, {}},
        {"kind VoteRequest", K::VoteRequest, TransferRecord(w0, 1, 2, 5, kCoin), false, {}},
        {"kind FastIndex", K::FastIndex, TransferRecord(w0, 1, 2, 5, kCoin), false, {}},
        {"kind 13", static_cast<K>(13), TransferRecord(w0, 1, 2, 5, kCoin), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto want = CacheCounts(node);
        for (const auto& [kind, n] : c.added) want[kind] += n;
        uint64_t count = 7;
        EXPECT_EQ(Intake(node, c.kind, c.bytes, w0, &count), c.taken);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(CacheCounts(node), want);
    }
    // Nine caches count as pending transactions (not main, not mined).
    EXPECT_EQ(node.Facade().CacheTrxCount(), 10);
}

TEST_F(IntakeTest, ShortInputIsRefusedForEveryKind) {
    // The buffer has to be longer than the longest prefix cut from it, 439 bytes for a
    // multi-signature, hence the zero bytes at the end. It begins with a properly signed transfer,
    // so for the transfer and mining kinds the missing last byte is what makes the 103 bytes
    // unacceptable.
    const TBytes full =
        Concat(Concat(TransferRecord(Wallet(0), 1, 2, 1, kCoin), ServiceRecord(Wallet(0), 1, "x")), TBytes(400, 0));
    // Smallest length in bytes for each kind. A mining right is a transfer record, so both need
    // 104. A service needs 216 because its fee transfer of 104 comes first, leaving 112 for the
    // service itself.
    const std::map<TTypesChain, size_t> sizes = {{TTypesChain::Accounts, 192},      {TTypesChain::Tokens, 134},
                                                 {TTypesChain::Transfers, 104},     {TTypesChain::MultiSigns, 440},
                                                 {TTypesChain::VotingResults, 97},  {TTypesChain::Commissions, 112},
                                                 {TTypesChain::Mining, 104},        {TTypesChain::Service, 216},
                                                 {TTypesChain::ServiceResult, 180}, {TTypesChain::Mined, 88}};
    const auto before = CacheCounts(node);
    for (const auto& [kind, size] : sizes) {
        SCOPED_TRACE(TypesChainToStr(kind));
        EXPECT_FALSE(Intake(node, kind, {}, Wallet(0)));
        EXPECT_FALSE(
            Intake(node, kind, TBytes(full.begin(), full.begin() + static_cast<ptrdiff_t>(size - 1)), Wallet(0)));
    }
    EXPECT_EQ(CacheCounts(node), before);
    EXPECT_FALSE(node.Facade().CreateTokenWithCommisson({}, Wallet(0)));
}

// The buffer holds the fee transfer first and the token record after it. Each refused row spoils
// one of the two and keeps the other valid, so a half-done intake would show as one count rising
// alone. NEWT is refused three times and then accepted, so a refusal does not use up the symbol.
TEST_F(IntakeTest, TokenWithFeeCachesBothOrNeither) {
    // Valid on its own, 10 of the 1000 coins signed by their owner, so the first two rows fail
    // through the token.
    const TBytes fee = TransferRecord(Wallet(0), 1, 2, 10, kCoin);
    struct Case {
        const char* name;
        TBytes bytes;
        bool taken;
    } cases[] = {
        {"taken symbol", Concat(fee, TokenRecord(Wallet(0), 1, "TVRC", 9)), false},
        {"token signed by another key", Concat(fee, TokenRecord(Wallet(1), 1, "NEWT", 9)), false},
        {"fee beyond the balance",
         Concat(TransferRecord(Wallet(0), 1, 2, 1001, kCoin), TokenRecord(Wallet(0), 1, "NEWT", 9)), false},
        {"fee signed by another key",
         Concat(TransferRecord(Wallet(1), 1, 2, 10, kCoin), TokenRecord(Wallet(0), 1, "NEWT", 9)), false},
        {"new symbol", Concat(fee, TokenRecord(Wallet(0), 1, "NEWT", 9)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t transfers = node.Cached(TTypesChain::Transfers), tokens = node.Cached(TTypesChain::Tokens);
        EXPECT_EQ(node.Facade().CreateTokenWithCommisson(c.bytes, Wallet(0)), c.taken);
        EXPECT_EQ(node.Cached(TTypesChain::Transfers), transfers + c.taken);
        EXPECT_EQ(node.Cached(TTypesChain::Tokens), tokens + c.taken);
    }
}

// On the initial speaker the intake writes at once: the chain block and a
// main block naming it, signed so that any other node takes them.
TEST_F(NodeTest, InitialSpeakerWritesAtOnceAndOtherNodesImportIt) {
    TNode a(Folder("A"));
    Bootstrap(a);
    struct Case {
        const char* name;
        TTypesChain kind;
        TBytes bytes;
        uint64_t registered;  // ACountBlocks: chain blocks written and registered
        std::map<TTypesChain, uint64_t> written;
    } cases[] = {
        {"transfer",
         TTypesChain::Transfers,
         TransferRecord(Wallet(0), 1, 2, 10, kCoin),
         1,
         {{TTypesChain::Transfers, 1}, {TTypesChain::Main, 1}}},
        {"token",
         TTypesChain::Tokens,
         TokenRecord(Wallet(0), 1, "GOLD", 500),
         2,
         {{TTypesChain::Tokens, 1}, {TTypesChain::Transfers, 1}, {TTypesChain::Main, 2}}},
        {"refused transfer", TTypesChain::Transfers, TransferRecord(Wallet(1), 1, 2, 10, kCoin), 0, {}},
        {"service",
         TTypesChain::Service,
         Concat(TransferRecord(Wallet(0), 1, 3, 1, kCoin), ServiceRecord(Wallet(0), 1, "s")),
         2,
         {{TTypesChain::Transfers, 1}, {TTypesChain::Service, 1}, {TTypesChain::Main, 2}}},
        {"mining right",
         TTypesChain::Mining,
         TransferRecord(Wallet(0), 1, 0, kRightPrice, 1),
         2,
         {{TTypesChain::Transfers, 1}, {TTypesChain::Mining, 1}, {TTypesChain::Main, 2}}},
        {"mined record",
         TTypesChain::Mined,
         MinedRecord(Wallet(0), 1),
         1,
         {{TTypesChain::Mined, 1}, {TTypesChain::Main, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<TTypesChain, uint64_t> want;
        for (TTypesChain k : {TTypesChain::Main, TTypesChain::Tokens, TTypesChain::Transfers, TTypesChain::Service,
                              TTypesChain::Mining, TTypesChain::Mined})
            want[k] = a.Last(k) + (c.written.count(k) ? c.written.at(k) : 0);
        uint64_t count = 0;
        EXPECT_EQ(Intake(a, c.kind, c.bytes, Wallet(0), &count), c.registered > 0);
        EXPECT_EQ(count, c.registered);
        for (const auto& [k, n] : want) EXPECT_EQ(a.Last(k), n) << TypesChainToStr(k);
    }
    // The service's fee was written with its service, nothing waits in the
    // cache; the emission of the new token reached its owner.
    EXPECT_EQ(a.Cached(TTypesChain::Transfers), 0u);
    EXPECT_EQ(a.Balance(1, 3), 500u);
    EXPECT_EQ(a.Balance(2, kCoin), 10u);
    EXPECT_EQ(a.Balance(1, kCoin), 989u);
    // The initial speaker's own rule for token 1: the payment is not taken
    // off its payer there.
    EXPECT_EQ(a.Balance(1, 1), 3 * kRightPrice);

    BeValidator();
    TNode b(Folder("B"));
    EXPECT_TRUE(b.Import(a.Export(1)));
    // Only the balances differ, in token 1.
    ExpectSameFiles(a, b, "fastindex/TransfersChain");
    EXPECT_EQ(b.Balance(1, 1), kRightPrice);
    EXPECT_EQ(b.Balance(0, 1), kRightPrice);
    for (auto [account, token] : {std::pair<uint64_t, uint64_t>{1, 3}, {2, kCoin}, {1, kCoin}, {3, kCoin}})
        EXPECT_EQ(b.Balance(account, token), a.Balance(account, token));
}
