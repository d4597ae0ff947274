// The approval of cached transactions into pairs of signed blocks.
#include <gtest/gtest.h>

#include "AppCore/CryptoCore/CryptoRSA.h"
#include "NodeFixture.h"
#include "chain/MiningChain.h"
#include "consensus/NodeRecords.h"

namespace {

// Runs the approval over transactions cached in a node's chains and checks which of them come out
// as pairs of a main block and a chain block. A test fills the caches, through Intake or directly
// with Cache to get past the intake checks, then calls Approve, which gathers the outcome of one
// run in a TRun. Each test starts from the node that ApproveTest sets up, with known accounts and
// one known balance. A run takes images out of the caches but stores no blocks; balances and block
// numbers move only when the batch is imported.
struct TRun {
    // The number of pairs made; 0 when every image was refused, -1 when the run itself failed.
    int32_t made = 0;
    std::string error;
    TMemoryChains::TarrayChainPair pairs;
    // The pairs as importable bytes, empty when the run made none.
    TBytes batch;
};

// Builds a new TMemoryChains for every run, so what an earlier run approved but nobody imported
// does not count against the next one. The pairs and bytes are read after the approval because it
// is what fills them.
TRun Approve(TNode& node, uint64_t approver = 1, const TPrivateKey& key = Wallet(0).PrivKey) {
    TMemoryChains batch(node.Link());
    TRun r;
    r.made = batch.ApproveAllCachedToBytes(approver, key, r.error);
    r.pairs = batch.arrayChainPair();
    r.batch = batch.arrayChainPairToBytes();
    return r;
}

// The amounts of the transfer blocks a run made, in pair order.
std::vector<uint64_t> Amounts(const TRun& r) {
    std::vector<uint64_t> amounts;
    // Pairs of other kinds are skipped. The cast has to match version 1 transfers too, since a run
    // can issue a transfer in that version.
    for (const TChainPair& p : r.pairs)
        if (const auto* t = dynamic_cast<const TTransferBlockV0*>(p.ChainBlock().get()))
            amounts.push_back(t->Trx.TransferInfo.Amount);
    return amounts;
}

// Puts an image into a chain's cache as the intake would, without its checks.
template <class TBlock, class TTrx>
void Cache(TNode& node, const TTrx& record) {
    // The block is built over an empty previous hash, as its place in the chain is settled only
    // when a run approves it.
    node.Link().ChainOf(TBlock::KindOfBlock)->SetBlock(TBlock(record, THash{}).GetData());
}
void CacheTransfer(TNode& node, const TTransferTrxV0& t) { Cache<TTransferBlockV1>(node, t); }

// Opens a block's signature with the signer's public key and reads the account, chain and block
// range it states. This works only for blocks whose signature covers such a range statement.
TDataInsteadHash OpenStatement(const TBaseBlock& block, const TWallet& signer) {
    return TDataInsteadHash::FromBytes(RSADecrypt(signer.PubKey.View(), block.Header.Sign.View()));
}

// Accounts 1 to 3; account 2 holds exactly 100 of kCoin.
struct ApproveTest : NodeTest {
    TNode node{Folder("A")};
    // The order matters: the funding transfer is taken in before BeValidator and shows in the
    // balance at the end, while records that tests take in afterwards wait in the cache for
    // Approve and an import.
    ApproveTest() {
        Bootstrap(node);
        EXPECT_TRUE(Intake(node, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 2, 100, kCoin), Wallet(0)));
        BeValidator();
        EXPECT_EQ(node.Balance(2, kCoin), 100u);
    }
};

}  // namespace

TEST_F(ApproveTest, TransfersOfOneRunAreTestedAgainstWhatTheEarlierOnesLeft) {
    // All cases share one node, and as nothing is imported, each starts again from a balance of
    // 100. After 60 only 40 is left, so 50 is refused and 40 passes. A refused transfer uses up
    // nothing: after 101 fails, 100 still passes.
    struct Case {
        std::vector<uint64_t> amounts;
        std::vector<uint64_t> approved;
    } cases[] = {
        {{}, {}}, {{60, 50}, {60}}, {{60, 40}, {60, 40}}, {{100, 1}, {100}}, {{101, 100}, {100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.amounts));
        for (uint64_t a : c.amounts) CacheTransfer(node, Transfer(Wallet(1), 2, 3, a, kCoin));
        const TRun r = Approve(node);
        EXPECT_EQ(r.made, static_cast<int32_t>(c.approved.size()));
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(Amounts(r), c.approved);
        // Refused transfers leave the cache as well, so they cannot leak into the next case.
        EXPECT_EQ(node.Cached(TTypesChain::Transfers), 0u);
        EXPECT_EQ(r.batch.empty(), c.approved.empty());
    }
}

