/*
 * Checks the least-squares solver on data whose answer is known beforehand, along with the start
 * guesses that feed it. A test builds points and a parameter list, lets the guesses fill the list
 * where they are under test, then calls Run, which writes the fitted values and errors back into
 * that list and returns status, residual and evaluation count. Guesses must be applied before Run,
 * as they are its start values. The straight-line fit is also called directly, without a solver
 * object.
 */
#include "Analysis/ZCurveFitSolver.h"
#include "Analysis/CreateCurveFitFunction.h"
#include "Analysis/ZCurveFitGuesses.h"
#include "Analysis/ZCurveFitPoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Params = QVector<ZData::CurveFit::Params>;

// The locked list may be shorter than the values: a parameter past its end counts as unlocked, so
// {} leaves the whole list free to move. The flag that asks for a guess keeps its default here.
Params StartParams(std::vector<double> values, std::vector<bool> locked = {})
{
    Params params;
    for (size_t i = 0; i < values.size(); ++i) {
        ZData::CurveFit::Params p;
        p.value = values[i];
        p.locked = i < locked.size() && locked[i];
        params.append(p);
    }
    return params;
}

// x decides the count, so y must be at least as long. Finish comes after the last Add and before
// the points are used.
ZCurveFitPoints Points(const std::vector<double>& x, const std::vector<double>& y)
{
    ZCurveFitPoints points;
    for (size_t i = 0; i < x.size(); ++i)
        points.Add(x[i], y[i]);
    points.Finish(true);
    return points;
}

// Takes ownership of the raw pointer the factory returns. For a polynomial, terms is the number of
// coefficients, so 2 is a straight line.
std::unique_ptr<ZData::IDataCurveFitFunction> Model(int type, int terms = 0)
{
    std::unique_ptr<ZData::IDataCurveFitFunction> model(CreateCurveFitFunction(type));
    model->SetTermCount(terms);
    return model;
}

// The second argument of Run is true here, and the line is solved directly: no evaluation of the
// model is counted. The slope is (5 - 1) / 2 = 2 and the intercept 1. A coefficient's index is its
// power of x, so params[0] is the intercept.
TEST(ZCurveFitSolver, ThreePointsOnALineGiveItExactly)
{
    const ZCurveFitPoints points = Points({0, 1, 2}, {1, 3, 5});
    auto line = Model(ZData::POLYNOMIAL, 2);
    std::atomic<bool> running{true};
    ZCurveFitSolver solver(*line, points, running);
    Params params = StartParams({0, 0});
    const ZCurveFitOutcome outcome = solver.Run(params, true, false, 10000);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.evaluations, 0);
    EXPECT_DOUBLE_EQ(params[1].value, 2.0);
    EXPECT_DOUBLE_EQ(params[0].value, 1.0);
    EXPECT_EQ(outcome.correlation, 1.0);
    EXPECT_EQ(params[0].error, 0.0);
    EXPECT_EQ(params[1].error, 0.0);
    EXPECT_EQ(outcome.meanSquaredResidual, 0.0);
}

// Uncentred sums lose every digit of the slope here.
TEST(ZCurveFitSolver, LineFarFromTheOriginKeepsItsSlope)
{
    // The 100 x values span 0.099 just above 1e6. Their squares sum to about 1e14, where
    // neighbouring doubles lie 0.0156 apart, while the sum of squares about the mean is just
    // 0.083, so it must be formed from differences to the mean.
    std::vector<double> x, y;
    for (int i = 0; i < 100; ++i) {
        x.push_back(1e6 + 0.001 * i);
        y.push_back(2 * x.back() + 1);
    }
    double intercept, slope, interceptError, slopeError, correlation;
    ASSERT_EQ(ZCurveFitSolver::FitLine(Points(x, y), false, intercept, slope, interceptError, slopeError,
                                       correlation),
              0);
    EXPECT_NEAR(slope, 2.0, 1e-6);
    EXPECT_NEAR(intercept, 1.0, 0.05);
    EXPECT_NEAR(correlation, 1.0, 1e-9);
}

