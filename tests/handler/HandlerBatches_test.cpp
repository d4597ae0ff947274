// Received batches against the own count: written when they join the chain,
// asked for again after a gap, ignored when they bring nothing new; the end
// of a download; pushed batches relayed by a validator, announced as a count
// by other nodes; and a registration accepted before its account is written.
#include "HandlerFakes.h"
#include "facade/BatchBody.h"
#include "facade/BuferHeader.h"

using namespace handler_test;

namespace {

class Batches : public HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        NodeState = TNodeState::FullNode;
        // The fake import takes any sealed batch and moves the count to its end.
        chain.import_ = [this](TByteView buf, std::string& error) {
            ++imports;
            const TBuferHeader h = TBuferHeader::FromBytes(buf);
            if (refuse) {
                error = "bad sign";
                return false;
            }
            chain.count = h.IDIntervalEnd;
            return true;
        };
    }
    static TBytes Batch(uint64_t C, uint64_t B, uint64_t E) { return SealBatch(C, B, E, TBytes(12, 3)); }
    int imports = 0;
    bool refuse = false;
};

}  // namespace

TEST_F(Batches, DownloadedBatchAgainstTheOwnCount) {
    struct Row {
        const char* name;
        uint64_t L, C, B, E;
        int imports;
        std::vector<uint8_t> sent;
    };
    const Row rows[] = {
        {"joins, more to come", 100, 2000, 100, 600, 1, {CMD_REQUEST_COUNT_BLOCK}},
        {"joins right after", 100, 2000, 101, 600, 1, {CMD_REQUEST_COUNT_BLOCK}},
        {"gap", 100, 2000, 102, 600, 0, {CMD_REQUEST_GET_BLOCK_FROM}},
        {"nothing new", 100, 2000, 50, 100, 0, {}},
        {"ends the download", 100, 600, 100, 600, 1, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        handler.reset();
        Make();
        imports = 0;
        mainConn->ClearSent();
        net.all.clear();
        chain.count = r.L;
        Receive(mainConn, CMD_RESPONSE_GET_BLOCK_FROM, Batch(r.C, r.B, r.E));
        EXPECT_EQ(imports, r.imports);
        EXPECT_EQ(mainConn->SentTypes(), r.sent);
        if (r.sent == std::vector<uint8_t>{CMD_REQUEST_GET_BLOCK_FROM}) {
            EXPECT_EQ(mainConn->Sent()[0].PacketBody, U64(r.L));
        }
        // The end of a download goes on to the nodes below (engine not enabled).
        EXPECT_EQ(net.all.size(), std::string(r.name) == "ends the download" ? 1u : 0u);
    }
}

TEST_F(Batches, OneCountRequestAtATime) {
    chain.count = 0;
    Receive(mainConn, CMD_RESPONSE_GET_BLOCK_FROM, Batch(1600, 0, 500));
    Receive(mainConn, CMD_RESPONSE_GET_BLOCK_FROM, Batch(1600, 501, 1001));
    EXPECT_EQ(mainConn->SentTypes(), std::vector<uint8_t>{CMD_REQUEST_COUNT_BLOCK});
    // Its answer clears the request; the next batch asks again.
    chain.checkResult = true;
    Receive(mainConn, CMD_RESPONSE_COUNT_BLOCK, U64(1600));
    mainConn->ClearSent();
    Receive(mainConn, CMD_RESPONSE_GET_BLOCK_FROM, Batch(1600, 1002, 1502));
    EXPECT_EQ(mainConn->SentTypes(), std::vector<uint8_t>{CMD_REQUEST_COUNT_BLOCK});
}

TEST_F(Batches, RefusedBatchWritesNothingAndAsksNothing) {
    chain.count = 100;
    refuse = true;
    Receive(mainConn, CMD_RESPONSE_GET_BLOCK_FROM, Batch(2000, 100, 600));
    EXPECT_EQ(chain.count.load(), 100u);
    EXPECT_TRUE(mainConn->Sent().empty());
    EXPECT_TRUE(ui.Shown("CMD_RESPONSE_GET_BLOCK_FROM  SetNewBlocks ERROR: bad sign"));
    // A body without a valid header.
    ui.lines.clear();
    Receive(mainConn, CMD_RESPONSE_GET_BLOCK_FROM, TBytes{1, 2, 3});
    EXPECT_TRUE(ui.Shown("CMD_RESPONSE_GET_BLOCK_FROM: BuferHeader IsEmpty (Bad packet)"));
}

TEST_F(Batches, PushedBlocksAreRelayedByAValidatorAndAnnouncedByOthers) {
    for (const TNodeState state : {TNodeState::Validator, TNodeState::FullNode}) {
        NodeState = state;
        chain.count = 100;
        net.all.clear();
        engine.endDownloads.clear();
        const TBytes batch = Batch(105, 101, 105);
        Receive(mainConn, CMD_RESPONSE_GET_NEW_BLOCKS, batch);
        ASSERT_EQ(net.all.size(), 1u);
        if (state == TNodeState::Validator) {
            EXPECT_EQ(net.all[0], Wire(CMD_RESPONSE_GET_NEW_BLOCKS, batch));
        } else {
            EXPECT_EQ(net.all[0], Wire(CMD_RESPONSE_COUNT_BLOCK, U64(105)));
        }
        EXPECT_EQ(engine.endDownloads, std::vector<bool>{true});
    }
    // From another connection only its log line.
    net.all.clear();
    Receive(other, CMD_RESPONSE_GET_NEW_BLOCKS, Batch(110, 106, 110));
    EXPECT_TRUE(net.all.empty());
    EXPECT_TRUE(other->Logged("CMD_RESPONSE_GET_NEW_BLOCKS"));
}

TEST_F(Batches, RegistrationAcceptedBeforeItsAccountIsWrittenIsShownWhenItIs) {
    platform::MainQueue::Instance().SetMainThread();
    const THash address = THash::FromBytes(TBytes(32, 6));
    handler->NoteRegistration(address, " x y");
    Receive(mainConn, CMD_RESPONSE_NEW_CC, TBytes{1});
    EXPECT_TRUE(ui.Lines().empty());
    // Another account is written first: still nothing.
    Notifyer.DoEvent(TEvents::nOnAcceptCC, TBytes{1});
    EXPECT_TRUE(ui.Lines().empty());
    chain.accounts[address.ToString()] = 8;
    Notifyer.DoEvent(TEvents::nOnAcceptCC, TBytes{2});
    Notifyer.DoEvent(TEvents::nOnAcceptCC, TBytes{3});  // unsubscribed: shown once
    EXPECT_EQ(ui.Lines(), (std::vector<std::string>{"System: Ok. Your Wallet " + address.ToString() + " accepted.",
                                                    "System: Your 47 words. Please Save him. x y"}));
}
