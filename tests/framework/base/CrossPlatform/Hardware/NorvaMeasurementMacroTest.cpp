/*
 * Builds measurement macros from small XML datasheet snippets and checks the class chosen, the
 * attributes read and the numbers that come out. The builder tests parse a lone element through
 * Build, while the step, transform and timing tests set up a fake sensor whose macros are linked
 * by input IDs and then decode byte records through them. A decoded value passes from a macro to
 * those that name it as input, and the fake owner of a macro records the time and value pairs
 * handed over. State such as averages, held values and calibrations lives in the macros between
 * Decode calls, so the order of calls within a test matters.
 */
#include "MacroFixture.h"

#include "Hardware/Macros/LinearCalibration.h"
#include "Hardware/Macros/NorvaMacro2InCombo.h"
#include "Hardware/Macros/NorvaMacro2InVector.h"
#include "Hardware/Macros/NorvaMacro3InVector.h"
#include "Hardware/Macros/NorvaMacroAbsorbance.h"
#include "Hardware/Macros/NorvaMacroClassicTemperature.h"
#include "Hardware/Macros/NorvaMacroConstant.h"
#include "Hardware/Macros/NorvaMacroDerivative.h"
#include "Hardware/Macros/NorvaMacroLinearConv.h"
#include "Hardware/Macros/NorvaMacroNone.h"
#include "Hardware/Macros/NorvaMacroPeriod.h"
#include "Hardware/Macros/NorvaMacroRate.h"
#include "Hardware/Macros/NorvaMacroReader.h"
#include "Hardware/Macros/NorvaMacroRotaryPos.h"
#include "Hardware/Macros/NorvaMacroSelect.h"
#include "Hardware/Macros/NorvaMacroSimpleCal.h"
#include "Hardware/Macros/NorvaMacroTemperature.h"
#include "Hardware/Macros/NorvaMacroUSoundPos.h"
#include "Hardware/Macros/PolynomialCalibrationSet.h"
#include "Hardware/NorvaDigitalEvent.h"
#include "support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QDomDocument>

#include <cmath>
#include <limits>

