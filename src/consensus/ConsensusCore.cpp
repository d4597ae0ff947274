/*
 * Builds and tears down the consensus engine, runs its two worker threads and guards the state
 * they share with the packet handlers. FCSState covers the keys, the orator records, the id lists
 * and the latest batch, while the ids, flags and counters are atomics that can be read without it.
 * Chain queries go through FCS2 and turn exceptions into a neutral value. A new default orator
 * enters through SetDefaultOratorInf, which resets the iteration, stores the record and then makes
 * the same node orator.
 */
#include "consensus/ConsensusCore.h"

#include <algorithm>

#include "AppCore/Notifyer.h"
#include "consensus/DefaultKeys.h"
#include "consensus/EngineTimes.h"
#include "consensus/WireDateTime.h"
#include "platform/Clock.h"
#include "platform/Pause.h"
#include "platform/Console.h"
#include "wallet/WalletCore.h"

// Delegates with empty keys and then fills them from the configuration folder. The object counts
// as constructed once the delegate returns, so an exception while reading the keys still runs the
// destructor.
TConsensusCore2::TConsensusCore2(TEngineParts AParts, TConfig& AConfig, platform::MainQueue& AQueue)
    : TConsensusCore2(std::move(AParts), AConfig, TPrivKey{}, TPubKey2{}, AQueue) {
    TKeyPair keys = ReadDefaultKeys(TConfig::ConfigDirectory());
    SetKeys(std::move(keys.PrK), std::move(keys.PbK));
}

TConsensusCore2::TConsensusCore2(TEngineParts AParts, TConfig& AConfig, TPrivKey APrK, TPubKey2 APbK,
                                 platform::MainQueue& AQueue)
    : FParts(std::move(AParts)),
      FConfig(AConfig),
      FQueue(AQueue),
      FStartTime(platform::UnixMillisNow()),
      FTimeStart(FStartTime),
      FIterationShared(std::make_shared<std::atomic<uint64_t>>(0)),
      FIDIteration(*FIterationShared),
      FValID(WalletID.load()),
      FBanList({}, {}),
      FValidators(WalletID.load()) {
    FMainChainCount.store(GetLastBlock());
    SetKeys(std::move(APrK), std::move(APbK));
}

// Order matters: the stop requests and flags come first, then the threads and broadcasts are dealt
// with, and only then are the lists cleared.
TConsensusCore2::~TConsensusCore2() {
    FLifeStop.request_stop();
    FEnable.store(false);
    FActive.store(false);
    StopThreads();
    ReapBroadcasts(true);
    {
        std::lock_guard lock(FCSManagment);
        FQuorumList.Clear();
    }
    FValidators.Clear();
    FCountValidators.store(0);
}

void TConsensusCore2::StopThreads() {
    std::lock_guard lock(FCSThreads);
    // Both threads are asked to stop before either is joined, so they wind down side by side.
    FActiveThread.request_stop();
    FManagmentThread.request_stop();
    // A thread cannot join itself, so a call made from one of the two skips its own.
    for (std::jthread* t : {&FActiveThread, &FManagmentThread})
        if (t->joinable() && t->get_id() != std::this_thread::get_id()) t->join();
}

bool TConsensusCore2::Pause(int64_t AMillis, const std::stop_token& AStop) { return platform::Pause(AMillis, AStop); }

// Both halves are replaced under one lock hold, so no reader gets in between the two assignments.
void TConsensusCore2::SetKeys(TPrivKey APrK, TPubKey2 APbK) {
    std::lock_guard lock(FCSState);
    FPrK = std::move(APrK);
    FPbK = std::move(APbK);
}

TPrivKey TConsensusCore2::PrivKey() const {
    std::lock_guard lock(FCSState);
    return FPrK;
}

TPubKey2 TConsensusCore2::PubKey() const {
    std::lock_guard lock(FCSState);
    return FPbK;
}

// ---- Properties ----

