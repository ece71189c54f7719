/*
 * Runs macro equations from their text to the time and value pairs they yield. One group of tests
 * decodes bytes through a fake sensor and reads what measurement 5 handed over. Another drives
 * NorvaMacroCalc directly, where BuildFromEquation must come first, then ResolveInputs, then
 * Evaluate once a step. The last group takes the operation tree as the reference and holds the
 * flat program to it, first step by step over random equations and then over whole blocks of
 * records. Random input comes from fixed seeds, so a failing equation comes up again on the next
 * run.
 */
#include "Hardware/Macros/Equation/NorvaMacroCalc.h"
#include "Hardware/Macros/Equation/NorvaMacroOperation.h"
#include "Hardware/Macros/MacroDecodeContext.h"
#include "Hardware/Macros/NorvaMacroConstant.h"
#include "MacroFixture.h"
#include "support/MessageCapture.h"
#include "support/RecordByRecordDecode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Measurements 1 and 2 read one double each from every record; measurement 5
// computes the equation over them. Records come every 0.1 s.
std::unique_ptr<FakeMacroSensor> EquationSensor(const QString& equation)
{
    // The equation is put inside an XML attribute, so it is escaped first; a quote or an ampersand
    // in it would otherwise end or break the attribute.
    return SensorOf(QStringLiteral("<Measurement ID=\"1\" Type=\"RawDigital\" DataSize=\"8\" Internal=\"1\"/>"
                                   "<Measurement ID=\"2\" Type=\"RawDigital\" DataSize=\"8\" Internal=\"1\"/>"
                                   "<Measurement ID=\"5\" Equation=\"%1\"/>")
                        .arg(equation.toHtmlEscaped()),
                    0.1);
}

// Records of (input 1, input 2).
QByteArray Records(std::initializer_list<std::pair<double, double>> records)
{
    // The two doubles of a record stand in the order of measurements 1 and 2, which take eight
    // bytes each, so a record is 16 bytes long.
    QByteArray bytes;
    for (const auto& record : records)
        bytes += Doubles({record.first, record.second});
    return bytes;
}

// One equation with its records and the results expected from them. The two lists may differ in
// length, because some operations yield nothing for a record: last needs an earlier value, and
// chgfilter holds back small changes.
struct ValueCase
{
    const char* name;
    const char* equation;
    std::vector<std::pair<double, double>> inputs;
    std::vector<double> values;
};

class EquationValueTest : public ::testing::TestWithParam<ValueCase>
{
};

// The records go in as one block, so operations with a memory, such as sum or smooth, carry their
// state from one record to the next within a case. Each case builds its own sensor and starts
// without any state.
TEST_P(EquationValueTest, YieldsTheValuesOfItsOperations)
{
    const ValueCase& c = GetParam();
    auto sensor = EquationSensor(QString::fromUtf8(c.equation));
    ASSERT_TRUE(sensor->accepted);
    QByteArray bytes;
    for (const auto& record : c.inputs)
        bytes += Doubles({record.first, record.second});
    sensor->Decode(bytes, 0.0);
    const std::vector<double>& values = sensor->Owner(5)->values;
    // The count has to stop the test when it is wrong, since the loop below indexes the expected
    // values by the position of the decoded ones.
    ASSERT_EQ(values.size(), c.values.size()) << c.equation;
    // The tolerance of 0.005 fits expected values written with two decimals, such as 8.47 for the
    // dew point.
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], c.values[i], 0.005) << c.equation << " value " << i;
}

