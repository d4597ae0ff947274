// The orator's approval of gathered transactions and the writing of received
// block batches.
#include "EngineFakes.h"
#include "facade/BuferHeader.h"

namespace {

// Starts from an activated ordinary validator and calls the engine's approval and batch writing
// directly. The fake chain supplies the results, and the links and the fake net record what is
// sent.
class Approval : public EngineTest {
protected:
    // An ordinary validator whose default orator, 9, is linked.
    void SetUp() override {
        config.FConnectTo = {"10.0.0.1"};
        Engine().GetQMs();
        ASSERT_EQ(Engine().Activate(), TConsensusCore2::TActivation::Running);
        Link(9);
        Engine().SetDefaultOratorInf(Engine().Validators().ValidatorOfID(9).ValInf);
        // The lines printed by activation are dropped, so a test sees only its own.
        PrintQueued();
        console->lines.clear();
    }
    static TTXData Slot(uint64_t AID, TBytes ATX) {
        TTXData slot;
        slot.SetData(AID, 0, ATX);
        return slot;
    }
    // A batch whose header reads: main blocks up to 101, then a body.
    static TBytes Batch() {
        TBuferHeader header;
        header.CountBlocksMain = 101;
        header.IDIntervalBegin = 101;
        header.IDIntervalEnd = 101;
        header.BuferSize = 3;
        header.BuferHash.SetHash(TBytes{1, 2, 3});
        TBytes bytes = header.ToBytes();
        bytes.insert(bytes.end(), {1, 2, 3});
        return bytes;
    }
};

}  // namespace

// The number sent to the default orator comes from the gathered slots, 3 + 0 + 2 = 5, since the
// fake counts one transaction per byte and none for 0xFF. The return value 4 is the separate count
// of approved blocks.
TEST_F(Approval, GatheredTransactionsAreCountedAndApproved) {
    chain->approveCount = 4;
    chain->approveBlocks = {7, 7, 7};
    TArrayTXData gathered;
    gathered.Data = {Slot(7, {1, 2, 3}), Slot(9, {}), Slot(1, {0xFF}), Slot(5, {4, 5})};
    TBytes blocks;
    EXPECT_EQ(Engine().ApproveAllCachedBlocks(gathered, blocks), 4);
    EXPECT_EQ(blocks, (TBytes{7, 7, 7}));
    EXPECT_EQ(chain->approvedBy, Self);
    // The empty slot is not loaded; the unreadable one adds nothing.
    EXPECT_EQ(chain->taken, (std::vector<TBytes>{{1, 2, 3}, {0xFF}, {4, 5}}));
    ASSERT_EQ(links[9]->Types(), std::vector<uint16_t>{tpWaitBlockCount});
    EXPECT_EQ(TConsensusCore2::NetPacketWaitBlockCount(UnwrapFrame(links[9]->Sent()[0])), 5u);
}

// Own caches may hold transactions even when nothing was gathered, so approval still runs, and the
// default orator is still told the count, here 0.
TEST_F(Approval, NothingGatheredStillApprovesOwnCaches) {
    chain->approveCount = 1;
    TBytes blocks{9};
    EXPECT_EQ(Engine().ApproveAllCachedBlocks(TArrayTXData{}, blocks), 1);
    EXPECT_TRUE(chain->taken.empty());
    ASSERT_EQ(links[9]->Sent().size(), 1u);
    EXPECT_EQ(TConsensusCore2::NetPacketWaitBlockCount(UnwrapFrame(links[9]->Sent()[0])), 0u);
}

