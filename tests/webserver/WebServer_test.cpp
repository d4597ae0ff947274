// The web server on real loopback sockets.
#include "webserver/HTTPCore.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "AppCore/Paths.h"
#include "FakeDataSource.h"
#include "platform/MainQueue.h"
#include "support/NullHandler.h"
#include "support/TempFolder.h"
#include "webserver/HTTPEntry.h"

namespace {

using namespace std::chrono_literals;

// The command handler's HTTP entry over a recording data source.
class THTTPHandler : public TNullHandler {
public:
    TRecordingSource Source;
    TLogs Log;
    std::atomic<uint64_t> Requests{0};
    std::atomic<int> Connects{0}, Disconnects{0};

    void HandleReceiveHTTPData(const std::shared_ptr<IClient>& From, TBytes ABytes) override {
        // The count goes up before the call, so the first request is passed on as 1, and a request
        // dropped earlier leaves the count at 0.
        AnswerHTTPRequest(From, ABytes, Source, ++Requests, Log);
    }
    void HandleConnectClient(const std::string&) override { ++Connects; }
    void HandleDisconnectClient(const std::string&) override { ++Disconnects; }
};

// A blocking loopback client.
class TClientSocket {
public:
    explicit TClientSocket(uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Bounds each recv, so a server that never closes makes a test fail after 5 s of silence
        // instead of hanging it.
        timeval tv{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~TClientSocket() { Close(); }
    bool Connected() const { return connected_; }
    // The server may close while a test is still sending. MSG_NOSIGNAL turns that into an error
    // return, ignored here, where SIGPIPE would end the whole test program.
    void Send(const std::string& s) { (void)::send(fd_, s.data(), s.size(), MSG_NOSIGNAL); }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        // Makes a second Close, such as the destructor's, a no-op; the number may by then belong
        // to another socket.
        fd_ = -1;
    }
    // Everything until the node closes (or 5 s pass): the bytes, and whether
    // the end was an orderly close.
    std::pair<std::string, bool> ReadAll() {
        std::string all;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n > 0) {
                all.append(buf, static_cast<size_t>(n));
                continue;
            }
            // Zero means the peer closed in order. A timeout or a reset gives -1, hence false, but
            // the bytes read before it are still returned.
            return {all, n == 0};
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// No Content-Length here: the close marks the end of the body, which is why ReadAll reads up to
// it. The tests compare whole answers, so one more header would break them.
const std::string k200 = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n";
const std::string kMining = "GET /api/mining_info/ HTTP/1.1\r\nHost: t\r\n\r\n";

struct WebServerFixture : ::testing::Test {
    TempFolder tmp;
    std::shared_ptr<THTTPHandler> handler = std::make_shared<THTTPHandler>();
    std::unique_ptr<TWebServer> server;

    void SetUp() override {
        // The middle limit is how long a request may wait for the main queue. Two minutes keeps a
        // slow machine from dropping requests; the drop test cuts it to 20 ms.
        server = std::make_unique<TWebServer>(handler, THTTPConnectedClient::TTimeouts{300ms, 120000ms, 300ms});
        // Port 0 lets the system pick a free port, so parallel runs do not collide; LocalPort
        // tells which one it was.
        server->Start(0);
        ASSERT_TRUE(server->IsActive());
    }
    void TearDown() override { server.reset(); }

    // Runs the main thread's queue until the work is done.
    template <class T>
    T Pump(std::future<T>& f) {
        while (f.wait_for(0ms) != std::future_status::ready) platform::MainQueue::Instance().RunPending(5ms);
        // Calling get without the loop above would deadlock: the client thread waits for an answer
        // that only this thread's queue can produce.
        return f.get();
    }
    // Runs talk on a client thread while this thread serves the queue, then returns what ReadAll
    // saw. The connection closes when that thread's socket goes out of scope.
    std::pair<std::string, bool> Exchange(std::function<void(TClientSocket&)> talk) {
        // A client sees the close before the server has let the connection
        // go; waiting for that makes each exchange start on a quiet server.
        WaitFor([&] { return server->OpenConnections() == 0; });
        const uint16_t port = server->LocalPort();
        auto f = std::async(std::launch::async, [port, talk] {
            TClientSocket c(port);
            talk(c);
            return c.ReadAll();
        });
        return Pump(f);
    }
    // Gives up quietly after 1000 rounds, so callers check the outcome themselves where it
    // matters.
    void WaitFor(const std::function<bool()>& cond) {
        for (int i = 0; i < 1000 && !cond(); ++i) platform::MainQueue::Instance().RunPending(5ms);
    }
};

TEST_F(WebServerFixture, OneRequestIsAnsweredAndClosed) {
    EXPECT_EQ(Exchange([](TClientSocket& c) { c.Send(kMining); }),
              std::make_pair(k200 + R"({"answered":"GetMiningData"})", true));
    EXPECT_EQ(handler->Requests, 1u);

    // Two requests in one write: the first is answered, the rest not read.
    EXPECT_EQ(Exchange([](TClientSocket& c) { c.Send(kMining + "GET /api/token_info/?symbol=a HTTP/1.1\r\nHost: t\r\n\r\n"); }).first,
              k200 + R"({"answered":"GetMiningData"})");
    // Malformed: the bare status.
    EXPECT_EQ(Exchange([](TClientSocket& c) { c.Send("GET /api/mining_info/ HTTP/1.0\r\nHost: t\r\n\r\n"); }).first,
              "HTTP/1.1 418 I'm a Teapot\r\nContent-Type: application/json\r\n\r\n");
    // Input that keeps coming after the request is drained, so the answer
    // arrives whole instead of being reset away.
    EXPECT_EQ(Exchange([](TClientSocket& c) {
                  c.Send(kMining + std::string(200000, 'x'));
                  std::this_thread::sleep_for(50ms);
                  c.Send(std::string(100000, 'y'));
              }).first,
              k200 + R"({"answered":"GetMiningData"})");
    // Four exchanges but three calls: the malformed request got its 418 without reaching the data
    // source.
    EXPECT_EQ(handler->Source.Calls.size(), 3u);

    // Sequential connections reuse the first slot.
    WaitFor([&] { return server->OpenConnections() == 0; });
    EXPECT_EQ(server->TableSize(), 1u);
}

TEST_F(WebServerFixture, ALateBodyIsWaitedFor) {
    const std::string body = R"({"address":"1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2","pass":"123456"})";
    const auto got = Exchange([&](TClientSocket& c) {
        // The cuts fall inside a header name, between head and body, and inside the body. The
        // three pauses total 150 ms, within the fixture's 300 ms limits.
        c.Send("POST /api/buy/qm/ HTTP/1.1\r\nContent-");
        std::this_thread::sleep_for(50ms);
        c.Send("Length: " + std::to_string(body.size()) + "\r\n\r\n");
        std::this_thread::sleep_for(50ms);
        c.Send(body.substr(0, 10));
        std::this_thread::sleep_for(50ms);
        c.Send(body.substr(10));
    });
    EXPECT_EQ(got.first, k200 + R"({"answered":"BuyQM"})");
    EXPECT_EQ(handler->Source.Calls, TStrings{"BuyQM(1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2|123456)"});
}

TEST_F(WebServerFixture, SilentAndVanishingClientsAreClosedUnanswered) {
    // Nothing sent, and half a request: closed after the request time.
    EXPECT_EQ(Exchange([](TClientSocket&) {}), std::make_pair(std::string(), true));
    EXPECT_EQ(Exchange([](TClientSocket& c) { c.Send("GET /api/mining_info/ HTTP/1.1\r\nHost"); }).first, "");
    // Connect and close.
    {
        TClientSocket c(server->LocalPort());
        ASSERT_TRUE(c.Connected());
    }
    // OpenConnections is also 0 before the server has accepted the last client. The third
    // disconnect, after the two exchanges above, shows it was really seen and let go.
    WaitFor([&] { return server->OpenConnections() == 0 && handler->Disconnects == 3; });
    EXPECT_EQ(server->OpenConnections(), 0u);
    EXPECT_EQ(handler->Requests, 0u);
    EXPECT_EQ(handler->Connects, 3);
    EXPECT_EQ(handler->Disconnects, 3);

    // A client gone before its answer: the answer goes nowhere, nothing breaks.
    {
        TClientSocket c(server->LocalPort());
        c.Send(kMining);
    }
    // Sleeps rather than running the queue, so the request stays queued while its client is
    // already gone.
    for (int i = 0; i < 1000 && platform::MainQueue::Instance().PendingCount() == 0; ++i) std::this_thread::sleep_for(1ms);
    WaitFor([&] { return handler->Requests == 1u && server->OpenConnections() == 0; });
    EXPECT_EQ(handler->Requests, 1u);
    EXPECT_EQ(server->OpenConnections(), 0u);
}

TEST_F(WebServerFixture, StopEndsOpenConnectionsAndStartsAgain) {
    const uint16_t port = server->LocalPort();
    auto a = std::async(std::launch::async, [port] {
        TClientSocket c(port);
        c.Send("GET /api/mi");
        return c.ReadAll();
    });
    auto b = std::async(std::launch::async, [port] {
        TClientSocket c(port);
        return c.ReadAll();
    });
    // Both clients must be accepted before Stop, one with half a request and one silent, or Stop
    // would have no open connections to end.
    WaitFor([&] { return server->OpenConnections() == 2; });
    ASSERT_EQ(server->OpenConnections(), 2u);
    server->Stop();
    EXPECT_FALSE(server->IsActive());
    EXPECT_EQ(Pump(a).first, "");
    EXPECT_EQ(Pump(b).first, "");
    EXPECT_EQ(server->OpenConnections(), 0u);

    // The new listener may get another port; Exchange asks for it afresh, so the old value in port
    // is not reused.
    server->Start(0);
    ASSERT_TRUE(server->IsActive());
    EXPECT_EQ(Exchange([](TClientSocket& c) { c.Send(kMining); }).first, k200 + R"({"answered":"GetMiningData"})");
}

TEST_F(WebServerFixture, AFailedListenLeavesTheServerInactive) {
    TWebServer second(handler);
    // The fixture's server still holds this port. Start reports the failure through IsActive, not
    // by an exception.
    second.Start(server->LocalPort());
    EXPECT_FALSE(second.IsActive());
}

TEST_F(WebServerFixture, ARequestNotTakenUpInTimeIsDroppedUnanswered) {
    TWebServer slow(handler, THTTPConnectedClient::TTimeouts{300ms, 20ms, 300ms});
    slow.Start(0);
    const uint16_t port = slow.LocalPort();
    auto f = std::async(std::launch::async, [port] {
        TClientSocket c(port);
        c.Send(kMining);
        return c.ReadAll();
    });
    for (int i = 0; i < 1000 && platform::MainQueue::Instance().PendingCount() == 0; ++i) std::this_thread::sleep_for(1ms);
    // 50 ms is well past the 20 ms limit, so the request has expired before Pump first runs the
    // queue.
    std::this_thread::sleep_for(50ms);  // the main thread is busy elsewhere
    // The client gets an orderly close with no bytes, not an error status.
    EXPECT_EQ(Pump(f), std::make_pair(std::string(), true));
    EXPECT_EQ(handler->Requests, 0u);
}

TEST_F(WebServerFixture, FreedWithARequestStillQueued) {
    {
        TClientSocket c(server->LocalPort());
        c.Send(kMining);
        for (int i = 0; i < 1000 && platform::MainQueue::Instance().PendingCount() == 0; ++i) std::this_thread::sleep_for(1ms);
        // The client is still connected here. TearDown resets the pointer again, which does
        // nothing once it is null.
        server.reset();  // the queued request outlives the server
    }
    // Runs what the server left in the queue; it must cope with the server being gone and not call
    // the handler.
    platform::MainQueue::Instance().RunPending(10ms);
    EXPECT_EQ(handler->Requests, 0u);
}

}  // namespace