// With one distinct x the slope's denominator is 0, for three points at x = 2 as for a single
// point. FitLine then returns 10 and writes 0 over slope and intercept; they start at 9 so that an
// untouched output would show.
TEST(ZCurveFitSolver, LineWithoutSpreadInXCannotBeSolved)
{
    double intercept = 9, slope = 9, interceptError, slopeError, correlation;
    EXPECT_EQ(ZCurveFitSolver::FitLine(Points({2, 2, 2}, {1, 2, 3}), false, intercept, slope, interceptError,
                                       slopeError, correlation),
              10);
    EXPECT_EQ(slope, 0.0);
    EXPECT_EQ(intercept, 0.0);
    EXPECT_EQ(ZCurveFitSolver::FitLine(Points({1}, {1}), false, intercept, slope, interceptError, slopeError,
                                       correlation),
              10);
}

// Without weights these four points give slope 15.5 / 5 = 3.1 and intercept 3.25 - 3.1 * 1.5 =
// -1.4, so results near 1 and 0 show that the errors are used.
TEST(ZCurveFitSolver, WeightedLineFollowsThePreciseOnes)
{
    ZCurveFitPoints points;
    points.withErrors = true;
    points.Add(0, 0, 0.01);
    points.Add(1, 1, 0.01);
    points.Add(2, 2, 0.01);
    points.Add(3, 10, 100.0); // an outlier with a large error barely counts
    points.Finish(false);
    double intercept, slope, interceptError, slopeError, correlation;
    ASSERT_EQ(
        ZCurveFitSolver::FitLine(points, true, intercept, slope, interceptError, slopeError, correlation), 0);
    EXPECT_NEAR(slope, 1.0, 1e-3);
    EXPECT_NEAR(intercept, 0.0, 1e-3);
    EXPECT_GT(slopeError, 0.0);
}

TEST(ZCurveFitSolver, AllParametersLockedIsStatusThree)
{
    const ZCurveFitPoints points = Points({0, 1, 2, 3}, {1, 2, 2, 4});
    auto model = Model(ZData::EXPONENTIAL_NATURAL);
    std::atomic<bool> running{true};
    ZCurveFitSolver solver(*model, points, running);
    Params params = StartParams({1, 2, 0.5}, {true, true, true});
    const ZCurveFitOutcome outcome = solver.Run(params, false, false, 10000);
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(params[0].value, 1.0);
    EXPECT_EQ(params[1].value, 2.0);
    EXPECT_EQ(params[2].value, 0.5);
}

// The flag is already false when Run starts, so the stop is seen without timing or a second
// thread. The residual is NaN rather than a number that could pass for a result, while the errors
// are 0.
TEST(ZCurveFitSolver, AStoppedFitHasNoResidualAndNoErrors)
{
    const ZCurveFitPoints points = Points({0, 1, 2, 3, 4}, {1, 2, 2, 4, 5});
    auto model = Model(ZData::EXPONENTIAL_NATURAL);
    std::atomic<bool> running{false};
    ZCurveFitSolver solver(*model, points, running);
    Params params = StartParams({1, 2, 0.5});
    const ZCurveFitOutcome outcome = solver.Run(params, false, false, 10000);
    EXPECT_EQ(outcome.status, 11);
    EXPECT_TRUE(std::isnan(outcome.meanSquaredResidual));
    for (const auto& p : params)
        EXPECT_EQ(p.error, 0.0);
}

// Four coefficients against three points leave 3 - 4 = -1 degrees of freedom, so no error can be
// estimated and each one is NaN, whatever curve the fit reaches.
TEST(ZCurveFitSolver, FewerPointsThanParametersGiveNoErrors)
{
    const ZCurveFitPoints points = Points({0, 1, 2}, {1, 2.5, 2});
    auto model = Model(ZData::POLYNOMIAL, 4);
    std::atomic<bool> running{true};
    ZCurveFitSolver solver(*model, points, running);
    Params params = StartParams({0, 0, 0, 0});
    solver.Run(params, false, false, 10000);
    for (const auto& p : params)
        EXPECT_TRUE(std::isnan(p.error));
}

