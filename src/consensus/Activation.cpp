// The activation thread with its link upkeep, and the link events.
#include "consensus/ConsensusCore.h"
#include "consensus/EngineTimes.h"
#include "consensus/WireDateTime.h"
#include "net/IClient.h"
#include "platform/Clock.h"
#include "platform/Console.h"

using platform::ScaledMillis;

namespace {

// Signed with the wallet's key and checked with the chain's public key of the
// account before the engine takes part; it never leaves the node.
constexpr std::string_view SelfTestBlock = "TEVRO consensus key self-test block.";
static_assert(SelfTestBlock.size() == 36);

// The view points into static storage, so it stays valid for the whole run.
TByteView SelfTestBytes() {
    return TByteView(reinterpret_cast<const uint8_t*>(SelfTestBlock.data()), SelfTestBlock.size());
}

}  // namespace

// Proves that the wallet's private key and the chain's public key for FValID belong together: a
// test text is signed with one and checked with the other. The keys are stored even when the test
// fails, so the result, not the presence of keys, tells whether they can be used.
bool TConsensusCore2::ActivateKeys() {
    TPrivKey prk;
    TPubKey2 pbk;
    bool ok = false;
    try {
        // Without a wallet prk stays empty and the test below fails without an exception.
        if (FParts.Wallet) prk = TPrivKey::FromBytes(FParts.Wallet->CurrentPrivKey().View());
        pbk = GetPubKeyOfID(FValID.load());
        if (!prk.IsEmpty() && !pbk.IsEmpty()) {
            TSign sign;
            sign.SetSign(SelfTestBytes(), FValID.load(), prk);
            ok = !sign.IsEmpty() && sign.CheckSign(SelfTestBytes(), pbk);
        }
    } catch (...) {
        ok = false;
    }
    SetKeys(std::move(prk), std::move(pbk));
    return ok;
}

// Resets the id lists for a new activation. The white list is cleared before this node's own id
// and the built-in ids go in; the black and connected lists start empty, so no ban from an earlier
// run carries over.
void TConsensusCore2::ActivatePrepare() {
    ClearIDList(TIDList::White);
    AddToIDList(TIDList::White, FValID.load());
    AddBuiltInWhiteList();
    ClearIDList(TIDList::Black);
    ClearIDList(TIDList::Connected);
    // The default orator is the first upstream node, at the client port
    // when its entry names none.
    const std::string upstream = FConfig.FConnectTo.empty() ? std::string() : FConfig.FConnectTo.front();
    TNodeInf defaultOrator;
    defaultOrator.NetAddr = TNetAddr::FromString(upstream);
    if (defaultOrator.NetAddr.Port == 0)
        defaultOrator.NetAddr = TNetAddr::FromString(upstream + ":" + std::to_string(FConfig.FClientPort));
    SetDefaultOratorRecord(defaultOrator);
}

// Sends this node's record to the network. A missing network part, an empty frame and a negative
// send result all leave sent below 0 and end the activation. An exception is only reported and
// activation goes on to SelfConnect, which then decides.
bool TConsensusCore2::ActivateAnnounce() {
    int32_t sent = -1;
    try {
        const TBytes frame = FrameBytes(NetPacketNodeConnect(OwnNodeInfo()));
        if (FParts.Net && !frame.empty()) sent = FParts.Net->SendPacket(WrapToTPacket(frame));
    } catch (...) {
        Msg("<<< FNetCore.SendPacket ERROR >>>", tcError);
        return true;
    }
    if (sent >= 0) return true;
    // Activate has already raised FActive, and its caller just returns Ended, so the flag and the
    // status are settled here.
    FActive.store(false);
    Msg(" --- <<< TConsensusCore2.DoActive Exit >>> --- ", tcError);
    DoConsensusStatus(1);
    return false;
}

