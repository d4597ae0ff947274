// The iteration handlers and the transaction hand-over, one engine at a time.
#include "ReceiveFixture.h"
#include "facade/BuferHeader.h"

namespace {

// Drives one engine through the parts it can play in an iteration and checks what it sends, stores
// or hands to the fake chain. As default orator it enables validators whose state agrees, sends
// blocks to those behind and passes on new batches. As validator it follows the iteration number
// and the enable list, and as orator it gathers transactions into slots. Tests first activate the
// role, then set the default orator and orator records, and only then deliver frames, since the
// handlers decide by those records.
class ReceiveSteps : public ReceiveTest {
protected:
    // This node as default orator; 7 sends its state for the current iteration.
    TNetPacket StateOf7(int64_t AAgeSeconds, uint64_t ALastBlock) {
        // Starts from this node's own state, so that 7 agrees in all fields but those set below.
        consensus::TNodeState state = Engine().GetcsNodeState();
        state.IDNode = 7;
        state.Enable = true;
        state.IDLastBlock = ALastBlock;
        state.UnixTime = platform::UnixSecondsNow() - AAgeSeconds;
        return PeerFrame(tpNodeEnable, state, Iter(), 7);
    }
};

}  // namespace

// A clock 119 minutes off in either direction is accepted, one 120 minutes off is not.
TEST_F(ReceiveSteps, NodeStateAgreesWithinTwoHours) {
    const struct {
        int64_t age;
        bool enabled;
    } rows[] = {{0, true}, {119 * 60, true}, {120 * 60, false}, {-119 * 60, true}, {-120 * 60, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.age);
        engine.reset();
        links.clear();
        ActivateAsDefaultOrator();
        auto from7 = std::make_shared<PeerClient>(7);
        // The chain's own block count is reported, which leaves the age as the only possible cause
        // of disagreement.
        Deliver(from7, StateOf7(row.age, chain->mainCount));
        EXPECT_EQ(Engine().InIDList(TIDList::Enable, 7), row.enabled);
        EXPECT_TRUE(from7->Types().empty());
    }
}

// A batch starts at the block after the validator's last and holds at most 501 blocks. From 1000
// it runs from 1001 to 1501, although the chain reaches 3000; from 2500 the remaining 500 fit in
// one batch.
TEST_F(ReceiveSteps, ValidatorBehindGetsOneBatchOfMissingBlocks) {
    chain->mainCount = 3000;
    chain->interval = {0xB1};
    const struct {
        uint64_t theirs;
        uint64_t count;
        std::pair<uint64_t, uint64_t> interval;
    } rows[] = {{2999, 1, {3000, 3000}}, {1000, 501, {1001, 1501}}, {2500, 500, {2501, 3000}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.theirs);
        engine.reset();
        links.clear();
        // The chain outlives the engine, and its record of requested intervals would otherwise
        // grow from row to row.
        chain->intervals.clear();
        ActivateAsDefaultOrator();
        auto from7 = std::make_shared<PeerClient>(7);
        Deliver(from7, StateOf7(0, row.theirs));
        ASSERT_EQ(from7->Types(), std::vector<uint16_t>{tpBlock});
        const TNetPacket block = UnwrapFrame(from7->Sent().front());
        EXPECT_EQ(TConsensusCore2::NetPacketBlockCount(block), row.count);
        EXPECT_EQ(TConsensusCore2::NetPacketBlockBytes(block), chain->interval);
        EXPECT_EQ(chain->intervals, (std::vector<std::pair<uint64_t, uint64_t>>{row.interval}));
        // A validator that was sent blocks is not enabled by the same state frame.
        EXPECT_FALSE(Engine().InIDList(TIDList::Enable, 7));
    }
}

