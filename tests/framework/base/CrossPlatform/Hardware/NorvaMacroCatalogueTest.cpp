/*
 * Checks the measurement types other than equations by the pairs they hand over. A test describes
 * a sensor in XML, decodes bytes through it and compares the times and values its owner gathered,
 * with numbers worked out by hand. Types that map one input to one output go through a table of
 * formulas; those that keep state across records get tests of their own, where the order of
 * setting an option, resetting and decoding matters. Owners go on gathering over several Decode
 * calls, so later checks look at the last value.
 */
#include "MacroFixture.h"

#include "Hardware/Macros/NorvaMacroRotaryPos.h"
#include "Hardware/Macros/NorvaMacroSelect.h"
#include "Hardware/Macros/NorvaMacroTemperature.h"
#include "Hardware/Macros/NorvaMacroUSoundPos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Measurement 1 of the attributes over a double input, fed the values one
// record each; what measurement 1 handed over.
struct Decoded
{
    // Runs parallel to values: entry i of both belongs to the same pair.
    std::vector<double> times;
    std::vector<double> values;
};

// The sensor id is a parameter because some types act differently for certain sensors, as the
// tests with 207 and 2050 show.
Decoded DecodeThrough(const QString& attributes, std::initializer_list<double> inputs, double period = 0.01,
                      int sensorId = 1000)
{
    auto sensor =
        SensorOf(DoubleInput() + QStringLiteral("<Measurement ID=\"1\" Inputs=\"0\" %1/>").arg(attributes),
                 period, sensorId);
    // An EXPECT, because an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(sensor->accepted) << attributes.toStdString();
    sensor->list.ResetMacros();
    sensor->Decode(Doubles(inputs), 0.0);
    // The result holds copies, as the sensor and its owners are gone once this function returns.
    return {sensor->Owner(1)->times, sensor->Owner(1)->values};
}

struct FormulaCase
{
    const char* name;
    const char* attributes;
    double input;
    bool hasValue;
    // Not looked at when hasValue is false; those rows put 0 here.
    double expected;
};

class FormulaTest : public ::testing::TestWithParam<FormulaCase>
{
};

TEST_P(FormulaTest, MapsItsInputAtTheInputsTime)
{
    const FormulaCase& c = GetParam();
    const Decoded decoded = DecodeThrough(QLatin1String(c.attributes), {c.input});
    // Input the formula cannot map must yield no pair at all, rather than a NaN or a made-up
    // number.
    if (!c.hasValue) {
        EXPECT_TRUE(decoded.values.empty());
        return;
    }
    ASSERT_EQ(decoded.values.size(), 1u);
    // The tolerance grows with the result: about 0.00025 for 250000.5, but never less than 1e-9,
    // so that expected values near zero can be met.
    EXPECT_NEAR(decoded.values[0], c.expected, 1e-9 * std::max(1.0, std::fabs(c.expected)));
    EXPECT_EQ(decoded.times[0], 0.0);
}

