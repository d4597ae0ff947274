// Validators agreeing in one process: engines over an in-memory network
// whose connections carry peer packets of type 40 to the other side's
// engine, each connection end delivering its frames in order on a thread of
// its own, and chains that keep block batches in memory.
#pragma once

#include <chrono>
#include <deque>
#include <list>
#include <thread>

#include "ReceiveFixture.h"
#include "facade/BuferHeader.h"
#include "support/Deadline.h"

class MeshNode;

// One end of a connection. The dialler's end is the outgoing one.
class MeshEnd : public FakeClient, public std::enable_shared_from_this<MeshEnd> {
public:
    MeshEnd(MeshNode& AOwner, bool AOutgoing, uint64_t AID, std::string AIP, uint16_t APort)
        : FakeClient(AID), owner_(AOwner), outgoing_(AOutgoing), ip_(std::move(AIP)), port_(APort) {}
    ~MeshEnd() override { Stop(); }

    void Start() {
        thread_ = std::jthread([this](std::stop_token stop) { Deliver(stop); });
    }
    void Stop() {
        thread_.request_stop();
        cv_.notify_all();
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    }
    void SetPeer(const std::shared_ptr<MeshEnd>& APeer) { peer_ = APeer; }

    bool GetIgnore() const override { return ignore_.load(); }
    void SetIgnore(bool AValue) override { ignore_.store(AValue); }
    std::string GetIP() const override { return ip_; }
    uint16_t GetPort() const override { return port_; }
    bool Connected() const override { return connected_.load(); }
    int32_t SendMessage(TByteView AData) override {
        const std::shared_ptr<MeshEnd> peer = peer_.lock();
        if (!connected_.load() || !peer) return -1;
        peer->Push(TBytes(AData.begin(), AData.end()));
        return static_cast<int32_t>(AData.size() + 4);
    }
    // Either side closing ends the connection for both.
    void Disconnect(bool) override;
    // The link is gone: this side notices.
    void Drop();

    bool Outgoing() const { return outgoing_; }
    MeshNode& Owner() { return owner_; }

private:
    void Push(TBytes AData) {
        {
            std::lock_guard lock(mu_);
            inbox_.push_back(std::move(AData));
        }
        cv_.notify_all();
    }
    void Deliver(const std::stop_token& AStop);

    MeshNode& owner_;
    const bool outgoing_;
    const std::string ip_;
    const uint16_t port_;
    std::weak_ptr<MeshEnd> peer_;
    std::atomic<bool> ignore_{false};
    std::atomic<bool> connected_{true};
    std::mutex mu_;
    std::condition_variable_any cv_;
    std::deque<TBytes> inbox_;
    std::jthread thread_;
};

// The chain: a list of batches, each a TBuferHeader and the transactions it
// approved; pending transactions are byte strings, packed one length byte
// each into a cache-exchange buffer.
class MeshChain : public FakeChain {
public:
    MeshChain() { mainCount = 10; }
    TBytes GetAllCacheTrx() override {
        std::lock_guard lock(mu);
        TBytes out;
        for (const TBytes& tx : pending) {
            out.push_back(static_cast<uint8_t>(tx.size()));
            out.insert(out.end(), tx.begin(), tx.end());
        }
        pending.clear();
        return out;
    }
    int32_t GetAllCacheTrxCount() override {
        std::lock_guard lock(mu);
        return static_cast<int32_t>(pending.size());
    }
    int32_t CacheTrxCount() override { return GetAllCacheTrxCount(); }
    int32_t SetAllCacheTrx(TByteView AData) override {
        std::vector<TBytes> read;
        for (size_t i = 0; i < AData.size();) {
            const size_t n = AData[i];
            if (i + 1 + n > AData.size()) return -1;
            read.emplace_back(AData.begin() + static_cast<long>(i + 1), AData.begin() + static_cast<long>(i + 1 + n));
            i += 1 + n;
        }
        std::lock_guard lock(mu);
        for (TBytes& tx : read) pending.push_back(std::move(tx));
        return static_cast<int32_t>(read.size());
    }
    TBytes ApproveBlocksToBytes2(uint64_t, const TPrivateKey&, int32_t& ACount) override {
        const TBytes body = GetAllCacheTrx();
        ACount = 0;
        if (body.empty()) return {};
        std::lock_guard lock(mu);
        TBuferHeader header;
        header.TimeStamp = TUnixTime::Now();
        header.IDIntervalBegin = mainCount + 1;
        header.IDIntervalEnd = mainCount + 1;
        header.CountBlocksMain = mainCount + 1;
        header.BuferSize = static_cast<int32_t>(body.size());
        TBytes out = header.ToBytes();
        out.insert(out.end(), body.begin(), body.end());
        ACount = 1;
        return out;
    }
    bool SetNewBlocks(TByteView ABuf, std::string& AError) override {
        const TBuferHeader header = TBuferHeader::FromBytes(ABuf);
        std::lock_guard lock(mu);
        if (header.IsEmpty() || header.CountBlocksMain <= mainCount) {
            AError = "not next";
            return false;
        }
        batches.emplace_back(ABuf.begin(), ABuf.end());
        mainCount = header.CountBlocksMain;
        AError = "-";
        return true;
    }
    std::vector<TBytes> Batches() {
        std::lock_guard lock(mu);
        return batches;
    }
    void AddPending(TBytes ATX) {
        std::lock_guard lock(mu);
        pending.push_back(std::move(ATX));
    }