// A frame ahead of this node is followed at once if it comes from the default orator. One behind
// is followed only past a distance of 200: 800 leaves the iteration at 1000, 799 replaces it. A
// sender other than the default orator changes nothing and makes the node ask who holds that role.
TEST_F(ReceiveSteps, IterationFollowsTheDefaultOrator) {
    ActivateAsValidator();
    DefaultOratorIs(7);
    Engine().SetEnable(true);
    auto from7 = std::make_shared<PeerClient>(7);
    auto from9 = std::make_shared<PeerClient>(9);
    Link(9);
    const struct {
        const char* name;
        std::shared_ptr<PeerClient> from;
        uint16_t type;
        int64_t frameIter;  // relative to the engine's 1000
        uint64_t iterAfter;
        std::vector<uint16_t> reply;     // over the connection
        std::vector<uint16_t> toOrator;  // over the link to the default orator
    } rows[] = {
        {"step 1 ahead: follows and answers", from7, tpGetNodeEnable, 5, 1005, {tpNodeEnable}, {}},
        {"step 1 200 behind: keeps", from7, tpGetNodeEnable, -200, 1000, {}, {}},
        {"step 1 201 behind: jumps back", from7, tpGetNodeEnable, -201, 799, {}, {}},
        {"step 1 from another: asks who", from9, tpGetNodeEnable, 5, 1000, {}, {tpGetDefaultOratorInfo}},
        {"list 10 ahead while not listed: keeps", from7, tpEnableValList, 10, 1000, {}, {}},
        {"list 11 ahead while not listed: asks who", from7, tpEnableValList, 11, 1000, {}, {tpGetDefaultOratorInfo}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Engine().SetIDIteration(1000);
        // The engine and its links are shared by the rows, so the frames already sent are counted
        // here and skipped in the comparison.
        const size_t before = links[7]->Sent().size();
        row.from->SetResult(10);
        const size_t replies = row.from->Sent().size();
        // Added before the cast, so a negative offset such as -201 gives 799 and does not wrap.
        const uint64_t iter = static_cast<uint64_t>(1000 + row.frameIter);
        TArrayOfUInt64 list;
        // The list leaves out this node on purpose; the last two rows depend on that.
        list.Add(7);
        list.IDIter = iter;
        Deliver(row.from, row.type == tpGetNodeEnable ? PeerFrame(tpGetNodeEnable, uint64_t{0}, iter)
                                                      : PeerFrame(tpEnableValList, list, iter));
        EXPECT_EQ(Iter(), row.iterAfter);
        const std::vector<uint16_t> all = row.from->Types();
        EXPECT_EQ(std::vector<uint16_t>(all.begin() + static_cast<long>(replies), all.end()), row.reply);
        const std::vector<uint16_t> up = links[7]->Types();
        EXPECT_EQ(std::vector<uint16_t>(up.begin() + static_cast<long>(before), up.end()), row.toOrator);
    }
}

TEST_F(ReceiveSteps, EnableListMakesTheOratorPrepareItsCollection) {
    ActivateAsValidator();
    DefaultOratorIs(7);
    // Names this node as orator before the list arrives, in line with the list's IDOrator.
    Engine().SetOratorRecord(PeerInfo(Self, "10.0.0.5:7001"));
    auto from7 = std::make_shared<PeerClient>(7);
    TArrayOfUInt64 list;
    for (uint64_t id : {uint64_t{7}, Self, uint64_t{9}}) list.Add(id);
    list.IDOrator = Self;
    list.IDIter = Iter();
    Deliver(from7, PeerFrame(tpEnableValList, list, Iter()));
    EXPECT_EQ(Engine().IDList(TIDList::Enable).Data, list.Data);
    EXPECT_EQ(Engine().CountValidators(), 3);
    EXPECT_EQ(from7->Types(), std::vector<uint16_t>{tpEnableValList});  // the echo
    // The collection is guarded by this mutex, so the test holds it while reading.
    std::lock_guard lock(Engine().CSArrayTXData());
    // One slot for each id in the list, this node's own included.
    ASSERT_EQ(Engine().ArrayTXData().Data.size(), 3u);
    EXPECT_EQ(Engine().ArrayTXData().IDIter, Iter());
}

// An empty frame counts as well: it marks the slot as checked, so the collection need not wait for
// a validator with nothing to send. Bytes from a sender without a slot go to the chain's caches
// instead of being lost.
TEST_F(ReceiveSteps, OratorCollectsEveryTransactionFrame) {
    const struct {
        const char* name;
        std::vector<uint64_t> slots;
        TBytes bytes;
        bool inSlot;
        bool inCaches;
    } rows[] = {
        {"empty from a slot holder", {Self, 7}, {}, true, false},
        {"bytes from a slot holder", {Self, 7}, {1, 2, 3}, true, false},
        {"bytes from a sender without a slot", {Self, 9}, {1, 2, 3}, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        engine.reset();
        links.clear();
        chain->taken.clear();
        ActivateAsValidator();
        DefaultOratorIs(9);
        TArrayOfUInt64 list;
        for (uint64_t id : row.slots) list.Add(id);
        Engine().SetIDList(TIDList::Enable, list);
        Engine().SetOratorRecord(PeerInfo(Self, "10.0.0.5:7001"));
        {
            std::lock_guard lock(Engine().CSArrayTXData());
            // Lays out the slots in list order, which puts the second listed id at index 1, where
            // the result is read.
            Engine().ArrayTXData().Init(Self, Iter(), THash32{}, list);
        }
        auto from7 = std::make_shared<PeerClient>(7);
        Deliver(from7, PeerFrame(tpTransaction, row.bytes, Iter(), 7));
        {
            std::lock_guard lock(Engine().CSArrayTXData());
            const TTXData& slot = Engine().ArrayTXData().Data[1];
            // In the last row this slot belongs to 9, so the id is compared along with the flag.
            EXPECT_EQ(slot.IDNode == 7 && slot.Check, row.inSlot);
            if (row.inSlot) {
                EXPECT_EQ(slot.TX, row.bytes);
            }
        }
        EXPECT_EQ(chain->taken, row.inCaches ? std::vector<TBytes>{row.bytes} : std::vector<TBytes>{});
    }
}

TEST_F(ReceiveSteps, TransactionsGoBackToTheCachesWhenTheOratorCannotBeReached) {
    for (const bool reachable : {true, false}) {
        SCOPED_TRACE(reachable);
        engine.reset();
        links.clear();
        chain->taken.clear();
        ActivateAsValidator();
        DefaultOratorIs(7);
        // A result of -1 stands for a failed send. The fake link still records the frame, so the
        // check that it was tried holds in both passes.
        Link(9)->SetResult(reachable ? 10 : -1);
        Engine().SetOratorRecord(PeerInfo(9, "10.0.0.9:7001"));
        chain->cache = {0xCA, 0xFE};
        chain->cacheCount = 1;
        auto from7 = std::make_shared<PeerClient>(7);
        Deliver(from7, PeerFrame(tpGetTransaction, uint16_t{0}, Iter()));
        ASSERT_EQ(links[9]->Types(), std::vector<uint16_t>{tpTransaction});
        EXPECT_EQ(TConsensusCore2::NetPacketTransaction(UnwrapFrame(links[9]->Sent().front())), chain->cache);
        // The bytes have left the cache by the time the send fails; unless they are handed back,
        // those transactions would be lost.
        EXPECT_EQ(chain->taken, reachable ? std::vector<TBytes>{} : std::vector<TBytes>{chain->cache});
        // The default orator, not the orator, gets an empty acknowledgement.
        ASSERT_EQ(links[7]->Types(), std::vector<uint16_t>{tpTransaction});
        EXPECT_TRUE(TConsensusCore2::NetPacketTransaction(UnwrapFrame(links[7]->Sent().front())).empty());
    }
}

TEST_F(ReceiveSteps, DefaultOratorBroadcastsOnlyABatchItsChainTook) {
    TBuferHeader header;
    header.CountBlocksMain = 101;
    // A batch of one block, number 101, which directly follows the 100 the chain already has.
    header.IDIntervalBegin = header.IDIntervalEnd = 101;
    const TBytes batch = header.ToBytes();
    const struct {
        const char* name;
        TBytes batch;
        bool writeOk;
        bool broadcast;
    } rows[] = {
        {"next batch written", batch, true, true},
        {"write refused", batch, false, false},
        {"empty batch", {}, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        engine.reset();
        links.clear();
        chain->writeOk = row.writeOk;
        chain->mainCount = 100;
        ActivateAsDefaultOrator();
        // Makes 7 the orator, whose batch the default orator receives here.
        Engine().SetOratorRecord(PeerInfo(7, "10.0.0.7:7001"));
        auto from7 = std::make_shared<PeerClient>(7);
        Deliver(from7, PeerFrame(tpBlock, TBlockPayload{1, row.batch}, Iter(), 7));
        // The batch is remembered whatever the chain says; a refused write stops just the
        // broadcast to 9.
        EXPECT_EQ(Engine().NewBlocks(), row.batch);
        const std::vector<uint16_t> toNine = links[9]->Types();
        EXPECT_EQ(toNine, row.broadcast ? std::vector<uint16_t>{tpBlock} : std::vector<uint16_t>{});
    }
}