TEST_F(ApproveTest, TransfersDatedTenMinutesOrMoreFromNowAreRefused) {
    const int64_t now = 1800000000;
    platform::ManualClock clock(now * 1000);
    // The amount numbers the transfer: whole minutes either way count.
    const int64_t offsets[] = {-540, 540, -599, -600, 600, -601, 0};
    for (uint64_t i = 0; i < std::size(offsets); ++i)
        CacheTransfer(node, Transfer(Wallet(1), 2, 3, i + 1, kCoin, now + offsets[i]));
    const TRun r = Approve(node);
    EXPECT_EQ(Amounts(r), (std::vector<uint64_t>{1, 2, 3, 7}));
}

// Account 0 as the sender is the reward pool. A transfer from it needs the approver's signature,
// any other sender needs its own, and the amounts of 5000 and 6000 show that no balance limits the
// pool.
TEST_F(ApproveTest, OnlyTheApproverSpendsTheRewardPool) {
    CacheTransfer(node, Transfer(Wallet(1), 0, 3, 7, kCoin));     // signed by account 2
    CacheTransfer(node, Transfer(Wallet(0), 0, 3, 5000, kCoin));  // by the approver, account 1
    CacheTransfer(node, Transfer(Wallet(0), 0, 2, 6000, kCoin));  // the pool is not debited
    CacheTransfer(node, Transfer(Wallet(0), 2, 3, 5, kCoin));     // account 2 signs its own
    EXPECT_EQ(Amounts(Approve(node)), (std::vector<uint64_t>{5000, 6000}));

    // Approved by account 2, the pool pays only what account 2 signed.
    CacheTransfer(node, Transfer(Wallet(1), 0, 3, 7, kCoin));
    CacheTransfer(node, Transfer(Wallet(0), 0, 3, 5000, kCoin));
    // The same two kinds of transfer swap their outcome with the approver, so the rule follows the
    // approving account and not account 1.
    EXPECT_EQ(Amounts(Approve(node, 2, Wallet(1).PrivKey)), (std::vector<uint64_t>{7}));
}

