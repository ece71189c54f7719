/*
 * Checks that ZDuration converts only between seconds (256) and the other units of its own table,
 * compares lengths in seconds, and keeps the base class's text forms. ConvertTo changes the number
 * and the unit together, or returns false and leaves both as they were. IsSameLength depends on
 * the same table, so a length in a unit outside it is compared by its bare number.
 */
#include "DataStore/Values/ZDuration.h"

#include <gtest/gtest.h>

namespace {

const ZData::UnitType kTimeUnits[] = {256, 257, 258, 259, 260, 261, 7936};

TEST(ZDuration, ConvertsBetweenSecondsAndTheOtherTimeUnitsOnly)
{
    struct Case
    {
        double value;
        ZData::UnitType from;
        ZData::UnitType to;
        double expected;
    } cases[] = {
        {1.5, 256, 257, 1500.0}, {2.0, 256, 258, 2000000.0}, {90.0, 256, 259, 1.5},
        {1800.0, 256, 260, 0.5}, {250.0, 257, 256, 0.25},    {5.0, 258, 256, 0.000005},
        {2.0, 259, 256, 120.0},  {1.5, 260, 256, 5400.0},    {3.0, 256, 256, 3.0},
    };
    for (const Case& c : cases) {
        ZDuration duration(c.value, c.from);
        ASSERT_TRUE(duration.ConvertTo(c.to)) << c.from << " -> " << c.to;
        EXPECT_DOUBLE_EQ(c.expected, duration.ToDouble());
        EXPECT_EQ(c.to, duration.GetUnit());
    }

    int convertible = 0;
    for (ZData::UnitType from : kTimeUnits) {
        for (ZData::UnitType to : kTimeUnits) {
            ZDuration duration(1.0, from);
            convertible += duration.ConvertTo(to) ? 1 : 0;
        }
    }
    // The nine are exactly the pairs tabled above: 256 to and from 257 through 260 makes eight,
    // 256 to itself the ninth. So 257 to 258, and even 257 to 257, must return false.
    EXPECT_EQ(9, convertible);

    ZDuration day(1.0, 261);
    EXPECT_FALSE(day.ConvertTo(256)) << "days are not in the duration table";
    EXPECT_EQ(261, day.GetUnit());
    EXPECT_EQ(1.0, day.ToDouble());
}

TEST(ZDuration, ComparesLengthsInSeconds)
{
    EXPECT_TRUE(ZDuration(1500.0, 257).IsSameLength(ZDuration(1.5, 256)));
    EXPECT_TRUE(ZDuration(0.5, 260).IsSameLength(ZDuration(30.0, 259)));
    EXPECT_FALSE(ZDuration(1.0, 257).IsSameLength(ZDuration(1.0, 256)));
    EXPECT_FALSE(ZDuration(1.0, 261).IsSameLength(ZDuration(86400.0, 256))) << "a day stays 1 unconverted";
    EXPECT_TRUE(ZDuration().IsSameLength(ZDuration(0.0, 256)));
}

TEST(ZDuration, KeepsTheBaseTextForms)
{
    EXPECT_EQ(QStringLiteral("{Value: 2.5, Units: 257}"), ZDuration(2.5, 257).DebugText());
    EXPECT_EQ(QStringLiteral("2.500000 Milliseconds"), ZDuration(2.5, 257).ToString());
}

} // namespace
