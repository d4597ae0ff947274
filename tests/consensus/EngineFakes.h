// Fakes of the engine's neighbours and a fixture that builds an engine over
// them on a manual clock, with a real 512-bit key pair for this node.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AppCore/CryptoCore/RSAKeyBytes.h"
#include "AppCore/CryptoCore/RSAKeys.h"
#include "AppCore/PacketCodes.h"
#include "AppCore/Types.h"
#include "consensus/ConsensusCore.h"
#include "net/Packet.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "support/NullClient.h"
#include "support/NullHandler.h"
#include "support/TestKeys.h"
#include "wallet/WalletCore.h"

// A consensus frame as it left the engine: wrapped into a peer packet.
inline TNetPacket UnwrapFrame(TByteView APacket) {
    const TPacket packet = TPacket::FromBytes(APacket);
    // Another packet type gives a default frame, so callers that list frames still get one result
    // per packet.
    if (packet.PacketType != TP_VALIDATOR) return {};
    return TNetPacket::FromBytes(packet.PacketBody);
}

class FakeClient : public TNullClient {
public:
    explicit FakeClient(uint64_t AID = 0) : id_(AID) {}

    void SetID(uint64_t AID) override { id_ = AID; }
    uint64_t GetID() const override { return id_; }
    int32_t SendMessage(TByteView AData) override {
        ++entered_;
        std::unique_lock lock(mu_);
        cv_.wait(lock, [this] { return !hold_; });
        sent_.emplace_back(AData.begin(), AData.end());
        ++sends_;
        const int32_t result = result_;
        const std::function<void()> onSend = onSend_;
        lock.unlock();
        if (onSend) onSend();
        return result;
    }
    void Disconnect(bool) override { ++disconnects_; }
    bool Connected() const override { return connected_; }

    // What SendMessage answers.
    void SetResult(int32_t AResult) {
        std::lock_guard lock(mu_);
        result_ = AResult;
    }
    void SetConnected(bool AValue) { connected_ = AValue; }
    // Runs after every send was recorded, on the sending thread.
    void SetOnSend(std::function<void()> AOnSend) {
        std::lock_guard lock(mu_);
        onSend_ = std::move(AOnSend);
    }
    // Sends wait while held.
    void Hold(bool AValue) {
        {
            std::lock_guard lock(mu_);
            hold_ = AValue;
        }
        cv_.notify_all();
    }
    // The frame types sent, in order.
    std::vector<uint16_t> Types() const {
        std::lock_guard lock(mu_);
        std::vector<uint16_t> out;
        for (const TBytes& b : sent_) out.push_back(UnwrapFrame(b).PacketType);
        return out;
    }
    std::vector<TBytes> Sent() const {
        std::lock_guard lock(mu_);
        return sent_;
    }
    int Sends() const { return sends_.load(); }
    // Sends begun, held ones included.
    int Entered() const { return entered_.load(); }
    int Disconnects() const { return disconnects_.load(); }

private:
    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::atomic<uint64_t> id_;
    std::atomic<bool> connected_{true};
    bool hold_ = false;
    int32_t result_ = 10;
    std::function<void()> onSend_;
    std::vector<TBytes> sent_;
    std::atomic<int> sends_{0};
    std::atomic<int> entered_{0};
    std::atomic<int> disconnects_{0};
};

// Keeps outgoing packets by direction and answers dials from a table. The fields are open to
// tests, which need mu to touch them while engine threads are running.
class FakeNet : public IEngineNet {
public:
    int32_t SendPacket(TByteView ABuf) override {
        std::lock_guard lock(mu);
        upstream.emplace_back(ABuf.begin(), ABuf.end());
        return sendPacketResult;
    }
    void SendToAllClient(TByteView ABuf) override {
        std::lock_guard lock(mu);
        toClients.emplace_back(ABuf.begin(), ABuf.end());
    }
    std::shared_ptr<IClient> ConnectToValidator(uint64_t AID, const std::string& AAddress, uint16_t APort) override {
        std::lock_guard lock(mu);
        dialled.push_back(AAddress + ":" + std::to_string(APort));
        // Runs with mu held: the callback must not call a method of this object or lock mu, as the
        // mutex is not recursive. It may change links, and the lookup below then sees the change.
        if (onDial) onDial(AID);
        auto it = links.find(AID);
        return it == links.end() ? nullptr : it->second;
    }
    void SetMainClient(const std::shared_ptr<IClient>& AClient) override {
        std::lock_guard lock(mu);
        mainClient = AClient;
    }

    std::mutex mu;
    int32_t sendPacketResult = 50;
    std::map<uint64_t, std::shared_ptr<FakeClient>> links;  // what ConnectToValidator gives per id
    std::vector<TBytes> upstream;
    std::vector<TBytes> toClients;
    std::vector<std::string> dialled;
    std::shared_ptr<IClient> mainClient;
    std::function<void(uint64_t)> onDial;  // runs on every dial, before the answer
};

