// Arbitrary consensus frames at an active engine over fakes, from connections
// with and without a validator id: no crash, no read past the input, and
// every answer is one whole peer packet of type 40 around a frame that reads.
//
// Input: one control byte, then the frame as it came off the link. Control
// bits 0 and 1 pick the connection (no id, the default orator 7, validator
// 9, this node 5); bit 2 restamps the frame with the clock's time so that it
// is not stale; bit 3 signs it as validator 7 with 7's key (restamped too),
// so that the handlers behind the signature tests are reached. Pauses of the
// engine return at once: the clock is the test's.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

#include "AppCore/CryptoCore/RSAKeys.h"
#include "AppCore/PacketCodes.h"
#include "AppCore/Types.h"
#include "consensus/ConsensusCore.h"
#include "net/Packet.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "support/NullClient.h"
#include "support/NullHandler.h"
#include "support/TestKeys.h"
#include "wallet/WalletCore.h"

namespace {

constexpr uint64_t Self = 5;

const TestKeys& KeysOf(uint64_t AID) {
    static std::map<uint64_t, TestKeys> keys = [] {
        std::map<uint64_t, TestKeys> out;
        for (uint64_t id : {Self, uint64_t{7}, uint64_t{9}}) out.emplace(id, NewKeys());
        return out;
    }();
    return keys.at(AID);
}

void CheckAnswer(TByteView AData) {
    const TPacket p = TPacket::FromBytes(AData);
    if (p.PacketType != TP_VALIDATOR || TPacket::HeadSize + p.PacketSize != AData.size()) std::abort();
    try {
        (void)TNetPacket::FromBytes(p.PacketBody);
    } catch (...) {
        std::abort();
    }
}

class Client : public TNullClient {
public:
    explicit Client(uint64_t AID) : id(AID) {}
    int32_t GetConnectID() const override { return 1; }
    void SetID(uint64_t AID) override { id = AID; }
    uint64_t GetID() const override { return id; }
    bool GetIgnore() const override { return ignore; }
    void SetIgnore(bool AValue) override { ignore = AValue; }
    int32_t SendMessage(TByteView AData) override {
        CheckAnswer(AData);
        return static_cast<int32_t>(AData.size());
    }
    std::string GetIP() const override { return "10.0.0." + std::to_string(id == 0 ? 7 : id); }
    uint16_t GetPort() const override { return 7001; }
    void Disconnect(bool) override { connected = false; }
    bool Connected() const override { return connected; }
    uint64_t id;
    bool ignore = false;
    bool connected = true;
};

class Net : public IEngineNet {
public:
    int32_t SendPacket(TByteView AData) override {
        CheckAnswer(AData);
        return static_cast<int32_t>(AData.size());
    }
    void SendToAllClient(TByteView) override {}
    std::shared_ptr<IClient> ConnectToValidator(uint64_t AID, const std::string&, uint16_t) override {
        auto& link = links[AID];
        if (!link) link = std::make_shared<Client>(AID);
        return link;
    }
    void SetMainClient(const std::shared_ptr<IClient>&) override {}
    std::map<uint64_t, std::shared_ptr<Client>> links;
};

class Chain : public IEngineChain {
public:
    uint64_t MainChainCount() override { return count; }
    THash GetMainLastblocHash() override { return {}; }
    std::vector<uint64_t> GetQMs() override { return {Self, 7, 9}; }
    TBytes GetAllCacheTrx() override { return {1, 2, 3}; }
    int32_t GetAllCacheTrxCount() override { return 1; }
    int32_t CacheTrxCount() override { return 1; }
    int32_t SetAllCacheTrx(TByteView AData) override { return static_cast<int32_t>(AData.size() % 3); }
    TBytes ApproveBlocksToBytes2(uint64_t, const TPrivateKey&, int32_t& ACount) override {
        ACount = 0;
        return {};
    }
    bool SetNewBlocks(TByteView, std::string& AError) override {
        AError = "-";
        ++count;
        return true;
    }
    TBytes GetBlocksIntervalToBytes(uint64_t ABegin, uint64_t AEnd) override {
        if (ABegin > AEnd || AEnd > count || AEnd - ABegin >= 501) std::abort();
        return TBytes(8, 1);
    }
    TPublicKey TryGetPublicKey(uint64_t AID) override {
        if (AID != Self && AID != 7 && AID != 9) return {};
        return TPublicKey::FromBytes(KeysOf(AID).PbK.ToBytes());
    }
    uint64_t TryGetAccountID(const THash&) override { return ~uint64_t{0}; }
    uint64_t count = 1000;
};

class Wallet : public IEngineWallet {
public:
    TPrivateKey CurrentPrivKey() override { return TPrivateKey::FromBytes(KeysOf(Self).PrK.ToBytes()); }
};

class Handler : public TNullHandler {
public:
    bool CheckLocalHost() override { return true; }
    bool DoSendStartPacket() override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t control = data[0];
    TByteView frame(data + 1, size - 1);

    platform::SetClockMillis(1'750'000'000'000);
    NodeState.store(TNodeState::Validator);
    WalletID.store(Self);
    TConfig config;
    config.FConnectTo = {"10.0.0.7"};
    config.FClientPort = 7001;
    config.FServerPort = 7001;
    config.FStaticIP = "10.0.0.5";
    auto net = std::make_shared<Net>();
    auto chain = std::make_shared<Chain>();
    {
        TConsensusCore2 engine(TEngineParts{net, chain, std::make_shared<Wallet>(), nullptr, std::make_shared<Handler>()},
                               config, KeysOf(Self).PrK, KeysOf(Self).PbK);
        engine.SetServerIPv4("10.0.0.5");
        engine.SetServerPort(7001);
        engine.GetQMs();
        if (engine.Activate() != TConsensusCore2::TActivation::Running) std::abort();
        // Validator 7, linked, is the default orator and the orator.
        TNodeInf seven;
        seven.ID = 7;
        seven.NetAddr = TNetAddr::FromString("10.0.0.7:7001");
        seven.SetSign(7, KeysOf(7).PrK);
        engine.ConnectToValidator(seven);
        engine.SetDefaultOratorRecord(engine.Validators().ValidatorOfID(7).ValInf);
        engine.SetOratorRecord(engine.Validators().ValidatorOfID(7).ValInf);

        TBytes bytes(frame.begin(), frame.end());
        if (control & 0x0C) {
            try {
                TNetPacket p = TNetPacket::FromBytes(frame);
                if (!p.IsEmpty()) {
                    p.TimeCreate = TUnixTime::Now();
                    if (control & 0x08) p.SignPacket(7, KeysOf(7).PrK);
                    bytes = p.ToBytes();
                }
            } catch (...) {
            }
        }
        static const uint64_t ids[] = {0, 7, 9, Self};
        auto client = std::make_shared<Client>(ids[control & 3]);
        engine.ReceiveData(client, bytes);
        engine.SetActive(false);
    }
    platform::MainQueue::Instance().RunPending();
    platform::UseSystemClock();
    return 0;
}