// The two-point parameters are x1, y1, x2, y2. For 1,3,2,5 the slope is 2, so 4 gives 3+3*2 = 9,
// beyond both points; 2,0,2,100 has the same x twice and therefore no line. LinearConv is slope
// and offset: 1000000*0.25+0.5. Absorbance of 50 percent is 2-log10(50) = 0.301, held between 0
// and 3 for inputs outside the range.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, FormulaTest,
    ::testing::Values(
        FormulaCase{"TwoPointMidway", "Type=\"UserCal\" Params=\"0,0,5,100\"", 2.5, true, 50},
        FormulaCase{"TwoPointOutside", "Type=\"FactoryCal\" Params=\"1,3,2,5\"", 4, true, 9},
        FormulaCase{"TwoPointWithoutALine", "Type=\"UserCal\" Params=\"2,0,2,100\"", 2.5, false, 0},
        FormulaCase{"Linear", "Type=\"LinearConv\" Params=\"1000000,0.5\"", 0.25, true, 250000.5},
        FormulaCase{"AbsorbanceOfHalfTransmittance", "Type=\"Absorbance\"", 50, true, 0.30102999566398120},
        FormulaCase{"AbsorbanceOfNothingIsThree", "Type=\"Absorbance\"", 0, true, 3},
        FormulaCase{"AbsorbanceAboveAllIsZero", "Type=\"Absorbance\"", 150, true, 0},
        // 10 kOhm against the 10 kOhm reference: 25 degrees on the third curve.
        FormulaCase{"ThermistorAtHalfScale", "Type=\"Temperature\" Params=\"10\"", 5000, true,
                    1.0 / 0.0033540154 - 273.15},
        FormulaCase{"ThermistorBelowTheFirstThreshold", "Type=\"Temperature\" Params=\"10\"", 500, true,
                    [] {
                        // With a full scale of 10000 the ratio is 500/(10000-500). At 5000 it is 1
                        // and its logarithm 0, which is why the half-scale case needs only the
                        // curve's constant term. At full scale the divisor would be zero, and such
                        // an input yields nothing.
                        const double l = std::log(500.0 / 9500.0);
                        // The polynomial in the logarithm gives one over the temperature in
                        // kelvin; taking off 273.15 turns that into degrees Celsius.
                        return 1.0 / (0.003336862 + 0.00024057263 * l - 2.6687093e-6 * l * l -
                                      4.0719355e-7 * l * l * l) -
                               273.15;
                    }()},
        FormulaCase{"ThermistorAtZero", "Type=\"Temperature\" Params=\"10\"", 0, false, 0},
        FormulaCase{"ThermistorAtFullScale", "Type=\"Temperature\" Params=\"10\"", 10000, false, 0},
        FormulaCase{"ThermistorBeyondFullScale", "Type=\"Temperature\" Params=\"10\"", 12000, false, 0},
        FormulaCase{"ThermistorWithoutAScale", "Type=\"Temperature\"", 1, false, 0},
        FormulaCase{"ClassicDividerAtOneOhmRatio", "Type=\"ClassicTemperature\"", 10.0 / 2.3, true,
                    1.0 / 0.003354 - 273.15},
        FormulaCase{"ClassicProbeCurve", "Type=\"ClassicTemperature\" Params=\"1\"", 1.0 / 36000.0, true,
                    1.0 / 0.0008253 - 273.15},
        // A resistance beyond the curve is held at its end.
        FormulaCase{"ClassicDividerAtTheRail", "Type=\"ClassicTemperature\"", 10, true,
                    [] {
                        // At an input of 10 the result is the finite end of the curve, about -134
                        // degrees, where the thermistor type above would give no value at its own
                        // full scale.
                        const double l = std::log(360000.0);
                        return 1.0 / (0.003354 + 0.0002564 * l + 2.388e-6 * l * l + 8.377e-8 * l * l * l) -
                               273.15;
                    }()}),
    [](const ::testing::TestParamInfo<FormulaCase>& info) { return std::string(info.param.name); });

TEST(NorvaMacroTemperature, ThresholdsHoldForLargeScalesToo)
{
    const NorvaMacroTemperature ten(10);
    EXPECT_EQ(ten.GetFullScale(), 10000);
    EXPECT_EQ(ten.GetThreshold1(), 639);
    EXPECT_EQ(ten.GetThreshold2(), 2649);
    EXPECT_EQ(ten.GetThreshold3(), 7660);
    // That product is 3,274,000,000, above the 2,147,483,647 of a signed 32-bit integer, so the
    // threshold has to be computed in a wider type. The result should be about ten times the 7660
    // of the smaller scale.
    const NorvaMacroTemperature hundred(100);
    EXPECT_EQ(hundred.GetThreshold3(), 76602) << "100000 × 32740 does not fit 32 bits";
    // Converting a NaN to an integer is undefined in C++, so it must be caught before the
    // conversion; the scale then counts as absent.
    const NorvaMacroTemperature unreadable(std::nan(""));
    EXPECT_EQ(unreadable.GetFullScale(), 0);
}

