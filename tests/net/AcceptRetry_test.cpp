// The accept loop that the peer server and the HTTP listener share: an accept
// that fails for want of a descriptor is tried again after a pause, and the
// waiting peer is taken once descriptors are free again.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>

#include "NetKit.h"
#include "net/Server.h"
#include "webserver/HTTPServer.h"

namespace {

using namespace netkit;

// While it lives the process may open no descriptor beyond those open now.
class NoFreeDescriptor {
public:
    NoFreeDescriptor() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        const int next = ::dup(0);  // the lowest free number
        ::close(next);
        rlimit limit = saved_;
        limit.rlim_cur = static_cast<rlim_t>(next);
        EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    ~NoFreeDescriptor() { setrlimit(RLIMIT_NOFILE, &saved_); }
    NoFreeDescriptor(const NoFreeDescriptor&) = delete;
    NoFreeDescriptor& operator=(const NoFreeDescriptor&) = delete;

private:
    rlimit saved_{};
};

// A started server that counts the connections it takes.
struct TServerKind {
    const char* Name;
    std::function<std::unique_ptr<TServer>(std::shared_ptr<TWorkerPool>, std::atomic<int>& taken)> Make;
};
void PrintTo(const TServerKind& k, std::ostream* os) { *os << k.Name; }

std::unique_ptr<TServer> PeerServer(std::shared_ptr<TWorkerPool> pool, std::atomic<int>& taken) {
    auto s = std::make_unique<TServer>(std::move(pool));
    s->FCheckHandle = [](const std::string&) { return true; };
    s->FAcceptHandle = [](const std::shared_ptr<TConnectedClient>&) {};
    s->FNewConnectHandle = [&taken](const std::string&) { ++taken; };
    s->Start("127.0.0.1", 0);
    return s;
}

std::unique_ptr<TServer> HTTPListener(std::shared_ptr<TWorkerPool> pool, std::atomic<int>& taken) {
    auto s = std::make_unique<THTTPServer>(std::move(pool));
    s->FNewConnectHandle = [&taken](const std::string&) { ++taken; };
    s->Start("127.0.0.1", 0);
    return s;
}

class AcceptRetry : public ::testing::TestWithParam<TServerKind> {};

TEST_P(AcceptRetry, AFailedAcceptIsTriedAgainAfterAPauseAndThePeerIsTaken) {
    auto pool = TWorkerPool::Create();
    std::atomic<int> taken{0};
    {
        auto server = GetParam().Make(pool, taken);
        ASSERT_TRUE(server->Active());
        // A first peer taken the usual way. It also has the sanitizers meet
        // every type the loop uses while they still find a descriptor to check
        // it with.
        RawSocket first = RawSocket::Connect(server->LocalPort());
        ASSERT_TRUE(WaitUntil([&] { return taken.load() == 1; }));
        RawSocket peer(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const sockaddr_in at = Loopback(server->LocalPort());
        {
            NoFreeDescriptor full;
            ASSERT_EQ(::connect(peer.fd, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
            ASSERT_TRUE(WaitUntil([&] { return server->AcceptCount() >= 3; }));  // failed, then failed again
            std::this_thread::sleep_for(10 * TServer::kAcceptRetry);
            // A retry at once would have failed thousands of times by now.
            EXPECT_LE(server->AcceptCount(), 16);
            EXPECT_EQ(taken.load(), 1);
        }
        EXPECT_TRUE(WaitUntil([&] { return taken.load() == 2; }));
        EXPECT_TRUE(server->Active());
        first.Close();
        peer.Close();
    }
    pool->Stop();
}

INSTANTIATE_TEST_SUITE_P(BothServers, AcceptRetry,
                         ::testing::Values(TServerKind{"Peer", PeerServer}, TServerKind{"HTTP", HTTPListener}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
