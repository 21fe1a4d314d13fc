/*
 * Checks that the stopwatch starts at zero, adds up tic/toc spans and can be cleared, using real
 * sleeps.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tictoc.h"

namespace
{
// A sleep may last longer than requested, so elapsed times are tested against lower bounds.
void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
} // namespace

TEST(Tictoc, StartsAtZero)
{
    tictoc timer;
    EXPECT_EQ(timer.totalTimeSec(), 0.0L);
    EXPECT_EQ(timer.totalTimeMilliSec(), 0.0L);
}

TEST(Tictoc, PairsAccumulateAndEveryTocCountsFromTheLastTic)
{
    tictoc timer;
    timer.tic();
    SleepMs(30);
    timer.toc();
    const long double first = timer.totalTimeMilliSec();
    EXPECT_GE(first, 30.0L);

    SleepMs(30); // between pairs: not counted
    timer.tic();
    SleepMs(20);
    timer.toc();
    SleepMs(20);
    timer.toc(); // again from the same tic: about 40 more
    const long double total = timer.totalTimeMilliSec();
    // The second toc adds its whole span since tic, roughly 40 ms, to the 20 ms already counted.
    EXPECT_GE(total, first + 20 + 40);
    // Whole milliseconds, divided in long double.
    EXPECT_EQ(total, static_cast<long double>(static_cast<long>(total)));
    EXPECT_EQ(timer.totalTimeSec(), total / 1000);

    timer.clear();
    EXPECT_EQ(timer.totalTimeMilliSec(), 0.0L);
}