TEST(NorvaMacroSimpleCal, InPreviousSampleModeEachValueIsStampedOneStepLater)
{
    // Sensor 207 reports its calibrated value one sample late.
    const Decoded late =
        DecodeThrough(QStringLiteral("Type=\"UserCal\" Params=\"0,0,1,10\""), {1, 2, 3}, 0.5, 207);
    // The result 10 of the first record comes with the second one, at 0.5 s. The 30 of the last
    // record is still held back, so three inputs give two values.
    EXPECT_EQ(late.values, (std::vector<double>{10, 20}));
    EXPECT_EQ(late.times, (std::vector<double>{0.5, 1.0}));
    // The delay belongs to the user calibration only: on the same sensor the factory calibration
    // yields a value for each record.
    const Decoded factory =
        DecodeThrough(QStringLiteral("Type=\"FactoryCal\" Params=\"0,0,1,10\""), {1, 2, 3}, 0.5, 207);
    EXPECT_EQ(factory.values, (std::vector<double>{10, 20, 30}));
}

TEST(NorvaMacroRate, YieldsOncePerIntervalAndZeroAfterALowInput)
{
    // p0 = 1 s at T = 0.25 s: every fourth step, 1 / (sum × T² / p0 / p1).
    const Decoded rate = DecodeThrough(QStringLiteral("Type=\"Rate\" Params=\"1,2\""),
                                       {5, 5, 5, 5, 5, 2, 5, 5, 4, 4, 4, 4}, 0.25);
    // The first four inputs add up to 20, and 20*0.0625/1/2 = 0.625 gives 1/0.625 = 1.6. The
    // second group contains the 2, which turns its result into 0. The third adds up to 16, so
    // 1/0.5 = 2. Each value carries the time of the last record in its group.
    EXPECT_EQ(rate.values, (std::vector<double>{1.6, 0, 2.0}));
    EXPECT_EQ(rate.times, (std::vector<double>{0.75, 1.75, 2.75}));
}

TEST(NorvaMacroUSoundPos, WithCorrectionTheFirstValueComesOnTheSecondSampleStampedWithTheFirst)
{
    // 5831 us: about 1 m at 343 m/s, standing still.
    auto sensor =
        SensorOf(QStringLiteral("<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"4\" Internal=\"1\"/>"
                                "<Measurement ID=\"1\" Type=\"USoundPos\" Inputs=\"0\" Params=\"343\"/>"),
                 0.05);
    sensor->list.ResetMacros();
    // One echo alone cannot show whether the target moves, so the pair is held back until the next
    // sample.
    sensor->Decode(Int32s({5831}), 2.0);
    EXPECT_TRUE(sensor->Owner(1)->values.empty());
    sensor->Decode(Int32s({5831}), 2.05);
    ASSERT_EQ(sensor->Owner(1)->values.size(), 1u);
    EXPECT_EQ(sensor->Owner(1)->times[0], 2.0);
    // The echo time is halved because the sound travels to the target and back.
    EXPECT_DOUBLE_EQ(sensor->Owner(1)->values[0], 343 * 0.005831 / 2);
}

TEST(NorvaMacroUSoundPos, WithoutCorrectionOrAtSlowRatesTheEchoIsTakenAsItIs)
{
    // The distance is the same in the three cases; they differ in the time given to it. Half of
    // 5831 us is 0.0029155 s, the moment the sound reached the target.
    struct Case
    {
        double period;
        bool correction;
        bool rawPass;
        double expectedTime;
    } cases[] = {
        {0.5, true, false, 0.0},         // slow: at the ping
        {0.05, false, false, 0.0029155}, // uncorrected: half-way through the echo
        {0.05, true, true, 0.0029155},   // a raw pass takes the direct formula
    };
    for (const Case& c : cases) {
        auto sensor =
            SensorOf(QStringLiteral("<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"4\"/>"
                                    "<Measurement ID=\"1\" Type=\"USoundPos\" Inputs=\"0\" Params=\"343\"/>"),
                     c.period);
        NorvaMeasurementMacro& macro = *sensor->Owner(1)->macro;
        // The cast is unchecked and relies on measurement 1 being declared as USoundPos in the XML
        // above.
        static_cast<NorvaMacroUSoundPos&>(macro).SetCorrection(c.correction);
        sensor->list.ResetMacros();
        sensor->Decode(Int32s({5831}), 0.0, c.rawPass);
        EXPECT_TRUE(macro.HasValue()) << c.period;
        EXPECT_DOUBLE_EQ(macro.GetX(), c.expectedTime);
        EXPECT_DOUBLE_EQ(macro.GetY(), 343 * 0.005831 / 2);
    }
}

