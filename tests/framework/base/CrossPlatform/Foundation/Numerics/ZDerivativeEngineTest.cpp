/*
 * Checks an engine that turns a stream of x/y points into slopes, together with the free functions
 * that correct a span and name an algorithm. Small helpers set the algorithm, span and adaptive
 * flag, stream a known curve through the engine and pick out which points produced an answer; the
 * tests compare these with values worked out by hand. The engine keeps its window between calls,
 * so each expectation depends on the points already fed. Later tests drain the window, change
 * settings in mid-stream and feed samples that have no finite slope.
 */
#include "Foundation/Numerics/ZDerivativeEngine.h"

#include "support/MessageCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Feeds y = f(x) at x = x0, x0 + step, ... and collects every answer.
struct Answer
{
    int pointNumber; // 1-based
    DerivativePoint out;
};

// Each x is computed from i instead of being summed up, so rounding does not build up over long
// streams. The engine is not reset here: points left from an earlier call stay in its window and
// count towards the next answer. Calls without an answer leave gaps in the point numbers.
std::vector<Answer> Feed(ZDerivativeEngine& engine, int count, const std::function<double(double)>& f,
                         double step = 1.0, double x0 = 0.0)
{
    std::vector<Answer> answers;
    for (int i = 0; i < count; ++i) {
        const double x = x0 + i * step;
        DerivativePoint out{-1.0, -1.0};
        if (engine.Compute({x, f(x)}, out))
            answers.push_back({i + 1, out});
    }
    return answers;
}

std::vector<int> PointNumbers(const std::vector<Answer>& answers)
{
    std::vector<int> numbers;
    for (const Answer& a : answers)
        numbers.push_back(a.pointNumber);
    return numbers;
}

// The algorithm goes before the span because the permitted spans depend on it: algorithm 1 accepts
// 6, while algorithm 2 turns 6 into 7.
void Configure(ZDerivativeEngine& engine, int algorithm, int span, bool adaptive = false)
{
    engine.SetAlgorithm(algorithm);
    engine.SetSpan(span);
    engine.SetAdaptive(adaptive);
}

