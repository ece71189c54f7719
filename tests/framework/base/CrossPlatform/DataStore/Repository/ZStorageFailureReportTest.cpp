/*
 * Checks that several requests lead to one report, made later from the event loop, that Rearm
 * allows another, and that Cancel drops a pending request while Shutdown makes later ones void.
 */
#include "DataStore/Repository/ZStorageFailureReport.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

TEST(StorageFailureReportTest, ReportedOnceFromTheEventLoopUntilRearmed)
{
    int reports = 0;
    ZStorageFailureReport report([&] { ++reports; });
    report.Start();
    report.Request();
    report.Request();
    EXPECT_EQ(reports, 0) << "never from inside the failing call";
    ASSERT_TRUE(WaitUntil([&] { return reports == 1; }));
    EXPECT_TRUE(report.WasReported());
    report.Request();
    // Lets the loop run so that a second report, had one been queued, would show in the count.
    SpinEventLoop(20);
    EXPECT_EQ(reports, 1);

    report.Rearm();
    report.Request();
    ASSERT_TRUE(WaitUntil([&] { return reports == 2; }));
    report.Shutdown();
}

TEST(StorageFailureReportTest, CancelledOrShutDownReportIsNotMade)
{
    int reports = 0;
    ZStorageFailureReport report([&] { ++reports; });
    report.Start();
    report.Request();
    report.Cancel();
    SpinEventLoop(20);
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(report.WasReported());

    report.Shutdown();
    report.Request();
    SpinEventLoop(20);
    EXPECT_EQ(reports, 0);
}
