// Handlers of the iteration's steps 1, 2, 3 and 6 on both sides, and of the
// exchange of the default orator's identity.
#include <algorithm>
#include <mutex>

#include "consensus/ReceiveCall.h"
#include "consensus/WireDateTime.h"
#include "platform/Clock.h"
#include "net/IClient.h"

namespace {

using Engine = TConsensusCore2;

// A validator behind is sent at most this many main blocks per answer: the
// batch size of the block download.
constexpr uint64_t CatchUpBatchBlocks = 501;

// The reply is a tpDefaultOratorInfo frame, which OnDefaultOratorInfo takes in.
void AskDefaultOrator(Engine& AEngine) {
    AEngine.SendToDefaultOrator(Engine::FrameBytes(AEngine.NetPacketGetDefaultOratorInfo(AEngine.ValID())));
}

// A question from the default orator about a later iteration gets this node's state back and skips
// the pause. In the other cases nothing is answered: the node either asks who the default orator
// is or steps its own iteration back.
void OnGetNodeEnable(TReceiveCall& ACall) {
    Engine& e = ACall.Engine;
    const uint64_t iter = ACall.Packet.IDIter;
    if (ACall.FromDefaultOrator() && iter > e.IDIteration()) {
        // The iteration is taken over only by an enabled node and not from its own frame, but the
        // state is sent either way.
        if (e.Enable() && ACall.Sender != e.ValID()) e.SetIDIteration(iter);
        ACall.SendToClient(e.NetPacketNodeEnable(e.GetcsNodeState()));
        return;
    }
    // The default orator's number wins when this node is more than 200 iterations ahead. With an
    // own iteration of 1000, a frame with 799 resets it (999 < 1000) and one with 800 does not.
    if (!ACall.FromDefaultOrator())
        AskDefaultOrator(e);
    else if (iter + 200 < e.IDIteration())
        e.SetIDIteration(iter);
    Engine::Pause(500);
}

// Ids below 10 pass at any time, others once the clock is past the fixed local date. That date is
// converted once, on the first call.
bool AddsToEnableList(uint64_t AID) {
    static const int64_t from = platform::UnixMillisFromLocal(platform::DateTime{2022, 3, 2, 0, 0, 0, 0});
    return platform::UnixMillisNow() > from || AID < 10;
}

// Runs on the default orator alone and sorts the reported states. A validator in agreement may
// join the Enable list, one that is behind gets blocks, and one that disagrees at the same or a
// greater height gets nothing.
void OnNodeEnable(TReceiveCall& ACall) {
    Engine& e = ACall.Engine;
    if (!e.DefaultOrator() || !ACall.OfCurrentIteration()) return;
    const consensus::TNodeState theirs = Engine::NetPacketNodeEnable(ACall.Packet);
    const consensus::TNodeState own = e.GetcsNodeState();
    const uint64_t sender = ACall.Sender;
    // The sender must report the same last block by number and hash, name itself as the node, and
    // have a clock that HoursBetweenUnix puts at most 1 hour away.
    const bool agrees = theirs.Enable && theirs.IDLastBlock == own.IDLastBlock &&
                        theirs.HashLastBlock == own.HashLastBlock && theirs.IDNode == sender &&
                        HoursBetweenUnix(TUnixTime::Now(), TUnixTime(theirs.UnixTime)) <= 1;
    if (agrees) {
        // Held over both the ban checks and the list change, so they act as one step.
        std::lock_guard lock(e.CSManagment());
        const std::string ip = ACall.Client->GetIP();
        const bool banned = e.BanList().ExsistsInBanList(std::to_string(sender)) || e.BanList().ExsistsInBanList(ip);
        // A black-listed sender that is not banned is passed over without being ignored, so it can
        // still join later. Once CheckStep(1) holds, nobody is added.
        if (!e.InIDList(TIDList::Black, sender) && !banned) {
            if (!e.QuorumList().CheckStep(1) && AddsToEnableList(sender)) e.AddToIDList(TIDList::Enable, sender);
        } else if (sender != 1 && banned) {
            ACall.Client->SetIgnore(true);
        }
        return;
    }
    if (theirs.IDLastBlock < own.IDLastBlock) {
        // The comparison above keeps the unsigned subtraction from wrapping. With own block 1000
        // and theirs 300, the gap of 700 is cut to 501 and blocks 301 to 801 are sent; with theirs
        // at 990, blocks 991 to 1000.
        const uint64_t count = std::min(own.IDLastBlock - theirs.IDLastBlock, CatchUpBatchBlocks);
        TBytes batch;
        if (e.Parts().Chain)
            batch = e.Parts().Chain->GetBlocksIntervalToBytes(theirs.IDLastBlock + 1, theirs.IDLastBlock + count);
        ACall.SendToClient(e.NetPacketBlock(count, batch));
    }
}

// The echo sent back is what OnNewOratorInfo counts as this node's confirmation.
void OnOratorInfo(TReceiveCall& ACall) {
    if (!ACall.FromDefaultOrator()) return;
    const TNodeInf info = Engine::NetPacketOratorInfo(ACall.Packet);
    ACall.Engine.SetOratorInf(info);
    ACall.SendToClient(ACall.Engine.NetPacketNewOratorInfo(info));
}

// A confirmation counts for step 2 only if it names the same orator as this node has and comes
// from an enabled validator.
void OnNewOratorInfo(TReceiveCall& ACall) {
    Engine& e = ACall.Engine;
    const TNodeInf info = Engine::NetPacketNewOratorInfo(ACall.Packet);
    if (info.ID == e.OratorID() && e.InIDList(TIDList::Enable, ACall.Sender)) e.SetQuorumStep(2, ACall.Sender, 1);
}

// Serves both sides of step 3: a validator adopts the default orator's list and echoes it, and the
// default orator records each echo from an enabled sender.
void OnEnableValList(TReceiveCall& ACall) {
    Engine& e = ACall.Engine;
    if (!ACall.OfCurrentIteration()) {
        // Being more than 10 iterations behind while not enabled suggests a stale view, so the
        // default orator is asked for again. At own iteration 100, a frame with 111 triggers this
        // and 110 does not.
        if (ACall.Packet.IDIter > e.IDIteration() + 10 && !e.InIDList(TIDList::Enable, e.ValID())) AskDefaultOrator(e);
        return;
    }
    if (ACall.FromDefaultOrator()) {
        const TArrayOfUInt64 list = Engine::NetPacketEnableValList(ACall.Packet);
        e.SetIDList(TIDList::Enable, list);
        e.SetIDIteration(list.IDIter);
        e.SetCountValidators(list.Count);
        // The default orator does not echo its own list; its step 3 is recorded by the check at
        // the end, which reads the Enable list just stored.
        if (!e.DefaultOrator()) ACall.SendToClient(e.NetPacketEnableValList(list));
        Engine::Pause(1);
        if (list.IDOrator == e.OratorID()) {
            // Only the node acting as orator starts a new transaction array, bound to this
            // iteration and list.
            if (e.Orator()) {
                std::lock_guard lock(e.CSArrayTXData());
                e.ArrayTXData().Init(e.ValID(), e.IDIteration(), THash32{}, list);
            }
            Engine::Pause(1);
        }
    }
    if (e.DefaultOrator() && e.InIDList(TIDList::Enable, ACall.Sender)) {
        e.SetQuorumStep(3, ACall.Sender, 1);
        Engine::Pause(1);
    }
}

// One frame marks step 6 for all ids on the Enable list, not just for the sender.
void OnNextIteration(TReceiveCall& ACall) {
    Engine& e = ACall.Engine;
    if (!e.DefaultOrator() || !ACall.OfCurrentIteration()) return;
    std::lock_guard lock(e.CSManagment());
    for (const uint64_t id : e.IDList(TIDList::Enable).Data) e.SetQuorumStep(6, id, 1);
}

void OnGetDefaultOratorInfo(TReceiveCall& ACall) {
    ACall.SendToClient(ACall.Engine.NetPacketDefaultOratorInfo(ACall.Engine.DefaultOratorRecord()));
}

void OnDefaultOratorInfo(TReceiveCall& ACall) {
    Engine& e = ACall.Engine;
    TNodeInf info = Engine::NetPacketDefaultOratorInfo(ACall.Packet);
    // While no default orator is known, a record is taken from whoever sends it; afterwards only
    // the current one may replace it.
    if (!(e.DefaultOratorRecord().IsEmpty() || ACall.FromDefaultOrator())) return;
    info.TimeReceive = WireNow();
    if (info.ID == e.DefaultOratorID()) {
        Engine::Pause(100);
        return;
    }
    e.SetDefaultOratorInf(info);
    // A validator of the list without a live connection is dialled at once. If that fails, the
    // node switches itself off, as it cannot reach the default orator.
    if (e.Validators().IndexOfID(info.ID) >= 0 && !e.Validators().ValidatorOfID(info.ID).Client.lock()) {
        if (e.ConnectToValidator(info) >= 0) {
            e.SetDefaultOratorInf(info);
        } else {
            e.SetEnable(false);
            e.SetActive(false);
        }
    }
    Engine::Pause(100);
}

void NoEffect(TReceiveCall&) {}
void OnGetEnableValList(TReceiveCall&) { Engine::Pause(1); }

// Types mapped to NoEffect are accepted and change nothing.
constexpr THandlerEntry Handlers[] = {
    {tpNodeEnable, OnNodeEnable},
    {tpGetNodeEnable, OnGetNodeEnable},
    {tpGetOratorInfo, NoEffect},
    {tpOratorInfo, OnOratorInfo},
    {tpNewOratorInfo, OnNewOratorInfo},
    {tpGetIDIteration, NoEffect},
    {tpIDIteration, NoEffect},
    {tpGetIterationInfo, NoEffect},
    {tpIterationInfo, NoEffect},
    {tpNextIteration, OnNextIteration},
    {tpGetValList, NoEffect},
    {tpValList, NoEffect},
    {tpGetEnableValList, OnGetEnableValList},
    {tpEnableValList, OnEnableValList},
    {tpGetDefaultOratorInfo, OnGetDefaultOratorInfo},
    {tpDefaultOratorInfo, OnDefaultOratorInfo},
};

}  // namespace

std::span<const THandlerEntry> IterationHandlers() { return Handlers; }
