// A fixture for the receive side: the engine of EngineTest activated, peers
// 7 and 9 with key pairs of their own, connections whose ignore mark, failed
// send count and address a test sets, and frames signed as any validator.
#pragma once

#include <stdexcept>

#include "EngineFakes.h"
#include "consensus/WireDateTime.h"

// A connection as the receive side sees it.
class PeerClient : public FakeClient {
public:
    explicit PeerClient(uint64_t AID = 0, std::string AIP = "10.0.0.7", uint16_t APort = 40000)
        : FakeClient(AID), ip_(std::move(AIP)), port_(APort) {}
    bool GetIgnore() const override { return ignore_.load(); }
    void SetIgnore(bool AValue) override { ignore_.store(AValue); }
    int32_t GetBadSendCount() const override { return badSends_.load(); }
    std::string GetIP() const override { return ip_; }
    uint16_t GetPort() const override {
        if (failPort_) throw std::runtime_error("port unreadable");
        return port_;
    }
    void SetBadSendCount(int32_t AValue) { badSends_.store(AValue); }
    void FailPort() { failPort_ = true; }
    // The texts of the tpMessage frames sent.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const TBytes& b : Sent()) {
            const TNetPacket p = UnwrapFrame(b);
            if (p.PacketType == tpMessage) out.push_back(TConsensusCore2::NetPacketMessage(p).Text());
        }
        return out;
    }

private:
    std::string ip_;
    uint16_t port_;
    std::atomic<bool> ignore_{false};
    std::atomic<int32_t> badSends_{0};
    bool failPort_ = false;
};

// A generated key pair for another validator, made once per test program.
inline const TestKeys& PeerKeys(uint64_t AID) {
    static std::mutex mu;
    static std::map<uint64_t, TestKeys> keys;
    std::lock_guard lock(mu);
    auto it = keys.find(AID);
    if (it == keys.end()) it = keys.emplace(AID, NewKeys()).first;
    return it->second;
}

// A frame of the type with the payload's bytes and the iteration; signed
// under key id ASigner with the key pair of AKeyOf (no signature for 0).
template <class T>
TNetPacket PeerFrame(uint16_t AType, const T& APayload, uint64_t AIter, uint64_t ASigner = 0, uint64_t AKeyOf = 0) {
    TNetPacket p;
    p.SetPacket(AType, PayloadCodec<T>::ToBytes(APayload));
    p.IDIter = AIter;
    if (ASigner != 0) p.SignPacket(ASigner, PeerKeys(AKeyOf == 0 ? ASigner : AKeyOf).PrK);
    return p;
}

// The record a validator announces: its id and address, signed with its key.
inline TNodeInf PeerInfo(uint64_t AID, const std::string& AAddress, bool ASigned = true) {
    TNodeInf info;
    info.ID = AID;
    info.NetAddr = TNetAddr::FromString(AAddress);
    info.TimeStamp = 46000.5;
    if (ASigned) info.SetSign(AID, AID == EngineTest::Self ? OwnKeys().PrK : PeerKeys(AID).PrK);
    return info;
}

class ReceiveTest : public EngineTest {
public:
    ReceiveTest() {
        for (uint64_t id : {uint64_t{7}, uint64_t{9}}) chain->keys[id] = PeerKeys(id).Public;
    }
    // Active as an ordinary validator; 10.0.0.1 would be the default orator.
    void ActivateAsValidator() {
        TConsensusCore2& e = Engine();
        e.GetQMs();
        ASSERT_EQ(e.Activate(), TConsensusCore2::TActivation::Running);
    }
    // Makes validator AID, linked, the default orator.
    void DefaultOratorIs(uint64_t AID) {
        Link(AID);
        Engine().SetDefaultOratorRecord(PeerInfo(AID, "10.0.0." + std::to_string(AID) + ":7001"));
    }
    void Deliver(const std::shared_ptr<IClient>& AClient, TNetPacket APacket) {
        Engine().ReceiveDataR(AClient, TConsensusCore2::FrameBytes(std::move(APacket)));
    }
    uint64_t Iter() { return Engine().IDIteration(); }
    // The frame types a fake link sent, its peer packets unwrapped.
    static std::vector<uint16_t> TypesOf(const FakeClient& AClient) { return AClient.Types(); }
};
