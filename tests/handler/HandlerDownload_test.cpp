// A fresh node downloads the chains of a serving node through two handlers
// joined by in-memory connections, each delivering its packets in order on a
// thread of its own as a socket would, each handler with its own main thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <optional>
#include <thread>

#include "AppCore/Controller/HandlerAdapters.h"
#include "AppCore/Meta.h"
#include "HandlerFakes.h"
#include "facade/BatchBody.h"
#include "facade/BuferHeader.h"
#include "facade/NodeFixture.h"
#include "support/MainThread.h"

using namespace handler_test;

namespace {

// The handler's view of a test node's facade, counting the batches written
// and changing exported batches where a test asks.
class NodeChain : public THandlerChainAdapter {
public:
    NodeChain(TNode& ANode, TWalletCore& AWalletCore) : THandlerChainAdapter(ANode.Facade(), AWalletCore) {}
    TBytes GetBlocksIntervalToBytes(uint64_t ABegin, uint64_t AEnd) override {
        TBytes buf = THandlerChainAdapter::GetBlocksIntervalToBytes(ABegin, AEnd);
        if (tamper) tamper(buf);
        return buf;
    }
    bool SetNewBlocks(TByteView ABuf, std::string& AError) override {
        ++imports;
        return THandlerChainAdapter::SetNewBlocks(ABuf, AError);
    }
    void DoCorruptedBC() override { ++corrupted; }

    std::function<void(TBytes&)> tamper;
    std::atomic<int> imports{0};
    std::atomic<int> corrupted{0};
};

// Delivers packets to a handler in order, one at a time, as the receiving
// connection `at`.
class Pipe {
public:
    Pipe() {
        thread = std::jthread([this](std::stop_token stop) { Run(stop); });
    }
    ~Pipe() {
        thread.request_stop();
        cv.notify_all();
    }
    int32_t Push(TByteView bytes) {
        if (cut) return -100;
        std::lock_guard lock(mu);
        packets.emplace_back(bytes.begin(), bytes.end());
        cv.notify_all();
        return static_cast<int32_t>(bytes.size() + 4);
    }
    void Run(std::stop_token stop) {
        std::unique_lock lock(mu);
        while (!stop.stop_requested()) {
            cv.wait(lock, stop, [&] { return !packets.empty(); });
            if (stop.stop_requested()) break;
            TBytes p = std::move(packets.front());
            packets.pop_front();
            lock.unlock();
            if (auto h = to.lock()) h->HandleReceiveTCPData(at, std::move(p));
            lock.lock();
        }
    }
    std::weak_ptr<THandlerCore> to;
    std::shared_ptr<FakeClient> at;
    std::atomic<bool> cut{false};
    std::mutex mu;
    std::condition_variable_any cv;
    std::deque<TBytes> packets;
    std::jthread thread;
};

// One node: its chains, its handler over them, its UI and its main thread.
struct Side {
    Side(TNode& ANode, TWalletCore& AWalletCore) : chain(ANode, AWalletCore) {}
    void Start(TConfig& config) {
        handler = THandlerCore::Create(HandlerParts(chain, net, &engine, wallet, ui, config, queue));
        runner.emplace(queue);
    }
    void Stop() {
        runner.reset();
        handler.reset();
    }
    NodeChain chain;
    FakeNet net;
    FakeEngine engine;
    FakeWallet wallet;
    FakeUI ui;
    platform::MainQueue queue;
    std::shared_ptr<THandlerCore> handler;
    std::optional<TMainThread> runner;
};

class Download : public NodeTest {
protected:
    void SetUp() override {
        ResetExitStatus();
        config.FConnectTo = {"10.0.0.1:7000"};
        config.FStaticIP = "10.0.0.2";
        config.SetNodeState(TNodeState::FullNode);
    }
    void TearDown() override { ResetExitStatus(); }

    // A serving node with more main blocks than three batches hold.
    void BuildServer(TNode& node) {
        Bootstrap(node);
        // Coins go back and forth between accounts 1 and 2.
        for (int i = 0; node.Last(TTypesChain::Main) < 3 * THandlerCore::BatchBlocks + 40; ++i) {
            const bool back = i % 2;
            const TBytes record = TransferRecord(Wallet(back ? 1 : 0), back ? 2 : 1, back ? 1 : 2, 1, kCoin,
                                                 platform::UnixSecondsNow() - i);
            ASSERT_TRUE(Intake(node, TTypesChain::Transfers, record, Wallet(0))) << i;
        }
        NodeState = TNodeState::Invalid;
        ProgramArgs = {};
    }
    // Joins the two handlers: the client's main connection to the server's
    // accepted one.
    void Join(Side& server, Side& client) {
        auto clientConn = std::make_shared<FakeClient>(true, 0);
        auto serverConn = std::make_shared<FakeClient>(false, 1);
        toServer = std::make_unique<Pipe>();
        toClient = std::make_unique<Pipe>();
        toServer->to = server.handler;
        toServer->at = serverConn;
        toClient->to = client.handler;
        toClient->at = clientConn;
        clientConn->onSend = [p = toServer.get()](TByteView b) { return p->Push(b); };
        serverConn->onSend = [this, p = toClient.get()](TByteView b) {
            if (cutAfterBatches >= 0 && TPacket::FromBytes(b).PacketType == CMD_RESPONSE_GET_BLOCK_FROM &&
                batchesSent++ >= cutAfterBatches)
                p->cut = true;
            return p->Push(b);
        };
        client.net.onSend = [p = toServer.get()](TByteView b) { return p->Push(b); };
    }
    void Unjoin() {
        toServer.reset();
        toClient.reset();
    }
    static bool WaitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 6000; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    static int Rounds(FakeUI& ui) {
        int n = 0;
        for (const std::string& l : ui.Lines()) n += l.rfind("System: Congratulations, you have all blocks", 0) == 0;
        return n;
    }

