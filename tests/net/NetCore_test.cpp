// The network core's start, main-client choice and validator clients.
#include <gtest/gtest.h>

#include <thread>

#include "AppCore/Paths.h"
#include "net/NetCore.h"
#include "NetKit.h"
#include "support/TempFolder.h"

namespace {

using namespace netkit;

// The core comes last among the members because its callback uses connects and its logs go to tmp;
// both must outlive it.
struct CoreFixture : ::testing::Test {
    TempFolder tmp;
    std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
    EventCount connects;
    std::unique_ptr<TNetCore> core;

    // Paths is shared by the whole process, so it must be set before Make builds a core that logs
    // through it.
    CoreFixture() { Paths.store(std::make_shared<TestPaths>(tmp.path.string())); }
    ~CoreFixture() override {
        // The core goes first, while its log folder can still be looked up; only then are the
        // paths withdrawn.
        core.reset();
        Paths.store(nullptr);
    }
    // Builds the core but doesn't start it, so a test can still prepare its peers. The short
    // timings let a refused host be tried again within milliseconds.
    void Make(TStrings hosts) {
        TNetOptions o;
        o.ListenIP = "127.0.0.1";
        o.Timings.RetrySpacing = 20ms;
        o.Timings.FirstPause = 10ms;
        o.Timings.Interval = 40ms;
        o.Timings.Poll = 5ms;
        core = std::make_unique<TNetCore>(handler, std::move(hosts), TStrings{}, o);
        // Set before Start, so that a connect made during Start is counted too.
        core->FEventConnect = [this](const std::shared_ptr<TClient>&) { connects.Raise(); };
    }
    std::string NetLogText() { return ReadFileText(tmp.path / "log" / "net_core.log.log"); }
};

TEST_F(CoreFixture, HostListGivesOneClientPerHostWithItsPortAndNumber) {
    RawListener p1(false), p2(false);  // nothing listens: both are refused
    Make({"127.0.0.2", "127.0.0.3:" + std::to_string(p2.port)});
    // The third argument is the port for hosts that name none: the first host takes p1's port,
    // while the second keeps the one written after its colon.
    EXPECT_TRUE(core->Start(0, 0, p1.port));
    const auto clients = core->ClientsCopy();
    ASSERT_EQ(clients.size(), 2u);
    EXPECT_EQ(clients[0]->GetConnectID(), 1);
    EXPECT_EQ(clients[0]->TargetIP(), "127.0.0.2");
    EXPECT_EQ(clients[0]->TargetPort(), p1.port);
    EXPECT_EQ(clients[1]->GetConnectID(), 2);
    EXPECT_EQ(clients[1]->TargetIP(), "127.0.0.3");
    EXPECT_EQ(clients[1]->TargetPort(), p2.port);
    // The last host did not connect, so the first host's client is main.
    EXPECT_EQ(core->GetMainClient(), clients[0]);
    EXPECT_TRUE(clients[0]->GetMain());
    EXPECT_FALSE(clients[1]->GetMain());
    EXPECT_EQ(connects.Get(), 0);
}

TEST_F(CoreFixture, OnlyTheFirstOfTwoHostsConnectsAndStaysMain) {
    RawListener up, down(false);
    // Both hosts share one address and differ only in port, so the port alone decides which client
    // connects.
    Make({"127.0.0.1:" + std::to_string(up.port), "127.0.0.1:" + std::to_string(down.port)});
    EXPECT_TRUE(core->Start(0, 0, 0));
    const auto clients = core->ClientsCopy();
    ASSERT_EQ(clients.size(), 2u);
    EXPECT_EQ(core->GetMainClient(), clients[0]);
    EXPECT_TRUE(clients[0]->Connected());
    EXPECT_EQ(connects.Get(), 1);
    EXPECT_NE(NetLogText().find("TryConnect(127.0.0.1:" + std::to_string(up.port) + ") connected"), std::string::npos);
}

TEST_F(CoreFixture, EmptyHostListStartsWithoutAClient) {
    Make({});
    // Start reports whether there is a client, not whether one connected: it is false here, yet
    // true in the tests where every host is refused.
    EXPECT_FALSE(core->Start(0, 0, 0));
    EXPECT_TRUE(core->ClientsCopy().empty());
    // With no client to carry the packet, the result is -1 instead of a byte count.
    EXPECT_EQ(core->SendPacket(Text("x")), -1);
}

TEST_F(CoreFixture, HostNameHostIsKeptButNeverDialled) {
    Make({"localhost"});
    EXPECT_TRUE(core->Start(0, 0, 8000));
    const auto clients = core->ClientsCopy();
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(clients[0]->TargetIP(), "0.0.0.0");
    EXPECT_FALSE(clients[0]->ReconnectStarted());
    EXPECT_FALSE(clients[0]->Connected());
}

TEST_F(CoreFixture, UpstreamDownAtStartIsReachedOnceUp) {
    RawListener upstream(false);
    Make({"127.0.0.1:" + std::to_string(upstream.port)});
    EXPECT_TRUE(core->Start(0, 0, 0));
    // Taken before the upstream listens, so the later checks show that this same client object
    // connects on a retry and no new one replaces it.
    const auto main = core->GetMainClient();
    ASSERT_TRUE(main);
    EXPECT_FALSE(main->Connected());
    upstream.Listen();
    ASSERT_TRUE(connects.WaitAtLeast(1));
    RawSocket s = upstream.Accept();
    EXPECT_TRUE(main->Connected());
    // The count includes the frame's prefix: 4 + 2 bytes of "up" = 6.
    EXPECT_EQ(core->SendPacket(Text("up")), 6);
    EXPECT_EQ(s.Receive(6), Frame(Text("up")));
}

TEST_F(CoreFixture, TakenServerPortIsLoggedAndClientsAreStillMade) {
    RawListener taken;
    RawListener upstream;
    Make({"127.0.0.1:" + std::to_string(upstream.port)});
    // The second argument is the server's port. Failing to bind it leaves ServerPort at 0 but
    // doesn't stop Start from making the clients.
    EXPECT_TRUE(core->Start(0, taken.port, 0));
    EXPECT_EQ(core->ServerPort(), 0);
    EXPECT_EQ(core->ClientsCopy().size(), 1u);
    EXPECT_NE(NetLogText().find("[TNetCore.Start][lsError][Error: ERROR: "), std::string::npos);
}

TEST_F(CoreFixture, ValidatorClientsAreReusedAndRefusedHostsAddNothing) {
    RawListener validator, refused(false);
    Make({});
    // The result is not checked, since an empty host list gives false; validator clients are added
    // afterwards.
    core->Start(0, 0, 0);
    auto a = core->ConnectToValidator(42, "127.0.0.1", validator.port);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->Connected());
    // The same number and address give back the existing client, so the list still holds one.
    EXPECT_EQ(core->ConnectToValidator(42, "127.0.0.1", validator.port), a);
    EXPECT_EQ(core->ClientsCopy().size(), 1u);
    EXPECT_EQ(core->ConnectToValidator(43, "127.0.0.1", refused.port), nullptr);
    EXPECT_EQ(core->ClientsCopy().size(), 1u);
    // A validator client whose peer closes leaves the core's list.
    validator.Accept().Close();
    // The close is noticed on another thread and no event announces the removal, so the list is
    // polled. The test's own pointer keeps the client alive for the check after it.
    EXPECT_TRUE(WaitUntil([&] { return core->ClientsCopy().empty(); }));
    EXPECT_FALSE(a->Connected());
}

