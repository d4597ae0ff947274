#include "chain/TransferChain.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "AppCore/Notifyer.h"
#include "ChainFixture.h"

namespace {

constexpr uint64_t kUnknown = UINT64_MAX;

// Version 1 is built with its own block type. Other values use the V0 block with the number
// written over its header, so 0 gives a genuine V0 image and 2 one of an unknown version. The
// fixed time lets the logging test expect an exact line.
TBytes TransferImage(uint64_t from, uint64_t to, uint64_t amount, uint64_t token = 1, uint8_t version = 1) {
    TTransferTrxV0 t;
    t.TransferInfo = {};
    t.TransferInfo.DateTimeUnix = 1700000000;
    t.TransferInfo.DirectFrom = from;
    t.TransferInfo.DirectTo = to;
    t.TransferInfo.Amount = amount;
    t.TransferInfo.TokenID = token;
    if (version == 1) return TTransferBlockV1(t, THash{}).GetData();
    TTransferBlockV0 b(t, THash{});
    b.Header.VersionData = version;
    return b.GetData();
}

// Balances as the rules say they must be: account 0 sends without a
// balance (it is never credited here, so it holds none), others only what
// they hold, and no credit passes 2^64 - 1.
struct Model {
    std::map<std::pair<uint64_t, uint64_t>, uint64_t> bal;
    // Returns whether the transfer is accepted and changes balances only if it is. Looking up a
    // pair creates a zero entry even when the transfer is refused, so the later comparison covers
    // accounts that should hold nothing.
    bool Transfer(uint64_t from, uint64_t to, uint64_t amount, uint64_t token) {
        if (from == kUnknown || to == kUnknown) return false;
        // This reference stays valid while bal[{to, token}] inserts further entries, because
        // std::map does not move its elements.
        auto& f = bal[{from, token}];
        if (from != 0 && f < amount) return false;
        // A transfer to oneself skips the overflow test because the debit comes first: 50 units
        // sending 30 go to 20 and back to 50.
        if (to != 0 && to != from && bal[{to, token}] > UINT64_MAX - amount) return false;
        if (from != 0) f -= amount;
        bal[{to, token}] += amount;
        return true;
    }
};

struct TransferChainTest : ChainFixture {
    std::unique_ptr<TTransferChain> chain = std::make_unique<TTransferChain>();

    // Queues the images in the order given and decides them in one ApproveBlocks call, so a later
    // image can spend what an earlier one credited.
    std::vector<THelpInfoMainChain> Approve(std::initializer_list<TBytes> images) {
        for (const TBytes& i : images) chain->SetBlock(i);
        return chain->ApproveBlocks(TestWallet());
    }
    void Reopen() {
        // Closing comes before opening, so the new chain reads what the old one left on the disk.
        chain.reset();
        chain = std::make_unique<TTransferChain>();
    }
};

}  // namespace

TEST_F(TransferChainTest, GenesisOnLabnet) {
    UseNet(TNET::LABNET);
    // A second chain is made after UseNet, because the fixture built its own before the test body
    // switched the net.
    TTransferChain labnet;
    const TBytes image = ReadFileBytes(ChainFile("TransfersChain"));
    ASSERT_EQ(image.size(), 226u);
    for (size_t i = 0; i < image.size(); ++i)
        EXPECT_EQ(image[i], i == 8 ? 3 : (i >= 10 && i < 42) ? 2 : 0) << "byte " << i;
    EXPECT_EQ(labnet.GetBalance(1, 1), 0u);
    EXPECT_TRUE(labnet.GetBalances(1).empty());
}

