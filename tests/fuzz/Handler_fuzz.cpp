// Arbitrary peer packets at the command handler, over the main connection
// and over another one, in every node state: no crash, no read past the
// input, and nothing the handler answers is longer than a packet may be.
//
// Input: one byte for the node state (mod 5), one byte whose low bit marks
// the main connection, the rest the packet as it came off the stream.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "AppCore/Config.h"
#include "AppCore/Controller/HandlerCore.h"
#include "AppCore/Paths.h"
#include "FuzzFolder.h"
#include "net/Packet.h"
#include "platform/MainQueue.h"
#include "support/HandlerStubs.h"
#include "support/NullClient.h"
#include "wallet/WalletCore.h"

namespace {

class Client : public TNullClient {
public:
    int32_t GetConnectID() const override { return 1; }
    void SetMain(bool AMain) override { main = AMain; }
    bool GetMain() const override { return main; }
    void SetID(uint64_t AID) override { id = AID; }
    uint64_t GetID() const override { return id; }
    int32_t SendMessage(TByteView AData) override {
        // Every answer is one whole packet.
        const TPacket p = TPacket::FromBytes(AData);
        if (p.PacketType == 255 || TPacket::HeadSize + p.PacketSize != AData.size()) std::abort();
        return static_cast<int32_t>(AData.size());
    }
    std::string GetIP() const override { return "10.1.1.1"; }
    uint16_t GetPort() const override { return 1; }
    bool main = false;
    uint64_t id = 0;
};

class Chain : public IHandlerChain {
public:
    uint64_t MainChainCount() override { return 1100; }
    bool CheckBlocks(uint64_t, uint64_t) override { return true; }
    TBytes GetBlocksIntervalToBytes(uint64_t ABegin, uint64_t AEnd) override {
        if (ABegin > AEnd || AEnd > 1100) std::abort();
        return TBytes(16, 1);
    }
    bool SetNewBlocks(TByteView, std::string& AError) override {
        AError = "no";
        return false;
    }
    void DoCorruptedBC() override {}
    bool SetTrxCacheChain(TTypesChain, TByteView) override { return true; }
    bool CreateTokenWithCommisson(TByteView) override { return false; }
    TBytes GetAllCacheTrx() override { return TBytes(3, 1); }
    int32_t SetAllCacheTrx(TByteView) override { return 0; }
    TPublicKey TryGetPublicKey(uint64_t AID) override {
        return AID == 1 ? TPublicKey::FromBytes(TBytes(96, 7)) : TPublicKey{};
    }
    bool CheckAddress(const THash&) override { return false; }
    uint64_t TryGetAccountID(const THash&) override { return NoWalletID; }
    bool TryCheckAccIDByMining(uint64_t) override { return false; }
    uint64_t TryGetTokenID(const TSymbol&) override { return 0; }
    TStrings GetTransactionHistory(uint64_t, uint64_t) override { return {}; }
};

// Taken up as a validator's engine would be.
class Engine : public TNullHandlerEngine {
public:
    bool Active() override { return true; }
};

struct World {
    Chain chain;
    TNullHandlerNet net;
    Engine engine;
    TNullHandlerWallet wallet;
    TNullUI ui;
    TConfig config;
    platform::MainQueue queue;
    std::shared_ptr<THandlerCore> handler;
    std::shared_ptr<Client> client = std::make_shared<Client>();

    World() {
        WorkPath = FuzzFolder().string();
        Paths = PathsForNet(TNET::TESTNET);
        std::filesystem::create_directories(Paths.load()->GetPathLog());
        queue.SetMainThread();
        THandlerTimings timings;
        timings.SendWait = std::chrono::milliseconds(0);
        handler = THandlerCore::Create(HandlerParts(chain, net, &engine, wallet, ui, config, queue), std::move(timings));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    // The handler's in-place packet reader gives what the packet reader gives.
    {
        TByteView body;
        TBytes marker;
        const TPacket p = TPacket::FromBytes(TByteView(data, size));
        if (THandlerCore::ReadPacketView(TByteView(data, size), body, marker) != p.PacketType ||
            !std::equal(body.begin(), body.end(), p.PacketBody.begin(), p.PacketBody.end()))
            std::abort();
    }
    if (size < 2) return 0;
    NodeState = static_cast<TNodeState>(data[0] % 5);
    world.client->main = data[1] & 1;
    // The packet in a buffer of its own exact size, so that a read past it
    // is caught.
    world.handler->HandleReceiveTCPData(world.client, TBytes(data + 2, data + size));
    world.queue.RunPending();
    return 0;
}