TEST(ZCurveFitSolver, ZeroPointsAreImproperInput)
{
    const ZCurveFitPoints points;
    auto model = Model(ZData::GAUSSIAN);
    std::atomic<bool> running{true};
    ZCurveFitSolver solver(*model, points, running);
    Params params = StartParams({1, 0, 1, 0});
    const ZCurveFitOutcome outcome = solver.Run(params, false, false, 10000);
    EXPECT_EQ(outcome.status, 10);
    EXPECT_TRUE(std::isnan(outcome.meanSquaredResidual));
}

// One parameter whose value is 0 has no trustworthy error; the others keep
// theirs.
TEST(ZCurveFitSolver, ErrorsAreJudgedOneParameterAtATime)
{
    // An error is dropped when it is 0 or at least ten times the size of its value: 0.1 against 0
    // goes, 0.3 against 25 and 40 against 3500 stay, 0.05 against 0.04 goes. The closed-form line
    // and a stopped fit, in contrast, report errors of 0.
    Params params = StartParams({0.0, 2.5, 350.0, 0.004, 7.0});
    params[0].error = 0.1;
    params[1].error = 0.3;
    params[2].error = 40.0;
    params[3].error = 0.05;
    params[4].error = 0.0;
    ZCurveFitSolver::JudgeErrors(params);
    EXPECT_TRUE(std::isnan(params[0].error));
    EXPECT_EQ(params[1].error, 0.3);
    EXPECT_EQ(params[2].error, 40.0);
    EXPECT_TRUE(std::isnan(params[3].error)); // 0.05 >= 10 * 0.004
    EXPECT_TRUE(std::isnan(params[4].error)); // zero
}

TEST(ZCurveFitSolver, NoisyGaussianConvergesFromItsGuesses)
{
    std::mt19937_64 random(57);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<double> x, y;
    for (int i = 0; i < 200; ++i) {
        x.push_back(-5 + 0.05 * i);
        y.push_back(2.0 * std::exp(-(x.back() - 0.7) * (x.back() - 0.7) / (2 * 1.3 * 1.3)) + 0.5 +
                    noise(random));
    }
    const ZCurveFitPoints points = Points(x, y);
    auto model = Model(ZData::GAUSSIAN);
    Params params = StartParams({1, 0, 1, 0});
    ZCurveFitGuesses::Apply(ZData::GAUSSIAN, points, params);
    EXPECT_NEAR(params[1].value, points.meanX, 1e-12);
    std::atomic<bool> running{true};
    ZCurveFitSolver solver(*model, points, running);
    const ZCurveFitOutcome outcome = solver.Run(params, false, false, 10000);
    EXPECT_LE(outcome.status, 4);
    EXPECT_NEAR(params[0].value, 2.0, 0.02);
    EXPECT_NEAR(params[1].value, 0.7, 0.02);
    // The width enters the curve squared, so the fit may end at -1.3 as well as at 1.3.
    EXPECT_NEAR(std::fabs(params[2].value), 1.3, 0.02);
    EXPECT_NEAR(params[3].value, 0.5, 0.02);
    for (const auto& p : params)
        EXPECT_TRUE(std::isfinite(p.error) && p.error > 0.0 && p.error < 0.02);
    // The noise has variance 0.01 * 0.01 = 1e-4, and the mean square of 200 residuals scatters by
    // about a tenth of that, 1e-5; the tolerance allows three times as much.
    EXPECT_NEAR(outcome.meanSquaredResidual, 1e-4, 3e-5);
}

