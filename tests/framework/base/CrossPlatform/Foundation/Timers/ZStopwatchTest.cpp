/*
 * Drives the stopwatch from a fake clock that the tests advance by hand, so elapsed times and
 * report texts can be compared exactly. The last test uses the system clock and a real sleep, and
 * so checks bounds.
 */
#include "Foundation/Timers/ZStopwatch.h"
#include "Foundation/Timers/SleepMilliseconds.h"

#include "fakes/FakeMonotonicClock.h"
#include "support/MessageCapture.h"

#include <gtest/gtest.h>

namespace {

TEST(ZStopwatch, MeasuresFromStartToStopOrNow)
{
    FakeMonotonicClock clock;
    ZStopwatch watch(&clock);
    EXPECT_FALSE(watch.IsRunning());
    watch.Start();
    clock.AdvanceMs(2.5);
    EXPECT_DOUBLE_EQ(watch.ElapsedMs(), 2.5);
    watch.Stop();
    clock.AdvanceMs(100);
    EXPECT_DOUBLE_EQ(watch.ElapsedMs(), 2.5);
    // NowMs follows the clock even when the watch is stopped: the fake starts at 5000, then moves
    // 2.5 and 100.
    EXPECT_DOUBLE_EQ(watch.NowMs(), 5000 + 102.5);
}

TEST(ZStopwatch, ReportsAgainstTheThreshold)
{
    struct Case
    {
        QString name;
        double elapsed;
        bool timeOfDay, parentheses;
        QString expected;
    } cases[] = {
        {QString(), 3.2, false, true, QStringLiteral("LESS THAN TOI: 5(MS)")},
        {QString(), 12.7, false, true, QStringLiteral("13(MS)")},
        {QString(), 12.7, false, false, QStringLiteral("13MS")},
        {QString(), 5.0, true, false, QStringLiteral("LESS THAN TOI: 5MS")},
        {QStringLiteral("DRAW"), 12.7, false, true, QStringLiteral("DRAW 13(MS)")},
        {QStringLiteral("DRAW"), 6.0, true, true, QStringLiteral("5006.0DRAW 6(MS)")},
    };
    // The threshold is 5, and an elapsed time equal to it still gives the LESS THAN text, without
    // the clock time even when asked. Above it the time is rounded, 12.7 to 13. In the last row
    // 5006.0 is the clock's 5000 plus 6.
    for (const Case& c : cases) {
        FakeMonotonicClock clock;
        ZStopwatch watch(true, c.name, 5.0, false, &clock);
        clock.AdvanceMs(c.elapsed);
        EXPECT_EQ(watch.Report(c.timeOfDay, c.parentheses), c.expected) << c.elapsed;
    }
}

TEST(ZStopwatch, LogsItsReportWhenAskedOnDestruction)
{
    FakeMonotonicClock clock;
    MessageCapture capture;
    {
        // Differs from the next watch in its fourth argument, which decides whether destruction
        // logs the report.
        ZStopwatch silent(true, QStringLiteral("QUIET"), 0.0, false, &clock);
        ZStopwatch logged(true, QStringLiteral("LOAD"), 0.0, true, &clock);
        clock.AdvanceMs(20);
    }
    EXPECT_EQ(capture.GetLines(), QStringList({QStringLiteral("LOAD 20(MS)\n")}));
}

TEST(ZStopwatch, SystemClockTimesASleep)
{
    ZStopwatch watch(true, QString(), 0.0, false);
    SleepMilliseconds(30);
    // A negative duration must return promptly; the upper bound below would catch a very long
    // wait.
    SleepMilliseconds(-5);
    watch.Stop();
    EXPECT_GE(watch.ElapsedMs(), 30.0);
    EXPECT_LT(watch.ElapsedMs(), 5000.0);
    EXPECT_GT(watch.NowMs(), 0.0);
}

} // namespace