namespace {

// Wraps the attribute text in a lone Measurement element and hands the parsed root to the builder.
// The text must be well-formed XML, because the result of setContent is not checked. Pass an owner
// when the outcome depends on the sensor type or on the ID that appears in a log line.
std::unique_ptr<NorvaMeasurementMacro> Build(const QString& attributes, FakeMacroOwner* owner = nullptr)
{
    QDomDocument document;
    document.setContent(QStringLiteral("<Measurement %1/>").arg(attributes));
    return NorvaMeasurementMacro::BuildMacroFromDatasheet(document.documentElement(), owner);
}

// The dynamic_cast also accepts classes derived from T and gives false for a null macro. Its plain
// signature lets an instantiation serve directly as the function pointer in BuilderCase.
template <class T> bool IsA(const NorvaMeasurementMacro* macro)
{
    return dynamic_cast<const T*>(macro) != nullptr;
}

// The check is a plain function pointer, so a lambda in the table may be used as long as it
// captures nothing.
struct BuilderCase
{
    const char* name;
    const char* attributes;
    bool (*isExpected)(const NorvaMeasurementMacro*);
    int kind;
    int dataSize;
};

class BuilderTest : public ::testing::TestWithParam<BuilderCase>
{
};

TEST_P(BuilderTest, TheTypeChoosesTheClassKindAndDataSize)
{
    const BuilderCase& c = GetParam();
    const std::unique_ptr<NorvaMeasurementMacro> macro = Build(QLatin1String(c.attributes));
    // The following checks dereference the macro, so a null one has to end the test here.
    ASSERT_NE(macro, nullptr);
    EXPECT_TRUE(c.isExpected(macro.get()));
    EXPECT_EQ(macro->GetKind(), c.kind);
    EXPECT_EQ(macro->GetDataSize(), c.dataSize);
}

using M = NorvaMeasurementMacro;
// The size expected is that of the class chosen, not the attribute's: a DataSize of 5 ends in the
// 4-byte reader, while -3 and 2147483647 end in NorvaMacroNone with size 0. The kind still follows
// the Type in those cases. The equation and timer rows compare typeid because IsA would accept a
// derived macro class as well.
INSTANTIATE_TEST_SUITE_P(
    Types, BuilderTest,
    ::testing::Values(
        BuilderCase{"Direct", "Type=\"Direct\"", IsA<NorvaMacroDirect4>, M::DirectKind, 4},
        BuilderCase{"RawAnalog2", "Type=\"RawAnalog\" DataSize=\"2\"", IsA<NorvaMacroRawAnalog2>,
                    M::RawAnalogKind, 2},
        BuilderCase{"RawDigital5", "Type=\"RawDigital\" DataSize=\"5\"", IsA<NorvaMacroRawFloat4>,
                    M::RawDigitalKind, 4},
        BuilderCase{"RawDigital8", "Type=\"RawDigital\" DataSize=\"8\"", IsA<NorvaMacroRawFloat8>,
                    M::RawDigitalKind, 8},
        BuilderCase{"NegativeDataSizeReadsNone", "Type=\"RawDigital\" DataSize=\"-3\"", IsA<NorvaMacroNone>,
                    M::RawDigitalKind, 0},
        BuilderCase{"HugeDataSizeReadsNone", "Type=\"RawAnalog\" DataSize=\"2147483647\"",
                    IsA<NorvaMacroNone>, M::RawAnalogKind, 0},
        BuilderCase{"UserCal", "Type=\"UserCal\"", IsA<NorvaMacroSimpleCal>, M::UserCalKind, 0},
        BuilderCase{"FactoryCal", "Type=\"FactoryCal\"",
                    [](const M* m) {
                        // The dynamic check has to come first: it makes the static_cast on the
                        // next line valid.
                        return IsA<NorvaMacroSimpleCal>(m) &&
                               static_cast<const NorvaMacroSimpleCal*>(m)->IsFactory();
                    },
                    M::FactoryCalKind, 0},
        BuilderCase{"Rate", "Type=\"Rate\"", IsA<NorvaMacroRate>, M::DerivedKind, 0},
        BuilderCase{"USoundPos", "Type=\"USoundPos\"", IsA<NorvaMacroUSoundPos>, M::DerivedKind, 0},
        BuilderCase{"RotaryPos", "Type=\"RotaryPos\"", IsA<NorvaMacroRotaryPos>, M::DerivedKind, 0},
        BuilderCase{"VisibleDerivative", "Type=\"Derivative\"", IsA<NorvaMacroDerivative>, M::DerivedKind, 0},
        BuilderCase{"HiddenDerivativeIsNone", "Type=\"Derivative\" Visible=\"0\"", IsA<NorvaMacroNone>,
                    M::DerivedKind, 0},
        BuilderCase{"Absorbance", "Type=\"Absorbance\"", IsA<NorvaMacroAbsorbance>, M::DerivedKind, 0},
        BuilderCase{"LinearConv", "Type=\"LinearConv\"", IsA<NorvaMacroLinearConv>, M::DerivedKind, 0},
        BuilderCase{"Temperature", "Type=\"Temperature\" Params=\"10\"", IsA<NorvaMacroTemperature>,
                    M::DerivedKind, 0},
        BuilderCase{"ClassicTemperature", "Type=\"ClassicTemperature\"", IsA<NorvaMacroClassicTemperature>,
                    M::DerivedKind, 0},
        BuilderCase{"Period", "Type=\"Period\"", IsA<NorvaMacroPeriod>, M::DerivedKind, 0},
        BuilderCase{"TwoInputCombo", "Type=\"TwoInputCombo\"", IsA<NorvaMacro2InCombo>, M::CombinationKind,
                    0},
        BuilderCase{"TwoInputVector", "Type=\"TwoInputVector\"", IsA<NorvaMacro2InVector>, M::CombinationKind,
                    0},
        BuilderCase{"ThreeInputVector", "Type=\"ThreeInputVector\"", IsA<NorvaMacro3InVector>,
                    M::CombinationKind, 0},
        BuilderCase{"Select", "Type=\"Select\"", IsA<NorvaMacroSelect>, M::DerivedKind, 0},
        BuilderCase{"Constant", "Type=\"Constant\" Value=\"343\"",
                    [](const M* m) { return IsA<NorvaMacroConstant>(m) && m->GetY() == 343.0; },
                    M::DerivedKind, 0},
        BuilderCase{"TypesAreCaseSensitive", "Type=\"direct\"", IsA<NorvaMacroNone>, M::DerivedKind, 0},
        // An equation reads no other attribute: not even its "Inputs".
        BuilderCase{"EquationIsAPlainMacro", "Type=\"Direct\" Equation=\"[1]*2\" Inputs=\"1\"",
                    [](const M* m) { return typeid(*m) == typeid(M) && m->GetInputIds().empty(); },
                    M::EquationKind, 0},
        BuilderCase{"TimerTestIsAPlainMacro", "TimerTest=\"U0U1T1\"",
                    [](const M* m) { return typeid(*m) == typeid(M); }, M::EquationKind, 0}),
    [](const ::testing::TestParamInfo<BuilderCase>& info) { return std::string(info.param.name); });

TEST(MacroBuilder, AnUnknownTypeIsLoggedAndNeverHasAValue)
{
    // The capture has to exist before the sensor is built, since the message about the type is
    // logged during building.
    MessageCapture capture;
    auto sensor = SensorOf(QStringLiteral("<Measurement ID=\"1\" Type=\"Bogus\"/>"));
    EXPECT_TRUE(capture.GetLines().contains(QStringLiteral("Unrecognized measurement type 'Bogus'")));
    // Decoding a record shows that the fallback macro hands nothing to its owner even when data
    // arrives.
    sensor->Decode(Bytes({1}), 0.0);
    EXPECT_TRUE(sensor->Owner(1)->values.empty());
}

TEST(MacroBuilder, EquationsAndTimerTestsGetTheirEnginesAndABadEquationYieldsNothing)
{
    MessageCapture capture;
    auto sensor = SensorOf(QStringLiteral("<Measurement ID=\"1\" Equation=\"[2]*\"/>"
                                          "<Measurement ID=\"2\" TimerTest=\"B1U1\"/>"
                                          "<Measurement ID=\"3\" Equation=\"[2]*2\"/>"));
    EXPECT_TRUE(capture.GetLines().contains(QStringLiteral("Failed to parse macro equation '[2]*'")));
    // A broken equation does not make the sensor refuse its measurements. The macro stays in the
    // list with no equation engine, so code that uses GetEquation must be ready for null.
    ASSERT_TRUE(sensor->accepted);
    EXPECT_EQ(sensor->Owner(1)->macro->GetEquation(), nullptr);
    EXPECT_NE(sensor->Owner(2)->macro->GetTimerTest(), nullptr);
    EXPECT_NE(sensor->Owner(3)->macro->GetEquation(), nullptr);
    sensor->Decode(Bytes({1}), 0.0);
    EXPECT_TRUE(sensor->Owner(1)->values.empty());
    EXPECT_TRUE(sensor->Owner(2)->values.empty()) << "a record is no digital event";
}

TEST(MacroBuilder, ParametersBeyondSixteenAreDroppedWithALogLine)
{
    // The parameters run from 0.5 to 19.5, so index 15 holds 15.5 and is the last one kept. Index
    // 16 would be 16.5 but reads as 0.0, which shows that reading past the end is answered with
    // zero. The owner's ID 7 is what the log line names.
    MessageCapture capture;
    QStringList params;
    for (int i = 0; i < 20; ++i)
        params << QString::number(i + 0.5);
    FakeMacroOwner owner(7);
    const auto macro =
        Build(QStringLiteral("Type=\"LinearConv\" Params=\"%1\"").arg(params.join(QLatin1Char(','))), &owner);
    EXPECT_EQ(macro->GetParameter(0), 0.5);
    EXPECT_EQ(macro->GetParameter(15), 15.5);
    EXPECT_EQ(macro->GetParameter(16), 0.0) << "there are only 16";
    EXPECT_TRUE(capture.GetLines().contains(
        QStringLiteral("Measurement 7 lists 20 parameters; the first 16 are kept")));
}

TEST(MacroBuilder, ListsOfInputsLimitsFlagsAndParametersAreReadItemByItem)
{
    // Blank items are treated differently per list. Inputs drop them, so "2, ,3," gives 2 and 3,
    // whereas Params keep the position, so "1,,4" leaves parameter 1 at 0 and does not move the 4
    // up. An input that is no number reads as ID 0. Limits need two items: "5" gives none, and the
    // 7 after "-1.5,1e3" is ignored.
    struct Case
    {
        const char* attributes;
        std::vector<int> inputs;
        bool limits;
        double minimum;
        double maximum;
        double p1;
    } cases[] = {
        {"Type=\"LinearConv\" Inputs=\"2, ,3,\" Limits=\"0,100\" Params=\"1,,4\"", {2, 3}, true, 0, 100, 0},
        {"Type=\"LinearConv\" Inputs=\"x\" Limits=\"5\" Params=\"1,2.5\"", {0}, false, 0, 0, 2.5},
        {"Type=\"LinearConv\" Inputs=\"\" Limits=\"-1.5,1e3,7\" Params=\"1,nope\"", {}, true, -1.5, 1000, 0},
    };
    for (const Case& c : cases) {
        const auto macro = Build(QLatin1String(c.attributes));
        EXPECT_EQ(macro->GetInputIds(), c.inputs) << c.attributes;
        EXPECT_EQ(macro->HasLimits(), c.limits) << c.attributes;
        // Minimum and maximum are compared just for the cases that have limits; the zeros in the
        // other row are fillers.
        if (c.limits) {
            EXPECT_EQ(macro->GetMinimum(), c.minimum);
            EXPECT_EQ(macro->GetMaximum(), c.maximum);
        }
        EXPECT_EQ(macro->GetParameter(1), c.p1) << c.attributes;
    }
}

TEST(MacroBuilder, SensorTypesThatReportLateOrRepeatChangeTheirMacros)
{
    // The two behaviours are separate: 207 and 21013 switch on both, 2050 makes the rotary macro
    // skip repeats without putting the calibration in previous-sample mode, and 1000 changes
    // neither.
    struct Case
    {
        int sensorId;
        bool previousSample;
        bool skipRepeats;
    } cases[] = {{207, true, true}, {21013, true, true}, {2050, false, true}, {1000, false, false}};
    for (const Case& c : cases) {
        FakeNorvaSensor sensor(c.sensorId);
        FakeMacroOwner owner(1, &sensor);
        const auto user = Build(QStringLiteral("Type=\"UserCal\" CalFlags=\"1,0,1,0\""), &owner);
        // The factory calibration shares its class with the user calibration, yet it stays out of
        // previous-sample mode even on the sensors that put the user calibration in it.
        const auto factory = Build(QStringLiteral("Type=\"FactoryCal\""), &owner);
        const auto rotary = Build(QStringLiteral("Type=\"RotaryPos\""), &owner);
        EXPECT_EQ(static_cast<NorvaMacroSimpleCal&>(*user).IsPreviousSampleMode(), c.previousSample)
            << c.sensorId;
        EXPECT_FALSE(static_cast<NorvaMacroSimpleCal&>(*factory).IsPreviousSampleMode()) << c.sensorId;
        EXPECT_EQ(static_cast<NorvaMacroRotaryPos&>(*rotary).GetSkipRepeats(), c.skipRepeats) << c.sensorId;
        const auto& calibration = static_cast<NorvaMacroSimpleCal&>(*user);
        EXPECT_TRUE(calibration.GetCalibrationFlag(0) && calibration.GetCalibrationFlag(2));
        EXPECT_FALSE(calibration.GetCalibrationFlag(1) || calibration.GetCalibrationFlag(3));
    }
    // Three items are not read as a partial list. The first flag stays false although its item is
    // 1, so a CalFlags list has to have four items to take effect.
    const auto threeFlags = Build(QStringLiteral("Type=\"UserCal\" CalFlags=\"1,1,1\""));
    EXPECT_FALSE(static_cast<NorvaMacroSimpleCal&>(*threeFlags).GetCalibrationFlag(0))
        << "only four items count";
}

TEST(MacroBuilder, AConstantTakesAFreshValueOnlyFromAConstantElement)
{
    const auto constant = Build(QStringLiteral("Type=\"Constant\" Value=\"1.5\""));
    QDomDocument document;
    document.setContent(
        QStringLiteral("<M><A Type=\"Constant\" Value=\"331.3\"/><B Type=\"Direct\" Value=\"9\"/></M>"));
    const QDomElement root = document.documentElement();
    // Element B carries a Value of 9 but is of type Direct, so the update must report false and
    // leave 1.5 in place. It runs before A so that the old value can still be told apart from a
    // fresh one.
    EXPECT_FALSE(constant->UpdateConstantFromDatasheet(root.firstChildElement(QStringLiteral("B"))));
    EXPECT_EQ(constant->GetY(), 1.5);
    EXPECT_TRUE(constant->UpdateConstantFromDatasheet(root.firstChildElement(QStringLiteral("A"))));
    EXPECT_EQ(constant->GetY(), 331.3);
}

// ---- the hooks of every step ----

// Measurement 0 reads a double; measurement 1 passes it on unchanged.
std::unique_ptr<FakeMacroSensor> PassThrough()
{
    auto sensor =
        SensorOf(DoubleInput() +
                 QStringLiteral("<Measurement ID=\"1\" Type=\"LinearConv\" Inputs=\"0\" Params=\"1,0\"/>"));
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns something.
    EXPECT_TRUE(sensor->accepted);
    return sensor;
}

TEST(MacroStep, AveragingOfFourYieldsFromTheFourthStepTheMeanOfTheLastFour)
{
    // The window slides by one value per step: (1+2+3+4)/4 = 2.5, (2+3+4+5)/4 = 3.5 and
    // (3+4+5+10)/4 = 5.5. The first three steps yield nothing because the window is not yet full.
    // The first time, 0.015, is likewise the mean of 0, 0.01, 0.02 and 0.03.
    auto sensor = PassThrough();
    NorvaMeasurementMacro& macro = *sensor->Owner(1)->macro;
    macro.SetAveraging(4);
    sensor->Decode(Doubles({1, 2, 3, 4, 5, 10}), 0.0);
    const FakeMacroOwner& owner = *sensor->Owner(1);
    EXPECT_EQ(owner.values, (std::vector<double>{2.5, 3.5, 5.5}));
    ASSERT_EQ(owner.times.size(), 3u);
    EXPECT_DOUBLE_EQ(owner.times[0], 0.015) << "the times are averaged too";

    // A reset starts the average over; averaging below 2 is none.
    sensor->list.ResetMacros();
    // Three values after the reset are one short of a full window. Had the old values survived in
    // the macro, the first 7 would already have produced a mean.
    sensor->owners[1]->Forget();
    sensor->Decode(Doubles({7, 7, 7}), 0.0);
    EXPECT_TRUE(owner.values.empty());
    // A count of 1 is stored as 0, so GetAveraging does not return what was set. The 8 that
    // follows comes through at once and unchanged.
    macro.SetAveraging(1);
    EXPECT_EQ(macro.GetAveraging(), 0);
    sensor->Decode(Doubles({8}), 0.0);
    EXPECT_EQ(owner.values, std::vector<double>{8});
}

TEST(MacroStep, TheSignFlipsBeforeTheCalibrationsAndTheLimitsClampAfterThem)
{
    // With gain 2 and offset 1, -10 with the sign flipped becomes 10 and then 21; calibrating
    // first would give -19 and then 19. An input of 60 becomes 121 and is cut to 100, so clamping
    // before the calibration would let 121 through. A flipped 10 is -10 and ends at the lower
    // limit 0.
    struct Case
    {
        double input;
        bool changeSign;
        bool calibrate;
        double expected;
    } cases[] = {
        {120, false, false, 100}, {-5, false, false, 0}, {50, false, false, 50}, {10, true, false, 0},
        {10, false, true, 21},    {-10, true, true, 21}, {40, false, true, 81},  {60, false, true, 100},
    };
    for (const Case& c : cases) {
        auto sensor = PassThrough();
        NorvaMeasurementMacro& macro = *sensor->Owner(1)->macro;
        macro.SetLimits(0, 100);
        macro.SetChangeSign(c.changeSign);
        if (c.calibrate) {
            // The calibration has to be created first, because the pointer from
            // GetLinearCalibration is dereferenced on the next lines.
            macro.CreateLinearCalibration();
            macro.GetLinearCalibration()->gain = 2;
            macro.GetLinearCalibration()->offset = 1;
        }
        sensor->Decode(Doubles({c.input}), 0.0);
        EXPECT_EQ(sensor->Owner(1)->values, std::vector<double>{c.expected}) << c.input;
    }
}

TEST(MacroStep, AStepWithoutAValueKeepsTheSignOfTheValueItHolds)
{
    // The sign is applied to a fresh value and not to the one held, or the stored -3 would turn
    // into 3 on a pass that brings nothing new.
    auto sensor = PassThrough();
    NorvaMeasurementMacro& reader = *sensor->Owner(0)->macro;
    reader.SetChangeSign(true);
    sensor->Decode(Doubles({3}), 0.0);
    EXPECT_EQ(reader.GetY(), -3.0);
    // An event pass: the reader has no record and no value.
    sensor->list.ProcessDigitalEvent(NorvaDigitalEvent{}, 0.05);
    sensor->list.ProcessDigitalEvent(NorvaDigitalEvent{}, 0.05);
    // GetY still returns the held value after an empty pass. A reader that needs a fresh one has
    // to ask HasValue first.
    EXPECT_FALSE(reader.HasValue());
    EXPECT_EQ(reader.GetY(), -3.0);
}

TEST(MacroStep, NonFiniteValuesAreNoValueAndNeverReachTheAverage)
{
    // Measurement 2 doubles the averaged output of measurement 1, so it shows whether a missing
    // value is passed down the chain. Measurements 3 and 4 read the input directly and test the
    // limits: clamping to infinity makes even a good value unusable, while 0 to 10 must not turn
    // the infinite input into 10.
    auto sensor =
        SensorOf(DoubleInput() +
                 QStringLiteral("<Measurement ID=\"1\" Type=\"LinearConv\" Inputs=\"0\" Params=\"1,0\"/>"
                                "<Measurement ID=\"2\" Type=\"LinearConv\" Inputs=\"1\" Params=\"2,0\"/>"
                                "<Measurement ID=\"3\" Type=\"LinearConv\" Inputs=\"0\" Params=\"1,0\" "
                                "Limits=\"inf,inf\"/>"
                                "<Measurement ID=\"4\" Type=\"LinearConv\" Inputs=\"0\" Params=\"1,0\" "
                                "Limits=\"0,10\"/>"));
    NorvaMeasurementMacro& first = *sensor->Owner(1)->macro;
    // With a window of two the means are (1+3)/2 = 2, (3+5)/2 = 4 and (5+1.5e308)/2 = 7.5e307. The
    // two last inputs add up to 3e308, past the largest double of about 1.8e308, so that step
    // hands over nothing.
    first.SetAveraging(2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The last step's mean lies beyond the doubles' range.
    sensor->Decode(Doubles({1, nan, 3, inf, 5, 1.5e308, 1.5e308}), 0.0);
    EXPECT_EQ(sensor->Owner(1)->values, (std::vector<double>{2, 4, 7.5e307}))
        << "the average skips the unreadable values";
    EXPECT_EQ(sensor->Owner(2)->values, (std::vector<double>{4, 8, 1.5e308}))
        << "what reads it sees no value either";
    EXPECT_TRUE(sensor->Owner(3)->values.empty()) << "an endless limit is no value";
    EXPECT_EQ(sensor->Owner(4)->values, (std::vector<double>{1, 3, 5, 10, 10}))
        << "the limits do not turn an unreadable value into a reading";
}

TEST(MacroStep, ARawPassPrimesWithoutPairsAndWithoutAveraging)
{
    auto sensor = PassThrough();
    NorvaMeasurementMacro& macro = *sensor->Owner(1)->macro;
    macro.SetAveraging(2);
    // The last argument makes this a raw pass. The macro then holds the plain 7, not the mean 6.5,
    // and the owner receives no pairs.
    sensor->Decode(Doubles({5, 6, 7}), 0.0, true);
    EXPECT_TRUE(sensor->Owner(1)->values.empty());
    EXPECT_EQ(macro.GetY(), 7.0) << "the macros still computed";
    EXPECT_FALSE(macro.IsRawPass()) << "the flag is cleared after the pass";
    EXPECT_FALSE(sensor->list.GetContext().rawPass);
    // A single mean of 2 is expected. If the 7 of the raw pass had stayed in the window, (7+1)/2 =
    // 4 would come first.
    sensor->Decode(Doubles({1, 3}), 0.0);
    EXPECT_EQ(sensor->Owner(1)->values, std::vector<double>{2}) << "the raw pass left nothing in the average";
}

TEST(MacroStep, InternalMeasurementsComputeButHandNothingOver)
{
    // The input measurement holds its value for the macros that read it but gives its owner no
    // pair. Measurement 1, which is not internal, hands the same 4 over.
    auto sensor = PassThrough();
    sensor->Decode(Doubles({4}), 0.0);
    EXPECT_TRUE(sensor->Owner(0)->values.empty());
    EXPECT_EQ(sensor->Owner(0)->macro->GetY(), 4.0);
    EXPECT_EQ(sensor->Owner(1)->values, std::vector<double>{4});
}

TEST(MacroStep, APolynomialCorrectionSubtractsItsPolynomialOfTheReference)
{
    // Measurement 2 has gain 0 and offset 3, so the reference is 3 whatever the input is. That
    // keeps the polynomial constant while the value itself varies.
    auto sensor =
        SensorOf(DoubleInput() +
                 QStringLiteral("<Measurement ID=\"1\" Type=\"LinearConv\" Inputs=\"0\" Params=\"1,0\"/>"
                                "<Measurement ID=\"2\" Type=\"LinearConv\" Inputs=\"0\" Params=\"0,3\" "
                                "Internal=\"1\"/>"));
    NorvaMeasurementMacro& macro = *sensor->Owner(1)->macro;
    auto set = std::make_unique<PolynomialCalibrationSet>(&macro, 2);
    // Up to eight coefficients apply: here 1 + 2r + ... + 8r^7 with r = 3,
    // the reference in units twice as large, the value in units half as large.
    set->SetCorrection({1, 2, 0, 0, 0, 0, 0, 1}, 2.0, 0.5);
    // The set is moved into the macro on the next line, which then owns it. The raw pointer is
    // kept to inspect and alter it afterwards and is valid as long as the macro holds the set.
    PolynomialCalibrationSet* calibration = set.get();
    macro.SetPolynomialCalibration(std::move(set));
    // The correction was added after the sensor had linked its macros, so the inputs are resolved
    // again before the reference is checked and data is decoded.
    ASSERT_TRUE(sensor->list.ResolveMacroInputs(
        {sensor->owners[0]->macro.get(), sensor->owners[1]->macro.get(), sensor->owners[2]->macro.get()}));
    EXPECT_EQ(calibration->GetReferenceMacro(), sensor->Owner(2)->macro.get());
    EXPECT_EQ(calibration->GetCoefficientCount(), 8);
    sensor->Decode(Doubles({10}), 0.0);
    // The reference 3 divided by its unit factor 2 gives 1.5, and the polynomial is 1 + 3 +
    // 17.0859375 = 21.0859375. The value 10 / 0.5 = 20 minus that, times 0.5, gives -0.54296875.
    const double r = 1.5;
    const double polynomial = 1 + 2 * r + std::pow(r, 7);
    ASSERT_EQ(sensor->Owner(1)->values.size(), 1u);
    EXPECT_DOUBLE_EQ(sensor->Owner(1)->values[0], (10 / 0.5 - polynomial) * 0.5);

    // With raw values on, the stored correction is bypassed and the input 10 comes back unchanged.
    calibration->SetUseRawValues(true);
    sensor->Decode(Doubles({10}), 0.0);
    EXPECT_EQ(sensor->Owner(1)->values.back(), 10.0);
    calibration->SetUseRawValues(false);
    calibration->SetCorrection({1}, 0.0, 1.0);
    EXPECT_EQ(calibration->GetCoefficientCount(), 0) << "a unit factor of 0 leaves no correction";
}

// The expected gain and offset lead from the value of the top macro back to the raw one, the
// reverse of the direction in which data is decoded. A select of -1 leaves the top macro as it was
// built.
struct TransformCase
{
    const char* name;
    const char* measurements;
    int top;
    int select;
    int bottom; // -1: none
    double gain;
    double offset;
};

class LinearTransformTest : public ::testing::TestWithParam<TransformCase>
{
};

TEST_P(LinearTransformTest, WalksDownToTheRawMeasurementAndInvertsEachStep)
{
    const TransformCase& c = GetParam();
    auto sensor = SensorOf(QStringLiteral("<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"2\"/>") +
                           QLatin1String(c.measurements));
    ASSERT_TRUE(sensor->accepted);
    NorvaMeasurementMacro& top = *sensor->Owner(c.top)->macro;
    // The static_cast relies on the table: a case with a select index must have a NorvaMacroSelect
    // on top.
    if (c.select >= 0)
        static_cast<NorvaMacroSelect&>(top).SelectInput(c.select);
    // Starting at 99 makes sure the outputs are written, even where the answer is the plain 1 and
    // 0 of the raw measurement.
    double gain = 99;
    double offset = 99;
    INorvaMacroOwner* bottom = top.ComputeLinearTransform(&gain, &offset);
    // A chain that cannot be inverted is reported by a null owner. The two outputs are not checked
    // then, and callers should not rely on them.
    if (c.bottom < 0) {
        EXPECT_EQ(bottom, nullptr);
        return;
    }
    ASSERT_EQ(bottom, sensor->Owner(c.bottom));
    EXPECT_DOUBLE_EQ(gain, c.gain);
    EXPECT_DOUBLE_EQ(offset, c.offset);
    // The map takes the top's value back to the bottom's.
    sensor->Decode(Bytes({0x10, 0x00}), 0.0);
    // The bytes 10 00 are the little-endian raw value 16, so the map has to bring the decoded top
    // value back to 16.
    EXPECT_DOUBLE_EQ(gain * top.GetY() + offset, 16.0);
}

// TwoPointThenLinear shows the order of inversion: the points (1,3) and (2,5) give y = 2x + 1,
// then 4y - 2 = 8x + 2, and so x = 0.125z - 0.25. A raw 16 becomes 33, then 130, and maps back to
// 16. In SelectPassesThrough the index 1 is a position in the input list, which leads to
// measurement 1 with gain 2 and hence 0.5.
INSTANTIATE_TEST_SUITE_P(
    Chains, LinearTransformTest,
    ::testing::Values(
        TransformCase{"RawItself", "", 0, -1, 0, 1, 0},
        TransformCase{"TwoPoint",
                      "<Measurement ID=\"1\" Type=\"UserCal\" Inputs=\"0\" Params=\"0,0,5,100\"/>", 1, -1, 0,
                      0.05, 0},
        TransformCase{"TwoPointThenLinear",
                      "<Measurement ID=\"1\" Type=\"UserCal\" Inputs=\"0\" Params=\"1,3,2,5\"/>"
                      "<Measurement ID=\"2\" Type=\"LinearConv\" Inputs=\"1\" Params=\"4,-2\"/>",
                      2, -1, 0, 0.125, -0.25},
        TransformCase{"SelectPassesThrough",
                      "<Measurement ID=\"1\" Type=\"LinearConv\" Inputs=\"0\" Params=\"2,0\"/>"
                      "<Measurement ID=\"2\" Type=\"Select\" Inputs=\"0,1\"/>",
                      2, 1, 0, 0.5, 0},
        TransformCase{"NothingSelected", "<Measurement ID=\"2\" Type=\"Select\" Inputs=\"0\"/>", 2, -1, -1, 0,
                      0},
        TransformCase{"FlatLineCannotBeInverted",
                      "<Measurement ID=\"1\" Type=\"LinearConv\" Inputs=\"0\" Params=\"0,5\"/>", 1, -1, -1, 0,
                      0},
        TransformCase{"OtherKindsEndTheWalk", "<Measurement ID=\"1\" Type=\"Absorbance\" Inputs=\"0\"/>", 1,
                      -1, -1, 0, 0}),
    [](const ::testing::TestParamInfo<TransformCase>& info) { return std::string(info.param.name); });

TEST(MacroTiming, UniformTimingAndTheSampleGridFollowTheInputs)
{
    // The chains are chosen so that uniform timing and the sample grid come apart: 2 reads the
    // Rate macro and is not uniform, yet it counts as on the grid. The Derivatives 4 and 5 differ
    // in their window parameter alone.
    auto sensor =
        SensorOf(QStringLiteral("<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"2\"/>"
                                "<Measurement ID=\"1\" Type=\"Rate\" Inputs=\"0\"/>"
                                "<Measurement ID=\"2\" Type=\"LinearConv\" Inputs=\"1\"/>"
                                "<Measurement ID=\"3\" Type=\"USoundPos\" Inputs=\"0\"/>"
                                "<Measurement ID=\"4\" Type=\"Derivative\" Inputs=\"3\" Params=\"5\"/>"
                                "<Measurement ID=\"5\" Type=\"Derivative\" Inputs=\"3\"/>"));
    ASSERT_TRUE(sensor->accepted);
    // Returns a reference, so the changes made through it below act on the sensor's own macros.
    const auto macro = [&](int id) -> NorvaMeasurementMacro& { return *sensor->Owner(id)->macro; };
    EXPECT_TRUE(macro(0).HasUniformTiming());
    EXPECT_FALSE(macro(1).HasUniformTiming());
    EXPECT_FALSE(macro(2).HasUniformTiming()) << "an input decides";
    EXPECT_TRUE(macro(2).IsOnSampleGrid());
    EXPECT_TRUE(macro(3).HasUniformTiming());
    EXPECT_TRUE(macro(4).IsOnSampleGrid()) << "an odd window";
    EXPECT_FALSE(macro(5).IsOnSampleGrid());
    // Switching the correction off in the position macro takes away its own uniform timing and
    // also moves the derivative that reads it off the grid, so the answer is not fixed when the
    // macros are built.
    static_cast<NorvaMacroUSoundPos&>(macro(3)).SetCorrection(false);
    EXPECT_FALSE(macro(3).HasUniformTiming());
    EXPECT_FALSE(macro(4).IsOnSampleGrid());
    // Clearing the flag on the raw reader changes its uniform timing but leaves it on the grid.
    macro(0).SetUniformTiming(false);
    EXPECT_FALSE(macro(0).HasUniformTiming());
    EXPECT_TRUE(macro(0).IsOnSampleGrid());
}

} // namespace