TEST(ZCurveFitGuesses, SineGuessesLeadTheFitToTheSignal)
{
    std::vector<double> x, y;
    for (int i = 0; i < 300; ++i) {
        x.push_back(10.0 + 0.02 * i);
        y.push_back(1.5 * std::sin(4.0 * x.back() + 0.8) - 0.3);
    }
    const ZCurveFitPoints points = Points(x, y);
    auto model = Model(ZData::SINE, 1);
    Params params = StartParams({0, 1, 1, 0});
    ZCurveFitGuesses::Apply(ZData::SINE, points, params);
    // An angular frequency of 4.0 is a period of 1.57, so the data hold about 3.8 periods. The
    // guess may be off by 0.5, because the fit refines it to 1e-9 below.
    EXPECT_NEAR(params[2].value, 4.0, 0.5);
    EXPECT_NEAR(params[1].value, 1.5, 1e-3);
    EXPECT_NEAR(params[0].value, -0.3, 1e-3);
    std::atomic<bool> running{true};
    ZCurveFitSolver solver(*model, points, running);
    const ZCurveFitOutcome outcome = solver.Run(params, false, false, 10000);
    EXPECT_LE(outcome.status, 4);
    EXPECT_LT(outcome.meanSquaredResidual, 1e-20);
    EXPECT_NEAR(params[2].value, 4.0, 1e-9);
}

// The starting 9s show which values are written. Amplitude and offset come from the extremes of y:
// half their distance is 1 and their midpoint 0, where the mean of y would be 1/6. Six points give
// no phase guess but 0.
TEST(ZCurveFitGuesses, FewPointsGiveSinePhaseZero)
{
    const ZCurveFitPoints points = Points({0, 1, 2, 3, 4, 5}, {0, 1, 0, -1, 0, 1});
    Params params = StartParams({9, 9, 9, 9});
    ZCurveFitGuesses::Apply(ZData::SINE, points, params);
    EXPECT_EQ(params[3].value, 0.0);
    EXPECT_EQ(params[1].value, 1.0);
    EXPECT_EQ(params[0].value, 0.0);
}

// With eight points at x = 3 there is no step in x to measure a period by, so the rate is 0 and
// the phase falls back to -pi/2. A squared cosine runs from 0 to 1, so its height is the full
// range, 4, and its offset the minimum, 0.
TEST(ZCurveFitGuesses, CosineSquaredAtOneXFindsNoPeriod)
{
    const ZCurveFitPoints points = Points({3, 3, 3, 3, 3, 3, 3, 3}, {1, 2, 3, 4, 3, 2, 1, 0});
    Params params = StartParams({9, 9, 9, 9});
    ZCurveFitGuesses::Apply(ZData::COSINE_SQUARED, points, params);
    EXPECT_DOUBLE_EQ(params[3].value, -M_PI / 2);
    EXPECT_EQ(params[2].value, 0.0);
    EXPECT_EQ(params[1].value, 4.0);
    EXPECT_EQ(params[0].value, 0.0);
}

// A single point has no spread, so the width guess is 0. The centre's flag is cleared, so it keeps
// 9 instead of taking the mean x, 2.5.
TEST(ZCurveFitGuesses, OnePointGaussianAndClearedFlagsKeepValues)
{
    const ZCurveFitPoints points = Points({2.5}, {1});
    Params params = StartParams({9, 9, 9, 9});
    params[1].estimateInitialGuess = false;
    ZCurveFitGuesses::Apply(ZData::GAUSSIAN, points, params);
    EXPECT_EQ(params[2].value, 0.0);
    EXPECT_EQ(params[1].value, 9.0);
}

TEST(ZCurveFitGuesses, AngularFrequencyOfASampledSine)
{
    // The period is 512 / 16 = 32 samples, or 0.32 in x at a step of 0.01, so the expected value
    // is 2 * pi / 0.32 = 19.63.
    std::vector<double> y;
    for (int i = 0; i < 1000; ++i)
        y.push_back(std::sin(2 * M_PI * 16 * i / 512.0));
    EXPECT_NEAR(ZCurveFitGuesses::EstimateAngularFrequency(y.data(), 1000, 0.01),
                2 * M_PI * 16 / (512 * 0.01), 1e-9);
    EXPECT_EQ(ZCurveFitGuesses::EstimateAngularFrequency(y.data(), 3, 0.01), 0.0);
    EXPECT_EQ(ZCurveFitGuesses::EstimateAngularFrequency(y.data(), 100, 0.0), 0.0);
    EXPECT_EQ(ZCurveFitGuesses::EstimateAngularFrequency(nullptr, 100, 1.0), 0.0);
}

