// Frames of the engine: the one builder behind every NetPacket routine and the
// node's own records.
#include "consensus/ConsensusCore.h"
#include "consensus/WireDateTime.h"
#include "platform/Clock.h"

TNetPacket TConsensusCore2::FinishFrame(uint16_t AType, TPayloadKind AKind, TBytes APayload) {
    const TPacketKind* kind = FindPacketKind(AType);
    // A type that is not in the table, or one called with the wrong payload kind, gives an empty
    // packet. FrameBytes turns that into no bytes, which the sending methods refuse with -1.
    if (!kind || kind->Payload != AKind) return {};
    TNetPacket packet;
    packet.SetPacket(AType, APayload);
    packet.IDIter = FIDIteration.load();
    if (!kind->Signed) return packet;
    const TPrivKey key = PrivKey();
    // A kind that must be signed never leaves here unsigned: without a key, or when signing
    // throws, the result is empty.
    if (key.IsEmpty()) return {};
    try {
        packet.SignPacket(FValID.load(), key);
    } catch (...) {
        return {};
    }
    return packet;
}

TBytes TConsensusCore2::FrameBytes(TNetPacket APacket) {
    if (APacket.IsEmpty()) return {};
    return APacket.ToBytes();
}

TNodeInf TConsensusCore2::OwnNodeInfo() {
    TNodeInf info;
    info.ID = FValID.load();
    info.NetAddr = TNetAddr::FromString(ServerIPv4() + ":" + std::to_string(ServerPort()));
    info.TimeStamp = DateTimeToWire(platform::LocalFromUnixMillis(FTimeStart));
    info.IDIteration = FIDIteration.load();
    // Signing comes last, once the other fields are set. Without a key the record is still
    // returned, but with no signature.
    const TPrivKey key = PrivKey();
    if (!key.IsEmpty()) {
        try {
            info.SetSign(info.ID, key);
        } catch (...) {
            // Drops what a failed SetSign may have left behind, so the record carries a whole
            // signature or none.
            info.Sign.Clear();
        }
    }
    return info;
}

TArrayOfUInt64 TConsensusCore2::ValidatorIDList() {
    TArrayOfUInt64 list;
    const int32_t count = FValidators.Count();
    for (int32_t i = 0; i < count; ++i) list.Add(FValidators.GetItem(i).ValInf.ID);
    list.IDIter = FIDIteration.load();
    return list;
}