void TConsensusCore2::ActivateConnected(const std::stop_token& AStop) {
    Msg(" +++ <<< SelfConnect >>> +++ ", tcSuccesful);
    Pause(EngineTimes::SelfConnectedPauseMs, AStop);
    // front() on an empty vector is undefined, so an empty list becomes an empty string.
    const std::string upstream = FConfig.FConnectTo.empty() ? std::string() : FConfig.FConnectTo.front();
    // When the first upstream entry is this node's own address and both ports agree, the node is
    // its own default orator and its full record replaces the one parsed from the settings. The
    // addresses are compared as text, so another spelling of the same address does not match.
    if (upstream == FConfig.FStaticIP && FConfig.FServerPort == FConfig.FClientPort) SetDefaultOratorInf(OwnNodeInfo());
    try {
        // A failed address check does not stop the activation.
        FValidators.CheckAddr();
    } catch (...) {
    }
    DoConsensusStatus(3);
    Msg("\r\n |+++ <<< Consensus active >>> +++|", tcSuccesful);
    SetEnable(true);
    // A stop may have arrived during the pause above; the flag is not raised again in that case.
    if (!AStop.stop_requested()) FActive.store(true);
    // The black list's life counts from now. With an older mark, UpkeepPass could empty a newly
    // filled list on its first pass.
    FTimeClearBan.store(platform::UnixMillisNow());
}

// Runs the activation stages in order: key test, lists, validator check, announcement, link to
// itself. Ended means status 1 was already reported, so DoActive returns at once; Deactivated
// leaves the closing message and status to DoActive; Running lets it enter the upkeep loop.
TConsensusCore2::TActivation TConsensusCore2::Activate(const std::stop_token& AStop) {
    // Stays off until ActivateConnected turns it on as the last stage.
    SetEnable(false);
    if (!ActivateKeys()) {
        Msg("Check private & public key unsuccessful.", tcError);
        FActive.store(false);
        DoConsensusStatus(1);
        return TActivation::Ended;
    }
    Msg("Check sign OK", tcSuccesful);
    DoConsensusStatus(2);
    Pause(EngineTimes::KeysCheckedPauseMs, AStop);
    // An exception in this block skips its remaining steps but not the announcement that follows.
    try {
        ActivatePrepare();
        // Raised before the validator check, so each failing exit from here on has to lower it
        // again.
        if (!AStop.stop_requested()) FActive.store(true);
        if (!CheckValidator() || AStop.stop_requested()) {
            FActive.store(false);
            DoConsensusStatus(1);
            Msg(" --- <<< Consensus NOT active >>> --- ", tcAlert);
            return TActivation::Ended;
        }
        FIDIteration.store(GetLastBlock());
        Pause(EngineTimes::FirstBlockPauseMs, AStop);
        SetOratorRecord(TNodeInf{});
        {
            // EventDisconnect adds to this array under the same lock.
            std::lock_guard lock(FCSArrayTXData);
            FArrayTXData.Clear();
        }
        // The list's error and progress reports are not shown.
        FValidators.SetOnError(nullptr);
        FValidators.SetOnLog(nullptr);
        Msg("HashLastBlock: " + GetMainLastblocHash().ToString(), tcSuccesful);
        AddValToList();
    } catch (...) {
    }
    if (!ActivateAnnounce()) return TActivation::Ended;
    Pause(EngineTimes::SelfConnectPauseMs, AStop);
    if (SelfConnect() != 0) {
        Msg(" --- <<< NOT SelfConnect >>> --- ", tcAlert);
        FActive.store(false);
        return TActivation::Deactivated;
    }
    ActivateConnected(AStop);
    return TActivation::Running;
}

