/*
 * Builds validator nodes in one process and carries frames between their engines. Connect makes
 * two linked ends, one kept by each node; sending on one end fills the other's inbox, and that
 * end's thread parses the frame and passes validator packets to its node's engine. Engines must
 * exist before the first dial, and delivery threads must be joined before engines are destroyed,
 * because Deliver uses a plain engine pointer.
 */
#include "Mesh.h"

#include "AppCore/PacketCodes.h"
#include "platform/Pause.h"

void MeshEnd::Deliver(const std::stop_token& AStop) {
    while (true) {
        TBytes data;
        {
            std::unique_lock lock(mu_);
            // After a stop request the wait still returns true while frames are queued, so the
            // thread ends only once the inbox is empty.
            if (!cv_.wait(lock, AStop, [this] { return !inbox_.empty(); })) return;
            data = std::move(inbox_.front());
            inbox_.pop_front();
        }
        // The command handler: an accepted connection marked ignored drops
        // the peer's frames; a type-40 packet's body goes to the engine.
        if (!outgoing_ && ignore_.load()) continue;
        TPacket packet;
        try {
            packet = TPacket::FromBytes(data);
        } catch (...) {
            // An unreadable frame is dropped; an exception leaving the thread function would end
            // the process.
            continue;
        }
        if (packet.PacketType != TP_VALIDATOR) continue;
        TConsensusCore2* engine = owner_.engine.get();
        if (engine && engine->Active()) engine->ReceiveData(shared_from_this(), std::move(packet.PacketBody));
    }
}

void MeshEnd::Disconnect(bool) {
    if (const std::shared_ptr<MeshEnd> peer = peer_.lock()) peer->Drop();
    Drop();
}

void MeshEnd::Drop() {
    // The exchange lets just one caller report the loss, however often and from whichever side the
    // link is closed.
    if (connected_.exchange(false)) owner_.Disconnected(shared_from_this());
}

int32_t MeshNet::SendPacket(TByteView ABuf) {
    std::shared_ptr<IClient> main;
    {
        std::lock_guard lock(mu_);
        main = main_;
    }
    return main ? main->SendMessage(ABuf) : -1;
}

void MeshNet::Start(const std::string& AAddress, uint16_t APort) {
    // Id 0 lets ConnectToValidator find this end by address later. A failed dial leaves main_
    // null, and SendPacket then returns -1.
    std::shared_ptr<MeshEnd> end = Dial(0, AAddress, APort);
    std::lock_guard lock(mu_);
    if (end) clients_.push_back(end);
    main_ = end;
}

std::shared_ptr<MeshEnd> MeshNet::Dial(uint64_t AID, const std::string& AAddress, uint16_t APort) {
    return mesh_.Connect(owner_, AID, AAddress, APort);
}

std::shared_ptr<IClient> MeshNet::ConnectToValidator(uint64_t AID, const std::string& AAddress, uint16_t APort) {
    std::unique_lock lock(mu_);
    for (auto& client : clients_) {
        const bool byID = client->GetID() == AID;
        const bool byAddress = client->GetID() == 0 && client->GetIP() == AAddress && client->GetPort() == APort;
        if (!byID && !byAddress) continue;
        // The end dialled with id 0 takes the validator's id, so the next call can match it by id.
        if (byAddress) client->SetID(AID);
        if (byID && (client->GetIP() != AAddress || client->GetPort() != APort)) client->Disconnect(false);
        if (!client->Connected() || client->GetIP() != AAddress || client->GetPort() != APort) {
            std::shared_ptr<MeshEnd> again = Dial(AID, AAddress, APort);
            // The dead end stays listed, so a later call tries to dial again.
            if (!again) return client;
            client = again;
            // mu_ is not recursive, and the engine's connect event may call SendPacket or
            // SetMainClient, which lock it.
            lock.unlock();
            owner_.Connected(again);
            return again;
        }
        return client;
    }
    std::shared_ptr<MeshEnd> end = Dial(AID, AAddress, APort);
    if (!end) return nullptr;
    clients_.push_back(end);
    lock.unlock();
    owner_.Connected(end);
    return end;
}