// The rows share one chain, so balance5 carries over from row to row: 100, then 40 after one
// transfer of 60, 39, 1039, 0 and at last 3. A row moved or added changes the numbers of those
// after it.
TEST_F(TransferChainTest, BalanceRule) {
    // Account 5 starts with 100 units of token 1, account 6 with 2^64 - 2.
    ASSERT_EQ(Approve({TransferImage(0, 5, 100), TransferImage(0, 6, UINT64_MAX - 1)}).size(), 2u);
    struct Case {
        const char* what;
        std::vector<TBytes> images;
        size_t written;
        uint64_t balance5;
    } cases[] = {
        {"one unit more than the balance", {TransferImage(5, 7, 101)}, 0, 100},
        {"two transfers that together exceed it", {TransferImage(5, 7, 60), TransferImage(5, 7, 60)}, 1, 40},
        {"to the unknown account", {TransferImage(5, kUnknown, 1)}, 0, 40},
        {"from the unknown account", {TransferImage(kUnknown, 5, 1)}, 0, 40},
        {"a credit past 2^64 - 1", {TransferImage(5, 6, 2)}, 0, 40},
        {"a credit up to 2^64 - 1", {TransferImage(5, 6, 1)}, 1, 39},
        {"nothing from an account without a balance", {TransferImage(8, 5, 0)}, 1, 39},
        {"account 0 sends whatever it holds", {TransferImage(0, 5, 1000)}, 1, 1039},
        {"the whole balance", {TransferImage(5, 7, 1039)}, 1, 0},
        {"an unknown version", {TransferImage(0, 5, 1, 1, 2)}, 0, 0},
        {"version 0", {TransferImage(0, 5, 3, 1, 0)}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const TBytes& i : c.images) chain->SetBlock(i);
        const auto result = chain->ApproveBlocks(TestWallet());
        EXPECT_EQ(result.size(), c.written);
        // A refused image must leave the cache as well, or it would be tried again with the next
        // row.
        EXPECT_EQ(chain->GetCacheCount(), 0u);
        EXPECT_EQ(chain->GetBalance(5, 1), c.balance5);
    }
    // Account 6 began at 2^64 - 2. The credit of 2 would have passed the limit and was refused;
    // the credit of 1 reached it exactly.
    EXPECT_EQ(chain->GetBalance(6, 1), UINT64_MAX);
    // Account 7 was credited twice: by the first of the two transfers of 60 and by the one that
    // emptied account 5.
    EXPECT_EQ(chain->GetBalance(7, 1), 60u + 1039u);
}

TEST_F(TransferChainTest, BalancesFollowAModelAndSurviveReopen) {
    Model model;
    // A fixed seed makes the 48 transfers the same on every run, so a failure can be repeated.
    uint64_t seed = 7;
    auto next = [&seed](uint64_t n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The high bits are used because the low bits of such a generator repeat with short
        // periods.
        return (seed >> 33) % n;
    };
    for (int round = 0; round < 6; ++round) {
        std::vector<std::tuple<uint64_t, uint64_t, uint64_t, uint64_t>> batch;
        // Senders are 0 to 4, receivers 1 to 5, amounts 0 to 119 and tokens 1 or 2. Account 0 is
        // thus never credited, as Model requires. C++ leaves open the order in which the arguments
        // draw their numbers; this does no harm, since chain and model both read the stored batch.
        for (int k = 0; k < 8; ++k) batch.emplace_back(next(5), next(5) + 1, next(120), next(2) + 1);
        for (auto [f, t, a, tok] : batch) chain->SetBlock(TransferImage(f, t, a, tok));
        size_t accepted = 0;
        // The model must take the batch in the order it was queued, since an early credit can
        // decide whether a later transfer is covered.
        for (auto [f, t, a, tok] : batch) accepted += model.Transfer(f, t, a, tok);
        EXPECT_EQ(chain->ApproveBlocks(TestWallet()).size(), accepted);
    }
    auto check = [&] {
        for (const auto& [pair, balance] : model.bal)
            EXPECT_EQ(chain->GetBalance(pair.first, pair.second), balance) << pair.first << "/" << pair.second;
    };
    check();
    const auto entries = chain->FastIndex().Entries();
    Reopen();
    EXPECT_EQ(chain->FastIndex().Entries(), entries);
    check();
}

TEST_F(TransferChainTest, LaggingOrUnfinishedIndexIsCompletedFromTheChain) {
    Approve({TransferImage(0, 5, 100), TransferImage(5, 6, 30)});
    // The copy is taken when the index knows two transfers; the chain then grows to four, so the
    // restored index is two behind.
    SaveFast("TransfersChain", ".old");
    Approve({TransferImage(5, 6, 20), TransferImage(0, 7, 9)});
    const auto entries = chain->FastIndex().Entries();
    // The chain is closed before the old index is put back, so that nothing written on closing can
    // land on top of it.
    chain.reset();

    RestoreFast("TransfersChain", ".old");  // the index a crash left behind
    Reopen();
    // Equal entries show that the missing transfers were added and the known ones not applied
    // again: account 5 has 100 - 30 - 20 = 50.
    EXPECT_EQ(chain->FastIndex().Entries(), entries);
    EXPECT_EQ(chain->GetBalance(5, 1), 50u);
    chain.reset();

    TBytes state = ReadFileBytes(FastFile("TransfersChainState"));
    ASSERT_EQ(state.size(), 9u);
    // Only the last of the nine bytes is changed. The index must come out the same as before, with
    // no transfer lost or counted twice.
    state[8] = 0;  // a flush that did not finish
    WriteFileBytes(FastFile("TransfersChainState"), state);
    Reopen();
    EXPECT_EQ(chain->FastIndex().Entries(), entries);
    EXPECT_EQ(chain->GetBalance(6, 1), 50u);
    EXPECT_EQ(chain->GetBalance(7, 1), 9u);
}