// A chain with answers set by the test. Only part of the state is read under mu; the cache, the
// last hash, the keys and the approval fields are not, so set these before engine threads start.
class FakeChain : public IEngineChain {
public:
    uint64_t MainChainCount() override {
        std::lock_guard lock(mu);
        return mainCount;
    }
    THash GetMainLastblocHash() override { return lastHash; }
    std::vector<uint64_t> GetQMs() override {
        std::lock_guard lock(mu);
        return qms;
    }
    TBytes GetAllCacheTrx() override { return cache; }
    int32_t GetAllCacheTrxCount() override { return cacheCount; }
    int32_t CacheTrxCount() override { return cacheCount; }
    int32_t SetAllCacheTrx(TByteView AData) override {
        std::lock_guard lock(mu);
        taken.emplace_back(AData.begin(), AData.end());
        // A single byte 0xFF stands for data the chain refuses and gives -1; other data gives its
        // length, so {1, 2, 3} gives 3. Both kinds are kept in taken.
        return AData.size() == 1 && AData[0] == 0xFF ? -1 : static_cast<int32_t>(AData.size());
    }
    TBytes ApproveBlocksToBytes2(uint64_t AID, const TPrivateKey&, int32_t& ACount) override {
        approvedBy = AID;
        // The count goes back through the parameter and is independent of the bytes returned, so a
        // test can set the two apart. The private key is not used.
        ACount = approveCount;
        return approveBlocks;
    }
    bool SetNewBlocks(TByteView, std::string& AError) override {
        std::lock_guard lock(mu);
        // Success sets the error text to "-", not to an empty one, so callers have to go by the
        // return value. A written block moves the count by growBy, from 100 to 101 by default; a
        // refused one leaves it but still counts as a write.
        AError = writeOk ? "-" : "refused";
        if (writeOk) mainCount += growBy;
        ++writes;
        return writeOk;
    }
    TBytes GetBlocksIntervalToBytes(uint64_t ABegin, uint64_t AEnd) override {
        std::lock_guard lock(mu);
        intervals.emplace_back(ABegin, AEnd);
        // The same bytes for any range; the range asked for is only noted.
        return interval;
    }
    TPublicKey TryGetPublicKey(uint64_t AID) override {
        auto it = keys.find(AID);
        return it == keys.end() ? TPublicKey{} : it->second;
    }
    // No address has an account here: the answer is the value with all bits set.
    uint64_t TryGetAccountID(const THash&) override { return ~uint64_t{0}; }

    std::mutex mu;
    uint64_t mainCount = 100;
    THash lastHash;
    std::vector<uint64_t> qms;
    TBytes cache;
    int32_t cacheCount = 0;
    std::vector<TBytes> taken;
    int32_t approveCount = 0;
    TBytes approveBlocks;
    uint64_t approvedBy = 0;
    bool writeOk = true;
    uint64_t growBy = 1;
    int writes = 0;
    std::map<uint64_t, TPublicKey> keys;
    std::vector<std::pair<uint64_t, uint64_t>> intervals;  // asked of GetBlocksIntervalToBytes
    TBytes interval;                                       // what it gives
};

class FakeWallet : public IEngineWallet {
public:
    TPrivateKey CurrentPrivKey() override { return key; }
    TPrivateKey key;
};

class FakeConsole : public IEngineConsole {
public:
    struct Line {
        std::string text;
        uint8_t color;
    };
    void WriteLine(std::string_view AText, uint8_t AColor) override {
        std::lock_guard lock(mu);
        lines.push_back({std::string(AText), AColor});
    }
    void SetTitle(std::string_view AText, uint8_t AMode) override {
        std::lock_guard lock(mu);
        title = AText;
        titleMode = AMode;
    }
    void DefautMode() override { ++modeRestored; }
    // The lines printed, without their time and iteration prefix.
    std::vector<std::string> Texts() {
        std::lock_guard lock(mu);
        std::vector<std::string> out;
        for (const Line& l : lines) {
            // Looks for the second "]" and cuts after it: "[t][3]text" gives "text". A line
            // without any "]" wraps the inner result to 0 and finds nothing again; like a line
            // with just one, it is returned whole.
            const size_t end = l.text.find("]", l.text.find("]") + 1);
            out.push_back(end == std::string::npos ? l.text : l.text.substr(end + 1));
        }
        return out;
    }
    bool Printed(const std::string& AText) {
        // Texts takes the lock itself, so it must not be held here. The match is exact, without
        // the prefix.
        for (const std::string& t : Texts())
            if (t == AText) return true;
        return false;
    }

