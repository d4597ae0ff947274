// Stand-ins for the handler's neighbours: a connection that records what is
// sent to it, the chain facade, the network core, the engine, the wallet core
// and a UI that records its lines and shutdowns; and a fixture that wires
// them to one handler.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AppCore/Config.h"
#include "AppCore/Controller/ExitStatus.h"
#include "AppCore/Controller/HandlerCore.h"
#include "AppCore/PacketCodes.h"
#include "AppCore/Paths.h"
#include "net/Packet.h"
#include "platform/MainQueue.h"
#include "support/HandlerStubs.h"
#include "support/NullClient.h"
#include "support/TempFolder.h"
#include "wallet/WalletCore.h"

namespace handler_test {

// Replaces what surrounds a handler with recording fakes, and builds one handler over them for
// each test. Packets made by U64 and Wire go in through Receive, and what the handler does in
// return ends up in the lists of the fake connection, chain, network, engine and UI. Results are
// steered by plain fields such as sendResult, or by hooks such as onSend that take a call over
// completely. Connections, network and UI lock their lists because handler threads use them; the
// chain, engine and wallet do not, so tests should read those when the handler is idle.
inline TBytes U64(uint64_t v) { return TPacket::CreatePacket(0, v).PacketBody; }
// Gives the complete bytes as they arrive from a socket; with no body that is 9 bytes, the type
// and the length.
inline TBytes Wire(uint8_t type, TBytes body = {}) { return TPacket::CreatePacket(type, std::move(body)).ToBytes(); }

// A connection that keeps what is sent through it. Its lists are guarded by one mutex and its
// flags are atomic, so a test may look while another thread sends.
class FakeClient : public TNullClient {
public:
    explicit FakeClient(bool AMain, int32_t AConnectID = 1) : main_(AMain), connectID_(AConnectID) {}

    int32_t GetConnectID() const override { return connectID_; }
    void SetMain(bool AMain) override { main_ = AMain; }
    bool GetMain() const override { return main_; }
    void SetID(uint64_t AID) override { id_ = AID; }
    uint64_t GetID() const override { return id_; }
    void DoLog(std::string_view AProc, std::string_view AMsg) override {
        std::lock_guard lock(mu_);
        logs_.push_back(std::string(AProc) + "|" + std::string(AMsg));
    }
    // With a hook set nothing is recorded and the hook's result is returned. The hook runs before
    // the lock is taken, so it may call back into this object. Otherwise the result is the size
    // plus 4, so a 9-byte packet returns 13.
    int32_t SendMessage(TByteView AData) override {
        if (onSend) return onSend(AData);
        std::lock_guard lock(mu_);
        sent_.push_back(TPacket::FromBytes(AData));
        return static_cast<int32_t>(AData.size() + 4);
    }
    bool Logging() const override { return logging; }
    std::string GetIP() const override { return "10.0.0.9"; }
    uint16_t GetPort() const override { return 7001; }
    void Disconnect(bool) override { disconnected = true; }

