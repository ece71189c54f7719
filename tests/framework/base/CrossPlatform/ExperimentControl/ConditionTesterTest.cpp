/*
 * Feeds streams of values to condition testers and checks which samples pass. Edge testers
 * remember what came before, so the order of the samples matters and every case starts with a new
 * tester. The table cases compare the indexes of the passing samples with expected ones. The
 * separate tests cover behaviours without a tester, the effect of a reset, the names of the
 * behaviour codes, and whether scanning in blocks gives the same answers as testing sample by
 * sample.
 */
#include "ExperimentControl/ConditionTester.h"
#include "ExperimentControl/ExperimentControlCodes.h"
#include "ExperimentControlTestValues.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <vector>

using namespace Conditions;

namespace {

// The indexes of the samples a fresh tester passes, fed in order.
std::vector<int> Passing(int behavior, double threshold, const std::vector<double>& samples)
{
    // The tester is used without a null check, so a case must name a behaviour that has one;
    // Immediate would not do.
    std::unique_ptr<ConditionTester> tester = ConditionTester::Create(behavior, ZDataValue(threshold));
    std::vector<int> passing;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (tester->Test(ZDataValue(samples[i])))
            passing.push_back(static_cast<int>(i));
    }
    return passing;
}

// The expected indexes count from 0 within samples. The name becomes part of the test's name, so
// it must be unique and made of letters and digits.
struct Case
{
    const char* name;
    int behavior;
    double threshold;
    std::vector<double> samples;
    std::vector<int> passing;
};

class ConditionTesterCases : public ::testing::TestWithParam<Case>
{
};

TEST_P(ConditionTesterCases, PassesExactlyTheseSamples)
{
    const Case& c = GetParam();
    EXPECT_EQ(c.passing, Passing(c.behavior, c.threshold, c.samples));
}

