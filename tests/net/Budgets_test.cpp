// Budgets against one hostile peer: the caps on accepted connections (in all
// and per address, after the open-file limit) and the byte budget of partly
// received frames, through a real network core on loopback.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>

#include "AppCore/Paths.h"
#include "net/NetCore.h"
#include "NetKit.h"
#include "support/TempFolder.h"

namespace {

using namespace netkit;

// A raw peer whose connection leaves from `source` (any 127.x.y.z on Linux).
RawSocket ConnectFrom(const char* source, uint16_t port) {
    RawSocket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    EXPECT_EQ(::bind(s.fd, reinterpret_cast<const sockaddr*>(&from), sizeof from), 0) << std::strerror(errno);
    const sockaddr_in to = Loopback(port);
    EXPECT_EQ(::connect(s.fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0) << std::strerror(errno);
    return s;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TBytes Prefix(int32_t n) {
    ByteWriter w;
    w.Put(n);
    return w.Take();
}

struct BudgetFixture : ::testing::Test {
    TempFolder tmp;
    std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
    std::unique_ptr<TNetCore> core;
    EventCount disconnects;

    BudgetFixture() { Paths.store(std::make_shared<TestPaths>(tmp.path.string())); }
    ~BudgetFixture() override {
        core.reset();
        Paths.store(nullptr);
    }
    void StartCore(TNetOptions o) {
        o.ListenIP = "127.0.0.1";
        core = std::make_unique<TNetCore>(handler, TStrings{}, TStrings{}, o);
        core->FEventDisconnect2 = [this](TConnectedClient&) { disconnects.Raise(); };
        core->Start(0, 0, 0);
        ASSERT_NE(core->ServerPort(), 0);
    }
    // A peer from `source` that the core has taken.
    RawSocket Admitted(const char* source) {
        const size_t before = handler->connects.size();
        RawSocket s = ConnectFrom(source, core->ServerPort());
        EXPECT_TRUE(handler->WaitFor([&] { return handler->connects.size() > before; })) << source;
        return s;
    }
    // A peer from `source` that the core closes without taking it.
    void Refused(const char* source) {
        RawSocket s = ConnectFrom(source, core->ServerPort());
        EXPECT_TRUE(s.SeesClose()) << source;
    }
    std::string NetLogText() { return ReadFileText(tmp.path / "log" / "net_core.log.log"); }
    size_t RefusalLines() { return Count(NetLogText(), "refused: "); }
};

TEST_F(BudgetFixture, ConnectionsPastEitherCapAreClosedWithOneLinePerBurst) {
    TNetOptions o;
    o.MaxConnections = 3;
    o.MaxConnectionsPerAddress = 2;
    StartCore(o);
    std::vector<RawSocket> held;
    held.push_back(Admitted("127.0.0.1"));
    held.push_back(Admitted("127.0.0.1"));
    // Past the per-address cap: every further peer of that address is closed,
    // and the burst writes one line.
    for (int i = 0; i < 5; ++i) Refused("127.0.0.1");
    EXPECT_EQ(RefusalLines(), 1u);
    EXPECT_EQ(Count(NetLogText(), "2 accepted connections from 127.0.0.1 (limit 2 per address)"), 1u);
    EXPECT_EQ(handler->connects.size(), 2u);
    EXPECT_EQ(core->ConnectedCopy().size(), 2u);

    // Another address is still served.
    held.push_back(Admitted("127.0.0.2"));
    ASSERT_TRUE(held.back().SendAll(Frame(Text("served"))));
    ASSERT_TRUE(handler->WaitFor([&] { return handler->frames.size() == 1; }));
    EXPECT_EQ(handler->frames[0], Text("served"));

    // Past the cap in all: any address is closed; a peer was accepted since
    // the last line, so this burst writes one line of its own.
    for (int i = 0; i < 3; ++i) Refused("127.0.0.3");
    EXPECT_EQ(RefusalLines(), 2u);
    EXPECT_EQ(Count(NetLogText(), "3 accepted connections in all (limit 3)"), 1u);

    // A connection that ends frees its place in both counts.
    held.front().Close();
    ASSERT_TRUE(disconnects.WaitAtLeast(1));
    held.push_back(Admitted("127.0.0.3"));
    held.push_back(RawSocket());
    Refused("127.0.0.1");
    EXPECT_EQ(RefusalLines(), 3u);
    EXPECT_EQ(core->ConnectedCopy().size(), 3u);
}

TEST_F(BudgetFixture, PartlyReceivedFramesPastTheBudgetCloseTheConnectionThatWouldPassIt) {
    LogCapture log(ConnectedClientsLog, tmp.path);
    constexpr size_t kBudget = 1 << 20;
    constexpr int32_t kAnnounced = 700 << 10;
    TNetOptions o;
    o.FrameBudget = kBudget;
    StartCore(o);
    // A holds most of a large frame, within the budget.
    RawSocket a = Admitted("127.0.0.1");
    const TBytes body(kAnnounced, 0x41);
    ASSERT_TRUE(a.SendAll(Prefix(kAnnounced)));
    ASSERT_TRUE(a.SendAll(TByteView(body.data(), 600 << 10)));
    ASSERT_TRUE(WaitUntil([&] { return core->HeldFrameBytes() >= (600u << 10); }));
    EXPECT_LE(core->HeldFrameBytes(), static_cast<size_t>(kAnnounced));

    // B and C would each take the sum past the budget: both are closed, with
    // one line that names the limit.
    for (const char* source : {"127.0.0.2", "127.0.0.3"}) {
        RawSocket b = Admitted(source);
        b.SendAll(Prefix(kAnnounced));
        b.SendAll(TByteView(body.data(), 500 << 10));  // may fail once the node has closed
        EXPECT_TRUE(b.SeesClose()) << source;
    }
    ASSERT_TRUE(disconnects.WaitAtLeast(2));
    const std::string text = log.Text();
    EXPECT_EQ(Count(text, "Frame budget: partly received frames of all peers would pass 1048576 bytes"), 1u) << text;
    EXPECT_EQ(Count(text, "Length(Bytes) = 0"), 0u) << text;

    // A is still served, and its completed frame gives the budget back.
    ASSERT_TRUE(a.SendAll(TByteView(body.data() + (600 << 10), body.size() - (600 << 10))));
    ASSERT_TRUE(handler->WaitFor([&] { return handler->frames.size() == 1; }));
    EXPECT_EQ(handler->frames[0].size(), body.size());
    EXPECT_EQ(core->HeldFrameBytes(), 0u);

    // So does a connection that ends with its frame unfinished.
    RawSocket d = Admitted("127.0.0.2");
    ASSERT_TRUE(d.SendAll(Prefix(kAnnounced)));
    ASSERT_TRUE(d.SendAll(TByteView(body.data(), kAnnounced - 1)));
    ASSERT_TRUE(WaitUntil([&] { return core->HeldFrameBytes() == static_cast<size_t>(kAnnounced); }));
    d.Close();
    ASSERT_TRUE(disconnects.WaitAtLeast(3));
    EXPECT_EQ(core->HeldFrameBytes(), 0u);
    EXPECT_EQ(core->ConnectedCopy().size(), 1u);
}

// Run in a child process: lowers the open-file limit for good, then answers
// through the exit status whether the core lowered its cap and said so once.
[[noreturn]] void StartUnderLowFileLimit() {
    TempFolder tmp;
    Paths.store(std::make_shared<TestPaths>(tmp.path.string()));
    const rlimit low{600, 600};
    if (::setrlimit(RLIMIT_NOFILE, &low) != 0) ::_exit(2);
    TNetOptions o;
    o.ListenIP = "127.0.0.1";
    auto core = std::make_unique<TNetCore>(std::make_shared<RecordingHandler>(), TStrings{}, TStrings{}, o);
    core->Start(0, 0, 0);
    const std::string text = ReadFileText(tmp.path / "log" / "net_core.log.log");
    const bool ok = core->MaxConnections() == 600 - kDescriptorReserve &&
                    Count(text, "Open-file limit 600 keeps 512 descriptors in reserve: at most 88 accepted "
                                "peer connections instead of 1024") == 1;
    core.reset();
    ::_exit(ok ? 0 : 1);
}

TEST(PeerCaps, OpenFileLimitBelowCapPlusReserveLowersTheCapOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartUnderLowFileLimit(), ::testing::ExitedWithCode(0), "");
}

TEST(PeerCaps, DefaultsAreTheBuildTimeCapsWhenFilesSuffice) {
    TempFolder tmp;
    rlimit lim{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &lim), 0);
    if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < rlim_t(kMaxPeerConnections + kDescriptorReserve))
        GTEST_SKIP() << "hard open-file limit " << lim.rlim_max;
    TNetOptions o;
    o.ListenIP = "127.0.0.1";
    TNetCore core(std::make_shared<RecordingHandler>(), TStrings{}, TStrings{}, o);
    core.Start(0, 0, 0);
    EXPECT_EQ(core.MaxConnections(), kMaxPeerConnections);
    EXPECT_EQ(o.MaxConnectionsPerAddress, kMaxPeerConnectionsPerAddress);
    EXPECT_EQ(o.FrameBudget, size_t{256} << 20);
}

}  // namespace
