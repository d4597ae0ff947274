// The orator step machine, pass by pass on a manual clock.
#include "EngineFakes.h"
#include "consensus/EngineTimes.h"

namespace {

class StepMachine : public EngineTest {
protected:
    // A fresh engine, its own default orator, validators 7 and 9 linked, the
    // orator draw always naming the second enabled id.
    void Restart() {
        engine.reset();
        ActivateAsDefaultOrator();
        Engine().SetOratorDraw([](uint32_t) { return 1u; });
        Engine().ManagmentStart();
    }
    void SetUp() override { Restart(); }
    void Pass() { Engine().ManagmentPass(); }
    int Step() { return Engine().CurrentStep(); }
    // Every row of the quorum done at the step, as the replies would mark it.
    void FlagAll(int AStep) {
        for (const TVInf& row : Engine().QuorumList().Quorum) Engine().SetQuorumStep(AStep, row.ID, 1);
    }
    // From step 0 to AStep with 5 and 7 enabled and 7 the orator (with only 5
    // enabled, 5), each step left through its flags; the step mark is then
    // the current time.
    void ToStep(int AStep, bool AWithSeven = true) {
        ASSERT_EQ(Step(), 0);
        Pass();  // step 0: asks who takes part
        if (AStep == 1) return;
        if (AWithSeven) Engine().AddToIDList(TIDList::Enable, 7);
        clock.Advance(EngineTimes::Step1WaitMs + 1);
        Pass();
        for (int s = 2; s < AStep; ++s) {
            FlagAll(s);
            Pass();
        }
        ASSERT_EQ(Step(), AStep);
    }
};

}  // namespace