// A mined record needs the approver as its witness, the signature of that witness and an age below
// ten minutes. Each refused row breaks just one of these.
TEST_F(ApproveTest, MinedRecordsAreApprovedOnlyFreshAndByTheirWitness) {
    // The real clock is good enough: time passing during the test only makes the old record older,
    // and the fresh ones have almost ten minutes to spare.
    const int64_t now = platform::UnixSecondsNow();
    struct Case {
        const char* name;
        const TWallet& signer;
        uint64_t witness;
        int64_t time;
        bool approved;
    } cases[] = {
        {"the approver's, fresh", Wallet(0), 1, now, true},
        {"another witness's", Wallet(1), 2, now, false},
        {"the approver's, 10 minutes old", Wallet(0), 1, now - 600, false},
        {"signed by another key", Wallet(1), 1, now, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        node.Link().MinedChain->SetBlock(
            TMinedBlockV0(*TMinedTrxV0::FromBytes(MinedRecord(c.signer, c.witness, c.time)), THash{}).GetData());
        EXPECT_EQ(Approve(node).made, c.approved ? 1 : 0);
    }
}

TEST_F(ApproveTest, BlocksFollowTheNewestOfTheirChainAndCarryTheRangeSignatures) {
    // The numbers are taken before anything is cached, and the expected ones count on from them.
    const uint64_t m = node.Last(TTypesChain::Main), a = node.Last(TTypesChain::Accounts),
                   t = node.Last(TTypesChain::Transfers);
    ASSERT_TRUE(Intake(node, TTypesChain::Accounts, AccountRecord(Wallet(3)), Wallet(0)));
    ASSERT_TRUE(Intake(node, TTypesChain::Transfers, TransferRecord(Wallet(1), 2, 3, 10, kCoin), Wallet(0)));
    const TRun r = Approve(node);
    ASSERT_EQ(r.made, 2);
    ASSERT_EQ(r.pairs.size(), 2u);
    struct Want {
        uint64_t main;
        uint8_t mainVersion;
        TTypesChain kind;
        uint64_t number;
        // The accounts pair comes first and stays at version 0. The transfer pair closes the run,
        // and both its blocks are version 1, the version that carries the range statements checked
        // below.
        uint8_t version;
    } want[] = {{m + 1, 0, TTypesChain::Accounts, a + 1, 0}, {m + 2, 1, TTypesChain::Transfers, t + 1, 1}};
    THash previousMain = node.Link().MainChain->GetLastBlockHash();
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TBaseBlock& main = *r.pairs[i].MainBlock();
        const TBaseBlock& chain = *r.pairs[i].ChainBlock();
        EXPECT_EQ(main.Header.IDBlock, want[i].main);
        EXPECT_EQ(main.Header.VersionData, want[i].mainVersion);
        EXPECT_EQ(main.Header.WitnessID, 1u);
        EXPECT_EQ(chain.Header.TypeBlock, want[i].kind);
        EXPECT_EQ(chain.Header.IDBlock, want[i].number);
        EXPECT_EQ(chain.Header.VersionData, want[i].version);
        const auto& record = static_cast<const TMainBlockV0&>(main).Trx.MainInfo;
        EXPECT_EQ(record.IDChain, static_cast<uint8_t>(want[i].kind));
        EXPECT_EQ(static_cast<uint64_t>(record.IDBlock), want[i].number);
        // The main block's record ties the pair together by kind, number and hash of the chain
        // block.
        EXPECT_EQ(record.HashBlock, chain.Header.CurrentHash);
        // Each main block hashes over the one before it.
        EXPECT_EQ(main.Header.CurrentHash, Sha256Hash(previousMain + main.GetDataWithoutHeader()));
        // Moves on only after the check, so the second main block is tested against the first one
        // of this run, which is not stored yet.
        previousMain = main.Header.CurrentHash;
    }
    // The transfer pair carries the run's statements: main M+2 to M+2 and
    // transfer T+1 to T+1, both by account 1.
    const TDataInsteadHash mainRange = OpenStatement(*r.pairs[1].MainBlock(), Wallet(0));
    const TDataInsteadHash transferRange = OpenStatement(*r.pairs[1].ChainBlock(), Wallet(0));
    // In a statement, chain 0 is the main chain and 3 the transfers.
    EXPECT_EQ(std::make_tuple(mainRange.FIDAccount, mainRange.FIDChain, mainRange.FIDBegin, mainRange.FIDEnd),
              std::make_tuple(uint64_t{1}, uint8_t{0}, m + 2, m + 2));
    EXPECT_EQ(
        std::make_tuple(transferRange.FIDAccount, transferRange.FIDChain, transferRange.FIDBegin, transferRange.FIDEnd),
        std::make_tuple(uint64_t{1}, uint8_t{3}, t + 1, t + 1));

    const TBuferHeader header = TBuferHeader::FromBytes(r.batch);
    EXPECT_EQ(header.IDIntervalBegin, m + 1);
    EXPECT_EQ(header.IDIntervalEnd, m + 2);
    // This is the height of the main chain once the batch is in, not the number of blocks in the
    // batch, which is 2.
    EXPECT_EQ(header.CountBlocksMain, m + 2);
    // Nothing is written until the batch is imported, here too.
    EXPECT_EQ(node.Last(TTypesChain::Main), m);
    EXPECT_TRUE(node.Import(r.batch));
    EXPECT_EQ(node.Last(TTypesChain::Main), m + 2);
    EXPECT_EQ(node.Balance(2, kCoin), 90u);
    EXPECT_EQ(node.Balance(3, kCoin), 10u);
}

