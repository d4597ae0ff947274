// When the weekly reward run is due, on a clock the test sets.
#include <gtest/gtest.h>

#include "AppCore/Config.h"
#include "FacadeFixture.h"
#include "facade/MiningSchedule.h"

namespace {

constexpr int64_t kHour = 3600;
// Saturday 2026-12-19 00:00:00 UTC.
constexpr int64_t kSaturday = 1797638400;

// Config is moved out and so starts empty; a test sets its own, and the saved one returns at the
// end.
struct MiningScheduleTest : FacadeFixture {
    std::unique_ptr<TConfig> savedConfig = std::move(Config);
    ~MiningScheduleTest() override { Config = std::move(savedConfig); }

    // Empty chains.
    void Fresh() {
        core.reset();
        std::filesystem::remove_all(Paths.load()->GetPathBlockChain());
        std::filesystem::remove_all(Paths.load()->GetPathFastIndex());
        std::filesystem::create_directories(Paths.load()->GetPathBlockChain());
        Reopen();
    }
    // A reward run recorded at ATime (its block's header time).
    void RunAt(int64_t ATime) {
        clock.Set(ATime * 1000);
        Mined(1, 0, ATime);
    }
};

}  // namespace

// On the main and test networks 168 hours are needed on a Friday, while 150 are enough on a
// Saturday; LABNET needs 168 even on a Saturday. A run from Saturday 12:00 is 156 hours old when
// the next Saturday begins, so it falls due at that second and not one before. Distance counts
// without its sign: a run 200 hours ahead makes a new one due, while the row named 100 hours ahead
// lies 90 from its present time and does not.
TEST_F(MiningScheduleTest, ARunIsDueAfterTheIntervalOfTheDayOnMainAndTestNetworks) {
    struct Case {
        const char* name;
        TNET net;
        int64_t lastRun;  // 0: only the genesis block
        int64_t now;
        bool due;
    } cases[] = {
        {"genesis only, at the start time", TNET::MAINNET, 0, MiningScheduleStart, false},
        {"genesis only, just after the start time", TNET::TESTNET, 0, MiningScheduleStart + 1, true},
        {"150 hours on a Saturday", TNET::MAINNET, kSaturday + 10 * kHour - 150 * kHour, kSaturday + 10 * kHour, true},
        {"150 hours on a Friday", TNET::MAINNET, kSaturday - 14 * kHour - 150 * kHour, kSaturday - 14 * kHour, false},
        {"a Saturday 12:00 run, the next Friday's last second", TNET::TESTNET, kSaturday - 156 * kHour,
         kSaturday - 1, false},
        {"a Saturday 12:00 run, 156 hours later", TNET::TESTNET, kSaturday - 156 * kHour, kSaturday, true},
        {"167 hours on a Friday", TNET::MAINNET, kSaturday - kHour - 167 * kHour, kSaturday - kHour, false},
        {"168 hours on a Friday", TNET::MAINNET, kSaturday - kHour - 168 * kHour, kSaturday - kHour, true},
        {"a run 200 hours ahead", TNET::MAINNET, kSaturday - kHour + 200 * kHour, kSaturday - kHour, true},
        {"a run 100 hours ahead", TNET::MAINNET, kSaturday + 100 * kHour, kSaturday + 10 * kHour, false},
        {"LABNET, 150 hours on a Saturday", TNET::LABNET, kSaturday - 150 * kHour, kSaturday, false},
        {"LABNET, 167 hours", TNET::LABNET, kSaturday - 167 * kHour - 1, kSaturday, false},
        {"LABNET, 168 hours", TNET::LABNET, kSaturday - 168 * kHour, kSaturday, true},
        {"LABNET, genesis only", TNET::LABNET, 0, 1000, false},
        {"LABNET, genesis only, a week on", TNET::LABNET, 0, 168 * kHour, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Recorded runs would otherwise carry over, and the genesis-only rows need chains without
        // one.
        Fresh();
        if (c.lastRun != 0) RunAt(c.lastRun);
        Config = std::make_unique<TConfig>();
        Config->FTypeNet = c.net;
        // RunAt has moved the clock, so the row's own time is set after it, in milliseconds.
        clock.Set(c.now * 1000);
        EXPECT_EQ(facade().NeedCalcMine(), c.due);
    }
}

TEST_F(MiningScheduleTest, WithoutAConfigurationNoRunIsDue) {
    Config.reset();
    clock.Set(kSaturday * 1000);
    EXPECT_FALSE(facade().NeedCalcMine());
    // IsMiningDue, asked directly with a last run at 0, needs no configuration and finds the run
    // due, so the refusal above is NeedCalcMine's own.
    EXPECT_TRUE(IsMiningDue(0));
}
