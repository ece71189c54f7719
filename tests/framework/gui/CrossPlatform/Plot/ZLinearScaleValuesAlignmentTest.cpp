/*
 * Checks how a division grid is fitted to a reference pattern: a count of divisions, a first index
 * in units of the division size, and a class for where zero lies. The two static classifiers are
 * tested alone on tables of ranges. Align works through a ZLinearScaleValues model, which needs
 * its range set first and is changed in place. An accepted pattern returns 1; a refused one
 * returns 0 and must leave the divisions as they were.
 */
#include "Plot/ZLinearScaleValues.h"
#include "Plot/ZLinearScaleValuesAlignment.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(ZLinearScaleValuesAlignmentTest, ZeroClassOfARange)
{
    struct Case
    {
        double low;
        double high;
        int zeroClass;
    };
    // Zero at an end counts as inside the range: 0..5 gives 3 and -3..0 gives 2. Equal sides go to
    // 3, as for -5..5, while -6..5 reaches further below and gives 2.
    const Case cases[] = {{1, 5, 0},  {0, 5, 3},   {-5, 5, 3},  {-6, 5, 2},
                          {-3, 0, 2}, {0, 0, 3},   {-5, -1, 1}, {-1e-300, -1e-301, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ZLinearScaleValuesAlignment::ZeroClass(c.low, c.high), c.zeroClass) << c.low << ".." << c.high;
}

TEST(ZLinearScaleValuesAlignmentTest, ViewClassAndTheShareInView)
{
    struct Case
    {
        double cmin;
        double cmax;
        int viewClass;
        // Where one range contains the other this is the window length over the range length, so
        // 2..8 gives 10 / 6, above 1. A partial overlap gives the shared part over the range, 5 /
        // 10 for 5..15, and no overlap gives 0.
        double fraction;
    };
    // Against the window 0..10.
    const Case cases[] = {{2, 8, 0, 10.0 / 6.0}, {12, 20, 1, 0.0}, {-8, -2, 5, 0.0}, {-5, 20, 3, 10.0 / 25.0},
                          {5, 15, 2, 0.5},       {-5, 5, 4, 0.5},  {0, 10, 0, 1.0}};
    for (const Case& c : cases) {
        // Starts at a value no row expects, so a call that leaves it unwritten fails the check.
        double fraction = -1.0;
        EXPECT_EQ(ZLinearScaleValuesAlignment::ViewClass(c.cmin, c.cmax, 0, 10, &fraction), c.viewClass)
            << c.cmin << ".." << c.cmax;
        EXPECT_DOUBLE_EQ(fraction, c.fraction) << c.cmin << ".." << c.cmax;
        EXPECT_EQ(ZLinearScaleValuesAlignment::ViewClass(c.cmin, c.cmax, 0, 10), c.viewClass) << "without a fraction";
    }
}

TEST(ZLinearScaleValuesAlignmentTest, RefusedPatternsChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        double low;
        double high;
        double count;
        double firstIndex;
        int zeroClass;
    };
    // The range -4..9 has class 3 itself, so each of the first four rows is refused for the one
    // argument it names. The last two have valid arguments on the wrong side of zero.
    const Case cases[] = {{"reference class below 0", -4, 9, 6, -2, -1},
                          {"reference class above 3", -4, 9, 6, -2, 4},
                          {"count not a number", -4, 9, nan, -2, 3},
                          {"first index infinite", -4, 9, 6, inf, 3},
                          {"negative range, positive reference", -9, -4, 6, 0, 0},
                          {"positive range, negative reference", 4, 9, 6, -6, 1}};
    for (const Case& c : cases) {
        ZLinearScaleValues values;
        ASSERT_TRUE(values.SetUnitRange(c.low, c.high)) << c.name;
        values.ChooseMajorDivisionSize(8);
        const ZScaleState before = values.GetState();
        EXPECT_EQ(ZLinearScaleValuesAlignment(values).Align(c.count, 3, c.firstIndex, c.zeroClass), 0) << c.name;
        const ZScaleState after = values.GetState();
        EXPECT_EQ(after.divisionSize, before.divisionSize) << c.name;
        EXPECT_EQ(after.tickSettingsIndex, before.tickSettingsIndex) << c.name;
        EXPECT_EQ(after.exponent, before.exponent) << c.name;
        EXPECT_EQ(after.firstMajorValue, before.firstMajorValue) << c.name;
        EXPECT_EQ(after.majorCount, before.majorCount) << c.name;
        EXPECT_EQ(after.minorCount, before.minorCount) << c.name;
    }
}

TEST(ZLinearScaleValuesAlignmentTest, KeepsTheFoundSizeOnTheTableAndTheRangeAsCommanded)
{
    ZLinearScaleValues values;
    // One division has to cover the 2 units below zero and five the 9 above, so the size must be
    // at least 2; size 2 spans -2..10.
    ASSERT_TRUE(values.SetUnitRange(-2, 9));
    values.ChooseMajorDivisionSize(8);
    const ZScaleState before = values.GetState();
    // A grid of 6 divisions starting one division below zero.
    ASSERT_EQ(ZLinearScaleValuesAlignment(values).Align(6, 2, -1, 3), 1);
    const ZScaleState after = values.GetState();
    const double size = after.divisionSize;
    // Compared exactly, so the size has to be the product of the stored exponent and table entry,
    // not a value near it.
    EXPECT_EQ(size, std::pow(10.0, after.exponent) * values.GetTickSettings()[after.tickSettingsIndex].multiplier)
        << "a size from the table";
    EXPECT_EQ(after.firstMajorValue, -size);
    EXPECT_EQ(after.majorCount, 6.0);
    EXPECT_EQ(after.minorCount, 2.0);
    EXPECT_LE(after.firstMajorValue, -2.0);
    EXPECT_GE(after.firstMajorValue + 6 * size, 9.0) << "the window shows the commanded range";
    EXPECT_EQ(after.minimum, before.minimum);
    EXPECT_EQ(after.maximum, before.maximum);
    EXPECT_EQ(after.lastCommandedMinimum, before.lastCommandedMinimum);
    EXPECT_EQ(after.lastCommandedMaximum, before.lastCommandedMaximum);

    // A count past the limit of any loop over ticks is held to it.
    ZLinearScaleValues wide;
    ASSERT_TRUE(wide.SetUnitRange(-5, 120));
    ASSERT_EQ(ZLinearScaleValuesAlignment(wide).Align(45, 2, 0, 3), 1);
    EXPECT_EQ(wide.GetMajorDivisionCount(), ZLinearScaleValues::kMajorCountLimit);
}