// The initial speaker's rule holds for every block, whether its balances
// were checkpointed while it ran or taken again from the chain when the
// chain opened after a kill: the node state is not yet Speaker then.
TEST_F(TransferChainTest, TheInitialSpeakersBalancesAreTheSameAfterAKill) {
    const TNodeState savedState = NodeState;
    const TStrings savedArgs = ProgramArgs;
    const bool savedSpeaker = InitialSpeaker;
    ProgramArgs = {"init"};
    InitialSpeaker = InitialSpeakerOf(TNodeState::Speaker);
    NodeState = TNodeState::Speaker;  // as the system check leaves it
    // A debit of token 1 adds: 5 holds 100 + 30, 6 holds 30.
    Approve({TransferImage(0, 5, 100), TransferImage(5, 6, 30)});
    SaveFast("TransfersChain", ".checkpoint");
    Approve({TransferImage(5, 6, 20), TransferImage(6, 7, 50), TransferImage(0, 5, 40, 2), TransferImage(5, 7, 10, 2)});
    const std::map<std::pair<uint64_t, uint64_t>, uint64_t> speakerRule{
        {{5, 1}, 150}, {{6, 1}, 100}, {{7, 1}, 50}, {{5, 2}, 30}, {{7, 2}, 10}};
    auto expectSpeakerRule = [&](const char* what) {
        for (const auto& [pair, balance] : speakerRule)
            EXPECT_EQ(chain->GetBalance(pair.first, pair.second), balance)
                << what << ": " << pair.first << "/" << pair.second;
    };
    expectSpeakerRule("written");
    const auto entries = chain->FastIndex().Entries();
    chain.reset();

    NodeState = TNodeState::Invalid;  // a new start: the chains open before the system check
    RestoreFast("TransfersChain", ".checkpoint");  // the kill left the first checkpoint
    Reopen();
    expectSpeakerRule("the tail replayed");
    EXPECT_EQ(chain->FastIndex().Entries(), entries);
    chain.reset();

    TBytes state = ReadFileBytes(FastFile("TransfersChainState"));
    ASSERT_EQ(state.size(), 9u);
    state[8] = 0;  // a checkpoint that did not finish: every block is replayed
    WriteFileBytes(FastFile("TransfersChainState"), state);
    Reopen();
    expectSpeakerRule("all replayed");
    EXPECT_EQ(chain->FastIndex().Entries(), entries);

    NodeState = savedState;
    ProgramArgs = savedArgs;
    InitialSpeaker = savedSpeaker;
}

TEST_F(TransferChainTest, ReceivedBlocksAreWrittenWithWrappingArithmetic) {
    Approve({TransferImage(0, 5, 10)});
    TTransferBlockV1 block;
    ASSERT_TRUE(block.SetData(TransferImage(5, 6, 11)));
    // The signature ties the block to the current last hash and id, so both are read here, after
    // the approval has added its block.
    ASSERT_TRUE(block.SignBlock2(1, TestWallet().PrivKey, chain->GetLastBlockHash(), chain->GetLastBlockID()));
    // Account 5 holds 10 and sends 11, which ApproveBlocks would refuse. A block that arrives
    // already approved is written all the same, and the debit wraps.
    EXPECT_TRUE(chain->WriteApprovedBlock(block));
    EXPECT_TRUE(chain->Flush());
    EXPECT_EQ(chain->GetBalance(5, 1), UINT64_MAX);  // 10 - 11, modulo 2^64
    EXPECT_EQ(chain->GetBalance(6, 1), 11u);
}

