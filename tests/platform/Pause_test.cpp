// Pauses and events on the node's clock, and the time divisor.
#include <gtest/gtest.h>

#include <thread>

#include "platform/Clock.h"
#include "platform/Pause.h"

// A pause moves the manual clock by its length, 1,000,000 + 15,000 = 1,015,000 ms. With a stop
// already requested it gives false and leaves the clock where it was.
TEST(Pause, OnAManualClockTimePassesWithoutWaiting) {
    platform::ManualClock clock(1'000'000);
    EXPECT_TRUE(platform::Pause(15000));
    EXPECT_EQ(platform::UnixMillisNow(), 1'015'000);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(platform::Pause(1000, stop.get_token()));
    EXPECT_EQ(platform::UnixMillisNow(), 1'015'000);
}

TEST(Pause, StopEndsARealPauseAtOnce) {
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.request_stop();
    });
    // Without the stop this would wait ten minutes.
    EXPECT_FALSE(platform::Pause(600'000, stop.get_token()));
    stopper.join();
    EXPECT_TRUE(platform::Pause(0));
}

TEST(Pause, EventWaitEndsWhenSetOrWhenTheClockPassesItsTime) {
    platform::ManualClock clock(5'000);
    platform::TEvent late;
    std::thread mover([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Moves the clock from 5000 to 6001, just past the 1000 ms limit, so the unset event's
        // wait gives false.
        clock.Advance(1001);
    });
    EXPECT_FALSE(late.WaitFor(1000));
    mover.join();

    // The clock now stands still, so only Set can end this wait.
    platform::TEvent early;
    std::thread setter([&] { early.Set(); });
    EXPECT_TRUE(early.WaitFor(1000));
    setter.join();
    EXPECT_TRUE(early.IsSet());
    EXPECT_TRUE(early.WaitFor(0));
}

// With divisor 10, 15000 becomes 1500, and 5 would round down to 0 but is raised to 1; a wait of 0
// stays 0.
TEST(Pause, DivisorShortensLongWaitsButNeverToNothing) {
    EXPECT_EQ(platform::TimeDivisor(), 1u);
    EXPECT_EQ(platform::ScaledMillis(15000), 15000);
    platform::SetTimeDivisor(10);
    EXPECT_EQ(platform::ScaledMillis(15000), 1500);
    EXPECT_EQ(platform::ScaledMillis(5), 1);
    EXPECT_EQ(platform::ScaledMillis(0), 0);
    // Zero is taken as 1, which also restores normal time for later tests.
    platform::SetTimeDivisor(0);
    EXPECT_EQ(platform::TimeDivisor(), 1u);
}