    // Returns a copy made under the lock, so the caller can walk it while more packets come in.
    std::vector<TPacket> Sent() const {
        std::lock_guard lock(mu_);
        return sent_;
    }
    std::vector<uint8_t> SentTypes() const {
        std::vector<uint8_t> t;
        // Goes through Sent and takes no lock itself; holding the mutex here would deadlock, as it
        // is not recursive.
        for (const TPacket& p : Sent()) t.push_back(p.PacketType);
        return t;
    }
    std::vector<std::string> Logs() const {
        std::lock_guard lock(mu_);
        return logs_;
    }
    bool Logged(std::string_view part) const {
        for (const std::string& l : Logs())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    void ClearSent() {
        std::lock_guard lock(mu_);
        sent_.clear();
    }

    // Read without the lock, so it has to be set before packets flow.
    std::function<int32_t(TByteView)> onSend;
    std::atomic<bool> disconnected{false};
    std::atomic<bool> logging{true};  // false: a connection whose log writes nothing

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex mu_;
    std::atomic<bool> main_;
    int32_t connectID_;
    std::atomic<uint64_t> id_{0};
    std::vector<TPacket> sent_;
    std::vector<std::string> logs_;
};

// Answers from preset fields and notes its arguments, without any chain behind it. Of its members
// only count is atomic, because the delayed block request reads it on another thread.
class FakeChain : public IHandlerChain {
public:
    uint64_t MainChainCount() override { return count; }
    // Notes the range even when the result is set to fail, so a test sees failed checks in the
    // list as well.
    bool CheckBlocks(uint64_t AFrom, uint64_t ATo) override {
        checks.push_back({AFrom, ATo});
        return checkResult;
    }
    TBytes GetBlocksIntervalToBytes(uint64_t ABegin, uint64_t AEnd) override {
        intervals.push_back({ABegin, AEnd});
        if (export_) return export_(ABegin, AEnd);
        // Without a hook the body is just the two bounds, which lets a test read the requested
        // range from the packet.
        ByteWriter w;
        w(ABegin, AEnd);
        return w.Take();
    }
    bool SetNewBlocks(TByteView ABuf, std::string& AError) override {
        if (import_) return import_(ABuf, AError);
        // Importing fails unless a test sets import_, so a test that expects blocks to be accepted
        // must supply the hook.
        AError = "refused";
        return false;
    }
    void DoCorruptedBC() override { ++corrupted; }
    bool SetTrxCacheChain(TTypesChain AKind, TByteView ABytes) override {
        // The view does not own its bytes, so they are copied before the packet buffer goes away.
        intake.push_back({AKind, TBytes(ABytes.begin(), ABytes.end())});
        return intakeResult;
    }
    bool CreateTokenWithCommisson(TByteView ABytes) override {
        // Filed in the same list as the other records, under Commissions, which keeps the order of
        // arrival across kinds.
        intake.push_back({TTypesChain::Commissions, TBytes(ABytes.begin(), ABytes.end())});
        return intakeResult;
    }
    // Hands the cache out once and leaves it empty, so a second call returns nothing.
    TBytes GetAllCacheTrx() override { return std::exchange(cache, {}); }
    int32_t SetAllCacheTrx(TByteView ABytes) override {
        cacheIn.assign(ABytes.begin(), ABytes.end());
        return 1;
    }
    // Tests for the account first, since operator[] alone would add an entry. An unknown account
    // gets an empty key, which is how a claim for a missing account comes to be refused.
    TPublicKey TryGetPublicKey(uint64_t AID) override { return keys.contains(AID) ? keys[AID] : TPublicKey{}; }
    bool CheckAddress(const THash& AAddress) override { return accounts.contains(AAddress.ToString()); }
    uint64_t TryGetAccountID(const THash& AAddress) override {
        auto it = accounts.find(AAddress.ToString());
        // An unknown address gives NoWalletID and not 0, since 0 could be taken for an account.
        return it == accounts.end() ? NoWalletID : it->second;
    }
    bool TryCheckAccIDByMining(uint64_t AID) override { return miners.contains(AID); }
    // Compares the beginning only: any symbol text starting with COIN is token 2, everything else
    // 0.
    uint64_t TryGetTokenID(const TSymbol& ASymbol) override { return ASymbol.ToString().rfind("COIN", 0) == 0 ? 2 : 0; }
    TStrings GetTransactionHistory(uint64_t, uint64_t) override { return {"h"}; }