// A received block written without a flush when the node stops: closing
// puts the block and its balances on the disk together, so the next open
// neither loses nor repeats the transfer.
TEST_F(TransferChainTest, ClosingWithoutFlushKeepsBalancesInStepWithTheChain) {
    Approve({TransferImage(0, 5, 100)});
    TTransferBlockV1 block;
    ASSERT_TRUE(block.SetData(TransferImage(5, 6, 30)));
    ASSERT_TRUE(block.SignBlock2(1, TestWallet().PrivKey, chain->GetLastBlockHash(), chain->GetLastBlockID()));
    ASSERT_TRUE(chain->WriteApprovedBlock(block));
    // The entries are taken before closing and without a Flush, so the comparison below shows that
    // closing itself saved them.
    const auto entries = chain->FastIndex().Entries();
    Reopen();
    EXPECT_EQ(chain->GetLastBlockID(), 2u);
    // The index names the last block it has counted. Had it stayed at 1, opening would have to
    // apply block 2; had the balances run ahead of it, the 30 would be taken twice.
    EXPECT_EQ(chain->FastIndex().AppliedThrough(), std::optional<uint64_t>(2));
    EXPECT_EQ(chain->FastIndex().Entries(), entries);
    EXPECT_EQ(chain->GetBalance(5, 1), 70u);
    EXPECT_EQ(chain->GetBalance(6, 1), 30u);
}

// Every transfer the loop reaches has its line, one that cannot be signed too.
TEST_F(TransferChainTest, ATransferThatCannotBeSignedIsLogged) {
    const LogCapture log(BlockChainLogs, dir.path);
    chain->SetBlock(TransferImage(0, 5, 77));
    // The signer refuses, so nothing is written and the last block remains the genesis block with
    // id 0. The log line must be there regardless.
    EXPECT_TRUE(chain->RunApproveLoop([](TBaseBlock&, const THash&, uint64_t) { return false; }).empty());
    EXPECT_EQ(chain->GetLastBlockID(), 0u);
    EXPECT_NE(log.Text().find("UnixTime:1700000000;DirectFrom:0;DirectTo:5;Amount:77;TokenID:1;"), std::string::npos);
}

TEST_F(TransferChainTest, History) {
    Approve({TransferImage(0, 5, 100, 1), TransferImage(5, 5, 10, 1), TransferImage(0, 5, 7, 2),
             TransferImage(5, 6, 1, 2)});
    const auto all = chain->GetTransactioHistory(5, 0);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_TRUE(all[0].Plus);
    EXPECT_EQ(all[1].DirectFrom, 5u);
    EXPECT_TRUE(all[1].Plus);  // to oneself: listed once, as received
    EXPECT_FALSE(all[3].Plus);
    auto b1 = chain->GetBlock(1);
    EXPECT_EQ(all[0].BlockHash, b1->GetHash());
    EXPECT_EQ(all[0].UnixTime, b1->Header.UnixTime);
    // Of the four entries for account 5 two are left with 2 as second argument; of the two for
    // account 0 none is left with 3.
    EXPECT_EQ(chain->GetTransactioHistory(5, 2).size(), 2u);
    EXPECT_TRUE(chain->GetTransactioHistory(0, 3).empty());
    EXPECT_EQ(chain->GetTransactioHistory(0, 0).size(), 2u);  // the genesis block is never listed
}

// The events of a batch are raised once it is on the disk, outside the index
// lock, one per transfer written.
TEST_F(TransferChainTest, EachWrittenTransferRaisesItsEventWhenItsBatchIsFlushed) {
    std::vector<std::pair<TBytes, uint64_t>> seen;  // event data, and the balance read inside the callback
    const TSubscribeToken token = NewSubscribeToken();
    // The callback reads the balance itself, so what it records shows when the event was raised
    // and not just that it was.
    Notifyer.Subscribe([&](const TBytes& data) { seen.emplace_back(data, chain->GetBalance(5, 1)); },
                       TEvents::nOnAcceptTransfers, token);
    Approve({TransferImage(0, 5, 10), TransferImage(5, 6, 11), TransferImage(5, 6, 4)});
    // The callback refers to local variables, so it is removed before they go out of scope.
    Notifyer.UnSubscribe(token);
    // The transfer of 11 exceeds the 10 held and raises no event. Both others see 6, the balance
    // after the whole batch; an event raised at each write would have seen 10 first.
    EXPECT_EQ(seen, (std::vector<std::pair<TBytes, uint64_t>>{{TBytes{8, 8, 8, 8}, 6}, {TBytes{8, 8, 8, 8}, 6}}));
}
