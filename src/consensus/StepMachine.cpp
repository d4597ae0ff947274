// The orator step machine: the default orator drives each iteration through
// steps 0 to 6 and every node keeps its title up to date.
#include <random>

#include "consensus/ConsensusCore.h"
#include "consensus/EngineTimes.h"
#include "net/IClient.h"
#include "platform/Clock.h"

using platform::ScaledMillis;

namespace {
// ABound must be at least 1, as 0 - 1 would wrap to the largest uint32_t. The generator is per
// thread, so draws need no lock.
uint32_t UniformDraw(uint32_t ABound) {
    thread_local std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<uint32_t>(0, ABound - 1)(engine);
}
// Keeps the low 32 bits: 4294967301 (2^32 + 5) gives 5, and a set bit 31 gives a negative number.
int32_t Low32(uint64_t AValue) { return static_cast<int32_t>(static_cast<uint32_t>(AValue)); }
}  // namespace

// Takes the lock under which StepOne reads FDraw. An empty ADraw brings back UniformDraw.
void TConsensusCore2::SetOratorDraw(TDraw ADraw) {
    std::lock_guard lock(FCSManagment);
    FDraw = std::move(ADraw);
}

// The limit itself does not count as passed: with the mark at 1000 and AMillis 500, 1500 is false
// and 1501 true.
bool TConsensusCore2::StepOlderThan(int64_t AMillis) const {
    return platform::UnixMillisNow() > FStepMark.load() + AMillis;
}

void TConsensusCore2::DoManagment(std::stop_token AStop) {
    if (!Pause(ScaledMillis(EngineTimes::ManagmentStartMs), AStop)) return;
    ManagmentStart();
    while (Active() && !AStop.stop_requested()) {
        ManagmentPass(AStop);
        if (!Pause(ScaledMillis(EngineTimes::ManagmentPassMs), AStop)) break;
    }
}

// Both marks start at the present, so the step limits and the first ban list reload are counted
// from here.
void TConsensusCore2::ManagmentStart() {
    const int64_t now = platform::UnixMillisNow();
    FStepMark.store(now);
    FBanMark.store(now);
    std::lock_guard lock(FCSManagment);
    FQuorumList.Clear();
    FQuorumList.Init(FValID.load(), Low32(FIDIteration.load()), 0);
}

void TConsensusCore2::ManagmentPass(const std::stop_token& AStop) {
    if (DefaultOrator()) {
        // RunStep expects this lock to be held. NextIteration takes it again on the same thread,
        // below and inside StepOne, so FCSManagment has to be recursive.
        std::lock_guard lock(FCSManagment);
        try {
            RunStep(AStop);
        } catch (...) {
            // A step that throws abandons the iteration: the next pass starts at step 0 under a
            // new number.
            NextIteration();
        }
    }
    // The role is asked again because it may have changed during the step. The scope above has
    // ended, so StallCheck runs without its lock.
    if (DefaultOrator()) {
        StallCheck();
        const int64_t now = platform::UnixMillisNow();
        if (now > FBanMark.load() + ScaledMillis(EngineTimes::BanReloadMs)) {
            FBanList.RefreshBanList();
            FBanMark.store(now);
        }
    }
    SetConsoleHeader();
}

void TConsensusCore2::NextIteration() {
    std::lock_guard lock(FCSManagment);
    FQuorumList.CurrentStep = 0;
    FIDIteration.fetch_add(1);
    FStepMark.store(platform::UnixMillisNow());
}

// Unlike NextIteration, this leaves FStepMark alone, so time already counted towards the limits
// goes on counting.
void TConsensusCore2::IncIDIteration() {
    std::lock_guard lock(FCSManagment);
    FQuorumList.CurrentStep = 0;
    FIDIteration.fetch_add(1);
}

int32_t TConsensusCore2::CurrentStep() {
    std::lock_guard lock(FCSManagment);
    return FQuorumList.CurrentStep;
}

// Returns a copy made under the lock, which the caller can read without holding it.
TQuorumList TConsensusCore2::QuorumList() {
    std::lock_guard lock(FCSManagment);
    return FQuorumList;
}

void TConsensusCore2::SetQuorumStep(int32_t AStep, uint64_t AID, uint8_t AState) {
    std::lock_guard lock(FCSManagment);
    FQuorumList.SetIDStep(AStep, AID, AState);
}

// Returns an index below the list size, or 0 for a list of one or none. It redraws while the
// current orator comes up, up to OratorDrawTries times.
size_t TConsensusCore2::ChooseOratorIndex(const std::vector<uint64_t>& AIDs, uint64_t ACurrentOrator,
                                          const TDraw& ADraw, const std::stop_token& AStop) {
    const size_t n = AIDs.size();
    if (n <= 1) return 0;
    size_t k = 0;
    try {
        const TDraw& draw = ADraw ? ADraw : TDraw(UniformDraw);
        k = draw(static_cast<uint32_t>(n)) % n;
        for (int i = 0; i < EngineTimes::OratorDrawTries && AIDs[k] == ACurrentOrator; ++i) {
            Pause(EngineTimes::OratorDrawMs, AStop);
            k = draw(static_cast<uint32_t>(n)) % n;
        }
        // After the last try the index moves three places on: 3 in a list of 5 becomes (3 + 3) % 5
        // = 1.
        if (AIDs[k] == ACurrentOrator) k = (k + 3) % n;
    } catch (...) {
    }
    return k;
}