void TConsensusCore2::SetActive(bool AValue) {
    try {
        // The returned list is dropped; the call is made to refresh FaQMs.
        GetQMs();
        // A node that fails the check is switched off whatever AValue says, and loses its enabled
        // flag too.
        if (!CheckValidator()) {
            FEnable.store(false);
            FActive.store(false);
            std::lock_guard lock(FCSThreads);
            FActiveThread.request_stop();
            FManagmentThread.request_stop();
            return;
        }
        std::unique_lock lock(FCSThreads);
        // Switching off only requests the stop and returns without waiting. The threads are joined
        // at the next activation or in the destructor.
        if (!AValue) {
            FActive.store(false);
            FActiveThread.request_stop();
            FManagmentThread.request_stop();
            return;
        }
        if (FActive.load()) return;
        const auto self = std::this_thread::get_id();
        // The joins below would make a worker thread wait for itself, so a reactivation from
        // inside one is ignored.
        if (FActiveThread.get_id() == self || FManagmentThread.get_id() == self) return;
        // Threads of an earlier activation may still be leaving their loops.
        FActiveThread.request_stop();
        FManagmentThread.request_stop();
        if (FActiveThread.joinable()) FActiveThread.join();
        if (FManagmentThread.joinable()) FManagmentThread.join();
        // Set before the threads start, so that they find the engine already active.
        FActive.store(true);
        FActiveThread = std::jthread([this](std::stop_token stop) { DoActive(stop); });
        Pause(EngineTimes::ThreadStartMs);
        FManagmentThread = std::jthread([this](std::stop_token stop) { DoManagment(stop); });
        Pause(EngineTimes::ThreadStartMs);
    } catch (...) {
    }
}

void TConsensusCore2::SetEnable(bool AValue) {
    try {
        // Setting the current value again does nothing. A real change is also copied into this
        // node's own entry in FValidators.
        if (!CheckValidator() || AValue == FEnable.load()) return;
        FEnable.store(AValue);
        FValidators.ChangeOfID(FValID.load(), [AValue](TValidator& v) { v.Enable = AValue; });
    } catch (...) {
    }
}

std::string TConsensusCore2::ServerIPv4() const {
    std::lock_guard lock(FCSState);
    return FServerIPv4;
}

void TConsensusCore2::SetServerIPv4(std::string AValue) {
    std::lock_guard lock(FCSState);
    FServerIPv4 = std::move(AValue);
}

bool TConsensusCore2::Orator() const {
    const uint64_t id = FValID.load();
    // An id of 0 never counts as orator, even while FOratorID is 0 as well.
    return id != 0 && FOratorID.load() == id;
}

bool TConsensusCore2::DefaultOrator() const {
    const uint64_t id = FValID.load();
    return id != 0 && FDefaultOratorID.load() == id;
}

// Works on a by-value copy, so the stored record keeps its own time and iteration; OratorRecord
// and DefaultOratorRecord return it unstamped.
TNodeInf TConsensusCore2::Stamped(TNodeInf ARecord) const {
    ARecord.TimeStamp = WireNow();
    ARecord.IDIteration = FIDIteration.load();
    return ARecord;
}

TNodeInf TConsensusCore2::GetOratorInf() const { return Stamped(OratorRecord()); }

TNodeInf TConsensusCore2::GetDefaultOratorInf() const { return Stamped(DefaultOratorRecord()); }

TNodeInf TConsensusCore2::OratorRecord() const {
    std::lock_guard lock(FCSState);
    return FOratorInf;
}

TNodeInf TConsensusCore2::DefaultOratorRecord() const {
    std::lock_guard lock(FCSState);
    return FDefaultOrator;
}

void TConsensusCore2::SetOratorRecord(const TNodeInf& AValue) {
    std::lock_guard lock(FCSState);
    FOratorInf = AValue;
    // The id is mirrored in an atomic, which lets Orator compare it without taking FCSState.
    FOratorID.store(AValue.ID);
}

void TConsensusCore2::SetDefaultOratorRecord(const TNodeInf& AValue) {
    std::lock_guard lock(FCSState);
    FDefaultOrator = AValue;
    FDefaultOratorID.store(AValue.ID);
}