TEST(ForceDerivativeSpan, ClampsToTheLimitsAndKeepsOddSpansOdd)
{
    // Even requests move up to the next odd span where the algorithm needs one, unless that would
    // pass the upper limit: for algorithm 2, 6 becomes 7 but 14 becomes 13. Algorithms 1 and 4
    // keep even spans such as 6 and 64. The last two rows pin the limits for numbers outside 0 to
    // 4.
    struct Case
    {
        int algorithm, requested, expected;
    } cases[] = {
        {0, 200, 127}, {0, 201, 127}, {0, 128, 127}, {0, 7, 7},     {0, 4, 5},   {0, 1, 3},     {1, 200, 128},
        {1, 1, 2},     {1, 6, 6},     {2, 6, 7},     {2, 3, 5},     {2, 20, 13}, {2, 14, 13},   {3, 2, 3},
        {3, 12, 13},   {4, 2, 3},     {4, 64, 64},   {4, 500, 128}, {-1, 2, 3},  {9, 130, 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ForceDerivativeSpan(c.algorithm, c.requested), c.expected)
            << c.algorithm << "/" << c.requested;
}

TEST(ForceDerivativeSpan, ReportsACorrectionInTheDebugLog)
{
    // Only the first call has to change its span. The second asks for a legal one, so a single
    // captured line also proves that accepted spans stay silent.
    MessageCapture capture;
    ForceDerivativeSpan(2, 6);
    ForceDerivativeSpan(1, 6);
    EXPECT_EQ(capture.GetLines(), QStringList({QStringLiteral("Savitsky-Golay Forcing span = 7")}));
}

TEST(DerivativeAlgorithmName, NamesEveryAlgorithm)
{
    const char* names[] = {"Norva Legacy", "Averaging", "Savitsky-Golay", "Rizeriz",
                           "Norva Calculator Legacy"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(DerivativeAlgorithmName(i), QString::fromLatin1(names[i]));
    // Numbers just outside 0 to 4 on both sides get a fallback name instead of reading past the
    // table.
    EXPECT_EQ(DerivativeAlgorithmName(5), QStringLiteral("unknown"));
    EXPECT_EQ(DerivativeAlgorithmName(-1), QStringLiteral("unknown"));
}

TEST(ZDerivativeEngine, AnswersOnceTheWindowIsFull)
{
    ZDerivativeEngine engine;
    Configure(engine, 0, 7);
    const auto square = [](double x) { return x * x; };
    const std::vector<Answer> answers = Feed(engine, 9, square);
    // With a span of 7 the first six points only fill the window; from the seventh on, every point
    // gives an answer.
    EXPECT_EQ(PointNumbers(answers), (std::vector<int>{7, 8, 9}));
    // Each over the newest seven points: the chord from x - 6 to x.
    EXPECT_DOUBLE_EQ(answers[0].out.y, (36.0 - 0.0) / 6.0);
    EXPECT_DOUBLE_EQ(answers[0].out.x, 3.0);
    EXPECT_DOUBLE_EQ(answers[2].out.y, (64.0 - 4.0) / 6.0);
    // After an answer the oldest point is gone, so a full window of seven rests at six until the
    // next point arrives.
    EXPECT_EQ(engine.GetPointCount(), 6);
}

TEST(ZDerivativeEngine, AdaptiveEngineAnswersEarlyOverThePointsPresent)
{
    // While the window fills, an adaptive engine answers only at point counts of the same parity
    // as its span: 3, 5, 7 for a span of 7, but 2, 4, 6 for a span of 6. Once the window is full,
    // parity no longer matters and every point gives an answer.
    struct Case
    {
        int algorithm, span;
        std::vector<int> answeredAt;
    } cases[] = {
        {0, 7, {3, 5, 7, 8}},    {1, 6, {2, 4, 6, 7, 8}},
        {1, 7, {3, 5, 7, 8}},    {2, 7, {5, 7, 8}}, // three points are too few for its tables
        {3, 5, {3, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        ZDerivativeEngine engine;
        Configure(engine, c.algorithm, c.span, true);
        const std::vector<Answer> answers = Feed(engine, 8, [](double x) { return 4.0 * x + 1.0; });
        EXPECT_EQ(PointNumbers(answers), c.answeredAt) << c.algorithm << "/" << c.span;
        for (const Answer& a : answers)
            EXPECT_NEAR(a.out.y, 4.0, 1e-12) << c.algorithm << "/" << c.span << " at " << a.pointNumber;
    }
}

TEST(ZDerivativeEngine, EveryAlgorithmGivesTheSlopeOfAStraightLine)
{
    // Algorithm 4 appears only with odd spans, because over an even window it does not return the
    // true slope. The last row shows that an unknown algorithm number still yields a usable slope.
    struct Case
    {
        int algorithm, span;
    } cases[] = {{0, 3},  {0, 9},  {1, 2}, {1, 5}, {1, 6},  {1, 128}, {2, 5}, {2, 7}, {2, 9},
                 {2, 11}, {2, 13}, {3, 3}, {3, 7}, {3, 13}, {4, 3},   {4, 9}, {7, 4}};
    for (const Case& c : cases) {
        for (double slope : {3.0, 0.0, -0.5}) {
            ZDerivativeEngine engine;
            Configure(engine, c.algorithm, c.span);
            // The step of 0.1 and the start at 5 catch code that assumes unit spacing or an origin
            // at zero. Feeding span + 20 points gives (span + 20) - span + 1 = 21 answers.
            const auto answers = Feed(
                engine, c.span + 20, [slope](double x) { return slope * x + 2.0; }, 0.1, 5.0);
            ASSERT_EQ(answers.size(), 21u) << c.algorithm << "/" << c.span;
            for (const Answer& a : answers)
                EXPECT_NEAR(a.out.y, slope, 1e-9) << c.algorithm << "/" << c.span << " slope " << slope;
        }
    }
}

// A cubic separates the algorithms, which a straight line cannot do. The true derivative at x = 3
// is 27, and the rows give 36 for the end-point chord, 33 for the two half-window averages, 27 for
// the weighted table, about 30.33 for the nested chords weighted 1, 2, 3 and 34 for the
// least-squares slope. In row 1 both halves include the middle point, so their mean x values are
// 1.5 and 4.5, which explains the division by 3.
TEST(ZDerivativeEngine, AlgorithmsWeighTheirWindowsAsDefined)
{
    // y = x³ over x = 0..6 (one full window of 7), derivative estimates at x = 3.
    struct Case
    {
        int algorithm;
        double expected;
    } cases[] = {
        {0, 216.0 / 6.0},
        {1, ((27 + 64 + 125 + 216) / 4.0 - (0 + 1 + 8 + 27) / 4.0) / 3.0},
        {2, (22 * 0 - 67 * 1 - 58 * 8 + 58 * 64 + 67 * 125 - 22 * 216) / 252.0},
        {3, (1 * (216.0 / 6) + 2 * (124.0 / 4) + 3 * (56.0 / 2)) / 6.0},
        {4, (0 * -3 + 1 * -2 + 8 * -1 + 64 * 1 + 125 * 2 + 216 * 3) / 28.0},
    };
    for (const Case& c : cases) {
        ZDerivativeEngine engine;
        Configure(engine, c.algorithm, 7);
        const auto answers = Feed(engine, 7, [](double x) { return x * x * x; });
        ASSERT_EQ(answers.size(), 1u) << c.algorithm;
        EXPECT_NEAR(answers[0].out.y, c.expected, 1e-10) << c.algorithm;
        EXPECT_DOUBLE_EQ(answers[0].out.x, 3.0);
    }
}

TEST(ZDerivativeEngine, AveragingSmallWindowsAndTheEvenSpanQuirkOfAlgorithmFour)
{
    ZDerivativeEngine two;
    Configure(two, 1, 2);
    DerivativePoint out;
    // With a span of 2 one point is not enough; the second gives (9 - 5) / (3 - 1) = 2, reported
    // at the mean x of 2.
    EXPECT_FALSE(two.Compute({1.0, 5.0}, out));
    ASSERT_TRUE(two.Compute({3.0, 9.0}, out));
    EXPECT_DOUBLE_EQ(out.y, 2.0);
    EXPECT_DOUBLE_EQ(out.x, 2.0);

    ZDerivativeEngine five;
    Configure(five, 1, 5);
    const auto answers = Feed(five, 5, [](double x) { return 3.0 * x; });
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_DOUBLE_EQ(answers[0].out.y, 3.0);

    // Over an even window its reference x is not the mean x.
    ZDerivativeEngine four;
    // For x = 0..3 the expected value fits a reference x of 2 instead of the mean 1.5: (-2 - 1 + 0
    // + 1) / (4 + 1 + 0 + 1) = -1/3, although a constant has slope 0.
    Configure(four, 4, 4);
    const auto constant = Feed(four, 4, [](double) { return 1.0; });
    ASSERT_EQ(constant.size(), 1u);
    EXPECT_DOUBLE_EQ(constant[0].out.y, -1.0 / 3.0);
}

TEST(ZDerivativeEngine, FinishDrainsTheWindowTwoPointsAtATime)
{
    ZDerivativeEngine engine;
    Configure(engine, 1, 7);
    Feed(engine, 10, [](double x) { return x * x; });
    DerivativePoint out;
    // Ten points leave x = 4..9 in the window. Dropping one gives an odd count of five, whose
    // halves average to (194/3 - 110/3) / 2 = 14.
    ASSERT_TRUE(engine.Finish(out)); // x = 5..9
    EXPECT_DOUBLE_EQ(out.x, 7.0);
    EXPECT_DOUBLE_EQ(out.y, 14.0);
    ASSERT_TRUE(engine.Finish(out)); // x = 7..9
    EXPECT_DOUBLE_EQ(out.x, 8.0);
    EXPECT_DOUBLE_EQ(out.y, 16.0);
    // The filler shows that a refused call leaves the output untouched.
    out = {-1.0, -1.0};
    EXPECT_FALSE(engine.Finish(out));
    EXPECT_EQ(out.y, -1.0);
    // Draining works on shrinking windows but must not change the configured span.
    EXPECT_EQ(engine.GetSpan(), 7);

    ZDerivativeEngine golay;
    Configure(golay, 2, 7);
    Feed(golay, 10, [](double x) { return x; });
    // One answer comes from five points; the next window would hold three, too few for algorithm
    // 2.
    ASSERT_TRUE(golay.Finish(out));
    EXPECT_NEAR(out.y, 1.0, 1e-12);
    EXPECT_FALSE(golay.Finish(out));

    ZDerivativeEngine accelerations;
    Configure(accelerations, 1, 7);
    accelerations.SetMode(2);
    Feed(accelerations, 10, [](double x) { return x; });
    EXPECT_TRUE(accelerations.Finish(out));
    EXPECT_FALSE(accelerations.Finish(out)); // four points left, mode 2 needs five
}

TEST(ZDerivativeEngine, SettingsChangesRestartTheEngine)
{
    ZDerivativeEngine engine;
    Configure(engine, 1, 5);
    Feed(engine, 4, [](double x) { return x; });
    EXPECT_EQ(engine.GetPointCount(), 4);
    // A span of 1 is not taken over, so 5 remains, yet the call still empties the window.
    engine.SetSpan(1);
    EXPECT_EQ(engine.GetSpan(), 5);
    EXPECT_EQ(engine.GetPointCount(), 0);

    Feed(engine, 3, [](double x) { return x; });
    // Neither of these two settings discards points, unlike a change of span.
    engine.SetAdaptive(true);
    engine.SetCentered(false);
    EXPECT_EQ(engine.GetPointCount(), 3);
    engine.SetMode(0); // unchanged
    EXPECT_EQ(engine.GetPointCount(), 3);

    ZDerivativeEngine golay;
    golay.SetSpan(3);
    // Capturing starts after SetSpan(3), so the one line expected below comes from the switch to
    // algorithm 2, which raises the span to 5.
    MessageCapture capture;
    golay.SetAlgorithm(2);
    EXPECT_EQ(golay.GetSpan(), 5);
    EXPECT_EQ(capture.GetLines(), QStringList({QStringLiteral("Savitsky-Golay Forcing span = 5")}));
}

TEST(ZDerivativeEngine, CentredEngineReportsTheMiddlePoint)
{
    ZDerivativeEngine engine;
    // Set before the other settings on purpose: the flag has to survive changes of algorithm, span
    // and adaptive mode.
    engine.SetCentered(true);
    Configure(engine, 1, 5);
    // Uneven spacing: the middle point's x differs from the mean of the ends.
    const double xs[] = {0.0, 1.0, 1.5, 4.0, 10.0};
    DerivativePoint out;
    bool answered = false;
    for (double x : xs)
        answered = engine.Compute({x, x}, out);
    ASSERT_TRUE(answered);
    EXPECT_DOUBLE_EQ(out.x, 1.5);
}

TEST(ZDerivativeEngine, BadSamplesGiveIeeeResultsNotCrashes)
{
    for (int algorithm = 0; algorithm <= 4; ++algorithm) {
        ZDerivativeEngine engine;
        Configure(engine, algorithm, 5);
        DerivativePoint out;
        bool answered = false;
        for (int i = 0; i < 5; ++i)
            answered = engine.Compute({1.0, double(i)}, out); // equal x everywhere
        ASSERT_TRUE(answered) << algorithm;
        EXPECT_FALSE(std::isfinite(out.y)) << algorithm;

        ZDerivativeEngine withNaN;
        Configure(withNaN, algorithm, 5);
        // The NaN is the second of five points, x = 1, so it lies inside the window and not at an
        // end. It must not suppress the answer, only spoil its value.
        const auto answers = Feed(withNaN, 5, [](double x) { return x == 1.0 ? NAN : x; });
        ASSERT_EQ(answers.size(), 1u) << algorithm;
        if (algorithm != 0) { // the chord of the end points never sees the inner points
            EXPECT_TRUE(std::isnan(answers[0].out.y)) << algorithm;
        }
    }
}

TEST(ZDerivativeEngine, LongStreamsKeepTheNewestPoints)
{
    ZDerivativeEngine engine;
    Configure(engine, 3, 9);
    const auto answers = Feed(
        engine, 5000, [](double x) { return x * x; }, 0.01);
    // 5000 points with a span of 9 give 5000 - 9 + 1 = 4992 answers. On a parabola with even
    // spacing every chord centred on x has slope 2x, so the weighted mean of the nested chords is
    // exact apart from rounding.
    ASSERT_EQ(answers.size(), 4992u);
    for (const Answer& a : answers)
        ASSERT_NEAR(a.out.y, 2.0 * a.out.x, 1e-6) << a.pointNumber;
    EXPECT_EQ(engine.GetPointCount(), 8);
}

} // namespace
