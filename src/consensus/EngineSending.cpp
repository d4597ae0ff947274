// Sending to validators and the validator checks of the engine.
#include <algorithm>

#include "AppCore/PacketCodes.h"
#include "AppCore/Types.h"
#include "consensus/ConsensusCore.h"
#include "consensus/EngineSettings.h"
#include "consensus/EngineTimes.h"
#include "consensus/WireDateTime.h"
#include "net/IClient.h"
#include "net/Packet.h"
#include "wallet/WalletCore.h"

// Puts a consensus frame into the TP_VALIDATOR packet that the peers exchange. SendToClient1,
// SendToOrator, SendToDefaultOrator and the broadcast wrap their data here; SendToAllClient passes
// its bytes on as they are.
TBytes TConsensusCore2::WrapToTPacket(TByteView AData) {
    return TPacket::CreatePacket(TP_VALIDATOR, TBytes(AData.begin(), AData.end())).ToBytes();
}

// FCSSend lets one send run at a time. Every failure becomes -1, while 0 sent bytes still count as
// success.
int32_t TConsensusCore2::SendToClient1(const std::shared_ptr<IClient>& AClient, TByteView AData) {
    std::lock_guard lock(FCSSend);
    if (!AClient || AData.empty()) return -1;
    try {
        const int32_t sent = AClient->SendMessage(WrapToTPacket(AData));
        return sent < 0 ? -1 : sent;
    } catch (...) {
        return -1;
    }
}

namespace {
// Sends to the validator list entry of the id and records whether it worked.
int32_t SendToEntry(TListVal& AList, uint64_t AID, TByteView APacket) {
    int32_t sent = -1;
    try {
        sent = AList.SendDataToID(AID, APacket);
    } catch (...) {
        sent = -1;
    }
    // Runs after a failure as well, so a validator that could not be reached is marked offline at
    // once.
    AList.ChangeOfID(AID, [sent](TValidator& v) { v.Online = sent >= 0; });
    return sent;
}
}  // namespace

int32_t TConsensusCore2::SendToOrator(TByteView AData) {
    std::lock_guard lock(FCSSend);
    if (AData.empty()) return -1;
    // The orator's id is read once, so the send and the Online mark concern the same validator
    // even if the orator changes meanwhile.
    return SendToEntry(FValidators, FOratorID.load(), WrapToTPacket(AData));
}

int32_t TConsensusCore2::SendToDefaultOrator(TByteView AData) {
    std::lock_guard lock(FCSSend);
    const uint64_t id = FDefaultOratorID.load();
    // Id 0 stands for no default orator.
    if (id == 0 || AData.empty()) return -1;
    return SendToEntry(FValidators, id, WrapToTPacket(AData));
}

void TConsensusCore2::SendToAllClient(TByteView ABuf) {
    std::lock_guard lock(FCSSend);
    try {
        if (FParts.Net) FParts.Net->SendToAllClient(ABuf);
    } catch (...) {
    }
}

// Removes finished broadcasts from the list. With AAll it also joins those still running and so
// blocks until they end.
void TConsensusCore2::ReapBroadcasts(bool AAll) {
    std::lock_guard lock(FCSBroadcasts);
    for (auto it = FBroadcasts.begin(); it != FBroadcasts.end();) {
        if (AAll || it->State->Done.IsSet()) {
            if (it->Thread.joinable()) it->Thread.join();
            it = FBroadcasts.erase(it);
        } else {
            ++it;
        }
    }
}

// Runs the broadcast on its own thread and waits for it a limited time while holding FCSSend. On a
// time-out the caller gets an empty list, although the thread goes on sending; a later call reaps
// it.
TArrayOfUInt64 TConsensusCore2::SendToAllValidators(TByteView AData) {
    std::lock_guard lock(FCSSend);
    TArrayOfUInt64 result;
    if (AData.empty()) return result;
    try {
        ReapBroadcasts(false);
        // Shared by the caller and the thread, so it stays valid whichever of them finishes last.
        auto state = std::make_shared<TBroadcast::TState>();
        {
            std::lock_guard threads(FCSBroadcasts);
            // The payload is copied because the thread may outlive the caller's buffer after a
            // time-out. It also uses the engine through this, so it has to be joined before the
            // engine is destroyed.
            FBroadcasts.push_back(TBroadcast{state, std::jthread([this, state, data = TBytes(AData.begin(), AData.end())] {
                                                 TArrayOfUInt64 reached = SendToAllValidators_v1(data);
                                                 {
                                                     std::lock_guard outcome(state->Mu);
                                                     state->Result = std::move(reached);
                                                 }
                                                 // Set only after Result is stored, so a waiter that
                                                 // sees it finds the full list.
                                                 state->Done.Set();
                                             })});
        }
        // The limit grows with the unwrapped payload: 1500 bytes give 1500 / 1024 + 1 = 2, so
        // 10000 ms.
        if (state->Done.WaitFor(EngineTimes::BroadcastWaitMs(AData.size()))) {
            std::lock_guard outcome(state->Mu);
            result = state->Result;
        }
    } catch (...) {
        result.Clear();
    }
    return result;
}

