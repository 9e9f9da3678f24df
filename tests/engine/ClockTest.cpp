// The frame clock: ticks on a fixed grid from the start, one at a time.
#include "timeline/FrameClock.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::timeline::FrameClock;
using namespace std::chrono_literals;

namespace {
// A fixed start instant shared by every test; expected tick times are written as offsets from it.
const FrameClock::Clock::time_point t0 = FrameClock::Clock::time_point(1000s);
}

// At 10 fps the grid is t0 + n × 100 ms. A query at 230 ms takes only the 200 ms tick, and the
// next tick stays at 300 ms rather than 330 ms.
TEST(ClockTest, TicksFallDueOnTheIntervalGrid)
{
    FrameClock clock(10.0);
    clock.start(t0);
    EXPECT_EQ(clock.nextTick(), t0 + 100ms);
    EXPECT_EQ(clock.ticksDue(t0 + 99ms), 0);
    EXPECT_EQ(clock.ticksDue(t0 + 100ms), 1);
    EXPECT_EQ(clock.ticksDue(t0 + 100ms), 0) << "a tick is handed out once";
    EXPECT_EQ(clock.nextTick(), t0 + 200ms);
    // A slightly late caller does not push the grid.
    EXPECT_EQ(clock.ticksDue(t0 + 230ms), 1);
    EXPECT_EQ(clock.nextTick(), t0 + 300ms);
}

TEST(ClockTest, DoesNotDriftOverLongRuns)
{
    // 30 fps does not divide a nanosecond clock evenly; summing rounded
    // intervals would wander off.
    FrameClock clock(30.0);
    clock.start(t0);
    // One 30 fps interval is 33,333,333.3 ns. Adding a rounded 33,333,333 ns each tick would lose
    // about 33 µs over these 100000 ticks, far past the 1 µs tolerance below.
    for (int tick = 1; tick <= 100000; ++tick) {
        const auto due = clock.nextTick();
        ASSERT_EQ(clock.ticksDue(due + 3ms), 1);
    }
    const auto expected = t0 + std::chrono::duration_cast<FrameClock::Clock::duration>(100001s / 30.0);
    EXPECT_LE(std::chrono::abs(clock.nextTick() - expected), 1us);
}

TEST(ClockTest, LatenessIsDroppedNotMadeUpInABurst)
{
    FrameClock clock(10.0);
    clock.start(t0);
    // At 650 ms six ticks (100 to 600 ms) are overdue, yet only one is handed out.
    EXPECT_EQ(clock.ticksDue(t0 + 650ms), 1);
    EXPECT_EQ(clock.ticksDue(t0 + 650ms), 0);
    EXPECT_EQ(clock.ticksDue(t0 + 699ms), 0);
    EXPECT_EQ(clock.nextTick(), t0 + 700ms) << "the next tick stays on the grid";
    EXPECT_EQ(clock.ticksDue(t0 + 700ms), 1);
}

TEST(ClockTest, UnusableRatesFallBackToTwelve)
{
    // Zero, negative, NaN and 1e-9 fps all give 12, while 1/256 fps is kept, so the cutoff lies
    // between them.
    for (double rate : {0.0, -5.0, std::nan(""), 1e-9}) {
        FrameClock clock(rate);
        EXPECT_DOUBLE_EQ(clock.frameRate(), 12.0) << rate;
    }
    FrameClock slow(1.0 / 256);
    EXPECT_DOUBLE_EQ(slow.frameRate(), 1.0 / 256);
}

TEST(ClockTest, NewRateAppliesFromTheNextScheduledTick)
{
    FrameClock clock(10.0);
    clock.start(t0);
    ASSERT_EQ(clock.ticksDue(t0 + 100ms), 1);
    clock.setFrameRate(20.0);
    // The 200 ms tick was scheduled at the old rate and stands; the 50 ms interval applies only
    // after it.
    EXPECT_EQ(clock.nextTick(), t0 + 200ms);
    ASSERT_EQ(clock.ticksDue(t0 + 200ms), 1);
    EXPECT_EQ(clock.nextTick(), t0 + 250ms);
}
