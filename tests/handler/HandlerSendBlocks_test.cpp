// Block sending: the batches of 501 block numbers, each sent through the main
// thread; a main thread that does not run a send in time stops the sending.
#include <optional>

#include "HandlerFakes.h"
#include "support/MainThread.h"

using namespace handler_test;

namespace {

class SendBlocks : public HandlerTest {
protected:
    // Runs the queue as the main thread until stopped.
    void RunMainThread() { runner.emplace(queue); }
    void TearDown() override {
        runner.reset();
        HandlerTest::TearDown();
    }
    std::optional<TMainThread> runner;
};

using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;

}  // namespace

TEST_F(SendBlocks, BatchTable) {
    struct Row {
        uint64_t L, from;
        Ranges batches;
    };
    const Row rows[] = {
        {10, 0, {{0, 10}}},
        {10, 1, {{0, 10}}},
        {510, 11, {{10, 510}}},
        {511, 11, {{10, 510}, {511, 511}}},
        {1012, 11, {{10, 510}, {511, 1011}, {1012, 1012}}},
        {40, 41, {{40, 40}}},
        {40, 42, {}},
    };
    RunMainThread();
    for (const Row& r : rows) {
        chain.intervals.clear();
        other->ClearSent();
        chain.count = r.L;
        const int32_t total = handler->SendRequestedBlocks(other, r.from);
        EXPECT_EQ(chain.intervals, r.batches) << r.L << " " << r.from;
        const auto sent = other->Sent();
        ASSERT_EQ(sent.size(), r.batches.size());
        int32_t expected = 0;
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].PacketType, CMD_RESPONSE_GET_BLOCK_FROM);
            expected += static_cast<int32_t>(TPacket::HeadSize + sent[i].PacketBody.size() + 4);
        }
        EXPECT_EQ(total, expected);
    }
}

TEST_F(SendBlocks, TypeSevenAnswersOverTheRequestingConnection) {
    RunMainThread();
    chain.count = 600;
    Receive(other, CMD_REQUEST_GET_BLOCK_FROM, U64(100));
    EXPECT_EQ(chain.intervals, (Ranges{{99, 599}, {600, 600}}));
    EXPECT_EQ(other->Sent().size(), 2u);
    EXPECT_TRUE(other->Logged("CMD_REQUEST_GET_BLOCK_FROM: CMD_RESPONSE_GET_BLOCK_FROM Size: "));
}

TEST_F(SendBlocks, AMainThreadThatIsLateStopsTheSendingButTheLateSendGoesOut) {
    handler.reset();
    THandlerTimings t;
    t.SendWait = std::chrono::milliseconds(100);
    Make(t);
    chain.count = 1200;  // three batches from 0
    // No main thread runs: the first send times out and nothing more is built.
    EXPECT_EQ(handler->SendRequestedBlocks(other, 0), 0);
    EXPECT_EQ(chain.intervals.size(), 1u);
    EXPECT_TRUE(other->Sent().empty());
    // The main thread comes back: the queued send still goes out.
    RunMainThread();
    for (int i = 0; i < 500 && other->Sent().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(other->Sent().size(), 1u);
}

TEST_F(SendBlocks, AFailedSendStopsAndReturnsTheTotalSoFar) {
    RunMainThread();
    chain.count = 1200;
    int sends = 0;
    other->onSend = [&](TByteView) { return ++sends == 2 ? -100 : 50; };
    EXPECT_EQ(handler->SendRequestedBlocks(other, 0), 50);
    EXPECT_EQ(chain.intervals.size(), 2u);
}

TEST_F(SendBlocks, ShutdownEndsTheWaitAtOnce) {
    chain.count = 10;
    ui.terminated = true;  // no main thread runs, and the node stops
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(handler->SendRequestedBlocks(other, 0), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
}