    std::mutex mu;
    std::vector<Line> lines;
    std::string title;
    uint8_t titleMode = 255;
    std::atomic<int> modeRestored{0};
};

// With localHost set to false the engine refuses activation; start packets are counted and
// reported as sent.
class FakeHandler : public TNullHandler {
public:
    bool CheckLocalHost() override { return localHost; }
    bool DoSendStartPacket() override {
        ++startPackets;
        return true;
    }

    std::atomic<bool> localHost{true};
    std::atomic<int> startPackets{0};
};

// This node's keys, made once per test program.
inline const TestKeys& OwnKeys() {
    static const TestKeys keys = NewKeys();
    return keys;
}

// An engine for validator 5 on a manual clock, over fakes; validators 7 and 9
// also hold the mining right.
class EngineTest : public ::testing::Test {
public:
    static constexpr uint64_t Self = 5;
    static constexpr int64_t Start = 1'750'000'000'000;  // Unix ms

    // Node state and wallet id are globals and are set before an engine exists. The chain knows
    // the public half of the key the wallet holds, so this node's signatures can be checked. A
    // dial to the node's own id gives selfLink, while 7 and 9 have no entry in the table and their
    // dials fail until a test adds one.
    EngineTest() : clock(Start) {
        NodeState.store(TNodeState::Validator);
        WalletID.store(Self);
        chain->qms = {Self, 7, 9};
        chain->keys[Self] = OwnKeys().Public;
        wallet->key = OwnKeys().Private;
        config.FConnectTo = {"10.0.0.1"};
        config.FClientPort = 7000;
        config.FServerPort = 7001;
        config.FStaticIP = "10.0.0.5";
        net->links[Self] = selfLink;
    }
    ~EngineTest() override {
        // The engine goes first, which ends its threads while the fakes still live. Console lines
        // it queued are then run, since the queue is shared by the whole program and would carry
        // them into the next test.
        engine.reset();
        platform::MainQueue::Instance().RunPending();
        WalletID.store(NoWalletID);
    }

    TEngineParts Parts() { return TEngineParts{net, chain, wallet, console, handler}; }
    // The engine, made on first use with the node's own key as default key.
    TConsensusCore2& Engine() {
        // The configuration is handed over at the first call, so a test sets it up beforehand.
        // Later calls return the same engine until a test resets it.
        if (!engine) {
            engine = std::make_unique<TConsensusCore2>(Parts(), config, OwnKeys().PrK, OwnKeys().PbK);
            engine->SetServerIPv4("10.0.0.5");
            engine->SetServerPort(7001);
        }
        return *engine;
    }
    // Runs the queued console lines.
    void PrintQueued() { platform::MainQueue::Instance().RunPending(); }

    // The engine activated as its own default orator: upstream = static IP,
    // server port = client port, links to 7 and 9 in the validator list.
    void ActivateAsDefaultOrator() {
        // Has to come before the first use of Engine, which builds the engine from these values.
        config.FConnectTo = {"10.0.0.5"};
        config.FClientPort = 7001;
        TConsensusCore2& e = Engine();
        e.GetQMs();
        // A failed assertion leaves only this helper: the calling test goes on, without the links
        // to 7 and 9.
        ASSERT_EQ(e.Activate(), TConsensusCore2::TActivation::Running);
        ASSERT_TRUE(e.DefaultOrator());
        for (uint64_t id : {uint64_t{7}, uint64_t{9}}) Link(id);
    }
    // Gives validator AID a connected link in the list.
    std::shared_ptr<FakeClient> Link(uint64_t AID) {
        auto client = std::make_shared<FakeClient>(AID);
        // Kept for the test to look up; this is not the table FakeNet dials from. A second call
        // for the same id replaces the link.
        links[AID] = client;
        Engine().Validators().ChangeOfID(AID, [&](TValidator& v) {
            v.Client = client;
            v.Online = true;
            v.ValInf.ID = AID;
            v.ValInf.NetAddr = TNetAddr::FromString("10.0.0." + std::to_string(AID) + ":7001");
        });
        return client;
    }

    // Declared before the engine, and so destroyed after it: the engine can read the time until
    // its end.
    platform::ManualClock clock;
    TConfig config;
    std::shared_ptr<FakeNet> net = std::make_shared<FakeNet>();
    std::shared_ptr<FakeChain> chain = std::make_shared<FakeChain>();
    std::shared_ptr<FakeWallet> wallet = std::make_shared<FakeWallet>();
    std::shared_ptr<FakeConsole> console = std::make_shared<FakeConsole>();
    std::shared_ptr<FakeHandler> handler = std::make_shared<FakeHandler>();
    std::shared_ptr<FakeClient> selfLink = std::make_shared<FakeClient>(Self);
    std::map<uint64_t, std::shared_ptr<FakeClient>> links;
    std::unique_ptr<TConsensusCore2> engine;
};
