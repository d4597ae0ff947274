// The engine's threads: starting, stopping, starting again, and destruction
// while a broadcast is still sending.
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "EngineFakes.h"
#include "consensus/EngineTimes.h"
#include "support/Deadline.h"

namespace {

using EngineLifecycle = EngineTest;

}  // namespace

TEST_F(EngineLifecycle, ActivationRefusedByTheValidatorCheckStartsNothing) {
    handler->localHost = false;
    Engine().SetActive(true);
    EXPECT_FALSE(Engine().Active());
    EXPECT_FALSE(Engine().Enable());
    engine.reset();
    PrintQueued();
    // A started activation thread would have printed its key test.
    EXPECT_TRUE(console->lines.empty());
    EXPECT_TRUE(net->dialled.empty());
}

// Each activation gets a fresh link to validator 7 when it connects to
// itself, so the frames on the last link come from the last activation's
// threads only: one step machine sends each step packet once per iteration.
TEST_F(EngineLifecycle, ActiveTrueFalseTrueRunsOneStepMachine) {
    config.FConnectTo = {"10.0.0.5"};
    config.FClientPort = 7001;
    // Every new link and every frame sent on one wakes the test's wait.
    std::mutex mu;
    std::condition_variable sent;
    std::vector<std::shared_ptr<FakeClient>> epochs;
    Engine().GetQMs();
    Engine().AddValToList();
    net->onDial = [&](uint64_t AID) {
        if (AID != Self) return;
        auto link = std::make_shared<FakeClient>(7);
        link->SetOnSend([&] {
            std::lock_guard lock(mu);
            sent.notify_all();
        });
        {
            std::lock_guard lock(mu);
            epochs.push_back(link);
            sent.notify_all();
        }
        engine->Validators().ChangeOfID(7, [&](TValidator& v) {
            v.Client = link;
            v.ValInf.NetAddr = TNetAddr::FromString("10.0.0.7:7001");
        });
    };
    auto last = [&] {
        std::lock_guard lock(mu);
        return epochs.empty() ? nullptr : epochs.back();
    };
    Engine().SetActive(true);
    Engine().SetActive(false);
    Engine().SetActive(true);
    Engine().SetActive(true);  // already active: nothing more starts
    auto countOf = [](const std::shared_ptr<FakeClient>& ALink, uint16_t AType) {
        int n = 0;
        for (uint16_t t : ALink->Types()) n += t == AType;
        return n;
    };
    {
        std::unique_lock lock(mu);
        ASSERT_TRUE(sent.wait_until(lock, testsupport::EventDeadline(), [&] {
            return !epochs.empty() && countOf(epochs.back(), tpGetNodeEnable) >= 3;
        }));
    }
    Engine().SetActive(false);
    engine.reset();
    EXPECT_LE(epochs.size(), 2u);
    // Per iteration, every step packet at most once (a broadcast whose caller
    // stopped waiting may arrive after the next one, so the order may vary).
    std::map<uint64_t, std::vector<uint16_t>> byIteration;
    for (const TBytes& sent : last()->Sent()) {
        const TNetPacket frame = UnwrapFrame(sent);
        byIteration[frame.IDIter].push_back(frame.PacketType);
    }
    const std::vector<uint16_t> order{tpGetNodeEnable, tpOratorInfo, tpEnableValList, tpGetTransaction};
    ASSERT_GE(byIteration.size(), 3u);
    for (const auto& [iteration, types] : byIteration) {
        std::string seen;
        for (uint16_t t : types) seen += std::to_string(t) + " ";
        SCOPED_TRACE("iteration " + std::to_string(iteration) + ": " + seen);
        const std::set<uint16_t> distinct(types.begin(), types.end());
        EXPECT_EQ(distinct.size(), types.size());
        for (uint16_t t : types) EXPECT_NE(std::find(order.begin(), order.end(), t), order.end());
    }
}

TEST_F(EngineLifecycle, DestructionWaitsForAHeldBroadcast) {
    config.FConnectTo = {"10.0.0.1"};
    Engine().GetQMs();
    ASSERT_EQ(Engine().Activate(), TConsensusCore2::TActivation::Running);
    auto held = Link(7);
    held->Hold(true);
    // The caller gives up after its wait; the broadcast goes on sending.
    // The clock moves on while the caller waits, until it gives up.
    std::atomic<bool> returned{false};
    std::thread mover([&] {
        const auto deadline = testsupport::EventDeadline();
        while (held->Entered() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        while (!returned) {
            clock.Advance(1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const TArrayOfUInt64 reached =
        Engine().SendToAllValidators(TConsensusCore2::FrameBytes(Engine().NetPacketNextIteration(1)));
    returned = true;
    mover.join();
    EXPECT_TRUE(reached.Data.empty());
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        engine.reset();
        destroyed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(destroyed.load());
    // The send returns into the broadcast loop, which still uses the engine.
    held->Hold(false);
    destroyer.join();
    EXPECT_TRUE(destroyed.load());
    EXPECT_EQ(held->Sends(), 1);
}
