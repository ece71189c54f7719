// When a running spectrum transforms its next block: the required block
// grows from the minimum to N, each update mode decides how eagerly, and a
// change of N or a rewind starts the count again.
#include "DataBundles/ZFFTSchedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Feeds rows up to each of the positions (N = n), transforming each due
// block; the positions at which a block was due.
std::vector<unsigned> DuePositions(ZFFTSchedule& schedule, const std::vector<unsigned>& positions,
                                   unsigned n)
{
    std::vector<unsigned> due;
    for (unsigned last : positions) {
        if (schedule.TakeRows(last, n)) {
            due.push_back(last);
            schedule.FinishBlock(n);
        }
        schedule.SetLastPosition(last);
    }
    return due;
}

ZFFTSchedule InMode(int mode)
{
    ZFFTSchedule schedule;
    while (schedule.GetUpdateMode() != mode)
        schedule.CycleUpdateMode();
    return schedule;
}

TEST(SpectrumScheduleTest, UpdateModesCycleAndModeThreeTransformsAtEveryChange)
{
    ZFFTSchedule schedule;
    EXPECT_EQ(3, schedule.GetUpdateMode());
    std::vector<int> modes;
    for (int i = 0; i < 5; ++i) {
        schedule.CycleUpdateMode();
        modes.push_back(schedule.GetUpdateMode());
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 0}), modes);

    ZFFTSchedule every = InMode(3);
    EXPECT_EQ((std::vector<unsigned>{1, 2, 3, 10}), DuePositions(every, {1, 2, 3, 10}, 64));
    // Mode 3 always takes the newest rows up to N.
    EXPECT_EQ(10u, every.GetPending());
}

TEST(SpectrumScheduleTest, TheRequiredBlockDoublesUpToNThenFillingEnds)
{
    ZFFTSchedule schedule = InMode(1);
    EXPECT_TRUE(schedule.IsFilling());
    EXPECT_EQ(16u, schedule.GetRequired());
    // Every 5 rows: due once more than 16, 32, 64 rows are pending since the
    // last block (64 = N: the count then starts again).
    std::vector<unsigned> positions;
    for (unsigned p = 5; p <= 300; p += 5)
        positions.push_back(p);
    const std::vector<unsigned> due = DuePositions(schedule, positions, 64);
    EXPECT_EQ((std::vector<unsigned>{20, 35, 65, 130, 195, 260}), due);
    EXPECT_EQ(64u, schedule.GetRequired());
    EXPECT_FALSE(schedule.IsFilling());
}

TEST(SpectrumScheduleTest, ANewSampleSizeMakesTheNextRowsDueAndFillsAgain)
{
    ZFFTSchedule schedule = InMode(1);
    DuePositions(schedule, {100, 200, 300, 400}, 64);
    ASSERT_FALSE(schedule.IsFilling());
    schedule.OnSampleSizeChanged(64, 128);
    EXPECT_TRUE(schedule.IsFilling());
    // Resynchronised: the first rows past the minimum are due at once and
    // the block is the newest rows up to N.
    EXPECT_TRUE(schedule.TakeRows(401, 128));
    EXPECT_EQ(128u, schedule.GetPending());
    schedule.FinishBlock(128);
    EXPECT_EQ(128u, schedule.GetRequired());

    // At mode 0 a larger N drops what was pending; a smaller one keeps it.
    ZFFTSchedule manual = InMode(0);
    manual.SetLastPosition(0);
    manual.TakeRows(10, 64);
    manual.SetLastPosition(10);
    ASSERT_EQ(10u, manual.GetPending());
    manual.OnSampleSizeChanged(64, 32);
    EXPECT_EQ(10u, manual.GetPending());
    manual.OnSampleSizeChanged(32, 64);
    EXPECT_EQ(0u, manual.GetPending());
}

TEST(SpectrumScheduleTest, RowsThatWentBackDropThePendingCount)
{
    ZFFTSchedule schedule = InMode(1);
    schedule.TakeRows(10, 64);
    schedule.SetLastPosition(10);
    ASSERT_EQ(10u, schedule.GetPending());
    EXPECT_FALSE(schedule.TakeRows(4, 64));
    EXPECT_EQ(0u, schedule.GetPending());
    // After a rewind the rows count from row 0 again.
    schedule.SetLastPosition(50);
    schedule.Rewind();
    EXPECT_FALSE(schedule.TakeRows(12, 64));
    EXPECT_EQ(12u, schedule.GetPending());
}

TEST(SpectrumScheduleTest, ARecomputeTakesTheRequiredBlockOrEveryRowAndALoadIsBounded)
{
    ZFFTSchedule schedule = InMode(1);
    schedule.SetLastPosition(40);
    schedule.PrepareRecompute(16);
    EXPECT_EQ(16u, schedule.GetPending()) << "nothing pending counts as the required block";
    schedule.PrepareRecompute(64);
    EXPECT_EQ(40u, schedule.GetPending()) << "fewer than N: every row up to the position";
    schedule.Restart();
    EXPECT_EQ(0u, schedule.GetPending());
    EXPECT_EQ(16u, schedule.GetRequired());

    struct Case
    {
        unsigned required;
        unsigned n;
        unsigned bounded;
    } cases[] = {{100, 512, 64}, {0, 512, 16}, {4096, 512, 512}, {20000, 8192, 8192}};
    for (const Case& c : cases) {
        ZFFTSchedule loaded;
        loaded.Load(c.required, 7, 9, c.n);
        EXPECT_EQ(c.bounded, loaded.GetRequired()) << c.required;
        EXPECT_EQ(7u, loaded.GetPending());
        EXPECT_EQ(9u, loaded.GetLastPosition());
    }
}

} // namespace