// Some results worked out: 2^3^[1] with 2 is 2^9 = 512, where grouping from the left would give
// 64. With records 0.1 s apart, deriv gives (1-0)/0.1 = 10 and (3-1)/0.1 = 20. chgfilter compares
// with the last value it passed: 1.2 is 0.2 from 1.0 and is dropped, 1.6 is 0.6 away and passes,
// 1.7 is then only 0.1 away. smooth averages what it has until its window is full: 3, (3+6)/2 =
// 4.5, (3+6+9)/3 = 6, then (6+9+12)/3 = 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, EquationValueTest,
    ::testing::Values(
        ValueCase{"ProductThenSum", "2*3+4", {{0, 0}}, {10}},
        ValueCase{"SubtractionGroupsLeft", "8-2-1", {{0, 0}}, {5}},
        ValueCase{"DivisionGroupsLeft", "[1]/2/2", {{8, 0}}, {2}},
        ValueCase{"PowerGroupsRight", "2^3^[1]", {{2, 0}}, {512}},
        ValueCase{"SignedConstant", "-5*[1]", {{2, 0}}, {-10}},
        ValueCase{"ExponentNumber", "1.5E+2+[1]", {{1, 0}}, {151}},
        ValueCase{"ResultNameIsNotAnInput", "v=[1]+[2]", {{1, 2}}, {3}},
        ValueCase{"ModIsExact", "[1]%[2]", {{7.5, 2}}, {1.5}},
        ValueCase{"FunctionNamesIgnoreCase", "SQRT([1])+Sqrt([2])", {{9, 16}}, {7}},
        ValueCase{"Limit", "limit([1],0,10)", {{-3, 0}, {5, 0}, {12, 0}}, {0, 5, 10}},
        ValueCase{"Sum", "sum([1])", {{1, 0}, {2, 0}, {3, 0}}, {1, 3, 6}},
        ValueCase{"SumSkipsWhatIsNoNumber", "sum([1])", {{1, 0}, {kNaN, 0}, {3, 0}}, {1, 4}},
        ValueCase{"Last", "last(0,[1])", {{1, 0}, {2, 0}, {3, 0}}, {1, 2}},
        ValueCase{"DerivativeOfTheRecords", "deriv([1])", {{0, 0}, {1, 0}, {3, 0}}, {10, 20}},
        ValueCase{"ChgFilterPassesOnlyChanges",
                  "chgfilter(0.5,[1])",
                  {{1.0, 0}, {1.2, 0}, {1.6, 0}, {1.7, 0}},
                  {1.0, 1.6}},
        ValueCase{"ChgFilterIsNotStuckByANaN",
                  "chgfilter(0.5,[1])",
                  {{kNaN, 0}, {1.0, 0}, {1.2, 0}, {2.0, 0}},
                  {1.0, 2.0}},
        ValueCase{"SmoothWindowOfThree",
                  "smooth(3,[1])",
                  {{3, 0}, {6, 0}, {9, 0}, {12, 0}, {15, 0}},
                  {3, 4.5, 6, 9, 12}},
        ValueCase{"SmoothBelowTwoPassesTheValue", "smooth(1,[1])", {{3, 0}, {6, 0}}, {3, 6}},
        ValueCase{"SmoothWindowDoesNotFollowALaterLength",
                  "smooth([2],[1])",
                  {{2, 2}, {4, 2}, {6, 50}, {8, 1e9}},
                  {2, 3, 5, 7}},
        ValueCase{"SmoothLengthThatIsNoNumber", "smooth(0/0,[1])", {{2, 0}, {4, 0}}, {2, 4}},
        ValueCase{"DewPoint", "dewpoint([1],[2])", {{20, 50}}, {8.47}},
        ValueCase{"HeatIndex", "heatindex([1],[2])", {{30, 70}}, {40.90}},
        // 5 m/s at -10 °C: 11.185 mph, 14 °F.
        ValueCase{"WindChillTakesTemperatureThenSpeed", "windchill([1],[2])", {{-10, 5}}, {-17.42}},
        ValueCase{"WindChillWithoutWindIsTheAirTemperature", "windchill([1],[2])", {{-10, 0.5}}, {-10}},
        ValueCase{"CombineTakesTheFirstWithAValue", "combine([1],[2])", {{kNaN, 4}, {3, 4}}, {4, 3}}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// The number 2 carries no time, so the time comes from input 1: the block starts at 3.0 and the
// second record follows 0.1 s later.
TEST(EquationMacro, AResultIsStampedWithTheTimeOfTheLastTimeCarryingInput)
{
    auto sensor = EquationSensor(QStringLiteral("[1]*2"));
    sensor->Decode(Records({{1, 0}, {2, 0}}), 3.0);
    EXPECT_EQ(sensor->Owner(5)->times, (std::vector<double>{3.0, 3.1}));
    EXPECT_EQ(sensor->Owner(5)->values, (std::vector<double>{2.0, 4.0}));
}

// An operation may yield nothing for such a record, and an empty result passes. What is checked is
// that no NaN or infinity gets out as a value.
TEST(EquationMacro, EveryOperatorSurvivesInputsThatAreNoNumbers)
{
    const char* equations[] = {"[1]+[2]",
                               "[1]-[2]",
                               "[1]*[2]",
                               "[1]/[2]",
                               "[1]^[2]",
                               "[1]%[2]",
                               "sqrt([1])",
                               "deriv([1])",
                               "combine([1],[2])",
                               "chgfilter([2],[1])",
                               "sum([1])",
                               "last([2],[1])",
                               "cache([1])",
                               "limit([1],[2],[2])",
                               "smooth([2],[1])",
                               "diff([1],[2],[2])",
                               "count([1],[2])",
                               "dewpoint([1],[2])",
                               "windchill([1],[2])",
                               "heatindex([1],[2])",
                               "usound([1],[2])",
                               "bloodpressure([1])",
                               "bppeak([1])",
                               "systolic([1])"};
    for (const char* equation : equations) {
        // A new sensor for each equation keeps the state one operation gathered out of the next
        // one's run.
        auto sensor = EquationSensor(QString::fromUtf8(equation));
        ASSERT_TRUE(sensor->accepted) << equation;
        // The four records cover both inputs without a number, each one alone without, and last
        // both with one, so an operation that took in a NaN earlier would show it in the final
        // step.
        sensor->Decode(Records({{kNaN, kNaN}, {kNaN, 1}, {1, kNaN}, {2, 3}}), 0.0);
        for (const double value : sensor->Owner(5)->values)
            EXPECT_TRUE(std::isfinite(value)) << equation;
    }
}

struct RefusedCase
{
    const char* name;
    const char* equation;
    // Compared with whole captured lines, not searched for within them, so the wording has to
    // match to the last character.
    const char* logLine;
};

class EquationRefusedTest : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(EquationRefusedTest, IsLoggedAndYieldsNothing)
{
    // The capture has to exist before the sensor does, so that a message logged while the equation
    // is built is caught as well as one logged while decoding.
    MessageCapture capture;
    auto sensor = EquationSensor(QString::fromUtf8(GetParam().equation));
    sensor->Decode(Records({{1, 2}, {3, 4}}), 0.0);
    EXPECT_TRUE(sensor->Owner(5)->values.empty());
    EXPECT_TRUE(capture.GetLines().contains(QString::fromUtf8(GetParam().logLine)))
        << capture.GetLines().join('\n').toStdString();
}

// A leading minus belongs to a number, as in -5*[1] among the value cases; in front of an input it
// does not parse. The name case shows that x is refused as an operand, while v= in front of an
// equation is accepted as the name of the result.
INSTANTIATE_TEST_SUITE_P(
    Cases, EquationRefusedTest,
    ::testing::Values(RefusedCase{"UnknownFunction", "cube([1])", "Unrecognized operator/function 'cube'"},
                      RefusedCase{"FactorialIsNoOperation", "[1] ! 2", "Unrecognized operator/function '!'"},
                      RefusedCase{"NameWithoutBracket", "x+[1]", "Variable 'x' does not start with '['"},
                      RefusedCase{"FifthArgument", "combine([1],[2],[1],[2],[1])",
                                  "'combine' is given 5 arguments; an operation takes at most 4"},
                      RefusedCase{"Unparsable", "-[1]", "Failed to parse macro equation '-[1]'"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(EquationMacro, AMissingInputMeasurementDropsTheTree)
{
    NorvaMacroCalc calc;
    // Building succeeds although nothing has id 9, because ids are looked up only in
    // ResolveInputs.
    ASSERT_TRUE(calc.BuildFromEquation(QStringLiteral("[1]+[9]")));
    NorvaMeasurementMacro one;
    MessageCapture capture;
    EXPECT_FALSE(calc.ResolveInputs([&](int id) { return id == 1 ? &one : nullptr; }));
    // One input that cannot be found discards the whole tree, not just its branch, so Evaluate has
    // nothing to work on and returns false even for a caller that went on after the failure.
    EXPECT_EQ(calc.GetRoot(), nullptr);
    EXPECT_TRUE(capture.GetLines().contains(QStringLiteral("Failed to find measurement id 9")));
    double x = 0.0;
    double y = 0.0;
    MacroDecodeContext context;
    EXPECT_FALSE(calc.Evaluate(x, y, context));
}

// The equation has a known function and a known input, so it is not refused like the cases above;
// the second argument is simply absent, and no record can bring a result.
TEST(EquationMacro, AFunctionMissingAnArgumentNeverYields)
{
    auto sensor = EquationSensor(QStringLiteral("dewpoint([1])"));
    sensor->Decode(Records({{1, 2}, {3, 4}}), 0.0);
    EXPECT_TRUE(sensor->Owner(5)->values.empty());
}

TEST(EquationMacro, SmoothStartsAFreshWindowAfterAReset)
{
    NorvaMacroCalc calc;
    ASSERT_TRUE(calc.BuildFromEquation(QStringLiteral("smooth([2],[1])")));
    NorvaMeasurementMacro one;
    NorvaMeasurementMacro two;
    ASSERT_TRUE(calc.ResolveInputs([&](int id) { return id == 1 ? &one : &two; }));
    MacroDecodeContext context;
    // Both inputs are marked as having a value on every step, because smooth reads its length from
    // input 2 as it reads its value from input 1. The check in here is an EXPECT since an ASSERT
    // cannot be used in a lambda that returns a value.
    const auto step = [&](double value, double length) {
        one.SetHasValue(true);
        one.SetY(value);
        two.SetHasValue(true);
        two.SetY(length);
        double x = 0.0;
        double y = 0.0;
        EXPECT_TRUE(calc.Evaluate(x, y, context));
        return y;
    };
    step(10, 2);
    // The window holds 10 and 20, so the mean is 15. On the next step a window of two gives
    // (20+30)/2 = 25, while a window of three would give 20.
    EXPECT_EQ(step(20, 2), 15);
    EXPECT_EQ(step(30, 3), 25) << "the window keeps its first length during a run";
    // Only the reset lets go of the window's length as well as its contents: the three steps after
    // it give (10+20+30)/3 = 20.
    calc.Reset();
    step(10, 3);
    step(20, 3);
    EXPECT_EQ(step(30, 3), 20) << "a reset takes the new length";
}

TEST(EquationMacro, DiffAndCountFollowTheirInputs)
{
    // diff: the slope between the latest values of both inputs once both
    // have arrived again.
    NorvaMacroCalc diff;
    ASSERT_TRUE(diff.BuildFromEquation(QStringLiteral("diff([1],[2],1)")));
    NorvaMeasurementMacro one;
    NorvaMeasurementMacro two;
    ASSERT_TRUE(diff.ResolveInputs([&](int id) { return id == 1 ? &one : &two; }));
    MacroDecodeContext context;
    double x = 0.0;
    double y = 0.0;
    one.SetHasValue(true);
    one.SetX(2.0);
    one.SetY(10.0);
    two.SetHasValue(false);
    // Input 1 has arrived at (2, 10) but input 2 has not, so there is no slope yet. That input 1
    // was seen has to be remembered for the next step, where it no longer reports a value.
    EXPECT_FALSE(diff.Evaluate(x, y, context));
    one.SetHasValue(false);
    two.SetHasValue(true);
    two.SetX(1.0);
    two.SetY(4.0);
    // The slope is (10-4)/(2-1) = 6, stamped half-way between both times at (2+1)/2 = 1.5.
    ASSERT_TRUE(diff.Evaluate(x, y, context));
    EXPECT_DOUBLE_EQ(x, 1.5);
    EXPECT_DOUBLE_EQ(y, 6.0);
    // Yielding uses up both arrivals. Input 2 still reports a value here, which alone is not
    // enough for another result.
    EXPECT_FALSE(diff.Evaluate(x, y, context)) << "input 1 has not arrived again";

    // count: 1 per step at 10 Hz with an interval of 1 s gives 10 a second.
    auto sensor =
        SensorOf(QStringLiteral("<Measurement ID=\"1\" Type=\"RawDigital\" DataSize=\"8\" Internal=\"1\"/>"
                                "<Measurement ID=\"5\" Equation=\"count([1],1)\"/>"),
                 0.1);
    QByteArray bytes;
    // 25 records at 0.1 s cover two and a half intervals of one second; the half interval at the
    // end yields nothing, which leaves two values.
    for (int i = 0; i < 25; ++i)
        bytes += Doubles({1.0});
    sensor->Decode(bytes, 0.0);
    ASSERT_EQ(sensor->Owner(5)->values.size(), 2u);
    EXPECT_EQ(sensor->Owner(5)->values[0], 10);
    EXPECT_EQ(sensor->Owner(5)->values[1], 10);
    EXPECT_NEAR(sensor->Owner(5)->times[0], 1.0, 1e-9);
}

// Input 1 stands at (1, 3) and input 2 at (2, 4) in every case. The expected x is the time of the
// input read last in the equation: [1]*2+[2] gives 3*2+4 = 10 at time 2, and [2]+[1]*0 gives 4 at
// time 1, since a factor of zero does not take away the input's time.
TEST(EquationMacro, ArithmeticRunsAsAFlatProgramWithTheTreesPairs)
{
    NorvaMeasurementMacro one;
    NorvaMeasurementMacro two;
    const auto lookup = [&](int id) { return id == 1 ? &one : &two; };
    MacroDecodeContext context;
    struct ProgramCase
    {
        const char* equation;
        // False for equations with an operation beyond plain arithmetic, here sum and limit.
        // Evaluate must give the right pair for these too.
        bool compiled;
        double x;
        double y;
    } cases[] = {{"[1]*2+[2]", true, 2.0, 10.0},
                 {"([2]-[1])^2%5/2", true, 1.0, 0.5},
                 {"sqrt([2]*4)-[1]", true, 1.0, 1.0},
                 {"[2]+[1]*0", true, 1.0, 4.0},
                 {"7", true, 9.0, 7.0},
                 // An argument sqrt does not evaluate is no input.
                 {"sqrt([1])([2]", true, 1.0, 1.7320508075688772},
                 {"2*3", true, 9.0, 6.0},
                 {"sum([1])*2", false, 1.0, 6.0},
                 {"limit([1],0,[2])", false, 2.0, 3.0}};
    for (const ProgramCase& c : cases) {
        NorvaMacroCalc calc;
        ASSERT_TRUE(calc.BuildFromEquation(QString::fromUtf8(c.equation)));
        ASSERT_TRUE(calc.ResolveInputs(lookup));
        EXPECT_EQ(calc.IsCompiled(), c.compiled) << c.equation;
        // Set anew for each case, because the end of the loop body takes the value of input 1
        // away.
        one.SetHasValue(true);
        one.SetX(1.0);
        one.SetY(3.0);
        two.SetHasValue(true);
        two.SetX(2.0);
        two.SetY(4.0);
        // The 9 is a marker: an equation that reads no input, such as 7 or 2*3, must leave x as
        // the caller set it.
        double x = 9.0;
        double y = 0.0;
        ASSERT_TRUE(calc.Evaluate(x, y, context)) << c.equation;
        EXPECT_EQ(x, c.x) << c.equation;
        EXPECT_DOUBLE_EQ(y, c.y) << c.equation;
        // Without a value of input 1 there is no pair.
        one.SetHasValue(false);
        x = 9.0;
        // Equations that never mention input 1 still have their result here; the rest must return
        // false.
        EXPECT_EQ(calc.Evaluate(x, y, context), QString::fromUtf8(c.equation).indexOf("[1]") < 0)
            << c.equation;
    }
}

// Both answers are asked for straight after building, without ResolveInputs, so they depend on the
// operations in the equation and not on the measurements behind the ids. The two are independent:
// deriv is uniform but off the grid, and chgfilter is on the grid but not uniform.
TEST(EquationMacro, TimingFollowsTheOperations)
{
    struct TimingCase
    {
        const char* equation;
        bool uniform;
        bool onGrid;
    } cases[] = {{"[1]+[2]", true, true},
                 {"deriv([1])", true, false},
                 {"chgfilter(1,[1])", false, true},
                 {"usound([1],[2])", false, false},
                 {"dewpoint([1])", false, false}};
    for (const TimingCase& c : cases) {
        NorvaMacroCalc calc;
        ASSERT_TRUE(calc.BuildFromEquation(QString::fromUtf8(c.equation)));
        EXPECT_EQ(calc.HasUniformTiming(), c.uniform) << c.equation;
        EXPECT_EQ(calc.IsOnSampleGrid(), c.onGrid) << c.equation;
    }
}

// ---- the flat program against the operation tree ----

// Random equations of arithmetic alone over inputs [1], [2] and [3], with
// numbers that include zeros of both signs, huge and tiny ones and parts
// that are no number or endless, nested up to a depth.
class RandomEquations
{
public:
    explicit RandomEquations(unsigned seed) : m_random(seed) {}

    QString Next(int depth)
    {
        // Depth falls by one with each nesting, so the recursion ends at a leaf. Above depth zero
        // a quarter of the draws are leaves too, which gives branches of uneven length.
        if (depth == 0 || Pick(4) == 0)
            return Leaf();
        if (Pick(8) == 0)
            return QStringLiteral("sqrt(%1)").arg(Next(depth - 1));
        static const char* const operators[] = {"+", "-", "*", "/", "^", "%"};
        // The brackets around both operands fix the grouping as it was drawn, whatever the
        // operators' precedence, and keep a signed leaf such as -3 apart from the operator before
        // it. The parts go in through one arg call, so a percent sign within an operand is not
        // taken for a place marker.
        return QStringLiteral("(%1)%2(%3)")
            .arg(Next(depth - 1), QLatin1String(operators[Pick(6)]), Next(depth - 1));
    }

private:
    QString Leaf()
    {
        // Five of the 15 leaves are inputs, so many subtrees hold nothing but numbers and can be
        // worked out ahead. NaN and infinity are spelled as the divisions 0/0 and 1/0.
        static const char* const leaves[] = {"[1]", "[2]",   "[3]",    "[1]",   "[2]",   "0",   "-0", "2.5",
                                             "-3",  "1e308", "1e-310", "(0/0)", "(1/0)", "0.5", "7"};
        return QLatin1String(leaves[Pick(int(std::size(leaves)))]);
    }
    // The distribution includes both ends, hence count - 1; count must be at least 1.
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }

    std::mt19937 m_random;
};

// Equal to the bit, or both no number (which of two NaNs an operation passes
// on is the processor's choice).
bool SameBits(double a, double b)
{
    // NaNs are settled first because two of them may differ in their bits.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // Comparing memory tells 0.0 from -0.0, which == would hold to be equal; the sign matters,
    // since dividing by the two gives opposite infinities.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Counts the nodes with children; inputs and numbers are leaves and add nothing. For ([1]+2)*3 the
// result is 2.
int OperationCount(const NorvaMacroOperation& node)
{
    int count = node.GetChildCount() > 0 ? 1 : 0;
    for (int i = 0; i < node.GetChildCount(); ++i)
        count += OperationCount(*node.GetChild(i));
    return count;
}

// Readings at the edges of double arithmetic: both zeros, both infinities, NaN, a value that
// overflows when multiplied by 10, and -1e-310, which is below the smallest normal double.
const double kInputValues[] = {1.5,
                               -2.0,
                               0.0,
                               -0.0,
                               3.0,
                               1e308,
                               -1e-310,
                               kNaN,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               0.25,
                               7.0};

TEST(EquationProgram, ComputesTheTreesPairBitForBitOverRandomEquations)
{
    // [3] is a constant of the sensor: it carries no time.
    NorvaMeasurementMacro one;
    NorvaMeasurementMacro two;
    NorvaMacroConstant three;
    NorvaMeasurementMacro* const inputs[] = {&one, &two, &three};
    const auto lookup = [&](int id) { return id >= 1 && id <= 3 ? inputs[id - 1] : nullptr; };
    RandomEquations equations(20261213);
    std::mt19937 random(42);
    const auto pick = [&random](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(random);
    };
    MacroDecodeContext context;
    int operations = 0;
    int instructions = 0;
    for (int e = 0; e < 500; ++e) {
        // Depths run from 1 to 6 in turn.
        const QString text = equations.Next(1 + e % 6);
        NorvaMacroCalc program;
        NorvaMacroCalc tree;
        // Two calculators are built from the same text because each keeps values between steps;
        // evaluating both ways on one object would let the first call disturb the second.
        ASSERT_TRUE(program.BuildFromEquation(text) && tree.BuildFromEquation(text)) << qPrintable(text);
        ASSERT_TRUE(program.ResolveInputs(lookup) && tree.ResolveInputs(lookup)) << qPrintable(text);
        ASSERT_TRUE(program.IsCompiled()) << qPrintable(text);
        operations += OperationCount(*program.GetRoot());
        instructions += program.GetProgram().GetInstructionCount();
        // Steps with and without values of each input: a step without keeps
        // the value of the last step that had one.
        for (int step = 0; step < 8; ++step) {
            for (NorvaMeasurementMacro* input : inputs) {
                input->SetHasValue(pick(5) != 0);
                // Multiples of an eighth are exact in binary, so the times can be compared with ==
                // below.
                input->SetX(0.125 * pick(64));
                input->SetY(kInputValues[pick(int(std::size(kInputValues)))]);
            }
            // Both x start alike, as an equation without a timed input leaves x alone. The y start
            // apart, so the comparison fails if either side leaves its y unwritten, on steps
            // without a value too.
            double programX = step;
            double treeX = step;
            double programY = -1.0;
            double treeY = -2.0;
            const bool programHas = program.Evaluate(programX, programY, context);
            // EvaluateTree walks the operations even though this calculator has a compiled program
            // as well.
            const bool treeHas = tree.EvaluateTree(treeX, treeY, context);
            ASSERT_EQ(programHas, treeHas) << qPrintable(text) << " step " << step;
            ASSERT_EQ(programX, treeX) << qPrintable(text) << " step " << step;
            ASSERT_TRUE(SameBits(programY, treeY))
                << qPrintable(text) << " step " << step << ": " << programY << " against " << treeY;
        }
    }
    // The equations went through fused instructions and numbers worked out
    // once, not only through one instruction an operation.
    EXPECT_LT(instructions, operations * 3 / 4);
}

TEST(EquationProgram, SharesNumbersAndComputesWhatReadsNoInputOnce)
{
    NorvaMeasurementMacro one;
    const auto lookup = [&](int) { return &one; };
    // The expected counts show what is saved. 2*3+4 is worked out beforehand and needs no
    // instruction, [1]*(2*3+4) is left with one multiplication by 10, [1]*2+1 does two operations
    // in one instruction, and the three subtractions of [1]-2-3-4 take two.
    struct ShapeCase
    {
        const char* equation;
        int instructions;
    } cases[] = {{"[1]", 0},       {"2*3+4", 0},           {"[1]*(2*3+4)", 1},
                 {"[1]*2+1", 1},   {"([1]+1)*([1]-1)", 2}, {"sqrt([1]*[1])", 1},
                 {"(0/0)+[1]", 1}, {"[1]-2-3-4", 2}};
    for (const ShapeCase& c : cases) {
        NorvaMacroCalc calc;
        ASSERT_TRUE(calc.BuildFromEquation(QString::fromUtf8(c.equation)));
        ASSERT_TRUE(calc.ResolveInputs(lookup));
        ASSERT_TRUE(calc.IsCompiled()) << c.equation;
        EXPECT_EQ(calc.GetProgram().GetInstructionCount(), c.instructions) << c.equation;
    }
}

TEST(EquationProgram, ABlockGivesThePairsOfTheRecordByRecordSteps)
{
    RandomEquations equations(7);
    std::mt19937 random(11);
    const auto pick = [&random](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(random);
    };
    for (int e = 0; e < 40; ++e) {
        const QString text = equations.Next(2 + e % 4);
        // The same sensor twice: one decodes blocks, the other record after
        // record through the equation's steps.
        const QString measurements =
            QStringLiteral("<Measurement ID=\"1\" Type=\"RawDigital\" DataSize=\"8\" Internal=\"1\"/>"
                           "<Measurement ID=\"2\" Type=\"RawDigital\" DataSize=\"8\" Internal=\"1\"/>"
                           "<Measurement ID=\"3\" Type=\"Constant\" Value=\"2.5\" Internal=\"1\"/>"
                           "<Measurement ID=\"5\" Equation=\"%1\"/>")
                .arg(text.toHtmlEscaped());
        std::unique_ptr<FakeMacroSensor> sensors[] = {SensorOf(measurements, 0.1),
                                                      SensorOf(measurements, 0.1)};
        for (auto& sensor : sensors) {
            ASSERT_TRUE(sensor->accepted) << qPrintable(text);
            sensor->Configure(4096, true);
            sensor->list.ResetMacros();
        }
        const auto* calc = dynamic_cast<const NorvaMacroCalc*>(sensors[0]->Owner(5)->macro->GetEquation());
        // The cast gives null if measurement 5 holds another kind of equation object. An equation
        // that did not compile would say nothing about the program's blocks, so it ends the test.
        ASSERT_TRUE(calc && calc->IsCompiled()) << qPrintable(text);
        // Over more records than one pass of the program takes, with
        // readings that are no number (no value) here and there.
        for (const double start : {0.0, 7.0}) {
            // There is no reset between the two blocks, so whatever an equation holds from the
            // first one goes on into the second, on both sides alike.
            QByteArray block;
            const int records = 600 + pick(100);
            for (int k = 0; k < records; ++k)
                block += Doubles({kInputValues[pick(int(std::size(kInputValues)))],
                                  kInputValues[pick(int(std::size(kInputValues)))]});
            sensors[0]->Decode(block, start);
            // The period given here has to be the 0.1 s the sensors were made with, or the times
            // would drift apart.
            DecodeRecordByRecord(sensors[1]->list, reinterpret_cast<const uchar*>(block.constData()),
                                 block.size(), 0.1, start, false);
        }
        const FakeMacroOwner& blocks = *sensors[0]->Owner(5);
        const FakeMacroOwner& steps = *sensors[1]->Owner(5);
        ASSERT_EQ(blocks.values.size(), steps.values.size()) << qPrintable(text);
        for (size_t i = 0; i < blocks.values.size(); ++i) {
            ASSERT_TRUE(SameBits(blocks.values[i], steps.values[i])) << qPrintable(text) << " pair " << i;
            ASSERT_TRUE(SameBits(blocks.times[i], steps.times[i])) << qPrintable(text) << " pair " << i;
        }
        // The macro's own state after the last record must agree as well, since an equation reads
        // its inputs through HasValue and GetY.
        EXPECT_EQ(blocks.macro->HasValue(), steps.macro->HasValue()) << qPrintable(text);
        EXPECT_TRUE(SameBits(blocks.macro->GetY(), steps.macro->GetY())) << qPrintable(text);
    }
}

} // namespace