void TConsensusCore2::StepOne(const std::stop_token& AStop) {
    if (!StepOlderThan(ScaledMillis(EngineTimes::Step1WaitMs))) return;
    const std::vector<uint64_t> ids = IDList(TIDList::Enable).Data;
    if (ids.empty()) {
        NextIteration();
        return;
    }
    // Step 0 emptied the rows, so the table is built here from the validators enabled during the
    // wait. Add comes before SetIDStep, which marks existing rows only.
    for (const uint64_t id : ids) {
        TVInf row;
        row.ID = id;
        FQuorumList.Add(row);
        FQuorumList.SetIDStep(1, id, 1);
    }
    const size_t k = ChooseOratorIndex(ids, OratorID(), FDraw, AStop);
    FQuorumList.SetIDStep(1, ids[k], 1);
    // Must precede Managment(2), which builds its frame from GetOratorInf().
    SetOratorInf(FValidators.ValidatorOfID(ids[k]).ValInf);
    FQuorumList.CurrentStep = 2;
    Managment(2);
    FStepMark.store(platform::UnixMillisNow());
}

// Handles the current step once and returns; a wait is a break that leaves CurrentStep for the
// next pass. In steps 2 to 4 a timeout advances just as a full set of answers does.
void TConsensusCore2::RunStep(const std::stop_token& AStop) {
    const int64_t stepLimit = ScaledMillis(EngineTimes::StepTimeoutMs);
    auto advance = [this](int32_t ANext) {
        FQuorumList.CurrentStep = ANext;
        Managment(ANext);
        FStepMark.store(platform::UnixMillisNow());
    };
    switch (FQuorumList.CurrentStep) {
        case 0: {
            FQuorumList.Init(FValID.load(), Low32(FIDIteration.load()), 0);
            FWaitBlocksCount.store(0);
            FQuorumList.CurrentStep = 1;
            Managment(1);
            {
                // This node's id goes in after Managment(1), which clears the same list and would
                // drop it.
                std::lock_guard lock(FCSState);
                FEnableValList.Clear();
                FEnableValList.IDIter = FIDIteration.load();
                FEnableValList.Add(FValID.load());
            }
            FStepMark.store(platform::UnixMillisNow());
            break;
        }
        case 1: StepOne(AStop); break;
        case 2:
            if (FQuorumList.CheckStep(2) || StepOlderThan(stepLimit)) {
                {
                    std::lock_guard lock(FCSState);
                    // Set before advance(3), since Managment(3) sends this list.
                    FEnableValList.IDOrator = FOratorID.load();
                    FCountValidators.store(static_cast<uint16_t>(FEnableValList.Data.size()));
                }
                advance(3);
            }
            break;
        case 3:
            if (FQuorumList.CheckStep(3) || StepOlderThan(stepLimit)) advance(4);
            break;
        case 4:
            if (FQuorumList.CheckStep(4) || StepOlderThan(stepLimit)) advance(5);
            break;
        case 5: {
            const bool flags = FQuorumList.CheckStep(5);
            // Without all answers, the step ends only when another node is orator and the limit
            // has passed. If this node is the orator itself, it goes on waiting until StallCheck
            // steps in.
            if (!flags && (Orator() || !StepOlderThan(EngineTimes::Step5LimitMs(FWaitBlocksCount.load())))) break;
            const uint64_t orator = FOratorID.load();
            if (!flags && !InIDList(TIDList::White, orator)) AddToIDList(TIDList::Black, orator);
            FQuorumList.CurrentStep = 6;
            // Raised before Managment(6), whose frame carries the new number: iteration 41
            // announces 42.
            FIDIteration.fetch_add(1);
            Managment(6);
            FStepMark.store(platform::UnixMillisNow());
            break;
        }
        case 6:
            // No time limit here; StallCheck ends a step 6 that stays incomplete. The number was
            // already raised in step 5, so only the step is reset.
            if (FQuorumList.CheckStep(6)) {
                FQuorumList.CurrentStep = 0;
                FStepMark.store(platform::UnixMillisNow());
            }
            break;
        default: break;
    }
}

// Acts only once both limits have passed, so the longer one decides. The iteration is then dropped
// whether or not an orator was black-listed.
void TConsensusCore2::StallCheck() {
    if (!StepOlderThan(ScaledMillis(EngineTimes::StallMs)) ||
        !StepOlderThan(EngineTimes::Step5LimitMs(FWaitBlocksCount.load())))
        return;
    const uint64_t orator = FOratorID.load();
    const uint64_t defaultOrator = FDefaultOratorID.load();
    if (defaultOrator != 0 && orator != defaultOrator && !InIDList(TIDList::White, orator)) {
        // lock() gives null when the connection object is gone; the orator is black-listed either
        // way.
        if (const std::shared_ptr<IClient> client = FValidators.ValidatorOfID(orator).Client.lock())
            client->Disconnect(false);
        AddToIDList(TIDList::Black, orator);
    }
    NextIteration();
}

int32_t TConsensusCore2::Managment(int32_t AStep) {
    if (!DefaultOrator()) return -1;
    TNetPacket frame;
    switch (AStep) {
        case 1:
            {
                std::lock_guard lock(FCSState);
                FEnableValList.Clear();
                FEnableValList.IDIter = FIDIteration.load();
            }
            frame = NetPacketGetNodeEnable(0);
            break;
        case 2: frame = NetPacketOratorInfo(GetOratorInf()); break;
        case 3: frame = NetPacketEnableValList(IDList(TIDList::Enable)); break;
        case 4: frame = NetPacketGetTransaction(0); break;
        // Only the orator is asked for the block, so this case returns before the broadcast below.
        case 5: SendToOrator(FrameBytes(NetPacketGetBlock(0))); return AStep;
        case 6: frame = NetPacketNextIteration(FIDIteration.load()); break;
        default: return -1;
    }
    SendToAllValidators(FrameBytes(std::move(frame)));
    return AStep;
}