// Sends to each connected validator that is not banned and returns the ids reached. It must not
// take FCSSend: SendToAllValidators holds that lock while it waits, so this thread would be stuck
// until the time-out.
TArrayOfUInt64 TConsensusCore2::SendToAllValidators_v1(TByteView AData) {
    TArrayOfUInt64 result;
    const TBytes packet = WrapToTPacket(AData);
    const int32_t count = FValidators.Count();
    for (int32_t i = 0; i < count; ++i) {
        try {
            const TValidator entry = FValidators.GetItem(i);
            const uint64_t id = entry.ValInf.ID;
            // The entry holds the connection weakly; this pointer keeps the object alive during
            // the send.
            const std::shared_ptr<IClient> client = entry.Client.lock();
            // A skipped entry keeps its Online mark and its check time; only a real attempt
            // changes them.
            if (entry.ValInf.NetAddr.IsEmpty() || !client || !client->Connected()) continue;
            // A ban may name the id, the announced address or the address really dialled, so all
            // three are looked up.
            if (FBanList.ExsistsInBanList(std::to_string(id)) ||
                FBanList.ExsistsInBanList(entry.ValInf.NetAddr.ToIPv4()) ||
                (!entry.DialAddr.IsEmpty() && FBanList.ExsistsInBanList(entry.DialAddr.ToIPv4())))
                continue;
            int32_t sent = -1;
            try {
                sent = client->SendMessage(packet);
            } catch (...) {
                sent = -1;
            }
            // A failed send has consequences except for the default orator and id 1. The current
            // orator's connection is cut, and an id goes to the black list only if it is enabled,
            // not white and not there yet.
            const bool online = sent >= 0;
            if (online) {
                result.Add(id);
            } else if (id != FDefaultOratorID.load() && id != 1) {
                if (id == FOratorID.load()) client->Disconnect(false);
                if (id != 0 && !InIDList(TIDList::White, id) && InIDList(TIDList::Enable, id) &&
                    !InIDList(TIDList::Black, id))
                    AddToIDList(TIDList::Black, id);
            }
            const double now = WireNow();
            FValidators.ChangeOfID(id, [online, now](TValidator& v) {
                v.Online = online;
                v.CheckOnlineTime = now;
            });
        } catch (...) {
        }
    }
    // Stamped after the loop, so the orator and iteration are those at the end of the broadcast,
    // which may have changed since its start.
    result.IDOrator = FOratorID.load();
    result.IDIter = FIDIteration.load();
    return result;
}