TEST(NorvaMacroRotaryPos, SkipsRepeatedZeroCountsAfterTheFirstStepAndKeepsItsPositionWhenAsked)
{
    const Decoded skipping =
        DecodeThrough(QStringLiteral("Type=\"RotaryPos\" Params=\"2,4\""), {1, 0, 2, 0, -2}, 0.1, 2050);
    // Each count adds 2/4 = 0.5 to the position. The zeros at 0.1 s and 0.3 s yield nothing, and
    // the times that remain show the gaps.
    EXPECT_EQ(skipping.values, (std::vector<double>{0.5, 1.5, 0.5}));
    EXPECT_EQ(skipping.times, (std::vector<double>{0.0, 0.2, 0.4}));
    const Decoded every = DecodeThrough(QStringLiteral("Type=\"RotaryPos\" Params=\"2,4\""), {0, 1, 0}, 0.1);
    // Under the default sensor id a zero count repeats the position instead of being skipped.
    EXPECT_EQ(every.values, (std::vector<double>{0, 0.5, 0.5}));

    auto sensor =
        SensorOf(DoubleInput() + QStringLiteral("<Measurement ID=\"1\" Type=\"RotaryPos\" Inputs=\"0\" "
                                                "Params=\"1,1\"/>"));
    EXPECT_TRUE(sensor->list.GetRotaryZeroOnReset()) << "zero on reset from construction";
    sensor->Decode(Doubles({3}), 0.0);
    // The option takes effect in ResetMacros and so has to be set before it. With it off, the 3
    // from before the reset stays and the next count makes 4; with it on, the same count starts
    // again from 0 and gives 1.
    sensor->list.SetRotaryZeroOnReset(false);
    sensor->list.ResetMacros();
    sensor->Decode(Doubles({1}), 0.0);
    EXPECT_EQ(sensor->Owner(1)->values.back(), 4.0) << "the position carried on";
    sensor->list.SetRotaryZeroOnReset(true);
    sensor->list.ResetMacros();
    sensor->Decode(Doubles({1}), 0.0);
    EXPECT_EQ(sensor->Owner(1)->values.back(), 1.0);
    EXPECT_FALSE(SensorOf(DoubleInput())->list.GetRotaryZeroOnReset()) << "no rotary macro";
}

TEST(NorvaMacroPeriod, ASineOfOneHertzGivesOneValuePerCycleOnceThePeakLiesBeyondTheWindow)
{
    auto sensor =
        SensorOf(DoubleInput() + QStringLiteral("<Measurement ID=\"1\" Type=\"Period\" Inputs=\"0\" "
                                                "Params=\"10,10,2,1\"/>"));
    sensor->list.ResetMacros();
    QByteArray records;
    // Eight cycles, starting an eighth of a cycle in, so the peaks lie at 0.125 s, 1.125 s and so
    // on, midway between two samples.
    for (int k = 0; k < 800; ++k)
        records += Doubles({std::sin(2 * M_PI * (0.01 * k + 0.125))});
    sensor->Decode(records, 0.0);
    const FakeMacroOwner& period = *sensor->Owner(1);
    ASSERT_GE(period.values.size(), 4u);
    // Peaks after the window of 2 s lie at 2.125 s to 7.125 s, which makes six at the most.
    EXPECT_LE(period.values.size(), 6u) << "at most one per cycle";
    for (size_t i = 0; i < period.values.size(); ++i) {
        EXPECT_NEAR(period.values[i], 1.0, 0.02);
        EXPECT_GT(period.times[i], 2.0);
        if (i > 0) {
            // Neighbouring results are one cycle apart, so a peak is neither skipped nor counted
            // twice.
            EXPECT_NEAR(period.times[i] - period.times[i - 1], 1.0, 0.02);
        }
    }
}

