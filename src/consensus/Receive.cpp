// The receive side of the engine: admission of a consensus frame, dispatch on
// its type through the handler table, and the reply over the same connection.
#include <array>
#include <exception>

#include "consensus/EngineTimes.h"
#include "consensus/ReceiveCall.h"
#include "net/IClient.h"
#include "platform/Clock.h"
#include "platform/Console.h"

namespace {

// Types a connection without a validator id may send.
bool AllowedWithoutID(uint16_t AType) { return AType == tpNope || AType == tpNodeConnect || AType == tpMessage; }

// The ping carries a required signature from this local date on.
bool PingSignatureRequired() {
    static const int64_t from = platform::UnixMillisFromLocal(platform::DateTime{2022, 8, 11, 0, 0, 0, 0});
    return platform::UnixMillisNow() > from;
}

// Every signed type requires its sender's signature, but the handshake, which
// checks its two signatures itself with its own answers.
bool SignatureRequired(uint16_t AType) {
    if (AType == tpNodeConnect) return false;
    if (AType == tpPing) return PingSignatureRequired();
    const TPacketKind* kind = FindPacketKind(AType);
    return kind && kind->Signed;
}

using THandlerTable = std::array<TPacketHandler, 256>;

THandlerTable BuildTable() {
    THandlerTable table{};
    for (auto group : {LinkHandlers(), IterationHandlers(), BlockHandlers()})
        for (const THandlerEntry& entry : group)
            if (entry.Type < table.size() && FindPacketKind(entry.Type)) table[entry.Type] = entry.Handler;
    return table;
}

// A handler failed: the line, this node's handshake back, the link closed.
void ReceiveFailed(TReceiveCall& ACall, const std::string& AMessage) {
    try {
        ACall.Engine.Msg("ReceiveData [IDNode: " + std::to_string(ACall.Client->GetID()) + "] ERROR: " + AMessage,
                         tcError);
        ACall.SendToClient(ACall.Engine.NetPacketNodeConnect(ACall.Engine.OwnNodeInfo()));
        ACall.Client->Disconnect(false);
    } catch (...) {
    }
}

}  // namespace

TPacketHandler FindHandler(uint16_t AType) {
    static const THandlerTable table = BuildTable();
    return AType < table.size() ? table[AType] : nullptr;
}

int32_t TReceiveCall::SendToClient(TByteView AData) {
    try {
        std::lock_guard lock(Engine.CSSend());
        return Engine.SendToClient1(Client, AData);
    } catch (...) {
        return -1;
    }
}

bool TReceiveCall::SignedBySender() const {
    if (Sender == 0) return false;
    const TPubKey2 key = Engine.Validators().PbKOfID(Sender);
    return !key.IsEmpty() && Packet.CheckSignRequired(key);
}

bool RecordSignedByOwner(TConsensusCore2& AEngine, const TNodeInf& AInfo) {
    if (AInfo.ID == 0 || AInfo.Sign.IsEmpty()) return false;
    const TPubKey2 key = AEngine.Validators().PbKOfID(AInfo.ID);
    return !key.IsEmpty() && AInfo.CheckSign(key);
}

std::string DurationText(int64_t AMillis) {
    const int64_t seconds = AMillis > 0 ? AMillis / 1000 : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

void TConsensusCore2::ReceiveData(const std::shared_ptr<IClient>& AClient, TBytes AData) {
    const std::shared_ptr<IClient> client = AClient;
    const TBytes data = std::move(AData);
    ReceiveDataR(client, data);
}

void TConsensusCore2::ReceiveDataR(const std::shared_ptr<IClient>& AClient, TByteView AData) {
    FCheckNetTime.store(platform::UnixMillisNow());
    if (!AClient || !Active()) return;
    TReceiveCall call{*this, AClient, {}, 0};
    try {
        try {
            call.Packet = TNetPacket::FromBytes(AData);
        } catch (...) {
            return;
        }
        if (call.Packet.IsEmpty() || call.Packet.Timeout()) return;
        // An ignored connection's frames are skipped.
        if (AClient->GetIgnore()) return;
        const uint64_t id = AClient->GetID();
        // A connection whose id the list does not hold has not proven it.
        if (id != 0 && FValidators.IndexOfID(id) >= 0) call.Sender = id;
        const uint16_t type = call.Packet.PacketType;
        if (call.Sender == 0 && !AllowedWithoutID(type)) {
            const uint64_t signer = call.Packet.IDSign();
            Msg("TConsensusCore2.ReceiveData | IDSign: " + std::to_string(signer) +
                    " PacketType: " + call.Packet.PacketTypeToStr() + " IDNode: " + std::to_string(id) +
                    " IDSign: " + std::to_string(signer) + " BadSendCount: " +
                    std::to_string(AClient->GetBadSendCount()) + " IP: " + AClient->GetIP(),
                tcAlert);
            if (type == tpPing) {
                // Only a signer the frame proves is black-listed.
                const TPubKey2 key = FValidators.PbKOfID(signer);
                if (signer != 0 && !InIDList(TIDList::White, signer) && !key.IsEmpty() &&
                    call.Packet.CheckSignRequired(key))
                    AddToIDList(TIDList::Black, signer);
                AClient->SetIgnore(true);
                return;
            }
            if (call.SendToClient(NetPacketNope(0)) < 0 && AClient->GetBadSendCount() > 10) {
                AClient->SetIgnore(true);
                AClient->Disconnect(false);
            } else {
                Pause(1);
            }
            return;
        }
        FValidators.CheckTimeReceive(call.Sender);
        const TPacketHandler handler = FindHandler(type);
        if (!handler) return;
        if (SignatureRequired(type) && !call.SignedBySender()) return;
        handler(call);
    } catch (const std::exception& e) {
        ReceiveFailed(call, e.what());
    } catch (...) {
        ReceiveFailed(call, "");
    }
}
