/*
 * Checks how a rate or period, held as a number with a unit code, is converted, ordered and
 * printed. The table-driven tests build a SamplingRate, call ConvertTo, which changes the object
 * in place and reports success in its return value, and then read number and unit back. InSeconds
 * and InHertz return a rate without a failure signal, so a caller has to look at its unit. The
 * last tests hold ComparePeriod and the three yes-or-no comparisons to one answer.
 */
#include "DataStore/Values/SamplingRate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Codes 256 to 261 are periods and 7936 to 7939 frequencies, as the conversions below show: 7200
// of unit 256 make 2 of unit 260, and 0.05 of unit 256 is 20 of unit 7936.
const ZData::UnitType kTimeAndFrequencyUnits[] = {256, 257, 258, 259, 260, 261, 7936, 7937, 7938, 7939};

TEST(SamplingRate, ConvertsTheDocumentedPairs)
{
    struct Case
    {
        double value;
        ZData::UnitType from;
        ZData::UnitType to;
        double expected;
    } cases[] = {
        {0.05, 256, 7936, 20.0},      {20.0, 7936, 256, 0.05},         {250.0, 258, 7936, 4000.0},
        {4000.0, 7936, 258, 250.0},   {2.0, 257, 7936, 500.0},         {1.0, 261, 256, 86400.0},
        {90.0, 256, 259, 1.5},        {7200.0, 256, 260, 2.0},         {2.0, 260, 256, 7200.0},
        {1.5, 259, 256, 90.0},        {0.001, 256, 7937, 1.0},         {2.0, 7937, 7936, 2000.0},
        {4.0, 7938, 256, 0.00000025}, {3.0, 7939, 7936, 3000000000.0}, {0.5, 256, 257, 500.0},
        {43200.0, 256, 261, 0.5},     {2500.0, 7936, 7937, 2.5},       {1.0, 7939, 256, 1e-9},
    };
    for (const Case& c : cases) {
        SamplingRate rate(c.value, c.from);
        ASSERT_TRUE(rate.ConvertTo(c.to)) << c.from << " -> " << c.to;
        EXPECT_DOUBLE_EQ(c.expected, rate.ToDouble()) << c.value << " " << c.from << " -> " << c.to;
        EXPECT_EQ(c.to, rate.GetUnit());
    }
}

TEST(SamplingRate, KnowsExactlyTwentyNinePairsAndNeverChainsThroughSeconds)
{
    int convertible = 0;
    for (ZData::UnitType from : kTimeAndFrequencyUnits) {
        for (ZData::UnitType to : kTimeAndFrequencyUnits) {
            SamplingRate rate(2.0, from);
            if (rate.ConvertTo(to))
                ++convertible;
            else
                EXPECT_TRUE(rate.ToDouble() == 2.0 && rate.GetUnit() == from) << from << " -> " << to;
        }
    }
    // Counted over 100 ordered pairs, a unit with itself included, so supporting one more
    // conversion means raising this number.
    EXPECT_EQ(29, convertible);

    // Direction matters: 257 to 7936 converts in the table above, yet 7936 to 257 is refused. So
    // is 257 to 259, although 257 to 7936, 7936 to 256 and 256 to 259 each work alone.
    struct Refused
    {
        ZData::UnitType from;
        ZData::UnitType to;
    } refused[] = {{7936, 257}, {257, 259}, {7937, 7938}, {257, 257}, {261, 7936}, {259, 7936}};
    for (const Refused& r : refused) {
        SamplingRate rate(500.0, r.from);
        EXPECT_FALSE(rate.ConvertTo(r.to)) << r.from << " -> " << r.to;
        EXPECT_EQ(500.0, rate.ToDouble());
        EXPECT_EQ(r.from, rate.GetUnit());
    }
}

TEST(SamplingRate, EdgeValuesConvertWithoutError)
{
    SamplingRate zero(0.0, 256);
    ASSERT_TRUE(zero.ConvertTo(7936));
    EXPECT_TRUE(std::isinf(zero.ToDouble()) && zero.ToDouble() > 0) << "1 / 0 is +inf, not an error";

    SamplingRate undefined = SamplingRate::Undefined();
    EXPECT_EQ(-1, undefined.GetUnit());
    EXPECT_EQ(0.0, undefined.ToDouble());
    EXPECT_FALSE(undefined.ConvertTo(256));
    EXPECT_FALSE(undefined.ConvertTo(7936));

    // An imaginary value converts as NaN and comes out real, valid and without
    // its attribute bits.
    SamplingRate imaginary(ZDataValue::MakeImaginary(2.0, 0x800u), 256);
    imaginary.SetValid(false);
    ASSERT_TRUE(imaginary.ConvertTo(7936));
    EXPECT_TRUE(std::isnan(imaginary.ToDouble()));
    EXPECT_EQ(ZDataValue::Real, imaginary.GetFlags());

    // Comparing the whole flags word with Real also proves that the 0x800 attribute is gone, not
    // just that the state is real.
    SamplingRate marked(ZDataValue(0x800u, 4.0), 7936);
    marked.SetValid(false);
    ASSERT_TRUE(marked.ConvertTo(256));
    EXPECT_EQ(ZDataValue::Real, marked.GetFlags());
    EXPECT_TRUE(marked.IsValid());
}