// In the rising case sample 2 passes because the values go from -0.5 to 0.5, and sample 5 because
// they go from -1 to 2; sample 3 is already above. A value equal to the threshold counts as both
// sides: with threshold 3 the step from 2 to 3 passes, and so does the one from 3 to 3. For the
// same reason the timer passes at 0.05, coming from 0, but not at 0.1. Equality allows for
// rounding, yet 1 plus four epsilons is too far off.
INSTANTIATE_TEST_SUITE_P(
    Behaviors, ConditionTesterCases,
    ::testing::Values(
        Case{"RisingEdgeNeverOnTheFirstSample", ConditionBehavior::PositiveEdge, 0.0, {5.0, 6.0}, {}},
        Case{"RisingEdgeAtTheCrossing",
             ConditionBehavior::PositiveEdge,
             0.0,
             {-1.0, -0.5, 0.5, 1.0, -1.0, 2.0},
             {2, 5}},
        Case{"TimerFromZeroFiresOnItsSecondSample",
             ConditionBehavior::PositiveEdge,
             0.0,
             {0.0, 0.05, 0.1},
             {1}},
        Case{
            "ThresholdEqualCountsOnBothSides", ConditionBehavior::PositiveEdge, 3.0, {2.0, 3.0, 3.0}, {1, 2}},
        Case{"FallingEdgeAtTheCrossing",
             ConditionBehavior::NegativeEdge,
             1.0,
             {2.0, 1.5, 0.5, 0.0, 3.0, 1.0},
             {2, 5}},
        Case{"AboveFromTheFirstSample", ConditionBehavior::IsAbove, 1.0, {1.0, 0.0, 2.0}, {0, 2}},
        Case{"BelowFromTheFirstSample", ConditionBehavior::IsBelow, 1.0, {1.0, 2.0, 0.0}, {0, 2}},
        Case{"EqualsOnlyWithinDoubleEpsilon",
             ConditionBehavior::Equals,
             1.0,
             {1.0 + 4 * DBL_EPSILON, 1.0, 0.5},
             {1}},
        Case{"NoneEverySample", ConditionBehavior::None, 99.0, {-1.0, 0.0}, {0, 1}},
        // NaN is not ordered: it reads as greater than any level.
        Case{"NaNSampleCountsAsAbove", ConditionBehavior::IsAbove, 1.0e300, {NaN}, {0}},
        Case{"NaNSampleNeverEqual", ConditionBehavior::Equals, 0.0, {NaN}, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ConditionTester, ImmediateAndUnnamedBehaviorsBuildNoTester)
{
    // Immediate is a named code and still yields no tester, just like 7 and -1, which lie outside
    // the codes 0 to 6. Callers must be ready for null.
    for (int behavior : {int(ConditionBehavior::Immediate), 7, -1}) {
        EXPECT_EQ(nullptr, ConditionTester::Create(behavior, ZDataValue(0.0))) << behavior;
        EXPECT_EQ(nullptr, ConditionTester::CreateForTrigger(behavior, ZDataValue(0.0))) << behavior;
    }
    // A trigger keeps its tester for Equals.
    EXPECT_NE(nullptr, ConditionTester::Create(ConditionBehavior::Equals, ZDataValue(0.0)));
    EXPECT_EQ(nullptr, ConditionTester::CreateForTrigger(ConditionBehavior::Equals, ZDataValue(0.0)));
}

TEST(ConditionTester, ResetPrimesAnEdgeAgain)
{
    std::unique_ptr<ConditionTester> tester =
        ConditionTester::Create(ConditionBehavior::PositiveEdge, ZDataValue(0.0));
    EXPECT_FALSE(tester->Test(ZDataValue(-1.0)));
    // Without the reset the step from -1 to 1 would be a crossing and pass. After it, 1 merely
    // sets the starting side, 2 stays above, -1 goes below, and 0.5 is the first real crossing.
    tester->Reset();
    EXPECT_FALSE(tester->Test(ZDataValue(1.0))) << "the first sample after a reset only primes";
    EXPECT_FALSE(tester->Test(ZDataValue(2.0)));
    EXPECT_FALSE(tester->Test(ZDataValue(-1.0)));
    EXPECT_TRUE(tester->Test(ZDataValue(0.5)));
}

TEST(ConditionBehaviorNames, NamesAndCodes)
{
    // The position in this array is the behaviour's code, so the order matters as much as the
    // spelling.
    const char* names[] = {"None",    "Immediate", "PositiveEdge", "NegativeEdge",
                           "IsAbove", "IsBelow",   "Equals"};
    for (int code = 0; code < 7; ++code) {
        EXPECT_EQ(QLatin1String(names[code]), ConditionBehavior::GetName(code));
        // Starting from a value that is no code exposes a FromName that reports success without
        // storing anything.
        int read = -1;
        EXPECT_TRUE(ConditionBehavior::FromName(QLatin1String(names[code]), read));
        EXPECT_EQ(code, read);
    }
    EXPECT_EQ(QStringLiteral("***Bad value***"), ConditionBehavior::GetName(7));
    // The odd starting value shows that a failed lookup leaves the output alone.
    int read = 42;
    EXPECT_FALSE(ConditionBehavior::FromName(QStringLiteral("positiveedge"), read))
        << "names are case-sensitive";
    EXPECT_EQ(42, read);
}

} // namespace

namespace {

// The block scan answers what testing each testable sample in turn answers,
// across blocks (the edge's state carries over), for every behaviour and for
// finite and infinite thresholds, with samples that are skipped among them.
TEST(ConditionTester, BlockScanAgreesWithSampleTests)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<ZDataValue> samples;
    // Some lie within DBL_EPSILON of the thresholds 0 and 1, on either side.
    for (double v : {-2.0, 0.0, 1.0, 1.0 - DBL_EPSILON / 2, 3.0, inf, -inf, 0.5, 2.0, -1.0, 1.0, 5.0, -1e-17,
                     3.0, 1e-17, 1.0 - DBL_EPSILON / 2, -1e-17})
        samples.emplace_back(v);
    ZDataValue flagged(0.0);
    flagged.SetFlags(ZDataValue::Real | 0x20000u);
    ZDataValue high(9.0);
    high.SetFlags(ZDataValue::Real | 0x40000000u);
    // Each value is inserted at index 3, so they end up side by side in reverse order at indexes 3
    // to 7. A block of three starting at index 3 then holds skipped samples alone, and the scan
    // must carry the edge's state across it.
    for (const ZDataValue& skipped :
         {ZDataValue(NaN), ZDataValue(), ZDataValue::MakeImaginary(4.0), flagged, high})
        samples.insert(samples.begin() + 3, skipped);

    for (int behavior = ConditionBehavior::None; behavior <= ConditionBehavior::Equals; ++behavior) {
        for (double threshold : {1.0, 0.0, inf, -inf}) {
            // Two testers are needed because both keep state; with a shared one the scan would
            // disturb the sample tests it is compared with.
            std::unique_ptr<ConditionTester> scanned =
                ConditionTester::Create(behavior, ZDataValue(threshold));
            std::unique_ptr<ConditionTester> tested =
                ConditionTester::Create(behavior, ZDataValue(threshold));
            // The loop over the codes also meets Immediate, which has no tester.
            if (!scanned)
                continue;
            // Blocks of three over the samples, each scanned from its start again after a pass.
            for (size_t start = 0; start < samples.size();) {
                // The last block may be shorter. With 22 samples and no pass there are seven
                // blocks of three and one of a single sample.
                const int count = static_cast<int>(std::min<size_t>(3, samples.size() - start));
                const int found = scanned->FindFirst(samples.data() + start, count);
                int expected = -1;
                for (int i = 0; i < count; ++i) {
                    const ZDataValue& sample = samples[start + i];
                    // A sample that is not testable never reaches Test, so it cannot change the
                    // remembered side of an edge.
                    if (ConditionTester::IsTestable(sample) && tested->Test(sample)) {
                        expected = i;
                        // Stopping at the first pass keeps this tester level with the scanned one.
                        // Testing the rest of the block here would feed those samples twice, as
                        // the next block begins right after the pass.
                        break;
                    }
                }
                ASSERT_EQ(expected, found)
                    << "behavior " << behavior << " threshold " << threshold << " at " << start;
                // A pass at index 1 moves the start on by 2, and no pass moves it by the whole
                // block. The step is at least 1, so the loop ends.
                start += expected >= 0 ? static_cast<size_t>(expected + 1) : static_cast<size_t>(count);
            }
        }
    }
}

} // namespace
