#include "AppCore/Controller/TitleWatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppCore/Meta.h"
#include "platform/Console.h"
#include "ui/ConsoleTitle.h"

namespace {

// The rows pin the edge cases: an ID of 0 or of all ones prints as "-", uptime is truncated to
// whole seconds (59 min 59.999 s gives 00:59:59), and a block count of 0 is still printed because
// only an absent optional hides it.
TEST(TitleWatch, TitleText) {
    const std::string head = " | Node v" + GetVersion() + " LABNET";
    struct Case {
        TTitleFacts facts;
        std::string tail;
    } cases[] = {
        {{"LABNET", ~uint64_t{0}, 0, false, std::nullopt}, " [ID: -] [UpTime: 0 00:00:00]"},
        {{"LABNET", 0, 1000, false, std::nullopt}, " [ID: -] [UpTime: 0 00:00:01]"},
        {{"LABNET", 17, (3 * 86400 + 5 * 3600) * 1000LL, true, 42},
         " [ID: 17] [UpTime: 3 05:00:00] [API] [CntBlock: 42]"},
        {{"LABNET", 5, 59 * 60000 + 59999, false, 0}, " [ID: 5] [UpTime: 0 00:59:59] [CntBlock: 0]"},
    };
    for (const Case& c : cases) EXPECT_EQ(TitleText(c.facts), head + c.tail);
}

// The loop on a set monotonic clock: every sleep moves the clock on; the run
// ends when the clock passes `until`.
struct Rig {
    int64_t now = 1'000'000;
    int64_t until = 0;
    bool active = true;
    bool orator = true;
    uint64_t iteration = 7;
    bool restart = true;
    bool moving = false;  // a new iteration at every look
    std::vector<std::string> shown, logged, titles;
    int stalls = 0;

    void Run() {
        TTitlePorts p;
        p.EngineActive = [this] { return active; };
        // The post-increment returns the old value, so a moving run starts at 7 and differs at
        // every call.
        p.IDIteration = [this] { return moving ? iteration++ : iteration; };
        p.DefaultOrator = [this] { return orator; };
        p.Terminating = [] { return false; };
        p.Facts = [] { return TTitleFacts{"LABNET", 17, 0, false, 3}; };
        p.SetTitle = [this](std::string_view t, uint8_t) { titles.emplace_back(t); };
        p.Show = [this](const std::string& t, uint8_t b) {
            EXPECT_EQ(b, tcError);
            shown.push_back(t);
        };
        p.Log = [this](const std::string& t) { logged.push_back(t); };
        p.OnStall = [this] { ++stalls; };
        p.MonoNow = [this] { return now; };
        p.Sleep = [this](int64_t ms, std::stop_token) {
            now += ms;
            // Returning false is what ends a run in which no stall stops the loop.
            return now < until;
        };
        const int64_t start = now;
        // Turns `until` from a duration into a point on the clock, so a second Run on the same Rig
        // would need it set again.
        until = start + until;
        // The default stop token can't request a stop, and Terminating stays false, so neither of
        // them ends the run.
        TTitleWatch(std::move(p), [this] { return restart; }).Run({});
    }
};

constexpr int64_t Minute = 60'000;

TEST(TitleWatch, StallOfTheDefaultOrator) {
    {
        // Nine minutes without a new iteration: nothing reported.
        Rig r;
        r.until = 9 * Minute;
        r.Run();
        EXPECT_TRUE(r.shown.empty());
        EXPECT_EQ(r.stalls, 0);
        EXPECT_EQ(r.logged.front(), "START ConsensusCore");
    }
    {
        // Over ten minutes: one report, then the shutdown, and the loop ends.
        Rig r;
        r.until = 60 * Minute;
        r.Run();
        ASSERT_EQ(r.shown, std::vector<std::string>{" <<< TIMEOUT >>> IDIteration: 7"});
        EXPECT_EQ(r.logged.back(), " <<< TIMEOUT >>> IDIteration: 7");
        EXPECT_EQ(r.stalls, 1);
        // The clock stands far short of the sixty minutes allowed, which proves the loop ended
        // itself after the stall.
        EXPECT_LT(r.now, 1'000'000 + 11 * Minute);
    }
    {
        // Without the restart the stall is reported and nothing more is done.
        Rig r;
        r.restart = false;
        r.until = 60 * Minute;
        r.Run();
        // The stall lasts for the whole hour, yet it is reported once and not again at later
        // looks.
        EXPECT_EQ(r.shown.size(), 1u);
        EXPECT_EQ(r.stalls, 0);
    }
    {
        // Not the default orator: never reported.
        Rig r;
        r.orator = false;
        r.until = 60 * Minute;
        r.Run();
        EXPECT_TRUE(r.shown.empty());
        EXPECT_EQ(r.stalls, 0);
    }
}

TEST(TitleWatch, NewIterationsKeepItQuiet) {
    Rig r;
    r.moving = true;
    r.until = 60 * Minute;
    r.Run();
    EXPECT_TRUE(r.shown.empty());
    EXPECT_EQ(r.stalls, 0);
}

TEST(TitleWatch, InactiveEngineWritesTheTitleEachSecond) {
    Rig r;
    r.active = false;
    r.until = 5000;
    r.Run();
    // Five titles in 5000 ms means one per second, counting the one written at the start.
    ASSERT_EQ(r.titles.size(), 5u);
    EXPECT_EQ(r.titles.front(), TitleText(TTitleFacts{"LABNET", 17, 0, false, 3}));
    EXPECT_TRUE(r.shown.empty());
}

}  // namespace