TEST_F(CoreFixture, DestroyEndsClientsAndConnectionsWithFramesInFlight) {
    auto echo = [](const std::shared_ptr<IClient>& from, const TBytes& f) { from->SendMessage(f); };
    // Set before any core starts, because the handler reads onFrame without a lock. Both cores
    // share this handler, so a frame is echoed at each end and keeps bouncing between them.
    handler->onFrame = echo;
    Make({});
    core->Start(0, 0, 0);
    // A second core dials the first: frames run both ways while it goes.
    TNetOptions loopback;
    loopback.ListenIP = "127.0.0.1";
    // A server port of 0 lets the system choose one, so the port to dial is read back from the
    // started core.
    auto other = std::make_unique<TNetCore>(handler, TStrings{"127.0.0.1:" + std::to_string(core->ServerPort())},
                                            TStrings{}, loopback);
    ASSERT_TRUE(other->Start(0, 0, 0));
    auto c = other->GetMainClient();
    ASSERT_TRUE(c && c->Connected());
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        while (!stop) c->SendMessage(TBytes(2000, 3));
    });
    ASSERT_TRUE(handler->WaitFor([&] { return handler->frames.size() > 100; }));
    // The sender is still running while both cores go. It stops only afterwards, so SendMessage is
    // also called on a client whose core is gone; c keeps that object alive.
    core.reset();
    other.reset();
    stop = true;
    sender.join();
    EXPECT_FALSE(c->Connected());
}

}  // namespace