    std::atomic<uint64_t> count{0};
    bool checkResult = true;
    bool intakeResult = true;
    std::vector<std::pair<uint64_t, uint64_t>> checks, intervals;
    std::vector<std::pair<TTypesChain, TBytes>> intake;
    int corrupted = 0;
    TBytes cache, cacheIn;
    std::map<uint64_t, TPublicKey> keys;
    std::map<std::string, uint64_t> accounts;
    std::set<uint64_t> miners;
    std::function<TBytes(uint64_t, uint64_t)> export_;
    std::function<bool(TByteView, std::string&)> import_;
};

class FakeNet : public IHandlerNet {
public:
    bool Start(int64_t, uint16_t, uint16_t) override {
        // Throwing wins over startResult, so a test of the exception path need not change the
        // result as well.
        if (startThrows) throw std::runtime_error("boom");
        return startResult;
    }
    int32_t SendPacket(TByteView ABuf) override {
        // A hook bypasses both the list and sendResult.
        if (onSend) return onSend(ABuf);
        std::lock_guard lock(mu);
        // The packet is recorded even if sendResult is negative, so finding it in the list does
        // not prove that the handler saw a successful send.
        up.push_back(TBytes(ABuf.begin(), ABuf.end()));
        return sendResult;
    }
    // Broadcasts go to a list of their own and do not count among the packets that Up returns.
    void SendAll(TByteView ABuf) override {
        std::lock_guard lock(mu);
        all.push_back(TBytes(ABuf.begin(), ABuf.end()));
    }
    // Tests poll this while the handler's thread may be sending, hence the lock and the copy.
    std::vector<TBytes> Up() {
        std::lock_guard lock(mu);
        return up;
    }
    std::function<int32_t(TByteView)> onSend;
    std::mutex mu;
    bool startResult = true;
    bool startThrows = false;
    // The same figure a FakeClient returns for a packet without a body, 9 + 4.
    int32_t sendResult = 13;
    std::vector<TBytes> up, all;
};

class FakeEngine : public IHandlerEngine {
public:
    bool Active() override { return active; }
    bool Enable() override { return enable; }
    void SetActive(bool v) override { active = v; }
    // Keeps the values in order, so a test can tell how often the end of a download was reported
    // as well as with what.
    void EventEndDownloadBlocks(bool v) override { endDownloads.push_back(v); }
    void ReceiveData(const std::shared_ptr<IClient>&, TBytes ABody) override { frames.push_back(std::move(ABody)); }
    void SetValID(uint64_t v) override { valID = v; }
    void SetServerIPv4(const std::string& v) override { ip = v; }
    void SetServerPort(uint16_t v) override { port = v; }
    bool active = false, enable = false;
    std::vector<bool> endDownloads;
    std::vector<TBytes> frames;
    uint64_t valID = 0;
    std::string ip;
    uint16_t port = 0;
};

class FakeWallet : public IHandlerWallet {
public:
    // The password is ignored and opens alone decides. On success the name is read as the address;
    // on refusal the wallet that was open stays open.
    bool OpenWallet(const std::string& AName, const std::string&) override {
        if (!opens) return false;
        open = true;
        address = THash::FromString(AName);
        return true;
    }
    void CloseWallet() override { open = false; }
    // Closing leaves the old address in the field, so the open flag must be asked here to give an
    // empty one.
    THash CurrentAddress() override { return open ? address : THash{}; }
    bool WalletOpen() override { return open; }
    std::string CurrentWords() override { return " w1 w2"; }
    bool opens = true;
    bool open = false;
    THash address;
};

class FakeUI : public TNullUI {
public:
    FakeUI() {
        // The callback holds this object's address, so the UI must outlive whatever may still show
        // a message. The second argument is dropped and only texts are kept.
        SetShowMessage([this](const std::string& s, uint8_t) {
            std::lock_guard lock(mu);
            lines.push_back(s);
        });
    }
    // Only notes the message. It does not set terminated, so a handler under test keeps running
    // and a second shutdown would show up in the list.
    void ShutDown(std::string_view Msg) override {
        std::lock_guard lock(mu);
        shutdowns.emplace_back(Msg);
    }
    void DoTerminate() override { terminated = true; }
    bool GetTerminated() const override { return terminated; }
    std::vector<std::string> Lines() {
        std::lock_guard lock(mu);
        return lines;
    }
    // Looks for a part of a line, so tests can name the telling words and skip what varies.
    bool Shown(std::string_view part) {
        for (const std::string& l : Lines())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> Shutdowns() {
        std::lock_guard lock(mu);
        return shutdowns;
    }
    std::mutex mu;
    std::vector<std::string> lines, shutdowns;
    std::atomic<bool> terminated{false};
};

// One handler over fakes, its log in a temporary folder; NodeState, WalletID
// and the exit status are put back after each test.
class HandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedWorkPath = WorkPath;
        WorkPath = work.path.string();
        Paths = PathsForNet(TNET::LABNET);
        // The handler's log goes into this folder, so it has to exist before Make.
        std::filesystem::create_directories(Paths.load()->GetPathLog());
        // The first exit reason wins, so one left by an earlier test would block the reason this
        // test expects.
        ResetExitStatus();
        NodeState = TNodeState::Invalid;
        WalletID = 0;
        // Upstream and own address are both outside addresses, a pair that CheckLocalHost accepts;
        // a test of the local case changes them.
        config.FConnectTo = {"10.0.0.1:7000"};
        config.FStaticIP = "10.0.0.2";
        config.FServerPort = 7100;
        config.FWalletName = "";
        Make();
    }
    void TearDown() override {
        // The handler goes first, while its paths and the global state are still in place for its
        // closing work.
        handler.reset();
        Paths.store(nullptr);
        WorkPath = savedWorkPath;
        NodeState = TNodeState::Invalid;
        WalletID = 0;
        ResetExitStatus();
    }
    // Builds a handler over the fixture's fakes. A test that calls it again should reset the old
    // handler first, because the assignment would otherwise create the new one while the old still
    // runs on the same fakes.
    void Make(THandlerTimings timings = {}) {
        THandlerParts parts = HandlerParts(chain, net, &engine, wallet, ui, config, queue);
        // Replaces the refresh with a counter, so tests can see that it was asked for.
        parts.StartRefresh = [this] { ++refreshStarts; };
        handler = THandlerCore::Create(std::move(parts), std::move(timings));
    }
    void Receive(const std::shared_ptr<FakeClient>& from, uint8_t type, TBytes body = {}) {
        // Packs the body into full packet bytes and uses the entry point of a real connection, so
        // parsing and dispatch are tested too.
        handler->HandleReceiveTCPData(from, Wire(type, std::move(body)));
    }

    // Members are destroyed in reverse order: the handler, declared after the fakes, goes before
    // them, and this folder goes last.
    TempFolder work;
    std::string savedWorkPath;
    TConfig config;
    FakeChain chain;
    FakeNet net;
    FakeEngine engine;
    FakeWallet wallet;
    FakeUI ui;
    platform::MainQueue queue;
    int refreshStarts = 0;
    std::shared_ptr<THandlerCore> handler;
    std::shared_ptr<FakeClient> mainConn = std::make_shared<FakeClient>(true, 0);
    std::shared_ptr<FakeClient> other = std::make_shared<FakeClient>(false, 3);
};

}  // namespace handler_test
