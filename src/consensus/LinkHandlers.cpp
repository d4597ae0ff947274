// Handlers of the frames that build and keep the mesh of validator links: the
// handshake, the discovery of the default orator and of the other validators,
// the ping and free-text messages.
#include <cstdio>

#include "consensus/EngineSettings.h"
#include "consensus/EngineTimes.h"
#include "consensus/ReceiveCall.h"
#include "consensus/WireDateTime.h"
#include "net/IClient.h"
#include "platform/Clock.h"
#include "platform/Console.h"

namespace {

using Engine = TConsensusCore2;

void SendText(TReceiveCall& ACall, const std::string& AText) {
    ACall.SendToClient(ACall.Engine.NetPacketMessage(TText::FromText(AText)));
}

// A frame over the outgoing connection; negative when it could not be sent.
int32_t SendOver(const std::shared_ptr<IClient>& AClient, TNetPacket APacket) {
    const TBytes frame = Engine::FrameBytes(std::move(APacket));
    // A missing connection, an empty frame and a throwing send all give -1, so callers need to
    // test only the sign.
    if (!AClient || frame.empty()) return -1;
    try {
        return AClient->SendMessage(Engine::WrapToTPacket(frame));
    } catch (...) {
        return -1;
    }
}

// The ban list is keyed by text and holds both decimal ids and IP addresses; a match on either is
// enough.
bool Banned(Engine& AEngine, uint64_t AID, const std::string& AIP) {
    return AEngine.BanList().ExsistsInBanList(std::to_string(AID)) || AEngine.BanList().ExsistsInBanList(AIP);
}

// Nope asks this node to introduce itself again, so the answer is the same tpNodeConnect frame
// that opens the handshake.
void OnNope(TReceiveCall& ACall) { ACall.SendToClient(ACall.Engine.NetPacketNodeConnect(ACall.Engine.OwnNodeInfo())); }

// The greeting of the default orator over the new outgoing link, then the
// introductions of the other connected validators.
void GreetAndIntroduce(TReceiveCall& ACall, const TNodeInf& AInfo, const std::shared_ptr<IClient>& ANewClient) {
    Engine& e = ACall.Engine;
    const uint64_t id = ACall.Client->GetID();
    if (e.DefaultOrator()) {
        // Validator 1 is exempt from being ignored, as in OnNodeEnable.
        if (id != 1 && Banned(e, id, ACall.Client->GetIP())) {
            ACall.Client->SetIgnore(true);
            return;
        }
        if (!ANewClient) return;
        std::string text;
        // A black-listed validator is told how long to wait instead of being welcomed, but there
        // is no return here, so it still gets the introductions below.
        if (e.InIDList(TIDList::Black, id)) {
            // With a scaled life of 60,000 ms and 20,000 ms gone since TimeClearBan, 40,000 ms are
            // left.
            const int64_t left = e.TimeClearBan() + platform::ScaledMillis(EngineTimes::BlackListLifeMs) -
                                 platform::UnixMillisNow();
            text = "STOP. ID: " + std::to_string(id) + " Validation wait. Time: " + DurationText(left);
        } else {
            text = "OK ID: " + std::to_string(id) + " Connect to consensus";
        }
        SendOver(ANewClient, e.NetPacketMessage(TText::FromText(text)));
    }
    if (!ANewClient) return;
    const int32_t count = e.Validators().Count();
    for (int32_t i = 0; i < count; ++i) {
        // GetItem returns a copy, so the list is not locked during the sends. If the list has
        // shrunk since Count, the item is empty and its id 0 makes the loop skip it.
        const TValidator entry = e.Validators().GetItem(i);
        const uint64_t other = entry.ValInf.ID;
        if (other == e.ValID() || other == 0 || other == AInfo.ID || entry.ValInf.NetAddr.IsEmpty()) continue;
        const std::shared_ptr<IClient> link = entry.Client.lock();
        // Only validators this node can reach itself are introduced.
        if (!link || !link->Connected() || link->GetIgnore()) continue;
        // The receiver handles this in OnNodeInfoID. A failed send means the new link is unusable,
        // so the loop ends and the error goes back through the link the handshake came in on.
        if (SendOver(ANewClient, e.NetPacketNodeInfoID(entry.ValInf)) < 0) {
            SendText(ACall, "Bad connect ID: " + std::to_string(id));
            break;
        }
        Engine::Pause(10);
    }
}

// Takes in a handshake over the incoming link and dials the peer back, so that a pair of nodes has
// a link in each direction. The order matters: signatures are checked before the record is used,
// the address before dialling, and the link's id before the default orator's record or the lists
// that follow are touched.
void OnNodeConnect(TReceiveCall& ACall) {
    Engine& e = ACall.Engine;
    IClient& client = *ACall.Client;
    const TNetAddr from = TNetAddr::FromString(client.GetIP() + ":" + std::to_string(client.GetPort()));
    e.AddValToList();
    TNodeInf info = Engine::NetPacketNodeConnect(ACall.Packet);
    if (ACall.Packet.Sign.IsEmpty() || info.Sign.IsEmpty()) {
        SendText(ACall, "\r\n\r\n<<< ERROR: incompatible protocol >>> \r\n");
        return;
    }
    // A sender without an id yet is checked with the key of the id its record claims. PbKOfID
    // gives an empty key for an id not in the list, which is refused here. The frame and the
    // record inside it carry separate signatures, and both must hold.
    const TPubKey2 frameKey = e.Validators().PbKOfID(ACall.Sender != 0 ? ACall.Sender : info.ID);
    if (frameKey.IsEmpty() || !ACall.Packet.CheckSignRequired(frameKey) || !RecordSignedByOwner(e, info)) {
        SendText(ACall, "\r\n\r\n<<< ERROR: bad sign >>> \r\n");
        return;
    }
    // The peer's OnNope answers with a new tpNodeConnect.
    if (info.ID == 0) {
        ACall.SendToClient(e.NetPacketNope(0));
        return;
    }
    // A sender already on the Connected list gets no second handshake. Sender 0 has no id to look
    // up and goes on.
    if (ACall.Sender != 0) {
        if (e.InIDList(TIDList::Connected, ACall.Sender)) return;
        e.AddToIDList(TIDList::Connected, ACall.Sender);
    }
    info.TimeReceive = WireNow();
    int32_t index = -1;
    const std::string ip = from.ToIPv4();
    // The record must name the IPv4 address the connection really comes from, unless that address
    // is the configured exempt one. An empty ExemptIPv4 exempts nobody.
    if ((!ExemptIPv4.empty() && ip == ExemptIPv4) || ip == info.NetAddr.ToIPv4()) {
        index = e.ConnectToValidator(info);
    } else {
        SendText(ACall, "ERROR: Static IP not equal IP in config file");
        // The id is reset before disconnecting, so the closing link no longer stands for a
        // validator.
        client.SetID(0);
        client.Disconnect(false);
        return;
    }
    // On first contact the link takes the id of the checked record. For the node's own id this
    // happens only if the record also matches its configured address and port.
    if (ACall.Sender == 0) {
        if (info.ID == e.ValID()) {
            // The node's link to itself carries its own configured address.
            if (info.NetAddr.ToIPv4() != e.Config().FStaticIP || info.NetAddr.Port != e.Config().FServerPort) {
                client.Disconnect(false);
                return;
            }
        }
        client.SetID(info.ID);
    }
    // A link that already carries another validator's id cannot be taken over by this record.
    if (client.GetID() != e.ValID() && client.GetID() != info.ID) {
        client.SetID(0);
        client.Disconnect(false);
        return;
    }
    const TNodeInf defaultOrator = e.DefaultOratorRecord();
    // Before first contact the default orator may be known by address alone, with id 0. The record
    // whose address matches fills it in, brings its iteration, and also serves as the orator if
    // none is set.
    if (defaultOrator.ID == 0 && defaultOrator.NetAddr == info.NetAddr) {
        e.SetDefaultOratorRecord(info);
        e.SetIDIteration(info.IDIteration);
        if (e.OratorRecord().IsEmpty()) e.SetOratorRecord(info);
    }
    const auto& upstream = e.Config().FConnectTo;
    // A peer with a local address goes no further unless the first FConnectTo entry is 127.0.0.1.
    if (info.IsLocalHost() && (upstream.empty() || upstream.front() != "127.0.0.1")) return;
    // A failed dial stops the handshake only here, after the default orator's record may have been
    // filled in.
    if (index < 0) return;
    if (!e.DefaultOrator()) ACall.SendToClient(e.NetPacketDefaultOratorInfo(e.DefaultOratorRecord()));
    Engine::Pause(1);
    // The link may have closed since it was dialled; GreetAndIntroduce accepts a null pointer.
    const std::shared_ptr<IClient> newClient = e.Validators().GetItem(index).Client.lock();
    const uint64_t id = client.GetID();
    // While the default orator is not yet enabled and still within one black-list life of its
    // start, newcomers are made to wait. Exempt are id 1, the White list and the default orator
    // itself. This must come before GreetAndIntroduce, which reads the Black list to choose
    // between STOP and OK.
    if (e.DefaultOrator() && !e.Enable() &&
        platform::UnixMillisNow() - e.StartTime() < platform::ScaledMillis(EngineTimes::BlackListLifeMs) && id != 0 &&
        id != 1 && !e.InIDList(TIDList::White, id) && id != e.DefaultOratorID())
        e.AddToIDList(TIDList::Black, id);
    GreetAndIntroduce(ACall, info, newClient);
    if (!(ACall.FromOrator() && e.OratorID() == e.DefaultOratorID())) Engine::Pause(10);
}

void OnGetDefNodeInfo(TReceiveCall& ACall) {
    const TNodeInf defaultOrator = ACall.Engine.DefaultOratorRecord();
    if (!defaultOrator.IsEmpty()) ACall.SendToClient(ACall.Engine.NetPacketDefNodeInfo(defaultOrator));
    Engine::Pause(1);
}

// Takes a record signed by its owner, either when no default orator is known or from the current
// one. A record with the id already stored changes nothing.
void OnDefNodeInfo(TReceiveCall& ACall) {
    Engine& e = ACall.Engine;
    if (e.DefaultOratorRecord().IsEmpty() || ACall.FromDefaultOrator()) {
        TNodeInf info = Engine::NetPacketDefNodeInfo(ACall.Packet);
        if (RecordSignedByOwner(e, info)) {
            info.TimeReceive = WireNow();
            if (info.ID != e.DefaultOratorID()) e.SetDefaultOratorRecord(info);
        }
    }
    Engine::Pause(1);
}

// Here a validator may announce only itself, and only if it is already in the list; news about
// others comes through OnNodeInfoID.
void OnNodeInfo(TReceiveCall& ACall) {
    Engine& e = ACall.Engine;
    TNodeInf info = Engine::NetPacketNodeInfo(ACall.Packet);
    if (info.ID == 0 || info.ID == e.ValID() || e.Validators().IndexOfID(info.ID) < 0) return;
    if (!RecordSignedByOwner(e, info)) return;
    info.TimeReceive = WireNow();
    // A sender that passes on someone else's record loses its stored addresses and its link. With
    // NetAddr empty, GreetAndIntroduce no longer introduces it to others.
    if (ACall.Sender != info.ID) {
        e.Validators().ChangeOfID(ACall.Sender, [](TValidator& v) {
            v.ValInf.NetAddr.Clear();
            v.DialAddr.Clear();
        });
        ACall.Client->SetID(0);
        ACall.Client->Disconnect(false);
        return;
    }
    e.ConnectToValidator(info);
    Engine::Pause(1);
}

// Receives the introductions sent by GreetAndIntroduce and dials the validators named in them.
void OnNodeInfoID(TReceiveCall& ACall) {
    Engine& e = ACall.Engine;
    TNodeInf info = Engine::NetPacketNodeInfoID(ACall.Packet);
    info.TimeReceive = WireNow();
    if (info.ID == e.ValID() || e.Validators().IndexOfID(info.ID) < 0) return;
    if (!RecordSignedByOwner(e, info)) return;
    // An unchanged address needs no new dial.
    if (e.Validators().ValidatorOfID(info.ID).ValInf.NetAddr == info.NetAddr) return;
    // For a validator already connected, only the default orator may bring a different address.
    if (e.InIDList(TIDList::Connected, info.ID) && !ACall.FromDefaultOrator()) return;
    if (e.ConnectToValidator(info) >= 0) {
        e.Msg("Connect to Validator [ID: " + std::to_string(info.ID) + "]", tcSuccesful);
    } else {
        e.Msg("Not connect to Validator [ID: " + std::to_string(info.ID) + "]", tcAlert);
        e.SendToDefaultOrator(Engine::FrameBytes(e.NetPacketBadValidator(info)));
    }
    Engine::Pause(1);
}

void OnPing(TReceiveCall& ACall) {
    Engine& e = ACall.Engine;
    const uint64_t sender = ACall.Sender;
    // Pings are meant for the default orator, so another node answers by naming it.
    if (!e.DefaultOrator()) {
        ACall.SendToClient(e.NetPacketDefaultOratorInfo(e.DefaultOratorRecord()));
        return;
    }
    if (!e.InIDList(TIDList::Enable, sender)) {
        ACall.Client->Disconnect(true);
        return;
    }
    // A ping from the current orator moves the iteration on by one and gets no answer.
    if (sender == e.OratorID()) {
        e.IncIDIteration();
        return;
    }
    if (e.InIDList(TIDList::Black, sender) && !Banned(e, sender, ACall.Client->GetIP())) return;
    if (sender == e.ValID()) return;
    // Without a live link back to the sender, Nope asks it to repeat the handshake.
    const std::shared_ptr<IClient> link = e.Validators().ValidatorOfID(sender).Client.lock();
    if (!link || !link->Connected()) ACall.SendToClient(e.NetPacketNope(0));
}

void OnMessage(TReceiveCall& ACall) {
    const TText text = Engine::NetPacketMessage(ACall.Packet);
    // Id 7 is shown as 0007. The longest 64-bit id has 20 digits, which fits with the terminating
    // zero.
    char id[24];
    std::snprintf(id, sizeof id, "%04llu", static_cast<unsigned long long>(ACall.Sender));
    ACall.Engine.Msg(std::string("[") + id + "] Message: " + text.Text(), tcSuccesful);
}

void NoEffect(TReceiveCall&) {}

// Types mapped to NoEffect are accepted and change nothing.
constexpr THandlerEntry Handlers[] = {
    {tpNope, OnNope},
    {tpNodeConnect, OnNodeConnect},
    {tpNodeReconnect, NoEffect},
    {tpGetDefNodeInfo, OnGetDefNodeInfo},
    {tpDefNodeInfo, OnDefNodeInfo},
    {tpGetNodeInfo, NoEffect},
    {tpNodeInfo, OnNodeInfo},
    {tpNodeInfoID, OnNodeInfoID},
    {tpBadValidator, NoEffect},
    {tpReserved91, NoEffect},
    {tpPing, OnPing},
    {tpCheckTx, NoEffect},
    {tpCheckRx, NoEffect},
    {tpMessage, OnMessage},
};

}  // namespace

std::span<const THandlerEntry> LinkHandlers() { return Handlers; }
