/*
 * Checks how a ZLinearScaleValues model in date/time mode gets its divisions. The length of the
 * range in seconds picks a class, the class picks a table of division sizes, and a size from that
 * table is then placed on a grid that covers the range. ZLinearScaleValuesDateTime is built on the
 * model and writes its results back into it, so the tests read them from the model. Date/time mode
 * is set before the range, because setting the range builds the table.
 */
#include "Plot/IScaleValueControllerOwner.h"
#include "Plot/ZLinearScaleValuesDateTime.h"

#include <gtest/gtest.h>

namespace {

// Owner with fixed limits for the number of major divisions. The model gets a pointer to it, so it
// is declared before the model and outlives it.
class DateTimeCountLimits : public IScaleValueControllerOwner
{
public:
    DateTimeCountLimits(double minimum, double maximum) : m_minimum(minimum), m_maximum(maximum) {}
    double GetMinimumMajorDivisionCount() const override { return m_minimum; }
    double GetMaximumMajorDivisionCount() const override { return m_maximum; }
    bool IsHorizontal() const override { return true; }

private:
    double m_minimum;
    double m_maximum;
};

} // namespace

TEST(ZLinearScaleValuesDateTimeTest, RangeClassesAndTheirTablesChangeAtTheirBounds)
{
    struct Case
    {
        double range;
        int rangeClass;
        double smallest;
        double largest;
    };
    // Seconds, minutes, hours, days, weeks, months, years.
    const Case cases[] = {{2.0, 0, 1, 60},
                          {149.9, 0, 1, 60},
                          {150.0, 1, 60, 1800},
                          {21599.0, 1, 60, 1800},
                          {21600.0, 2, 3600, 43200},
                          {259200.0, 3, 86400, 86400},
                          {1123200.0, 4, 604800, 604800},
                          {5184000.0, 5, 2592000, 2592000},
                          {63071999.0, 5, 2592000, 2592000},
                          {63072000.0, 6, 31536000, 3153600000.0},
                          {1e12, 6, 31536000, 3153600000.0}};
    for (const Case& c : cases) {
        EXPECT_EQ(ZLinearScaleValuesDateTime::RangeClass(c.range), c.rangeClass) << c.range;
        const auto table = ZLinearScaleValuesDateTime::TickSettingsFor(c.range);
        ASSERT_FALSE(table.isEmpty()) << c.range;
        EXPECT_EQ(table.first().multiplier, c.smallest) << c.range;
        EXPECT_EQ(table.last().multiplier, c.largest) << c.range;
        // Sizes must rise strictly, as a choice that walks the table from its start relies on that
        // order.
        for (int i = 1; i < table.size(); ++i)
            EXPECT_LT(table[i - 1].multiplier, table[i].multiplier) << c.range << " entry " << i;
    }
}

TEST(ZLinearScaleValuesDateTimeTest, FirstDivisionSitsOnTheGridAndCoversTheMaximum)
{
    ZLinearScaleValues values;
    values.SetDateTimeMode(true);
    ASSERT_TRUE(values.SetUnitRange(1000, 1100)); // the seconds table
    ZScaleState state = values.GetState();
    state.tickSettingsIndex = 3; // 30 s, 3 minor divisions
    state.divisionSize = 30.0;
    state.majorCount = 3.0;
    state.minorCount = 9.0;
    // The first value, the count and the minor count do not fit the range on purpose, so each has
    // to be replaced: 1000 rounds down to 33 x 30 = 990, and four divisions reach 1110.
    state.firstMajorValue = 0.0;
    values.SetState(state);

    ZLinearScaleValuesDateTime(values).ApplyFirstDivision();
    EXPECT_EQ(values.GetFirstMajorDivisionValue(), 990.0);
    EXPECT_EQ(values.GetMajorDivisionCount(), 4.0) << "990 + 3 x 30 stops short of 1100";
    EXPECT_EQ(values.GetMinorDivisionCount(), 3.0);

    // This copy still holds the unfitting values from above, so setting it undoes the first call
    // and shows that the lock keeps them.
    state.lockEndPoints = true;
    values.SetState(state);
    ZLinearScaleValuesDateTime(values).ApplyFirstDivision();
    EXPECT_EQ(values.GetFirstMajorDivisionValue(), 0.0) << "locked end points stay";
    EXPECT_EQ(values.GetMajorDivisionCount(), 3.0);
    EXPECT_EQ(values.GetMinorDivisionCount(), 9.0);
}

TEST(ZLinearScaleValuesDateTimeTest, ChoiceRaisesTheCountToTheOwnersMinimum)
{
    DateTimeCountLimits limits(6, 10);
    ZLinearScaleValues values;
    values.SetOwner(&limits);
    values.SetDateTimeMode(true);
    ASSERT_TRUE(values.SetUnitRange(0, 100));
    ZLinearScaleValuesDateTime(values).ChooseDivisionSize();
    // 100 s: 30 s divisions give 4, fewer than the owner's 6.
    EXPECT_EQ(values.GetMajorDivisionSize(), 30.0);
    // The next smaller size, 5 s, would give 20 divisions and pass the maximum of 10. So 30 s
    // stays and the grid grows beyond the range, to 6 x 30 = 180.
    EXPECT_EQ(values.GetMajorDivisionCount(), 6.0);
    EXPECT_EQ(values.GetFirstMajorDivisionValue(), 0.0);
}

TEST(ZLinearScaleValuesDateTimeTest, RecalculatedTableStartsAtItsSmallestDivision)
{
    ZLinearScaleValues values;
    values.SetDateTimeMode(true);
    ASSERT_TRUE(values.SetUnitRange(0, 7200)); // the minutes table
    ZScaleState state = values.GetState();
    // A size further up the table, which the recalculation has to drop although the range and its
    // table stay the same.
    state.tickSettingsIndex = 2;
    state.divisionSize = 900.0;
    values.SetState(state);
    ZLinearScaleValuesDateTime(values).RecalculateTickSettings();
    EXPECT_EQ(values.GetTickSettingsIndex(), 0);
    EXPECT_EQ(values.GetMajorDivisionSize(), 60.0);
    EXPECT_EQ(values.GetTickSettings().size(), 4);
}