TEST_F(ApproveTest, ARunRegistersEachAddressSymbolOwnerAndNameOnce) {
    const TWallet& w0 = Wallet(0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(Intake(node, TTypesChain::Accounts, AccountRecord(Wallet(3)), w0));
        EXPECT_TRUE(Intake(node, TTypesChain::Tokens, TokenRecord(w0, 1, "NEWT", 5), w0));
        // A right with its payment, as the intake caches them.
        Cache<TTransferBlockV0>(node, Transfer(w0, 1, 0, kRightPrice, 1));
        TMiningTrxV0 right;
        right.MiningInfo.OwnerID = 1;
        Cache<TMiningBlockV0>(node, right);
        node.Link().ServiceChain->SetBlock(
            TServiceBlockV0(*TServiceV0::FromBytes(ServiceRecord(w0, 1, "svc")), THash{}).GetData());
    }
    // Registered already: refused by the stored chains.
    node.Link().AccountsChain->SetBlock(
        TAccountBlockV0(*TAccountTrxV0::FromBytes(AccountRecord(Wallet(1))), THash{}).GetData());
    node.Link().TokensChain->SetBlock(
        TTokensBlockV0(*TTokensTrxV0::FromBytes(TokenRecord(w0, 1, "COIN", 5)), THash{}).GetData());

    const TRun r = Approve(node);
    std::map<TTypesChain, int> kinds;
    for (const TChainPair& p : r.pairs) ++kinds[p.ChainBlock()->Header.TypeBlock];
    EXPECT_EQ(kinds, (std::map<TTypesChain, int>{{TTypesChain::Accounts, 1},
                                                 {TTypesChain::Tokens, 1},
                                                 {TTypesChain::Transfers, 2},
                                                 {TTypesChain::Mining, 1},
                                                 {TTypesChain::Service, 1}}));
}

TEST_F(ApproveTest, ImagesOfUnknownVersionsOrBadSignersGiveNoPair) {
    TTransferBlockV1 v2(Transfer(Wallet(1), 2, 3, 5, kCoin), THash{});
    // The version is changed before GetData, so the image itself says 2; the versions seen in
    // approved blocks are 0 and 1.
    v2.Header.VersionData = 2;
    node.Link().TransfersChain->SetBlock(v2.GetData());
    CacheTransfer(node, Transfer(Wallet(2), 2, 3, 5, kCoin));  // account 3's key
    node.Link().TransfersChain->SetBlock(TBytes(100, 1));      // not an image
    TVotingResultTrxV0 vote;
    vote.VotingResultInfo.VotingOwnerID = 2;
    // The vote is signed with its owner's key, here account 2, so a wrong key is not what keeps it
    // out of the run.
    vote.SignTrx(Wallet(1));
    Cache<TVotingResultBlockV0>(node, vote);

    const TRun r = Approve(node);
    // Refusing every image is a normal outcome with 0 pairs, unlike the -1 of a failed run.
    EXPECT_EQ(r.made, 0);
    EXPECT_EQ(node.Cached(TTypesChain::Transfers), 0u);
    // Voting results are never taken by a run.
    EXPECT_EQ(node.Cached(TTypesChain::VotingResults), 1u);
}

TEST_F(ApproveTest, AFailedRunPutsBackEveryImageNoRuleRefused) {
    // The first account is already registered and breaks a rule; the second is new and could be
    // approved.
    const TBytes known = TAccountBlockV0(*TAccountTrxV0::FromBytes(AccountRecord(Wallet(1))), THash{}).GetData();
    const TBytes fresh = TAccountBlockV0(*TAccountTrxV0::FromBytes(AccountRecord(Wallet(3))), THash{}).GetData();
    node.Link().AccountsChain->SetBlock(known);
    node.Link().AccountsChain->SetBlock(fresh);
    CacheTransfer(node, Transfer(Wallet(1), 2, 3, 5, kCoin));

    // A key that signs nothing: the run fails at its first block.
    const TRun failed = Approve(node, 1, TPrivateKey{});
    EXPECT_EQ(failed.made, -1);
    EXPECT_NE(failed.error.find(" TypeChain: Accounts ERROR: "), std::string::npos) << failed.error;
    EXPECT_EQ(failed.error.rfind("Header: ", 0), 0u);
    // The known account was refused before the failure and stays out, while the fresh one is back
    // exactly once and byte for byte.
    EXPECT_EQ(node.Link().AccountsChain->GetCacheBlocks(), TArrayBytes{fresh});
    // The transfer is still there too, although the run stopped at the accounts and made no pair
    // of it.
    EXPECT_EQ(node.Cached(TTypesChain::Transfers), 1u);

    // The fresh account is offered again on top of the copy put back, yet the next run makes just
    // two pairs, one account and one transfer.
    node.Link().AccountsChain->SetBlock(fresh);
    const TRun again = Approve(node);
    EXPECT_EQ(again.made, 2);
    EXPECT_EQ(again.error, "");
}