// Body of the activation thread: one activation, then upkeep passes until FActive drops or a stop
// is requested. There is no retry here; a failed activation ends the call.
void TConsensusCore2::DoActive(std::stop_token AStop) {
    const TActivation activation = Activate(AStop);
    if (activation == TActivation::Ended) return;
    if (activation == TActivation::Running) {
        while (Active() && !AStop.stop_requested()) {
            UpkeepPass(AStop);
            // A false result from Pause ends the loop without another pass.
            if (!Pause(ScaledMillis(EngineTimes::UpkeepPassMs), AStop)) break;
        }
        // A console failure must not keep the closing message and status from going out.
        try {
            if (FParts.Console) FParts.Console->DefautMode();
        } catch (...) {
        }
    }
    Msg(" --- <<< Consensus desactive >>> --- ", tcAlert);
    DoConsensusStatus(1);
}

// One round of link upkeep: a ping when the network has been quiet, then a look at the black and
// connected lists. Its pauses add to the one between passes, so passes are further apart than
// UpkeepPassMs alone.
void TConsensusCore2::UpkeepPass(const std::stop_token& AStop) {
    // A node that is the orator sends no ping to the default orator.
    if (platform::UnixMillisNow() > FCheckNetTime.load() + ScaledMillis(EngineTimes::PingIdleMs) && !Orator()) {
        SendToDefaultOrator(FrameBytes(NetPacketPing(WireNow())));
        Pause(ScaledMillis(EngineTimes::PingQuietMs), AStop);
    }
    // A list is emptied once it has been non-empty for its whole life; the
    // mark follows the clock while the list is empty.
    auto upkeep = [&](TIDList AList, std::atomic<int64_t>& AMark, int64_t ALife) {
        const int64_t now = platform::UnixMillisNow();
        if (!IDList(AList).Data.empty()) {
            // With a mark of 1000 and a scaled life of 500, the list is emptied at 1501, not at
            // 1500. The life belongs to the list, not to an entry: an id added at 1490 goes with
            // the rest.
            if (now > AMark.load() + ScaledMillis(ALife)) {
                ClearIDList(AList);
                AMark.store(now);
            }
            Pause(EngineTimes::ListWaitPauseMs, AStop);
        } else {
            AMark.store(now);
            Pause(EngineTimes::ListIdlePauseMs, AStop);
        }
    };
    upkeep(TIDList::Black, FTimeClearBan, EngineTimes::BlackListLifeMs);
    upkeep(TIDList::Connected, FTimeClearConnected, EngineTimes::ConnectedListLifeMs);
}

// Links this node to itself as a validator. The address is entered before connecting; Enable and
// the client are set only once a client came back. Returns 0 on success and -1 for no network
// part, no client or an exception.
int32_t TConsensusCore2::SelfConnect() {
    try {
        const uint64_t id = FValID.load();
        const uint16_t port = ServerPort();
        const TNetAddr address = TNetAddr::FromString(ServerIPv4() + ":" + std::to_string(port));
        FValidators.ChangeOfID(id, [&address](TValidator& v) {
            v.ValInf.NetAddr = address;
            v.DialAddr = address;
            v.Online = true;
        });
        std::shared_ptr<IClient> client;
        if (FParts.Net) client = FParts.Net->ConnectToValidator(id, address.ToIPv4(), port);
        if (!client) return -1;
        // The validator holds the client weakly, as the lock() in EventConnect shows, so this
        // entry does not keep the link alive.
        FValidators.ChangeOfID(id, [&client](TValidator& v) {
            v.Enable = true;
            v.Online = true;
            v.Client = client;
        });
        return 0;
    } catch (...) {
        return -1;
    }
}