TEST_F(Approval, DefaultOratorAsOratorLengthensItsOwnStepFive) {
    // SetUp has already activated an ordinary validator. The engine and its links are discarded so
    // that the node can start over in the other role.
    engine.reset();
    links.clear();
    ActivateAsDefaultOrator();
    TArrayTXData gathered;
    gathered.Data = {Slot(7, {1, 2}), Slot(9, {0xFF})};
    TBytes blocks;
    Engine().ApproveAllCachedBlocks(gathered, blocks);
    // With no other default orator to inform, the node keeps the count itself: two from the first
    // slot, none from the unreadable one. Hence nothing is sent to 9.
    EXPECT_EQ(Engine().WaitBlocksCount(), 2u);
    EXPECT_EQ(links[9]->Sends(), 0);
}

TEST_F(Approval, FailedIntakeApprovesNothing) {
    struct RefusingChain : FakeChain {
        int32_t SetAllCacheTrx(TByteView) override { throw std::runtime_error("cache full"); }
    };
    auto refusing = std::make_shared<RefusingChain>();
    refusing->approveCount = 3;
    // Built by hand, because the fixture's engine was already given the ordinary fake chain in
    // SetUp.
    TConsensusCore2 e(TEngineParts{net, refusing, wallet, console, handler}, config, OwnKeys().PrK, OwnKeys().PbK);
    TArrayTXData gathered;
    gathered.Data = {Slot(7, {1})};
    TBytes blocks{1};
    EXPECT_EQ(e.ApproveAllCachedBlocks(gathered, blocks), 0);
    // The output is emptied even on failure, so a caller does not take its old contents for
    // approved blocks.
    EXPECT_TRUE(blocks.empty());
    // Approval was never reached: the fake would have noted who approved.
    EXPECT_EQ(refusing->approvedBy, 0u);
}

TEST_F(Approval, FailedApprovalGivesNoBlocks) {
    chain->approveCount = -1;
    chain->approveBlocks = {1, 2};
    TBytes blocks;
    // A negative count from the chain is returned as 0, and the bytes it offers are not passed on.
    EXPECT_EQ(Engine().ApproveAllCachedBlocks(TArrayTXData{}, blocks), 0);
    EXPECT_TRUE(blocks.empty());
}

// Writing and relaying are separate outcomes: a batch that is written but adds no block succeeds
// without being sent on, which keeps nodes from passing a known batch round again. An unreadable
// header fails before the chain is called, hence 0 writes and an empty error.
TEST_F(Approval, ReceivedBatchIsWrittenAndRelayedOnlyWhenTheChainGrew) {
    const struct {
        const char* name;
        TBytes batch;
        bool writeOk;
        uint64_t growBy;
        bool result;
        const char* error;
        int writes;
        bool relayed;
    } rows[] = {
        {"grows the chain", Batch(), true, 1, true, "-", 1, true},
        {"written, chain not longer", Batch(), true, 0, true, "-", 1, false},
        {"refused by the chains", Batch(), false, 1, false, "refused", 1, false},
        {"header unreadable", TBytes{1, 2, 3, 4, 5}, true, 1, false, "", 0, false},
        {"no bytes", TBytes{}, true, 1, false, "", 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        chain->writeOk = row.writeOk;
        chain->growBy = row.growBy;
        chain->writes = 0;
        net->toClients.clear();
        console->lines.clear();
        Engine().SetCountNewBlocks(2);
        // A value no row expects, so the check below proves that the error is set in every case.
        std::string error = "stale";
        EXPECT_EQ(Engine().SetNewBlocks2(row.batch, error), row.result);
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(chain->writes, row.writes);
        // ASSERT stops the test on a wrong count, before toClients[0] is read.
        ASSERT_EQ(net->toClients.size(), row.relayed ? 1u : 0u);
        if (row.relayed) {
            const TPacket relay = TPacket::FromBytes(net->toClients[0]);
            EXPECT_EQ(relay.PacketType, CMD_RESPONSE_GET_NEW_BLOCKS);
            EXPECT_EQ(relay.PacketBody, row.batch);
        }
        PrintQueued();
        // The line is printed when the batch was written, relayed or not, with the count set
        // above.
        EXPECT_EQ(console->Printed("NewBlocks: 2"), row.result);
    }
}
