// Accepted connections through the network core's server, driven by raw peers.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "AppCore/Logs.h"
#include "net/NetCore.h"
#include "NetKit.h"
#include "support/TempFolder.h"

namespace {

using namespace netkit;

// One core listening on loopback and the recorder its frames go to. StartCore must run before Peer
// and Only, as both use core without a check.
struct AcceptedFixture : ::testing::Test {
    std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
    std::unique_ptr<TNetCore> core;
    // Raised from the core's callback. Being declared after core, it would be destroyed before it
    // if the destructor did not release the core by hand.
    EventCount disconnects;
    // The core goes first: its shutdown still raises events into the fixture.
    ~AcceptedFixture() override { core.reset(); }

    // An empty approved list admits everybody. Tests that let a send get stuck pass a short
    // sendWait, so as not to sit out the default five seconds.
    void StartCore(TStrings approved = {}, std::chrono::milliseconds sendWait = 5000ms) {
        TNetOptions o;
        o.ListenIP = "127.0.0.1";
        o.Timings.SendWait = sendWait;
        core = std::make_unique<TNetCore>(handler, TStrings{}, std::move(approved), o);
        // Set before Start, so that no connection can end unnoticed.
        core->FEventDisconnect2 = [this](TConnectedClient&) { disconnects.Raise(); };
        EXPECT_FALSE(core->Start(0, 0, 0));  // no upstream host
        ASSERT_NE(core->ServerPort(), 0);
    }
    // A raw peer, once the core has taken its connection.
    RawSocket Peer(size_t before = 0) {
        // A connect can succeed before the core has handled the accept, so this waits until the
        // handler has recorded more than `before` connections. The record keeps ended ones too: a
        // second peer needs Peer(1) even if the first has left.
        RawSocket s = RawSocket::Connect(core->ServerPort());
        EXPECT_TRUE(handler->WaitFor([&] { return handler->connects.size() > before; }));
        return s;
    }
    // For tests with exactly one connection. With none it reports a failure and returns null; the
    // test itself goes on.
    std::shared_ptr<TConnectedClient> Only() {
        auto all = core->ConnectedCopy();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? nullptr : all[0];
    }
};

// Two frames travel in one write and must be cut apart, handed on in order and echoed. The handler
// sees bare bodies and SendMessage adds the length again, so the peer gets back the very bytes it
// sent.
TEST_F(AcceptedFixture, FramesReachTheHandlerAndRepliesComeBackFramed) {
    StartCore();
    std::atomic<int32_t> lastResult{0};
    handler->onFrame = [&](const std::shared_ptr<IClient>& from, const TBytes& f) { lastResult = from->SendMessage(f); };
    RawSocket peer = Peer();
    const TBytes a = Frame(Text("first")), b = Frame(Text("second"));
    TBytes both = a;
    both.insert(both.end(), b.begin(), b.end());
    ASSERT_TRUE(peer.SendAll(both));
    EXPECT_EQ(peer.Receive(both.size()), both);
    ASSERT_TRUE(handler->WaitFor([&] { return handler->frames.size() == 2; }));
    // The result counts the four length bytes as well: "second" has 6 bytes, so 10 is expected.
    EXPECT_EQ(lastResult.load(), static_cast<int32_t>(b.size()));
    EXPECT_EQ(handler->frames, (std::vector<TBytes>{Text("first"), Text("second")}));
    auto c = Only();
    EXPECT_EQ(c->GetIP(), "127.0.0.1");
    // An accepted connection cannot be made the main one; the call has no effect.
    c->SetMain(true);
    EXPECT_FALSE(c->GetMain());
    EXPECT_EQ(c->GetConnectID(), 1);
}

// The limit itself is already too long, and one byte less is the longest frame that passes. Both
// sides of that border are tried, each on a new connection.
TEST_F(AcceptedFixture, AnnouncedLengthAtTheLimitEndsTheConnectionAtTheNextChunk) {
    StartCore();
    for (int32_t announced : {kFrameLimit, kFrameLimit - 1}) {
        SCOPED_TRACE(announced);
        const size_t before = handler->FrameCount();
        RawSocket peer = Peer(handler->connects.size());
        // A frame and the next length in one chunk: the length is taken in the
        // completion that hands the frame on.
        TBytes chunk = Frame(Text("a"));
        ByteWriter w;
        w.Put(announced);
        chunk.insert(chunk.end(), w.Bytes().begin(), w.Bytes().end());
        ASSERT_TRUE(peer.SendAll(chunk));
        ASSERT_TRUE(handler->WaitFor([&] { return handler->frames.size() > before; }));
        if (announced >= kFrameLimit) {
            // The oversized length does not end the connection when it is read, only when more
            // data follows, so one further byte is needed before the close can be seen.
            ASSERT_TRUE(peer.SendAll(TBytes{1}));
            EXPECT_TRUE(peer.SeesClose());
        } else {
            // Below the limit the frame is gathered and handed on whole.
            TBytes body(static_cast<size_t>(announced), 0x5A);
            ASSERT_TRUE(peer.SendAll(body));
            ASSERT_TRUE(handler->WaitFor([&] { return handler->frames.size() > before + 1; }));
            // Pool threads append to frames under this lock, so it is held while the test reads
            // and changes the last entry.
            std::lock_guard lock(handler->mu);
            EXPECT_EQ(handler->frames.back().size(), static_cast<size_t>(announced));
            // Lets go of the huge body but keeps the entry, so that the frame count stays right.
            handler->frames.back() = TBytes();
        }
    }
}

TEST_F(AcceptedFixture, IgnoredPeerFramesNeverReachTheHandler) {
    StartCore();
    RawSocket peer = Peer();
    // Set before any data is sent, since a frame handled earlier would still reach the handler.
    Only()->SetIgnore(true);
    TBytes two = Frame(Text("dropped"));
    const TBytes second = Frame(Text("lost too"));
    two.insert(two.end(), second.begin(), second.end());
    ASSERT_TRUE(peer.SendAll(two));
    // The close is read after the frames, so once the connection has ended
    // they have been cut and dropped.
    peer.Close();
    ASSERT_TRUE(disconnects.WaitAtLeast(1));
    EXPECT_TRUE(handler->frames.empty());
}

// A bare server whose frame handler fails on one frame.
TEST(AcceptedConnection, FailingHandlerEndsTheConnectionAfterTheFramesOfThatChunk) {
    // The folder is declared before the log capture that writes into it, so it is removed after
    // the capture has ended.
    TempFolder tmp;
    LogCapture log(ConnectedClientsLog, tmp.path);
    auto pool = TWorkerPool::Create();
    RecordingHandler frames;
    EventCount ended;
    {
        // The server lives in an inner block so that it is gone before the pool stops. The
        // recorder and the counter stand outside, as its callbacks may still use them while it
        // shuts down.
        TServer server(pool);
        server.FCheckHandle = [](const std::string&) { return true; };
        server.FNewConnectHandle = [](const std::string&) {};
        std::shared_ptr<TConnectedClient> held;
        server.FAcceptHandle = [&](const std::shared_ptr<TConnectedClient>& c) {
            held = c;
            c->SetHandle([&](const std::shared_ptr<TConnectedClient>& from, TBytes f) {
                // Thrown before the frame is recorded, so "boom" never shows up in the list.
                // "after" came in the same chunk and is still delivered; the connection ends after
                // that.
                if (f == Text("boom")) throw std::runtime_error("handler broke");
                frames.HandleReceiveTCPData(from, std::move(f));
            });
            c->SetEventDisconnect([&](TConnectedClient&) { ended.Raise(); });
        };
        server.Start("127.0.0.1", 0);
        RawSocket peer = RawSocket::Connect(server.LocalPort());
        TBytes chunk = Frame(Text("boom"));
        const TBytes after = Frame(Text("after"));
        chunk.insert(chunk.end(), after.begin(), after.end());
        ASSERT_TRUE(peer.SendAll(chunk));
        EXPECT_TRUE(peer.SeesClose());
        EXPECT_TRUE(ended.WaitAtLeast(1));
        EXPECT_EQ(frames.frames, std::vector<TBytes>{Text("after")});
        EXPECT_NE(log.Text().find("Error Handle: handler broke"), std::string::npos);
        held.reset();
    }
    pool->Stop();
}

TEST_F(AcceptedFixture, PeerCloseRaisesTheEventOnceAndFreesTheSlot) {
    StartCore();
    {
        // The peer closes at the end of this block, which is what sets off the disconnect.
        RawSocket peer = Peer();
        EXPECT_EQ(Only()->FId, 0);
    }
    ASSERT_TRUE(disconnects.WaitAtLeast(1));
    EXPECT_TRUE(core->ConnectedCopy().empty());
    RawSocket again = Peer(1);
    // The second connection gets index 0 again, so the slot of the first was released. The
    // disconnect count stays at 1 while the new peer is connected.
    EXPECT_EQ(Only()->FId, 0);
    EXPECT_EQ(disconnects.Get(), 1);
}

// With a peer that does not read, the send runs into the 300 ms limit, returns -10, counts as one
// bad send and closes the connection. A later send finds it closed and gets -1 instead.
TEST_F(AcceptedFixture, PeerThatStopsReadingGetsMinusTenAndIsClosed) {
    StartCore({}, 300ms);
    RawSocket peer = Peer();
    peer.ShrinkReceiveBuffer();
    auto c = Only();
    // 16 << 20 is 16,777,216 bytes, meant to be more than the socket buffers on both sides take,
    // so the send has to block.
    const TBytes big(16 << 20, 0x11);
    EXPECT_EQ(c->SendMessage(big), -10);
    EXPECT_EQ(c->GetBadSendCount(), 1);
    EXPECT_FALSE(c->Connected());
    EXPECT_EQ(c->SendMessage(Text("later")), -1);
    // Raised by the send's own disconnect; the end that follows the close
    // does not report the same connection again.
    EXPECT_TRUE(disconnects.WaitAtLeast(1));
    EXPECT_TRUE(core->ConnectedCopy().empty());
    // Checks that nothing else keeps the closed connection alive once the test lets go. It is
    // polled because a pool thread may hold its last reference for a moment, and the event count
    // is read after that.
    const std::weak_ptr<TConnectedClient> gone = c;
    c.reset();
    EXPECT_TRUE(WaitUntil([&] { return gone.expired(); }));
    EXPECT_EQ(disconnects.Get(), 1);
}

TEST_F(AcceptedFixture, SendToAllClientSkipsKnownValidatorsAndSendAllReachesEveryone) {
    StartCore();
    RawSocket validator = Peer(0);
    // Has to be fetched before the second peer connects, because Only expects a single connection.
    auto v = Only();
    v->SetID(5);
    RawSocket plain = Peer(1);
    core->SendToAllClient(Text("to clients"));
    core->SendAll(Text("to all"));
    // The sizes are body plus four length bytes: 10 + 4 for "to clients" and 6 + 4 for "to all",
    // in the order they were sent.
    EXPECT_EQ(plain.Receive(14 + 10), [] {
        TBytes want = Frame(Text("to clients"));
        const TBytes all = Frame(Text("to all"));
        want.insert(want.end(), all.begin(), all.end());
        return want;
    }());
    // The client message was sent first, so had it not been skipped, these first ten bytes would
    // belong to it.
    EXPECT_EQ(validator.Receive(10), Frame(Text("to all")));
}

TEST_F(AcceptedFixture, ApprovedListAdmitsOnlyTheAddressesItNames) {
    const std::pair<TStrings, bool> cases[] = {{{"10.9.8.7"}, false}, {{"10.9.8.7", "127.0.0.1"}, true}, {{}, true}};
    for (const auto& [approved, admitted] : cases) {
        SCOPED_TRACE(approved.size());
        // A new recorder for each case, so that connections and frames of the case before do not
        // count.
        handler = std::make_shared<RecordingHandler>();
        StartCore(approved);
        // Connects directly and not through Peer, which would wait for a connection record that a
        // refused peer never gets.
        RawSocket peer = RawSocket::Connect(core->ServerPort());
        ASSERT_TRUE(peer.SendAll(Frame(Text("hi"))));
        if (admitted) {
            EXPECT_TRUE(handler->WaitFor([&] { return !handler->frames.empty(); }));
        } else {
            EXPECT_TRUE(peer.SeesClose());
            // The next accept was armed: a second peer is refused as well.
            RawSocket next = RawSocket::Connect(core->ServerPort());
            EXPECT_TRUE(next.SeesClose());
            EXPECT_TRUE(handler->connects.empty());
            EXPECT_TRUE(core->ConnectedCopy().empty());
        }
        // StartCore builds the next core before it lets go of the one held, so without this line
        // two would exist at once.
        core.reset();
    }
}

TEST_F(AcceptedFixture, ASecondCoreOnAnotherThreadIsRefused) {
    StartCore();
    std::string error;
    // The exception is caught inside the thread, since one that leaves a thread ends the process.
    // The join makes it valid to read error afterwards without a lock.
    std::thread([&] {
        try {
            TNetCore other(handler, {}, {});
        } catch (const std::exception& e) {
            error = e.what();
        }
    }).join();
    EXPECT_EQ(error, "TNetCore.Create not _CSNetCore.TryEnter");
}

TEST_F(AcceptedFixture, PoolGrowsWhileEveryWorkerIsBusy) {
    StartCore();
    // Six handlers that each wait for all six to run at once: four workers
    // alone would never get there.
    constexpr int kPeers = 6;
    std::mutex mu;
    std::condition_variable cv;
    int inside = 0;
    bool together = false;
    // The sixth handler to enter sets together and wakes the rest; it stays set, so nobody waits
    // afterwards. The wait is bounded, so a pool that does not grow makes the test fail instead of
    // hang.
    handler->onFrame = [&](const std::shared_ptr<IClient>&, const TBytes&) {
        std::unique_lock lock(mu);
        if (++inside == kPeers) together = true;
        cv.notify_all();
        cv.wait_for(lock, kEventWait, [&] { return together; });
    };
    std::vector<RawSocket> peers;
    for (int i = 0; i < kPeers; ++i) {
        peers.push_back(RawSocket::Connect(core->ServerPort()));
        ASSERT_TRUE(peers.back().SendAll(Frame(Text("wait"))));
    }
    ASSERT_TRUE(handler->WaitFor([&] { return handler->frames.size() == kPeers; }));
    EXPECT_TRUE(together);
    EXPECT_GT(core->Pool()->Workers(), 4u);
    EXPECT_LE(core->Pool()->Workers(), 64u);
}

// The peers send without reading the echoes, so the handlers' sends can get stuck. The core is
// then destroyed in the middle of it; the 200 ms limit keeps such sends from holding up the
// shutdown.
TEST_F(AcceptedFixture, DestroyWithFramesInFlight) {
    StartCore({}, 200ms);
    handler->onFrame = [](const std::shared_ptr<IClient>& from, const TBytes& f) { from->SendMessage(f); };
    std::atomic<bool> stop{false};
    std::vector<RawSocket> sockets;
    // All sockets are in place before the first thread starts, because the threads use the vector
    // by reference and growing it would move its elements.
    for (int i = 0; i < 4; ++i) sockets.push_back(RawSocket::Connect(core->ServerPort()));
    std::vector<std::thread> peers;
    for (int i = 0; i < 4; ++i) {
        peers.emplace_back([&, i] {
            // Frame bodies of 1000, 4000, 7000 and 10000 bytes, one size per thread.
            const TBytes f = Frame(TBytes(1000 + 3000 * i, static_cast<uint8_t>(i)));
            while (!stop && sockets[i].SendAll(f)) {
            }
        });
    }
    ASSERT_TRUE(handler->WaitFor([&] { return handler->frames.size() > 200; }));
    // Comes before stop is set, so the traffic is still running while the core goes down.
    core.reset();
    stop = true;
    for (auto& t : peers) t.join();
}

}  // namespace