// Each guess family on rising and on falling data (a peak and a dip for
// the bell curves), from the start values a curve-fit display gives the
// model: the guesses lead the fit to the curve that made the data.
struct GuessCase
{
    const char* name;
    int type;
    int terms;
    std::vector<double> defaults;
    std::vector<bool> locked;
    std::vector<double> truth;
    double from, to;
};

class GuessFamilies : public ::testing::TestWithParam<GuessCase>
{
};

TEST_P(GuessFamilies, GuessesLeadTheFitToTheCurveOfTheData)
{
    const GuessCase& c = GetParam();
    auto model = Model(c.type, c.terms);
    const Params truth = StartParams(c.truth);
    std::vector<double> x, y;
    for (int i = 0; i <= 200; ++i) {
        x.push_back(c.from + (c.to - c.from) * i / 200.0);
        y.push_back(model->Evaluate(x.back(), truth));
    }
    const ZCurveFitPoints points = Points(x, y);
    Params params = StartParams(c.defaults, c.locked);
    ZCurveFitGuesses::Apply(c.type, points, params);
    std::atomic<bool> running{true};
    ZCurveFitSolver solver(*model, points, running);
    const ZCurveFitOutcome outcome = solver.Run(params, false, false, 10000);
    EXPECT_LE(outcome.status, 4);
    const double range = points.maxY - points.minY;
    // The curves are compared instead of the parameters, because different parameters can draw the
    // same curve: -1.5 sin(4x + 0.3) equals 1.5 sin(4x + 0.3 + pi). Scaling by the range of y
    // holds tall and flat curves to the same relative accuracy.
    double worst = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
        worst = std::max(worst, std::fabs(model->Evaluate(x[i], params) - y[i]));
    EXPECT_LT(worst, 1e-6 * range);
}

// The inverse exponentials and inverse powers hold one parameter locked at 0, its true value. The
// inverse powers begin at x = 1, away from the pole at 0. Several pairs differ in the sign of the
// amplitude, which the guess has to find from the data; the squared cosine turns direction through
// its last parameter, -1.2 or 0.3, instead.
INSTANTIATE_TEST_SUITE_P(
    RisingAndFalling, GuessFamilies,
    ::testing::Values(
        GuessCase{"InverseExponentialRising",
                  ZData::INVERSE_EXPONENTIAL,
                  0,
                  {0, 0, 0.1, 0},
                  {false, false, false, true},
                  {1, 4, 0.7, 0},
                  0,
                  10},
        GuessCase{"InverseExponentialFalling",
                  ZData::INVERSE_EXPONENTIAL,
                  0,
                  {0, 0, 0.1, 0},
                  {false, false, false, true},
                  {5, -4, 0.7, 0},
                  0,
                  10},
        GuessCase{"InverseSquareFalling",
                  ZData::INVERSE_SQUARE,
                  0,
                  {0, 1, 0},
                  {false, false, true},
                  {0.5, 2, 0},
                  1,
                  5},
        GuessCase{"InverseSquareRising",
                  ZData::INVERSE_SQUARE,
                  0,
                  {0, 1, 0},
                  {false, false, true},
                  {0.5, -2, 0},
                  1,
                  5},
        GuessCase{"InverseNthFalling",
                  ZData::INVERSE_NTH,
                  0,
                  {0, 1, 0, 3},
                  {false, false, true, false},
                  {0.5, 2, 0, 1.5},
                  1,
                  5},
        GuessCase{"InverseNthRising",
                  ZData::INVERSE_NTH,
                  0,
                  {0, 1, 0, 3},
                  {false, false, true, false},
                  {0.5, -2, 0, 1.5},
                  1,
                  5},
        GuessCase{"GaussianPeak", ZData::GAUSSIAN, 0, {1, 1, 1, 0}, {}, {2, 0.7, 1.3, 0.5}, -5, 5},
        GuessCase{"GaussianDip", ZData::GAUSSIAN, 0, {1, 1, 1, 0}, {}, {-2, 0.7, 1.3, 0.5}, -5, 5},
        GuessCase{
            "NormalizedGaussianPeak", ZData::GAUSSIAN_NORMALIZED, 0, {0, 0, 1}, {}, {0.7, 0.5, 1.3}, -5, 5},
        GuessCase{"NormalizedGaussianBelowZero",
                  ZData::GAUSSIAN_NORMALIZED,
                  0,
                  {0, 0, 1},
                  {},
                  {-1.2, -3.0, 0.6},
                  -5,
                  5},
        GuessCase{"SineRising", ZData::SINE, 1, {0, 1, 1, 0}, {}, {-0.3, 1.5, 4.0, 0.3}, 10, 16},
        GuessCase{"SineFalling", ZData::SINE, 1, {0, 1, 1, 0}, {}, {-0.3, -1.5, 4.0, 0.3}, 10, 16},
        GuessCase{
            "DampedSineRising", ZData::SINE_DAMPED, 0, {0, 1, 1, 0, 0}, {}, {1.5, 0.2, 4.0, 0.3, -0.3}, 0, 6},
        GuessCase{"DampedSineFalling",
                  ZData::SINE_DAMPED,
                  0,
                  {0, 1, 1, 0, 0},
                  {},
                  {-1.5, 0.2, 4.0, 0.3, -0.3},
                  0,
                  6},
        GuessCase{
            "CosineSquaredRising", ZData::COSINE_SQUARED, 0, {0, 1, 1, 0}, {}, {0.2, 1.5, 2.0, -1.2}, 0, 6},
        GuessCase{
            "CosineSquaredFalling", ZData::COSINE_SQUARED, 0, {0, 1, 1, 0}, {}, {0.2, 1.5, 2.0, 0.3}, 0, 6}),
    [](const ::testing::TestParamInfo<GuessCase>& info) { return std::string(info.param.name); });