void TConsensusCore2::SetOratorInf(const TNodeInf& AValue) {
    try {
        if (!CheckValidator()) return;
        // Ignored without a message when the engine is inactive, the node is already orator or the
        // id is not a known validator.
        if (!Active() || FOratorID.load() == AValue.ID || FValidators.IndexOfID(AValue.ID) < 0) return;
        SetOratorRecord(AValue);
        // Tested after the record is stored, so the message reflects the new orator.
        if (Orator())
            Msg("* SetOrator: " + AValue.ToLiteString(), tcSuccesful);
        else
            Msg("SetOrator: " + AValue.ToLiteString(), tcAlert);
    } catch (...) {
    }
}

void TConsensusCore2::SetDefaultOratorInf(const TNodeInf& AValue) {
    std::lock_guard lock(FCSSetDefaultOrator);
    try {
        if (!CheckValidator()) return;
        std::shared_ptr<IClient> client;
        // The client stays null when a condition fails or the validator's connection is gone, and
        // both cases are refused below. The shared pointer then keeps the connection alive until
        // the end of the call.
        if (Active() && AValue.ID != 0 && AValue.ID != FDefaultOratorID.load() && FValidators.IndexOfID(AValue.ID) >= 0)
            client = FValidators.ValidatorOfID(AValue.ID).Client.lock();
        if (!client) {
            Msg("\r\n<<< NOT SetDefaultOratorInf: " + AValue.ToString() + " >>>" + "\r\n", tcError);
            return;
        }
        AddToIDList(TIDList::White, AValue.ID);
        // The iteration restarts before the record is seen, so a step machine
        // that starts stepping on it never stamps a step with the old number.
        FIDIteration.store(0);
        SetDefaultOratorRecord(AValue);
        // The default orator starts as orator too; nothing changes here if it already is.
        SetOratorInf(AValue);
        if (FParts.Net) FParts.Net->SetMainClient(client);
        Msg("SetDefaultOratorInf: " + AValue.ToLiteString(), tcAlert);
    } catch (...) {
    }
}

consensus::TNodeState TConsensusCore2::GetcsNodeState() {
    consensus::TNodeState state;
    state.SetState(FValID.load(), FEnable.load(), GetLastBlock(), GetMainLastblocHash());
    return state;
}

// ---- Queries into the chain facade ----

std::vector<uint64_t> TConsensusCore2::GetQMs() {
    std::lock_guard lock(FCSGetQMs);
    try {
        FaQMs = FParts.Chain ? FParts.Chain->GetQMs() : std::vector<uint64_t>{};
    } catch (...) {
        // A failed query empties the cached list rather than leaving the previous one in place.
        FaQMs.clear();
    }
    return FaQMs;
}

uint64_t TConsensusCore2::GetLastBlock() {
    if (!FParts.Chain) return 0;
    std::lock_guard lock(FCS2);
    try {
        const uint64_t count = FParts.Chain->MainChainCount();
        // Stored only on success: after a failure the caller gets 0 while FMainChainCount keeps
        // the last good value.
        FMainChainCount.store(count);
        return count;
    } catch (...) {
        return 0;
    }
}

THash32 TConsensusCore2::GetMainLastblocHash() {
    THash32 out;
    if (!FParts.Chain) return out;
    std::lock_guard lock(FCS2);
    try {
        const THash hash = FParts.Chain->GetMainLastblocHash();
        out.Size = static_cast<uint8_t>(THash::Size);
        out.Data = hash.ToBytes();
    } catch (...) {
        // Drops whatever was filled in before the exception, so the caller gets either a whole
        // hash or a cleared one.
        out.Clear();
    }
    return out;
}

TBytes TConsensusCore2::GetAllCacheTrx() {
    if (!FParts.Chain) return {};
    std::lock_guard lock(FCS2);
    try {
        return FParts.Chain->GetAllCacheTrx();
    } catch (const std::exception& e) {
        Msg(std::string("   ***   ERROR TConsensusCore.GetAllCacheTrx: ") + e.what(), tcError);
    } catch (...) {
        Msg("   ***   ERROR TConsensusCore.GetAllCacheTrx: ", tcError);
    }
    // Failure looks the same as an empty cache to the caller; only the console message tells them
    // apart.
    return {};
}