TEST_F(StepMachine, EachStepAdvancesOnItsFlagsOrItsTimeOut) {
    const struct {
        int step;
        bool byTimeout;
        int64_t limit;
        int next;
    } rows[] = {
        {1, true, EngineTimes::Step1WaitMs, 2},
        {2, false, 0, 3},
        {2, true, EngineTimes::StepTimeoutMs, 3},
        {3, false, 0, 4},
        {3, true, EngineTimes::StepTimeoutMs, 4},
        {4, false, 0, 5},
        {4, true, EngineTimes::StepTimeoutMs, 5},
        {5, false, 0, 6},
        {5, true, EngineTimes::StepTimeoutMs, 6},
        {6, false, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("step " + std::to_string(row.step) + (row.byTimeout ? " by time-out" : " by flags"));
        Restart();
        ToStep(row.step);
        const uint64_t iteration = Engine().IDIteration();
        if (row.byTimeout) {
            clock.Advance(row.limit);
            Pass();
            EXPECT_EQ(Step(), row.step);
            clock.Advance(1);
        } else {
            Pass();
            EXPECT_EQ(Step(), row.step);
            FlagAll(row.step);
        }
        Pass();
        EXPECT_EQ(Step(), row.next);
        // Only leaving step 5 closes the iteration.
        EXPECT_EQ(Engine().IDIteration(), iteration + (row.step == 5 ? 1 : 0));
        // An orator that let step 5 run out is black-listed.
        EXPECT_EQ(Engine().InIDList(TIDList::Black, 7), row.step == 5 && row.byTimeout);
    }
}

TEST_F(StepMachine, OneIterationSendsEachStepPacketOnce) {
    ToStep(2);
    for (int s = 2; s <= 6; ++s) {
        FlagAll(s);
        Pass();
    }
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(links[7]->Types(), (std::vector<uint16_t>{tpGetNodeEnable, tpOratorInfo, tpEnableValList, tpGetTransaction,
                                                        tpGetBlock, tpNextIteration}));
    // The block request goes to the orator alone.
    EXPECT_EQ(links[9]->Types(), (std::vector<uint16_t>{tpGetNodeEnable, tpOratorInfo, tpEnableValList,
                                                        tpGetTransaction, tpNextIteration}));
    // The enabled list went out with its orator.
    const TNetPacket list = UnwrapFrame(links[9]->Sent()[2]);
    const TArrayOfUInt64 enabled = TConsensusCore2::NetPacketEnableValList(list);
    EXPECT_EQ(enabled.Data, (std::vector<uint64_t>{Self, 7}));
    EXPECT_EQ(enabled.IDOrator, 7u);
}

TEST_F(StepMachine, StepOneWithoutEnabledValidatorsStartsTheNextIteration) {
    Pass();
    Engine().ClearIDList(TIDList::Enable);
    const uint64_t iteration = Engine().IDIteration();
    clock.Advance(EngineTimes::Step1WaitMs + 1);
    Pass();
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(Engine().IDIteration(), iteration + 1);
}

TEST_F(StepMachine, OratorChoice) {
    const std::vector<uint64_t> one{5}, two{5, 7}, three{5, 7, 9};
    // Draws in the given order, the last one repeated.
    auto fixed = [](std::vector<uint32_t> ADraws) {
        auto next = std::make_shared<size_t>(0);
        return TConsensusCore2::TDraw([ADraws, next](uint32_t) {
            const size_t at = std::min((*next)++, ADraws.size() - 1);
            return ADraws[at];
        });
    };
    // n = 1: the only one, every time.
    EXPECT_EQ(TConsensusCore2::ChooseOratorIndex(one, 5, fixed({0})), 0u);
    // n = 2: draws that keep naming the current orator give the other one.
    EXPECT_EQ(TConsensusCore2::ChooseOratorIndex(two, 5, fixed({0})), 1u);
    EXPECT_EQ(TConsensusCore2::ChooseOratorIndex(two, 7, fixed({1})), 0u);
    // n = 3: (k + 3) mod 3 is k, so the current orator is chosen again.
    EXPECT_EQ(TConsensusCore2::ChooseOratorIndex(three, 7, fixed({1})), 1u);
    // A later draw that names another validator is taken.
    EXPECT_EQ(TConsensusCore2::ChooseOratorIndex(three, 7, fixed({1, 1, 2})), 2u);
    EXPECT_EQ(TConsensusCore2::ChooseOratorIndex(three, 5, fixed({2})), 2u);
    // At most five draws after the first, each after a pause.
    int draws = 0;
    const int64_t before = platform::UnixMillisNow();
    TConsensusCore2::ChooseOratorIndex(three, 7, [&draws](uint32_t) {
        ++draws;
        return 1u;
    });
    EXPECT_EQ(draws, 6);
    EXPECT_EQ(platform::UnixMillisNow() - before, 5 * EngineTimes::OratorDrawMs);
}

TEST_F(StepMachine, WithOnlyItselfEnabledTheDefaultOratorIsOratorEveryIteration) {
    Engine().SetOratorDraw({});
    for (int i = 0; i < 3; ++i) {
        Pass();
        clock.Advance(EngineTimes::Step1WaitMs + 1);
        Pass();
        EXPECT_TRUE(Engine().Orator());
        // As its own orator it waits in step 5 for the flags, not the time.
        for (int s = 2; s <= 4; ++s) {
            FlagAll(s);
            Pass();
        }
        clock.Advance(EngineTimes::StepTimeoutMs + 1);
        Pass();
        EXPECT_EQ(Step(), 5);
        FlagAll(5);
        Pass();
        FlagAll(6);
        Pass();
        ASSERT_EQ(Step(), 0);
    }
}

TEST_F(StepMachine, StallCheckRestartsAndBlackListsOnlyAnOrdinaryOrator) {
    const struct {
        const char* name;
        bool whiteListed;
        bool selfOrator;
        bool blackListed;
    } rows[] = {
        {"ordinary orator", false, false, true},
        {"white-listed orator", true, false, false},
        {"the default orator itself", false, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Restart();
        if (row.whiteListed) Engine().AddToIDList(TIDList::White, 7);
        ToStep(6, !row.selfOrator);  // waiting for the closing flags, which have no time-out
        EXPECT_EQ(Engine().Orator(), row.selfOrator);
        const uint64_t iteration = Engine().IDIteration();
        clock.Advance(EngineTimes::StallMs);
        Pass();
        EXPECT_EQ(Step(), 6);
        clock.Advance(1);
        Pass();
        EXPECT_EQ(Step(), 0);
        EXPECT_EQ(Engine().IDIteration(), iteration + 1);
        EXPECT_EQ(Engine().InIDList(TIDList::Black, 7), row.blackListed);
        EXPECT_EQ(links[7]->Disconnects(), row.blackListed ? 1 : 0);
        EXPECT_FALSE(Engine().InIDList(TIDList::Black, Self));
    }
}

TEST_F(StepMachine, StepFiveLimitGrowsWithTheAnnouncedBlocksWithoutWrapping) {
    EXPECT_EQ(EngineTimes::Step5LimitMs(0), 15000);
    EXPECT_EQ(EngineTimes::Step5LimitMs(1000), 615000);
    EXPECT_EQ(EngineTimes::Step5LimitMs(100000), 60015000);
    EXPECT_EQ(EngineTimes::Step5LimitMs(UINT32_MAX), 15000 + 600 * int64_t{UINT32_MAX});

    ToStep(5);
    Engine().AddWaitBlocksCount(1000);
    clock.Advance(615000);
    Pass();
    EXPECT_EQ(Step(), 5);  // neither the step limit nor the stall check yet
    clock.Advance(1);
    Pass();
    EXPECT_EQ(Step(), 6);
}

TEST_F(StepMachine, AnnouncedBlocksSaturateAndNegativeCountsAddNothing) {
    Engine().AddReceivedWaitBlocks(0x8000'0000u);
    Engine().AddReceivedWaitBlocks(UINT32_MAX);  // -1 as sent
    EXPECT_EQ(Engine().WaitBlocksCount(), 0u);
    Engine().AddReceivedWaitBlocks(0x7FFF'FFFFu);
    Engine().AddReceivedWaitBlocks(0x7FFF'FFFFu);
    Engine().AddReceivedWaitBlocks(0x7FFF'FFFFu);
    EXPECT_EQ(Engine().WaitBlocksCount(), UINT32_MAX);
}

TEST_F(StepMachine, IterationLimitsFollowTheTimeDivisor) {
    platform::SetTimeDivisor(10);
    EXPECT_EQ(EngineTimes::Step5LimitMs(1000), 61500);
    Pass();
    Engine().AddToIDList(TIDList::Enable, 7);
    clock.Advance(EngineTimes::Step1WaitMs / 10 + 1);
    Pass();
    EXPECT_EQ(Step(), 2);
    platform::SetTimeDivisor(1);
}

TEST_F(StepMachine, OnlyTheDefaultOratorStepsButEveryNodeKeepsItsTitle) {
    Restart();
    engine.reset();
    config.FConnectTo = {"10.0.0.1"};  // another node is the default orator
    TConsensusCore2& e = Engine();
    e.GetQMs();
    ASSERT_EQ(e.Activate(), TConsensusCore2::TActivation::Running);
    ASSERT_FALSE(e.DefaultOrator());
    e.ManagmentStart();
    console->title.clear();
    e.ManagmentPass();
    EXPECT_EQ(e.CurrentStep(), 0);
    EXPECT_EQ(e.Managment(1), -1);
    EXPECT_FALSE(console->title.empty());
}
