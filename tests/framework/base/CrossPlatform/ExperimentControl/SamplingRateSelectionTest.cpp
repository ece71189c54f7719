/*
 * Checks the choice of sampling rates: the standard table, stepping to a faster or slower rate,
 * and clamping to what sensors can do. A rate is a value with a unit, and rates are compared by
 * period, so 1 s and 1 Hz are equal although their units differ. Lists run from the slowest rate
 * to the fastest. The step and clamp functions change the rate they are given and return whether
 * it changed, so the tests work on copies of their table entries.
 */
#include "ExperimentControl/SamplingRateSelection.h"
#include "ExperimentControlTestValues.h"
#include "fakes/FakeZuzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ExperimentControls;

namespace {

constexpr ZData::UnitType Min = 259;
constexpr ZData::UnitType H = 260;
constexpr ZData::UnitType GHz = 7939;

TEST(SamplingRateSelection, StandardTableRunsFromADayToAGigahertzWithOneSecondAsOneHertz)
{
    const SamplingRates& rates = StandardSamplingRates();
    ASSERT_EQ(60u, rates.size());
    EXPECT_EQ(24.0, rates.front().ToDouble());
    EXPECT_EQ(H, rates.front().GetUnit());
    EXPECT_EQ(1.0, rates.back().ToDouble());
    EXPECT_EQ(GHz, rates.back().GetUnit());
    // Starts at 1 because each rate is compared with the one before it. Being strictly faster
    // rules out duplicates as well as a wrong order.
    for (size_t i = 1; i < rates.size(); ++i)
        EXPECT_TRUE(rates[i].IsFasterThan(rates[i - 1])) << i;

    // The lookup goes by period, so asking for 1 s finds the entry written as 1 Hz.
    const auto oneSecond = FindRate(rates, SamplingRate(1.0, S));
    ASSERT_NE(rates.end(), oneSecond);
    EXPECT_EQ(Hz, oneSecond->GetUnit()) << "1 s is listed as 1 Hz";
    // A rate that is not listed gives the end iterator; there is no rounding to a neighbour.
    EXPECT_EQ(rates.end(), FindRate(rates, SamplingRate(2.5, Hz)));
    EXPECT_EQ(rates.end(), FindRate(rates, SamplingRate(400.0, Hz)));
    EXPECT_NE(rates.end(), FindRate(rates, SamplingRate(400.0, KHz)));
}

TEST(SamplingRateSelection, StepsThroughTheStandardRates)
{
    // An unlisted rate moves to its neighbour in the table: 3 Hz goes up to 5 Hz or down to 2 Hz.
    // One beyond an end moves only back towards the table: 2 GHz steps down to 1 GHz but not up.
    // NaN steps up to the slowest rate, 24 hours, and does not step down.
    struct Case
    {
        const char* name;
        bool faster;
        SamplingRate rate;
        bool moves;
        SamplingRate expected;
    } cases[] = {
        {"20 Hz faster", true, {20.0, Hz}, true, {25.0, Hz}},
        {"3 Hz faster (not listed)", true, {3.0, Hz}, true, {5.0, Hz}},
        {"fastest faster", true, {1.0, GHz}, false, {1.0, GHz}},
        {"beyond the fastest faster", true, {2.0, GHz}, false, {2.0, GHz}},
        {"two days faster", true, {48.0, H}, true, {24.0, H}},
        {"1 Hz slower", false, {1.0, Hz}, true, {2.0, S}},
        {"1 s slower (listed as 1 Hz)", false, {1.0, S}, true, {2.0, S}},
        {"3 Hz slower (not listed)", false, {3.0, Hz}, true, {2.0, Hz}},
        {"slowest slower", false, {24.0, H}, false, {24.0, H}},
        {"beyond the fastest slower", false, {2.0, GHz}, true, {1.0, GHz}},
        // A minute saved as hertz with six digits is still the listed minute.
        {"saved minute slower", false, {0.0166667, Hz}, true, {2.0, Min}},
        {"saved minute faster", true, {0.0166667, Hz}, true, {30.0, S}},
        {"NaN faster", true, {NaN, Hz}, true, {24.0, H}},
        {"NaN slower", false, {NaN, Hz}, false, {NaN, Hz}},
    };
    for (const Case& c : cases) {
        SamplingRate rate = c.rate;
        const bool moved =
            c.faster ? StepFaster(StandardSamplingRates(), rate) : StepSlower(StandardSamplingRates(), rate);
        EXPECT_EQ(c.moves, moved) << c.name;
        // When nothing moves, only the return value is checked, not the rate.
        if (c.moves) {
            EXPECT_TRUE(rate.IsSamePeriod(c.expected)) << c.name << ": " << rate.DebugText().toStdString();
            // The unit needs its own check, since equal periods would let 1 s pass for 1 Hz.
            EXPECT_EQ(c.expected.GetUnit(), rate.GetUnit()) << c.name;
        }
    }
    SamplingRate rate(20.0, Hz);
    // An empty list offers no rate to move to, so both directions return false.
    EXPECT_FALSE(StepFaster({}, rate));
    EXPECT_FALSE(StepSlower({}, rate));
}

TEST(SamplingRateSelection, NextRateMovesOnlyWithinTheList)
{
    // As periods these are 10 s, 1 s and 0.1 s, so the unlisted 2 s falls between the first two
    // and its next faster rate is 1 Hz.
    const SamplingRates rates{{10.0, S}, {1.0, Hz}, {10.0, Hz}};
    // Unlike the step functions, these do not bring a rate from outside back into the list: 20 s
    // has no next faster rate here and 100 Hz no next slower one. Rows that do not move leave the
    // expected rate undefined, and it is not read.
    struct Case
    {
        bool faster;
        SamplingRate rate;
        bool moves;
        SamplingRate expected;
    } cases[] = {
        {true, {10.0, S}, true, {1.0, Hz}},   {true, {2.0, S}, true, {1.0, Hz}},
        {true, {10.0, Hz}, false, {}},        {true, {20.0, S}, false, {}},
        {false, {10.0, Hz}, true, {1.0, Hz}}, {false, {5.0, Hz}, true, {1.0, Hz}},
        {false, {100.0, Hz}, false, {}},
    };
    for (const Case& c : cases) {
        SamplingRate rate = c.rate;
        EXPECT_EQ(c.moves, c.faster ? NextFasterRate(rates, rate) : NextSlowerRate(rates, rate))
            << c.rate.DebugText().toStdString();
        if (c.moves) {
            EXPECT_TRUE(rate.IsSamePeriod(c.expected)) << c.rate.DebugText().toStdString();
        }
    }
}

TEST(SamplingRateSelection, ClampsToTheLimitsOfSelectableSensors)
{
    FakeSensor limited(1, 0.05);
    limited.m_slowestPeriod = 10.0;
    limited.m_burstPeriod = 0.01;
    // If this sensor counted, its slowest period of 1 s would pull 20 s down to 1 s instead of 10
    // s; being inactive, it is skipped.
    FakeSensor turnedOff(2, 0.05);
    turnedOff.m_slowestPeriod = 1.0;
    turnedOff.m_active = false;
    // A negative period and NaN are no limits, so this sensor restricts nothing.
    FakeSensor broken(3, 0.05);
    broken.m_slowestPeriod = -1.0;
    broken.m_burstPeriod = NaN;
    // The null entry must be skipped too.
    const QVector<Zuzer::ISensor*> sensors{&limited, &turnedOff, &broken, nullptr};

    // Only the first sensor sets limits, 10 s and its burst period of 0.01 s. 20 s becomes 10 s, 1
    // kHz (0.001 s) becomes 0.01 s, 1 Hz lies between and stays, and NaN falls back to the slow
    // limit.
    struct Case
    {
        SamplingRate rate;
        bool changed;
        SamplingRate expected;
    } cases[] = {
        {{20.0, S}, true, {10.0, S}},
        {{1.0, KHz}, true, {0.01, S}},
        {{1.0, Hz}, false, {1.0, Hz}},
        {{NaN, Hz}, true, {10.0, S}},
    };
    for (const Case& c : cases) {
        SamplingRate rate = c.rate;
        EXPECT_EQ(c.changed, ClampToSensors(sensors, rate)) << c.rate.DebugText().toStdString();
        EXPECT_TRUE(rate.IsSamePeriod(c.expected)) << rate.DebugText().toStdString();
    }
}

TEST(SamplingRateSelection, RatesBetweenTwoLimitsIncludeBothEnds)
{
    // The slower limit comes first. The fast end of 0.001 s matches the listed 1 kHz, as both have
    // the same period.
    const SamplingRates rates = StandardRatesBetween(SamplingRate(10.0, S), SamplingRate(0.001, S));
    ASSERT_FALSE(rates.empty());
    EXPECT_TRUE(rates.front().IsSamePeriod(SamplingRate(10.0, S)));
    EXPECT_TRUE(rates.back().IsSamePeriod(SamplingRate(1.0, KHz)));
    // The result can be dereferenced because 1 s lies within the limits and is listed, as 1 Hz.
    EXPECT_EQ(Hz, FindRate(rates, SamplingRate(1.0, S))->GetUnit());
    // Limits in the wrong order give an empty list; they are not swapped.
    EXPECT_TRUE(StandardRatesBetween(SamplingRate(1.0, S), SamplingRate(10.0, S)).empty());
}

TEST(SamplingRateSelection, SensorsWithoutUsableLimitsSetNone)
{
    FakeSensor sensor(1, 1.0);
    EXPECT_EQ(Hz, SensorRates::DefaultRate(sensor).GetUnit()) << "a default of 1 s is read as 1 Hz";
    // Only 1 s is turned into hertz; a default of 0.05 s keeps its unit.
    sensor.m_defaultPeriod = 0.05;
    EXPECT_EQ(S, SensorRates::DefaultRate(sensor).GetUnit());
    for (double period : {0.0, -1.0, NaN, std::numeric_limits<double>::infinity()}) {
        // Puts the same unusable period into all three fields, so no valid one is left to fall
        // back on.
        sensor.m_defaultPeriod = sensor.m_slowestPeriod = sensor.m_fastestPeriod = period;
        SamplingRate limit;
        EXPECT_FALSE(SensorRates::SlowestRate(sensor, limit)) << period;
        EXPECT_FALSE(SensorRates::FastestRate(sensor, false, limit)) << period;
        // An unusable default is replaced by 20 Hz, while an unusable limit is reported as
        // missing.
        EXPECT_TRUE(SensorRates::DefaultRate(sensor).IsSamePeriod(SamplingRate(20.0, Hz))) << period;
    }
    // 0 means that there is no usable period. It is returned for a zero or NaN value, a unit that
    // does not fit, an undefined rate and an imaginary value.
    for (const SamplingRate& rate :
         {SamplingRate(0.0, S), SamplingRate(NaN, S), SamplingRate(1.0, 1280), SamplingRate::Undefined(),
          SamplingRate(ZDataValue::MakeImaginary(1.0), Hz)})
        EXPECT_EQ(0.0, UsablePeriod(rate)) << rate.DebugText().toStdString();
    // A rate in hertz is turned into its period: 1 / 20 = 0.05 s.
    EXPECT_DOUBLE_EQ(0.05, UsablePeriod(SamplingRate(20.0, Hz)));
}

} // namespace