    TConfig config;
    std::unique_ptr<Pipe> toServer, toClient;
    int cutAfterBatches = -1;
    std::atomic<int> batchesSent{0};
};

}  // namespace

TEST_F(Download, AFreshNodeTakesEveryBatchInOneEqualCountRound) {
    TNode a(Folder("A"));
    BuildServer(a);
    TNode b(Folder("B"));
    TWalletCore wallets;
    Side server(a, wallets), client(b, wallets);
    server.Start(config);
    client.Start(config);
    Join(server, client);

    ASSERT_TRUE(client.handler->DoSendStartPacket());
    ASSERT_TRUE(WaitFor([&] { return client.ui.Shown(GetCommandPrompt(TLanguages::English)); }));
    EXPECT_EQ(b.Last(TTypesChain::Main), a.Last(TTypesChain::Main));
    EXPECT_EQ(Rounds(client.ui), 1);
    EXPECT_EQ(NodeState.load(), TNodeState::FullNode);
    EXPECT_FALSE(ExitStatusSet());
    Unjoin();
    client.Stop();
    server.Stop();
    ExpectSameFiles(a, b);
}

TEST_F(Download, ACutDownloadResumesFromTheOwnCountOnReconnect) {
    TNode a(Folder("A"));
    BuildServer(a);
    TNode b(Folder("B"));
    TWalletCore wallets;
    Side server(a, wallets), client(b, wallets);
    server.Start(config);
    client.Start(config);
    cutAfterBatches = 1;
    Join(server, client);
    ASSERT_TRUE(client.handler->DoSendStartPacket());
    ASSERT_TRUE(WaitFor([&] { return b.Last(TTypesChain::Main) >= THandlerCore::BatchBlocks - 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(b.Last(TTypesChain::Main), THandlerCore::BatchBlocks - 1);
    Unjoin();

    // The reconnect runs the check again.
    cutAfterBatches = -1;
    NodeState = TNodeState::Invalid;
    Join(server, client);
    ASSERT_TRUE(client.handler->DoSendStartPacket());
    ASSERT_TRUE(WaitFor([&] { return client.ui.Shown(GetCommandPrompt(TLanguages::English)); }));
    EXPECT_EQ(b.Last(TTypesChain::Main), a.Last(TTypesChain::Main));
    EXPECT_FALSE(ExitStatusSet());
    Unjoin();
    client.Stop();
    server.Stop();
    ExpectSameFiles(a, b);
}

TEST_F(Download, ABatchWithAChangedSignatureByteIsRefusedAndNothingAfterItWritten) {
    TNode a(Folder("A"));
    BuildServer(a);
    TNode b(Folder("B"));
    TWalletCore wallets;
    Side server(a, wallets), client(b, wallets);
    std::atomic<int> exports{0};
    // The second batch once: one byte of its first main block's signature
    // changed, the batch sealed again so that only the signature is wrong.
    server.chain.tamper = [&](TBytes& buf) {
        if (++exports != 2) return;
        const TBuferHeader h = TBuferHeader::FromBytes(buf);
        TBytes body(buf.begin() + static_cast<std::ptrdiff_t>(h.Len()), buf.end());
        body[LenFieldSize + 58 + 10] ^= 0x01;
        buf = SealBatch(h.CountBlocksMain, h.IDIntervalBegin, h.IDIntervalEnd, body);
    };
    server.Start(config);
    client.Start(config);
    Join(server, client);

    ASSERT_TRUE(client.handler->DoSendStartPacket());
    ASSERT_TRUE(WaitFor([&] { return client.ui.Shown(GetCommandPrompt(TLanguages::English)); }));
    EXPECT_TRUE(client.ui.Shown("CMD_RESPONSE_GET_BLOCK_FROM  SetNewBlocks ERROR: "));
    // The batch after the refused one lay past a gap: it was asked for again,
    // not written.
    // Written: the first batch, then the three of the answer to the gap's request.
    EXPECT_EQ(client.chain.imports.load(), 5);
    EXPECT_EQ(b.Last(TTypesChain::Main), a.Last(TTypesChain::Main));
    EXPECT_FALSE(ExitStatusSet());
    Unjoin();
    client.Stop();
    server.Stop();
    ExpectSameFiles(a, b);
}