int32_t TConsensusCore2::GetAllCacheTrxCount() {
    if (!FParts.Chain) return -1;
    std::lock_guard lock(FCS2);
    try {
        const int32_t count = FParts.Chain->GetAllCacheTrxCount();
        FCacheTrxCount.store(count);
        return count;
    } catch (const std::exception& e) {
        Msg(std::string("   ***   ERROR TConsensusCore.GetAllCacheTrx: ") + e.what(), tcError);
    } catch (...) {
        Msg("   ***   ERROR TConsensusCore.GetAllCacheTrx: ", tcError);
    }
    // Here -1 marks a missing chain or a failure, as distinct from 0 for no transactions, and
    // FCacheTrxCount is left as it was.
    return -1;
}

void TConsensusCore2::DoConsensusStatus(uint8_t AStatus) {
    try {
        TEvents event;
        uint8_t value;
        switch (AStatus) {
            case 1: event = TEvents::nOnConsensusDisable, value = 4; break;
            case 2: event = TEvents::nOnConsensusWait, value = 5; break;
            case 3: event = TEvents::nOnConsensusEnable, value = 6; break;
            default: return;
        }
        // The parentheses matter: this makes eight bytes of the same value, so status 2 raises
        // nOnConsensusWait with eight bytes of 5. Braces would make a two-byte buffer.
        const TBytes data(8, value);
        Notifyer.DoEvent(event, data);
    } catch (...) {
    }
}

// ---- Shared state ----

TArrayOfUInt64& TConsensusCore2::ListOf(TIDList AList) {
    // The cast is sound because this overload runs only on a non-const object. Both overloads take
    // no lock; the callers below hold FCSState.
    return const_cast<TArrayOfUInt64&>(static_cast<const TConsensusCore2*>(this)->ListOf(AList));
}

const TArrayOfUInt64& TConsensusCore2::ListOf(TIDList AList) const {
    switch (AList) {
        case TIDList::Enable: return FEnableValList;
        case TIDList::White: return FWhiteListValidators;
        case TIDList::Black: return FBlackListValidators;
        case TIDList::Connected: break;
    }
    return FConnectedListValidators;
}

TArrayOfUInt64 TConsensusCore2::IDList(TIDList AList) const {
    // The caller gets a copy and can walk it without holding the lock.
    std::lock_guard lock(FCSState);
    return ListOf(AList);
}

bool TConsensusCore2::InIDList(TIDList AList, uint64_t AID) const {
    std::lock_guard lock(FCSState);
    return ListOf(AList).Exists(AID);
}

int32_t TConsensusCore2::AddToIDList(TIDList AList, uint64_t AID) {
    std::lock_guard lock(FCSState);
    return ListOf(AList).Add(AID);
}

void TConsensusCore2::ClearIDList(TIDList AList) {
    std::lock_guard lock(FCSState);
    ListOf(AList).Clear();
}

void TConsensusCore2::SetIDList(TIDList AList, const TArrayOfUInt64& AValue) {
    std::lock_guard lock(FCSState);
    ListOf(AList) = AValue;
}

void TConsensusCore2::AddWaitBlocksCount(uint32_t AValue) {
    uint32_t old = FWaitBlocksCount.load();
    uint32_t sum;
    do {
        // Saturates: 4294967290 plus 10 gives 4294967295. When another thread changes the counter
        // first, the failed exchange reloads old and the sum is worked out again.
        sum = old > UINT32_MAX - AValue ? UINT32_MAX : old + AValue;
    } while (!FWaitBlocksCount.compare_exchange_weak(old, sum));
}

void TConsensusCore2::AddReceivedWaitBlocks(uint32_t AValue) {
    // A count from the network is dropped whole from 0x80000000 upward; 0x7FFFFFFF is the largest
    // one added. Locally produced counts go straight to AddWaitBlocksCount without this limit.
    if (AValue < 0x8000'0000u) AddWaitBlocksCount(AValue);
}

TBytes TConsensusCore2::NewBlocks() const {
    std::lock_guard lock(FCSState);
    return FNewBlocks;
}

void TConsensusCore2::SetNewBlocks(TBytes AValue) {
    std::lock_guard lock(FCSState);
    FNewBlocks = std::move(AValue);
}
