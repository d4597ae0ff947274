// Outgoing clients against raw peers and against the core's server.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <atomic>
#include <thread>

#include "AppCore/Logs.h"
#include "net/Client.h"
#include "net/NetCore.h"
#include "net/Packet.h"
#include "NetKit.h"
#include "support/TempFolder.h"

namespace {

using namespace netkit;

// Cuts the pauses between attempts and heart-beats to milliseconds for tests that wait for a
// reconnect. SendWait keeps its default.
TClientTimings Fast() {
    TClientTimings t;
    t.RetrySpacing = 20ms;
    t.FirstPause = 10ms;
    t.Interval = 40ms;
    t.Poll = 5ms;
    return t;
}

// Gives each test a pool, a recorder and counters for the four events a client raises. Clients
// made through Make are kept in made, so the destructor can shut them down even when a test stops
// early.
struct ClientFixture : ::testing::Test {
    std::shared_ptr<TWorkerPool> pool = TWorkerPool::Create();
    std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
    EventCount connects, disconnects, mainUp, mainDown;
    std::vector<std::shared_ptr<TClient>> made;

    std::shared_ptr<TClient> Make(bool reconnect, bool main, TClientTimings t = {}) {
        auto c = TClient::Create(handler, 7, reconnect, main, 0, pool, t);
        // The events are set before the caller can connect, so that the first link is counted as
        // well.
        c->SetEvents([this](const std::shared_ptr<TClient>&) { connects.Raise(); },
                     [this](const std::shared_ptr<TClient>&) { disconnects.Raise(); });
        c->SetMainProcs([this] { mainUp.Raise(); }, [this] { mainDown.Raise(); });
        made.push_back(c);
        return c;
    }
    // The callbacks point into this fixture and the clients run on its pool. So the clients are
    // ended, their reconnecting is stopped and their owner cleared first; then they are released,
    // and the pool stops last.
    ~ClientFixture() override {
        for (auto& c : made) {
            c->End();
            c->StopReconnect();
            c->ClearOwner();
        }
        made.clear();
        pool->Stop();
    }
};

TEST_F(ClientFixture, ConnectsSendsFramesAndHandsOnWhatArrives) {
    RawListener peer;
    auto c = Make(false, false);
    ASSERT_TRUE(c->TryConnect("127.0.0.1", peer.port, true));
    RawSocket s = peer.Accept();
    EXPECT_EQ(connects.Get(), 1);
    EXPECT_EQ(c->CntRecon(), 1);
    EXPECT_EQ(c->GetBadSendCount(), 0);
    EXPECT_EQ(c->GetIP(), "127.0.0.1");
    EXPECT_TRUE(c->Connected());
    // Two bytes of text plus the four length bytes.
    EXPECT_EQ(c->SendMessage(Text("xy")), 6);
    EXPECT_EQ(s.Receive(6), Frame(Text("xy")));
    ASSERT_TRUE(s.SendAll(Frame(Text("from peer"))));
    ASSERT_TRUE(handler->WaitFor([&] { return !handler->frames.empty(); }));
    EXPECT_EQ(handler->frames[0], Text("from peer"));
    // Connected already: a heart-beat goes out and nothing reconnects.
    EXPECT_TRUE(c->TryConnect("127.0.0.1", peer.port, false));
    // The heart-beat packet is 12 bytes long, 16 with its length.
    EXPECT_EQ(s.Receive(16), Frame(TPacket::HeartBeat().ToBytes()));
    EXPECT_EQ(connects.Get(), 1);
}

TEST_F(ClientFixture, RefusedAttemptIsLoggedAndTheNextWaitsForTheSpacing) {
    TempFolder tmp;
    LogCapture log(MyClientsLog, tmp.path);
    // Passing false leaves the port without a listener, so the first attempt is refused until
    // Listen is called further down.
    RawListener closed(false);
    auto c = Make(false, false);
    EXPECT_FALSE(c->TryConnect("127.0.0.1", closed.port, true));
    const std::string first = log.Text();
    EXPECT_NE(first.find(" CntRecon: 0 IP: 127.0.0.1 Port: " + std::to_string(closed.port) + " ERROR: "), std::string::npos);
    closed.Listen();
    // The port would accept now, so this failure is due to the spacing between attempts, and the
    // unchanged log shows that no attempt was made. The default timings are used because the short
    // spacing of Fast could have passed by then.
    EXPECT_FALSE(c->TryConnect("127.0.0.1", closed.port, true));
    EXPECT_EQ(log.Text(), first);  // not even tried
    EXPECT_EQ(connects.Get(), 0);
}

TEST_F(ClientFixture, HostNameIsNeverDialled) {
    RawListener peer;
    auto c = Make(true, true, Fast());
    // The peer does listen, so the failure comes from the name and not from the port.
    EXPECT_FALSE(c->TryConnect("localhost", peer.port, true));
    ::fcntl(peer.sock.fd, F_SETFL, O_NONBLOCK);
    // The listener was just made non-blocking: accept fails at once when no connection is queued,
    // where it would otherwise wait for ever.
    EXPECT_LT(::accept(peer.sock.fd, nullptr, nullptr), 0);
    // Reconnecting was asked for in Make, but an address that cannot be dialled must not start it.
    EXPECT_FALSE(c->ReconnectStarted());
}

// Same rule as on the accepted side: the length at the limit is read together with the frame
// before it, and the link ends when the next byte arrives.
TEST_F(ClientFixture, AnnouncedLengthAtTheLimitEndsTheLink) {
    RawListener peer;
    auto c = Make(false, false);
    ASSERT_TRUE(c->TryConnect("127.0.0.1", peer.port, true));
    RawSocket s = peer.Accept();
    TBytes chunk = Frame(Text("a"));
    ByteWriter w;
    w.Put(kFrameLimit);
    chunk.insert(chunk.end(), w.Bytes().begin(), w.Bytes().end());
    ASSERT_TRUE(s.SendAll(chunk));
    ASSERT_TRUE(handler->WaitFor([&] { return !handler->frames.empty(); }));
    ASSERT_TRUE(s.SendAll(TBytes{1}));
    EXPECT_TRUE(s.SeesClose());
    EXPECT_TRUE(disconnects.WaitAtLeast(1));
    EXPECT_FALSE(c->Connected());
}

TEST_F(ClientFixture, PeerThatStopsReadingMakesTheSendFailAndDisconnects) {
    RawListener peer;
    TClientTimings t;
    t.SendWait = 300ms;
    auto c = Make(false, true, t);
    ASSERT_TRUE(c->TryConnect("127.0.0.1", peer.port, true));
    RawSocket s = peer.Accept();
    s.ShrinkReceiveBuffer();
    // A stuck send gives -1 here, where an accepted connection gives -10, and the bad-send count
    // stands at 3 afterwards.
    EXPECT_EQ(c->SendMessage(TBytes(16 << 20, 1)), -1);
    EXPECT_EQ(c->GetBadSendCount(), 3);
    EXPECT_FALSE(c->Connected());
    // Read without waiting: the send disconnects by itself, so both events have been raised by the
    // time it returns.
    EXPECT_EQ(disconnects.Get(), 1);
    EXPECT_EQ(mainDown.Get(), 1);
    EXPECT_EQ(c->SendMessage(Text("later")), -1);
}

TEST_F(ClientFixture, ResetDuringASendRaisesTheEventsOnce) {
    RawListener peer;
    TClientTimings t;
    // Far longer than the test should take, so that the send ends through the reset and not
    // through its own time limit.
    t.SendWait = 20s;
    auto c = Make(false, true, t);
    ASSERT_TRUE(c->TryConnect("127.0.0.1", peer.port, true));
    RawSocket s = peer.Accept();
    s.ShrinkReceiveBuffer();
    std::atomic<int32_t> result{0};
    std::thread sender([&] { result = c->SendMessage(TBytes(16 << 20, 2)); });
    // The peer sees data as soon as the first bytes are out. Resetting earlier could hit the link
    // before the send and miss the case.
    ASSERT_TRUE(s.Readable());  // the send has begun
    s.Reset();
    sender.join();
    EXPECT_EQ(result.load(), -1);
    EXPECT_FALSE(c->Connected());
    EXPECT_TRUE(disconnects.WaitAtLeast(1));
    EXPECT_EQ(mainDown.Get(), 1);
    // Both the failing send and the reading side notice the reset; the loss must still be reported
    // a single time.
    EXPECT_EQ(disconnects.Get(), 1);
}

// A main client outlives its link: after the peer closes, the second connect event comes without
// another call to TryConnect, and heart-beats then follow by themselves.
TEST_F(ClientFixture, MainClientSurvivesPeerCloseAndReconnects) {
    RawListener peer;
    auto c = Make(true, true, Fast());
    ASSERT_TRUE(c->TryConnect("127.0.0.1", peer.port, true));
    EXPECT_TRUE(c->ReconnectStarted());
    peer.Accept().Close();
    ASSERT_TRUE(disconnects.WaitAtLeast(1));
    EXPECT_TRUE(mainDown.WaitAtLeast(1));
    ASSERT_TRUE(connects.WaitAtLeast(2));
    RawSocket again = peer.Accept();
    // While up, heart-beats follow.
    EXPECT_EQ(again.Receive(16), Frame(TPacket::HeartBeat().ToBytes()));
}

// Reconnecting is switched on here too, yet a client that is not the main one gives up when its
// peer closes: it marks itself for destruction and refuses further sends.
TEST_F(ClientFixture, ValidatorClientEndsWhenItsPeerCloses) {
    RawListener peer;
    auto c = Make(true, false, Fast());
    ASSERT_TRUE(c->TryConnect("127.0.0.1", peer.port, true));
    peer.Accept().Close();
    ASSERT_TRUE(disconnects.WaitAtLeast(1));
    EXPECT_TRUE(c->DestroyAfterDisc());
    EXPECT_FALSE(c->Connected());
    EXPECT_EQ(c->SendMessage(Text("x")), -1);
}

// However a client's link goes and however it ends afterwards, its holders
// hear of it once.
TEST_F(ClientFixture, EachLostLinkIsReportedOnce) {
    enum class Loss { None, OwnerEnds, PeerCloses };
    struct Case {
        const char* name;
        // The loss of the link ends a client that is not main, while a main one lives on until
        // End. givenUp sets DestroyAfterDisc beforehand, so that a main client too ends with its
        // link.
        bool main;
        bool givenUp;
        Loss loss;
    };
    const Case cases[] = {
        {"never connected, ended", true, false, Loss::None},
        {"connected, ended by its owner", true, false, Loss::OwnerEnds},
        {"main, peer closed, then ended", true, false, Loss::PeerCloses},
        {"validator, peer closed (ends itself)", false, false, Loss::PeerCloses},
        {"given up, peer closed, then ended", true, true, Loss::PeerCloses},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EventCount down, mainLost, ended;
        RawListener peer;
        // Made without reconnecting, so that no second link can add to the counts, and not through
        // Make, because the counters are local to this round.
        auto c = TClient::Create(handler, 3, false, k.main, 0, pool);
        c->SetEvents(nullptr, [&](const std::shared_ptr<TClient>&) { down.Raise(); });
        c->SetMainProcs(nullptr, [&] { mainLost.Raise(); });
        c->SetOnEnded([&](TClient&) { ended.Raise(); });
        RawSocket s;  // kept open until the client ends, unless the peer closes
        if (k.loss != Loss::None) {
            ASSERT_TRUE(c->TryConnect("127.0.0.1", peer.port, true));
            s = peer.Accept();
            c->SetDestroyAfterDisc(k.givenUp);
            if (k.loss == Loss::PeerCloses) {
                s.Close();
                ASSERT_TRUE(down.WaitAtLeast(1));
                // Without main there is no wait: that client ends by itself, and its event must
                // have arrived by the time ended has.
                if (k.main) {
                    ASSERT_TRUE(mainLost.WaitAtLeast(1));
                }
            }
        }
        c->End();
        ASSERT_TRUE(ended.WaitAtLeast(1));
        // Waiting for ended first gives a second report the chance to show up. The disconnect is
        // reported even if there never was a link, while the main-lost event needs one, hence the
        // 0 in the first case.
        EXPECT_EQ(down.Get(), 1);
        EXPECT_EQ(mainLost.Get(), k.loss == Loss::None ? 0 : 1);
        c->ClearOwner();
    }
}

TEST_F(ClientFixture, ClientFreedWhileItsReconnectThreadHoldsIt) {
    // The reconnect thread dials a refused port on every pass, holding the
    // client meanwhile; dropping the last other reference then often frees
    // the client on that thread, which must let itself go rather than wait
    // for itself.
    RawListener refused(false);
    TClientTimings t;
    t.RetrySpacing = 0ms;
    t.FirstPause = 0ms;
    t.Interval = 0ms;
    t.Poll = 1ms;
    for (int i = 0; i < 100; ++i) {
        // Not made through Make, whose list would keep a reference and so prevent the release this
        // test is after.
        auto c = TClient::Create(handler, 1, true, true, 0, pool, t);
        EXPECT_FALSE(c->TryConnect("127.0.0.1", refused.port, true));
        ASSERT_TRUE(c->ReconnectStarted());
        // Pauses from 0 to 1400 microseconds in steps of 200, so that over 100 rounds the last
        // reference is dropped at different points of the reconnect pass.
        std::this_thread::sleep_for(std::chrono::microseconds(200 * (i % 8)));
    }
}

// Four threads share one client; every frame must arrive whole at the server.
TEST(ClientToCore, FramesFromFourThreadsArriveWhole) {
    auto handler = std::make_shared<RecordingHandler>();
    std::atomic<int> bad{0};
    // Each frame describes itself: four bytes of total size, one fill byte, then that byte up to
    // the end. A frame cut wrongly fails the size check, and one mixed with another thread's bytes
    // fails the fill check.
    handler->onFrame = [&](const std::shared_ptr<IClient>&, const TBytes& f) {
        ByteReader r(f);
        const uint32_t size = r.Read<uint32_t>();
        const uint8_t fill = r.Read<uint8_t>();
        if (size != f.size()) ++bad;
        for (size_t i = 5; i < f.size(); ++i)
            if (f[i] != fill) {
                ++bad;
                break;
            }
    };
    TNetOptions o;
    o.ListenIP = "127.0.0.1";
    TNetCore core(handler, {}, {}, o);
    core.Start(0, 0, 0);
    auto pool = TWorkerPool::Create();
    auto c = TClient::Create(handler, 0, false, false, 0, pool);
    ASSERT_TRUE(c->TryConnect("127.0.0.1", core.ServerPort(), true));
    constexpr int kPerThread = 150;
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Sizes run from 5, the bare header, to 200004. With t = 1 and i = 0 the result is
                // 5 + 104729 = 104734, and with t = 2 it wraps to 9463, so small and large frames
                // alternate.
                const size_t size = 5 + static_cast<size_t>((i * 7919 + t * 104729) % 200000);
                ByteWriter w(size);
                w.Put(static_cast<uint32_t>(size));
                // Each thread has 50 values of its own: thread 2 uses 100 to 149, so i = 120 gives
                // 120. The highest is 199, which fits a byte, and bytes from two threads can
                // always be told apart.
                w.Put(static_cast<uint8_t>(t * 50 + i % 50));
                w.PutZeros(size - 5);
                TBytes f = w.Take();
                std::fill(f.begin() + 5, f.end(), static_cast<uint8_t>(t * 50 + i % 50));
                // A full send reports the body plus the four length bytes.
                if (c->SendMessage(f) != static_cast<int32_t>(size + 4)) ++failed;
            }
        });
    for (auto& t : threads) t.join();
    // Sending is over after the joins but the server may still be reading, so the test waits for
    // all 600 frames before it looks at the error counts.
    EXPECT_TRUE(handler->WaitFor([&] { return handler->frames.size() >= 4 * kPerThread; }));
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(bad.load(), 0);
    // The client is ended before the pool it runs on is stopped.
    c->End();
    pool->Stop();
}

}  // namespace