void TConsensusCore2::EventConnect(const std::shared_ptr<IClient>& AClient) {
    try {
        if (!AClient || !CheckValidator() || !Active()) return;
        const std::stop_token stop = FLifeStop.get_token();
        const uint64_t id = AClient->GetID();
        if (id != 0 && FValidators.IndexOfID(id) >= 0) {
            const uint64_t defaultOrator = FDefaultOratorID.load();
            if (defaultOrator != 0 && id == defaultOrator && !DefaultOrator()) {
                SetOratorInf(DefaultOratorRecord());
                FIDIteration.store(0);
                if (FParts.Handler) FParts.Handler->DoSendStartPacket();
            }
            FValidators.ChangeOfID(id, [&AClient](TValidator& v) {
                if (v.Client.lock() != AClient) v.Client = AClient;
            });
        }
        if (!Pause(ScaledMillis(EngineTimes::EventConnectFirstMs), stop)) return;
        const uint64_t idNow = AClient->GetID();
        if (idNow != 0 && FValidators.IndexOfID(idNow) >= 0) {
            if (!Pause(ScaledMillis(EngineTimes::EventConnectSecondMs), stop)) return;
            SendToClient2(AClient, FrameBytes(NetPacketNodeConnect(OwnNodeInfo())));
        }
    } catch (const std::exception& e) {
        Msg(std::string("TConsensusCore2.EventConnect ERROR: ") + e.what(), tcAlert);
    } catch (...) {
        Msg("TConsensusCore2.EventConnect ERROR: ", tcAlert);
    }
}

// Handles a lost link in two steps: first the transaction round or the loss of the default orator,
// then the quorum or the current orator. Exceptions in the first step are swallowed so that the
// second still runs.
void TConsensusCore2::EventDisconnect(const std::shared_ptr<IClient>& AClient, bool) {
    if (!AClient || !CheckValidator()) return;
    const uint64_t id = AClient->GetID();
    // With id 0 excluded, the comparison with defaultOrator below cannot match while no default
    // orator is set.
    if (id == 0) return;
    const uint64_t defaultOrator = FDefaultOratorID.load();
    try {
        if (Orator() && defaultOrator != 0 && id != defaultOrator) {
            // The orator does not wait for the transactions of a lost validator.
            TTXData empty;
            empty.SetData(id, FIDIteration.load(), {});
            // The entry is built first, so the lock covers only the insertion.
            std::lock_guard lock(FCSArrayTXData);
            FArrayTXData.Add(empty);
        } else if (id == defaultOrator) {
            // Without the default orator the enabled ids no longer hold, so the list is emptied
            // before the orator is set back to the default record.
            ClearIDList(TIDList::Enable);
            SetOratorInf(DefaultOratorRecord());
        }
    } catch (...) {
    }
    if (DefaultOrator() && defaultOrator != 0) {
        // Reached only on the default orator itself; an id that was not enabled changes nothing
        // here.
        if (InIDList(TIDList::Enable, id)) {
            std::lock_guard lock(FCSManagment);
            try {
                if (id == FOratorID.load()) {
                    // The iteration moves on before the default orator takes over from the lost
                    // one. A lost orator outside the white list is also banned until UpkeepPass
                    // empties the black list.
                    NextIteration();
                    if (!InIDList(TIDList::White, id)) {
                        AddToIDList(TIDList::Black, id);
                        Msg(" WARNING. Add to BlackList IDNode: " + std::to_string(id), tcAlert);
                    }
                    SetOratorInf(DefaultOratorRecord());
                } else {
                    // Marks the lost id for the current step and those after it: CurrentStep 3
                    // covers 3 to 6, and 0 starts at 1. Earlier steps keep their marks.
                    for (int32_t step = std::max(FQuorumList.CurrentStep, 1); step <= 6; ++step)
                        FQuorumList.SetIDStep(step, id, 2);
                }
            } catch (const std::exception& e) {
                Msg(std::string("TConsensusCore2.EventDisconnect ERROR: ") + e.what(), tcError);
            }
        }
    } else if (id == FOratorID.load()) {
        // On other nodes, losing the current orator means falling back to the default one.
        SetOratorInf(DefaultOratorRecord());
    }
}

// Only logs the block count; the download result is ignored and no consensus state changes.
void TConsensusCore2::EventEndDownloadBlocks(bool) {
    if (!CheckValidator()) return;
    Msg("End download blocks. MainChainCount: " + std::to_string(GetLastBlock()), tcSuccesful);
}