MeshNode::MeshNode(Mesh& AMesh, uint64_t AID, uint16_t AServerPort, uint16_t AUpstreamPort)
    : id(AID), serverPort(AServerPort), net(std::make_shared<MeshNet>(AMesh, *this)) {
    config.FConnectTo = {"127.0.0.1"};
    config.FStaticIP = "127.0.0.1";
    config.FClientPort = AUpstreamPort;
    config.FServerPort = AServerPort;
    wallet->key = PeerKeys(AID).Private;
}

void MeshNode::Cut() {
    // Marked down first, so Connect refuses a redial in either direction while the links are being
    // closed.
    up.store(false);
    std::vector<std::shared_ptr<MeshEnd>> all;
    {
        std::lock_guard lock(mu);
        all = ends;
    }
    for (auto& end : all) end->Disconnect(false);
}

void MeshNode::Stop() {
    std::vector<std::shared_ptr<MeshEnd>> all;
    {
        // Only the copy needs mu: a delivery thread whose engine dials takes mu in Keep, so
        // joining it under the lock could deadlock.
        std::lock_guard lock(mu);
        all = ends;
    }
    for (auto& end : all) end->Stop();
}

std::shared_ptr<MeshEnd> Mesh::Connect(MeshNode& AFrom, uint64_t AID, const std::string& AAddress, uint16_t APort) {
    MeshNode* to = AAddress == "127.0.0.1" ? NodeAt(APort) : nullptr;
    if (stopping_.load() || !to || !to->up.load() || !AFrom.up.load()) return nullptr;
    auto dialler = std::make_shared<MeshEnd>(AFrom, true, AID, AAddress, APort);
    auto accepted = std::make_shared<MeshEnd>(*to, false, 0, "127.0.0.1", 50000);
    dialler->SetPeer(accepted);
    accepted->SetPeer(dialler);
    // The ends refer to each other weakly, so these lists keep the accepted end alive after the
    // return.
    AFrom.Keep(dialler);
    to->Keep(accepted);
    dialler->Start();
    accepted->Start();
    return dialler;
}

Mesh::Mesh(int ACount) {
    platform::SetTimeDivisor(10);
    NodeState.store(TNodeState::Validator);
    std::vector<uint64_t> ids;
    for (int i = 1; i <= ACount; ++i) ids.push_back(static_cast<uint64_t>(i));
    for (int i = 1; i <= ACount; ++i) {
        const uint16_t port = static_cast<uint16_t>(BasePort + i);
        nodes.push_back(std::make_unique<MeshNode>(*this, static_cast<uint64_t>(i), port, BasePort + 1));
        MeshNode& n = *nodes.back();
        n.chain->qms = ids;
        for (uint64_t id : ids) n.chain->keys[id] = PeerKeys(id).Public;
    }
    for (auto& n : nodes) {
        // WalletID is shared by all nodes, so it holds a node's own id only while that node's
        // engine is being built.
        WalletID.store(n->id);
        n->engine = std::make_unique<TConsensusCore2>(TEngineParts{n->net, n->chain, n->wallet, n->console, n->handler},
                                                      n->config, PeerKeys(n->id).PrK, PeerKeys(n->id).PbK);
        n->engine->SetValID(n->id);
        n->engine->SetServerIPv4(n->config.FStaticIP);
        n->engine->SetServerPort(n->serverPort);
    }
    for (auto& n : nodes) n->net->Start("127.0.0.1", BasePort + 1);
}

void Mesh::Activate() {
    for (auto& n : nodes) {
        n->engine->SetActive(true);
        // The other nodes join only after node 1 has become default orator.
        if (n->id == 1) WaitFor([&] { return n->engine->DefaultOrator(); });
    }
}

Mesh::~Mesh() {
    stopping_.store(true);
    for (auto& n : nodes) n->engine->SetActive(false);
    for (auto& n : nodes) n->Stop();
    for (auto& n : nodes) n->engine.reset();
    platform::MainQueue::Instance().RunPending();
    // Catches an end that passed the stopping_ check early and was kept after the first round of
    // stops.
    for (auto& n : nodes) n->Stop();
    platform::SetTimeDivisor(1);
    WalletID.store(NoWalletID);
}