// The window in samples is its length over the record period: 100/0.01 = 10000, exactly at the
// limit. With a period of 0 there is no finite number of samples, and this must end in no value as
// well.
TEST(NorvaMacroPeriod, AWindowOfTenThousandSamplesOrMoreYieldsNothing)
{
    // 100 s at 0.01 s, and then, after a reset, at an unusable period.
    for (const double period : {0.01, 0.0}) {
        auto sensor =
            SensorOf(DoubleInput() + QStringLiteral("<Measurement ID=\"1\" Type=\"Period\" Inputs=\"0\" "
                                                    "Params=\"10,10,100,1\"/>"),
                     period);
        sensor->list.ResetMacros();
        QByteArray records;
        for (int k = 0; k < 200; ++k)
            records += Doubles({std::sin(k * 0.7)});
        sensor->Decode(records, 0.0);
        EXPECT_TRUE(sensor->Owner(1)->values.empty());
    }
}

TEST(NorvaMacroCombinations, CombineTheirInputsAtTheFirstInputsTime)
{
    // With a = -2, b = 5 and c = 3, the parameters 0.5,2,3,0 give 0.5*(-10)+2*(-2)+3*5 = 6. The
    // fourth one, when set, takes the absolute value. Three inputs are declared in each case, and
    // the types for two leave the third alone.
    struct Case
    {
        const char* type;
        const char* params;
        double expected;
    } cases[] = {
        {"TwoInputCombo", "0,1,0,1", 2},           // |a|
        {"TwoInputCombo", "1,0,0,0", -10},         // a × b
        {"TwoInputCombo", "0.5,2,3,0", 6},         // -5 - 4 + 15
        {"TwoInputVector", "", std::sqrt(29.0)},   // |(a, b)|
        {"ThreeInputVector", "", std::sqrt(38.0)}, // |(a, b, c)|
    };
    for (const Case& c : cases) {
        auto sensor = SensorOf(
            QStringLiteral("<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"2\" TwosComp=\"1\"/>"
                           "<Measurement ID=\"1\" Type=\"RawDigital\" DataSize=\"2\"/>"
                           "<Measurement ID=\"2\" Type=\"RawDigital\" DataSize=\"2\"/>"
                           "<Measurement ID=\"3\" Type=\"%1\" Inputs=\"0,1,2\" Params=\"%2\"/>")
                .arg(QLatin1String(c.type), QLatin1String(c.params)));
        ASSERT_TRUE(sensor->accepted);
        // The low byte comes first, so FE FF is -2 once read as two's complement; the other two
        // measurements are 5 and 3.
        sensor->Decode(Bytes({0xFE, 0xFF, 5, 0, 3, 0}), 1.5);
        ASSERT_EQ(sensor->Owner(3)->values.size(), 1u) << c.type;
        EXPECT_DOUBLE_EQ(sensor->Owner(3)->values[0], c.expected) << c.type << " " << c.params;
        EXPECT_EQ(sensor->Owner(3)->times[0], 1.5);
    }
}

TEST(NorvaMacroSelect, PassesThePickedInputAndKeepsThePickForAnIndexOutside)
{
    auto sensor = SensorOf(QStringLiteral("<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"1\"/>"
                                          "<Measurement ID=\"1\" Type=\"RawDigital\" DataSize=\"1\"/>"
                                          "<Measurement ID=\"2\" Type=\"Select\" Inputs=\"0,1\"/>"));
    // The reference points into the sensor and holds only as long as the sensor lives.
    auto& select = static_cast<NorvaMacroSelect&>(*sensor->Owner(2)->macro);
    sensor->Decode(Bytes({7, 9}), 0.0);
    EXPECT_TRUE(sensor->Owner(2)->values.empty()) << "nothing picked yet";
    select.SelectInput(1);
    // With two inputs the valid indexes are 0 and 1. Neither 2 nor -1 changes the pick or clears
    // it.
    select.SelectInput(2);
    select.SelectInput(-1);
    EXPECT_EQ(select.GetSelectedIndex(), 1);
    sensor->Decode(Bytes({7, 9}), 0.0);
    EXPECT_EQ(sensor->Owner(2)->values, std::vector<double>{9});
    // A new pick needs no reset; it applies from the next record on.
    select.SelectInput(0);
    sensor->Decode(Bytes({7, 9}), 0.0);
    EXPECT_EQ(sensor->Owner(2)->values.back(), 7.0);
}

} // namespace