// Links the node to a validator already in the list and introduces it there. Returns the entry's
// index once the introduction is sent, or -1; an unknown id is not added.
int32_t TConsensusCore2::ConnectToValidator(const TNodeInf& ANodeInfo) {
    try {
        const uint64_t id = ANodeInfo.ID;
        if (id == 0 || ANodeInfo.NetAddr.IsEmpty()) return -1;
        const int32_t index = FValidators.IndexOfID(id);
        if (index < 0) return -1;
        std::shared_ptr<IClient> client = FValidators.ValidatorOfID(id).Client.lock();
        // A live link is kept and the new record is not stored, so a changed address takes effect
        // only after the link is lost.
        if (client && client->Connected()) {
            FValidators.ChangeOfID(id, [](TValidator& v) { v.Online = true; });
            return index;
        }
        // A record with another address moves the dialling address to it; the
        // same address keeps the one CheckAddr may have found the validator at.
        TNetAddr dial = ANodeInfo.NetAddr;
        // The lambda also hands the chosen address back through dial, which the connect below
        // uses. Online stays false until the introduction has been sent.
        FValidators.ChangeOfID(id, [&ANodeInfo, &dial](TValidator& v) {
            if (v.ValInf.NetAddr == ANodeInfo.NetAddr && !v.DialAddr.IsEmpty()) dial = v.DialAddr;
            v.ValInf = ANodeInfo;
            v.DialAddr = dial;
            v.Online = false;
        });
        client.reset();
        try {
            if (FParts.Net) client = FParts.Net->ConnectToValidator(id, dial.ToIPv4(), dial.Port);
        } catch (...) {
            client.reset();
        }
        Pause(EngineTimes::ConnectPauseMs);
        int32_t result = -1;
        bool online = false;
        if (client) {
            // The link is stored before the introduction goes out and stays in the entry even if
            // that send fails.
            FValidators.ChangeOfID(id, [&client](TValidator& v) { v.Client = client; });
            const TBytes frame = FrameBytes(NetPacketNodeConnect(OwnNodeInfo()));
            int32_t sent = -1;
            try {
                if (!frame.empty()) sent = client->SendMessage(WrapToTPacket(frame));
            } catch (...) {
                sent = -1;
            }
            if (sent >= 0) {
                online = true;
                result = index;
            }
        } else if (id != FValID.load() && !InIDList(TIDList::White, id)) {
            // Only a validator to which no link could be had is black-listed; a failed
            // introduction is not enough. The node's own id and white ids are spared.
            AddToIDList(TIDList::Black, id);
        }
        const double now = WireNow();
        const bool connected = client != nullptr;
        // There are three outcomes. An introduced validator becomes online; one with a link but a
        // failed introduction stays offline with Enable untouched; one without a link loses both
        // marks.
        FValidators.ChangeOfID(id, [online, connected, now](TValidator& v) {
            if (online) v.Online = true;
            if (!connected) {
                v.Online = false;
                v.Enable = false;
            }
            v.CheckOnlineTime = now;
        });
        Pause(EngineTimes::ConnectEndPauseMs);
        return result;
    } catch (...) {
        return -1;
    }
}

// True only if all conditions hold: an id, a validator or speaker state, a wallet id, a passed
// local host check and a place in FaQMs. The lock is taken last, just for the search.
bool TConsensusCore2::CheckValidator() {
    try {
        const uint64_t id = FValID.load();
        if (id == 0) return false;
        const TNodeState state = NodeState.load();
        if (state != TNodeState::Validator && state != TNodeState::Speaker) return false;
        if (WalletID.load() == 0) return false;
        if (!FParts.Handler || !FParts.Handler->CheckLocalHost()) return false;
        std::lock_guard lock(FCSGetQMs);
        return std::find(FaQMs.begin(), FaQMs.end(), id) != FaQMs.end();
    } catch (...) {
        return false;
    }
}

// No chain, no account, a key that cannot be parsed and a throw all give the empty key, so the
// caller cannot tell them apart.
TPubKey2 TConsensusCore2::GetPubKeyOfID(uint64_t AID) {
    try {
        if (!FParts.Chain) return {};
        const TPublicKey key = FParts.Chain->TryGetPublicKey(AID);
        if (key.IsEmpty()) return {};
        return TPubKey2::FromBytes(key.View());
    } catch (...) {
        return {};
    }
}

int32_t TConsensusCore2::AddValToList() {
    GetQMs();
    std::lock_guard lock(FCSGetQMs);
    try {
        for (const uint64_t id : FaQMs) {
            // Known validators keep their entry with its link and marks, so repeated calls add
            // only new ids.
            if (FValidators.IndexOfID(id) >= 0) continue;
            TValidator entry;
            entry.ValInf.ID = id;
            entry.PbK = GetPubKeyOfID(id);
            FValidators.Add(entry);
        }
    } catch (...) {
    }
    // This is the size of FaQMs, not the number added: with 5 ids of which 3 were listed, 2 are
    // added and 5 is returned.
    return static_cast<int32_t>(FaQMs.size());
}

void TConsensusCore2::AddBuiltInWhiteList() {
    std::string_view rest = BuiltInWhiteList;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view address = rest.substr(0, comma);
        // The rest is cut before the address is handled, so a skipped or throwing address cannot
        // repeat the loop. "A,,B" gives A, an empty part that is skipped, and B.
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        try {
            if (address.empty() || !FParts.Chain) continue;
            const uint64_t id = FParts.Chain->TryGetAccountID(THash::FromString(address));
            // All bits set means the address has no account; 0 is refused as well.
            if (id != 0 && id != ~uint64_t{0}) AddToIDList(TIDList::White, id);
        } catch (...) {
        }
    }
}
