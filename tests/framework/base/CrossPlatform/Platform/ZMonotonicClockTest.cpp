/*
 * Checks that the clock ticks in nanoseconds: a real 20 ms sleep must count at least 20,000,000
 * and under five seconds' worth.
 */
#include "Platform/ZMonotonicClock.h"

#include <gtest/gtest.h>

#include <QThread>

namespace {

TEST(ZMonotonicClock, CountsNanosecondsForward)
{
    const ZMonotonicClock& clock = ZMonotonicClock::Instance();
    EXPECT_EQ(clock.GetFrequency(), 1000000000);
    const qint64 before = clock.GetCounter();
    QThread::msleep(20);
    const qint64 elapsed = clock.GetCounter() - before;
    EXPECT_GE(elapsed, 20000000);
    EXPECT_LT(elapsed, 5000000000);
}

} // namespace