TEST(SamplingRate, InSecondsAndInHertzLeaveUnconvertibleUnitsAlone)
{
    const SamplingRate period = SamplingRate::InSeconds(ZPhysicalQuantity(20.0, 7936));
    EXPECT_DOUBLE_EQ(0.05, period.ToDouble());
    EXPECT_EQ(256, period.GetUnit());
    EXPECT_EQ(7936, SamplingRate::InHertz(ZPhysicalQuantity(2.0, 257)).GetUnit());
    EXPECT_DOUBLE_EQ(500.0, SamplingRate::InHertz(ZPhysicalQuantity(2.0, 257)).ToDouble());

    const SamplingRate metres = SamplingRate::InSeconds(ZPhysicalQuantity(3.0, 1280));
    EXPECT_EQ(1280, metres.GetUnit());
    EXPECT_EQ(3.0, metres.ToDouble());
    // Unit 259 is a period, but its conversion to 7936 is refused, so the value comes back in its
    // old unit.
    EXPECT_EQ(259, SamplingRate::InHertz(ZPhysicalQuantity(1.0, 259)).GetUnit());
}

TEST(SamplingRate, ComparesByPeriodWithinTheRoundingOfSavedValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The expected sign is that of a's period against b's: 20 Hz lasts 0.05 s and 25 Hz 0.04 s,
    // which gives 1. 0.0166667 Hz is about 59.99988 s, two parts in a million from a minute, and
    // counts as equal, while one part in ten thousand does not. With NaN on either side the answer
    // is 1, so swapping the operands does not flip the sign there.
    struct Case
    {
        const char* name;
        SamplingRate a;
        SamplingRate b;
        int expected;
    } cases[] = {
        {"hertz and seconds", {20.0, 7936}, {0.05, 256}, 0},
        {"kilohertz and milliseconds", {1.0, 7937}, {1.0, 257}, 0},
        {"a minute saved as hertz with six digits", {0.0166667, 7936}, {1.0, 259}, 0},
        {"30 Hz saved as seconds with six digits", {0.0333333, 256}, {30.0, 7936}, 0},
        {"neighbouring standard rates", {20.0, 7936}, {25.0, 7936}, 1},
        {"a period one part in ten thousand longer", {1.0001, 256}, {1.0, 256}, 1},
        {"faster", {1.0, 7939}, {1.0, 7938}, -1},
        {"no period at all is faster than any", {0.0, 256}, {1.0, 7939}, -1},
        {"the largest period", {1.7976931348623157e308, 256}, {24.0, 260}, 1},
        {"0 Hz is an infinite period", {0.0, 7936}, {1.0, 260}, 1},
        {"NaN cannot be ordered", {nan, 256}, {1.0, 256}, 1},
        {"NaN on the other side", {1.0, 256}, {nan, 256}, 1},
        {"both read as 0", SamplingRate(), SamplingRate::Undefined(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, c.a.ComparePeriod(c.b)) << c.name;
        EXPECT_EQ(c.expected == 0, c.a.IsSamePeriod(c.b)) << c.name;
        EXPECT_EQ(c.expected > 0, c.a.IsSlowerThan(c.b)) << c.name;
        EXPECT_EQ(c.expected < 0, c.a.IsFasterThan(c.b)) << c.name;
    }
}

TEST(SamplingRate, DebugTextWritesTheShortestNumber)
{
    EXPECT_EQ(QStringLiteral("{Value: 0.05, UnitType: 256}"), SamplingRate(0.05, 256).DebugText());
    EXPECT_EQ(QStringLiteral("{Value: nan, UnitType: 7936}"),
              SamplingRate(ZDataValue::MakeImaginary(1.0), 7936).DebugText());
    EXPECT_EQ(QStringLiteral("20.000000 Hertz"), SamplingRate(20.0, 7936).ToString());
}

} // namespace
