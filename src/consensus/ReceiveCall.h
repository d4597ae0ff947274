// One call of the engine's receive side: the frame, the connection it came
// from and the terms every handler decides by. The handlers of each group of
// packet types live in their own file and reach the engine only through its
// public operations.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "AppCore/ByteIO.h"
#include "consensus/ConsensusCore.h"
#include "consensus/NetPacket.h"

class IClient;

struct TReceiveCall {
    TConsensusCore2& Engine;
    std::shared_ptr<IClient> Client;
    TNetPacket Packet;
    // The validator the frame is from: the connection's id when the validator
    // list holds it, else 0. Never taken from the frame.
    uint64_t Sender = 0;

    // Sends a frame's bytes back over the connection the frame came from,
    // under the engine's send lock: what was sent, or negative.
    int32_t SendToClient(TByteView AData);
    int32_t SendToClient(TNetPacket APacket) { return SendToClient(TConsensusCore2::FrameBytes(std::move(APacket))); }

    bool FromDefaultOrator() const { return Sender != 0 && Sender == Engine.DefaultOratorID(); }
    bool FromOrator() const { return Sender != 0 && Sender == Engine.OratorID(); }
    bool OfCurrentIteration() const { return Packet.IDIter == Engine.IDIteration(); }
    // A signature is present and verifies with the key the list holds for the
    // sender.
    bool SignedBySender() const;
};

// True when the record carries its own signature and it verifies with the key
// the validator list holds for the record's id.
bool RecordSignedByOwner(TConsensusCore2& AEngine, const TNodeInf& AInfo);

using TPacketHandler = void (*)(TReceiveCall& ACall);
struct THandlerEntry {
    uint16_t Type;
    TPacketHandler Handler;
};

// The handler groups: connection and link upkeep; default orator, orator and
// iteration; transactions and blocks.
std::span<const THandlerEntry> LinkHandlers();
std::span<const THandlerEntry> IterationHandlers();
std::span<const THandlerEntry> BlockHandlers();

// The handler of a packet type; null for a type without one.
TPacketHandler FindHandler(uint16_t AType);

// The time text "hh:nn:ss" of a duration in milliseconds (negative counts as 0).
std::string DurationText(int64_t AMillis);