// Misra1a (NIST's rising exponential toward a plateau, y = b1 (1 - exp(-b2
// x))) as the inverse exponential with its offset and x0 held at 0: from
// the guesses the fit reaches the certified minimum.
TEST(ZCurveFitGuesses, ARisingExponentialReachesTheCertifiedMinimumOfMisra1a)
{
    const std::vector<double> x = {77.6,  114.9, 141.1, 190.8, 239.9, 289.0, 332.8,
                                   378.4, 434.8, 477.3, 536.8, 593.1, 689.1, 760.0};
    const std::vector<double> y = {10.07, 14.73, 17.94, 23.93, 29.61, 35.18, 40.02,
                                   44.82, 50.76, 55.05, 61.01, 66.40, 75.47, 81.78};
    const ZCurveFitPoints points = Points(x, y);
    auto model = Model(ZData::INVERSE_EXPONENTIAL);
    Params params = StartParams({0, 0, 0.1, 0}, {true, false, false, true});
    // The certified problem has no offset, so this 0 must survive the guesses as well as the fit:
    // the cleared flag covers the first, the lock the second.
    params[0].estimateInitialGuess = false;
    ZCurveFitGuesses::Apply(ZData::INVERSE_EXPONENTIAL, points, params);
    EXPECT_EQ(params[0].value, 0.0);
    EXPECT_GT(params[1].value, 0.0); // toward the plateau above
    std::atomic<bool> running{true};
    ZCurveFitSolver solver(*model, points, running);
    const ZCurveFitOutcome outcome = solver.Run(params, false, false, 10000);
    EXPECT_LE(outcome.status, 4);
    EXPECT_NEAR(params[1].value, 2.3894212918E+02, 1e-6 * 2.3894212918E+02);
    EXPECT_NEAR(params[2].value, 5.5015643181E-04, 1e-6 * 5.5015643181E-04);
    // The reported residual is a mean, so times the 14 points it is the certified sum. It can be
    // held to 1e-9 while the parameters get 1e-6, because the sum is flat at its minimum and
    // changes with the square of a small parameter error.
    EXPECT_NEAR(outcome.meanSquaredResidual * 14, 1.2455138894E-01, 1e-9 * 1.2455138894E-01);
}

} // namespace