    std::vector<TBytes> pending;
    std::vector<TBytes> batches;
};

class Mesh;

// The network core of one node: its outgoing connections, matched as the
// network core matches them, and the connect and disconnect events wired
// as the application core wires them.
class MeshNet : public IEngineNet {
public:
    MeshNet(Mesh& AMesh, MeshNode& AOwner) : mesh_(AMesh), owner_(AOwner) {}
    int32_t SendPacket(TByteView ABuf) override;
    void SendToAllClient(TByteView) override {}
    std::shared_ptr<IClient> ConnectToValidator(uint64_t AID, const std::string& AAddress, uint16_t APort) override;
    void SetMainClient(const std::shared_ptr<IClient>& AClient) override {
        std::lock_guard lock(mu_);
        main_ = AClient;
    }
    // The first connection, to the upstream node, without id.
    void Start(const std::string& AAddress, uint16_t APort);

private:
    std::shared_ptr<MeshEnd> Dial(uint64_t AID, const std::string& AAddress, uint16_t APort);

    Mesh& mesh_;
    MeshNode& owner_;
    std::mutex mu_;
    std::vector<std::shared_ptr<MeshEnd>> clients_;
    std::shared_ptr<IClient> main_;
};

class MeshNode {
public:
    MeshNode(Mesh& AMesh, uint64_t AID, uint16_t AServerPort, uint16_t AUpstreamPort);
    ~MeshNode() { Stop(); }
    void Stop();
    void Disconnected(const std::shared_ptr<MeshEnd>& AEnd) {
        if (AEnd->Outgoing() && engine) engine->EventDisconnect(AEnd, true);
    }
    void Connected(const std::shared_ptr<MeshEnd>& AEnd) {
        if (engine && engine->Active()) engine->EventConnect(AEnd);
    }
    // Both ends of every connection this node is part of.
    void Cut();
    void Keep(const std::shared_ptr<MeshEnd>& AEnd) {
        std::lock_guard lock(mu);
        ends.push_back(AEnd);
    }

    const uint64_t id;
    const uint16_t serverPort;
    std::atomic<bool> up{true};  // accepts connections
    TConfig config;
    std::shared_ptr<MeshNet> net;
    std::shared_ptr<MeshChain> chain = std::make_shared<MeshChain>();
    std::shared_ptr<FakeWallet> wallet = std::make_shared<FakeWallet>();
    std::shared_ptr<FakeConsole> console = std::make_shared<FakeConsole>();
    std::shared_ptr<FakeHandler> handler = std::make_shared<FakeHandler>();
    std::unique_ptr<TConsensusCore2> engine;
    std::mutex mu;
    std::vector<std::shared_ptr<MeshEnd>> ends;
};

class Mesh {
public:
    static constexpr uint16_t BasePort = 7100;

    // Nodes 1 to ACount on 127.0.0.1; node 1 is the default orator.
    explicit Mesh(int ACount);
    ~Mesh();
    MeshNode* NodeAt(uint16_t APort) {
        for (auto& n : nodes)
            if (n->serverPort == APort) return n.get();
        return nullptr;
    }
    // Connects a dialler to the node serving the port: the dialler's end.
    std::shared_ptr<MeshEnd> Connect(MeshNode& AFrom, uint64_t AID, const std::string& AAddress, uint16_t APort);
    void Activate();
    bool Stopping() const { return stopping_.load(); }

    std::vector<std::unique_ptr<MeshNode>> nodes;

private:
    std::atomic<bool> stopping_{false};
};

// Waits until the condition holds, printing the queued console lines; false
// when it has not held within a generous bound, scaled for the sanitizers.
template <class F>
bool WaitFor(F ACondition) {
    const auto until = testsupport::EventDeadline(std::chrono::seconds(120));
    while (!ACondition()) {
        platform::MainQueue::Instance().RunPending();
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
