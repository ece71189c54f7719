/*
 * Checks a smoothing filter that replaces each sample by a weighted sum of its neighbours, using
 * weights from a least-squares polynomial fit. A helper follows the required order: fit the window
 * to the data length, ask for the bounds around an index, then apply the weights to that slice.
 * The tests compare weights with known fractions, confirm that polynomials pass through unchanged,
 * and cover column ends, short data and refused arguments.
 */
#include "Foundation/Numerics/ZSmoothingFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Smooths every sample the way the filter's owners do.
std::vector<double> SmoothAll(ZSmoothingFilter& filter, const std::vector<double>& data)
{
    const int count = int(data.size());
    // The window must be fitted before any bounds are requested, since bounds are refused when the
    // data is shorter than the window.
    filter.FitToDataLength(count);
    std::vector<double> result;
    for (int i = 0; i < count; ++i) {
        int left = -1, right = -1;
        if (!filter.WindowBounds(i, count, left, right))
            return {};
        // The slice starts left samples before i and holds left + right + 1 values; Apply rejects
        // a count that does not match its bounds.
        result.push_back(filter.Apply(left, right, data.data() + i - left, left + right + 1));
    }
    return result;
}

std::vector<double> Sample(int count, const std::function<double(double)>& f)
{
    std::vector<double> data;
    for (int i = 0; i < count; ++i)
        data.push_back(f(i));
    return data;
}

TEST(ZSmoothingFilter, CentredWeightsAreTheDegreeFourLeastSquaresOnes)
{
    // Five samples determine a degree-four polynomial completely, so the fit passes through the
    // centre and its weight is 1. The longer rows add up to their divisors, for example 5 - 30 +
    // 75 + 131 + 75 - 30 + 5 = 231, which keeps constants unchanged.
    struct Case
    {
        int length;
        std::vector<double> numerators;
        double divisor;
    } cases[] = {
        {5, {0, 0, 1, 0, 0}, 1},
        {7, {5, -30, 75, 131, 75, -30, 5}, 231},
        {9, {15, -55, 30, 135, 179, 135, 30, -55, 15}, 429},
    };
    for (const Case& c : cases) {
        ZSmoothingFilter filter;
        ASSERT_TRUE(filter.SetLengthAndMode(c.length, 1));
        const int half = c.length / 2;
        const double* weights = filter.GetCoefficients(half, half);
        ASSERT_NE(weights, nullptr);
        for (int i = 0; i < c.length; ++i)
            EXPECT_NEAR(weights[i], c.numerators[size_t(i)] / c.divisor, 1e-13) << c.length << " at " << i;
    }
}

TEST(ZSmoothingFilter, PolynomialsUpToDegreeFourComeBackUnchangedAlsoAtTheEnds)
{
    const std::function<double(double)> curves[] = {
        [](double x) { return 2.0 * x - 7.0; },
        [](double x) { return 0.01 * x * x * x * x - 0.3 * x * x * x + x + 4.0; },
    };
    for (int length : {5, 7, 9, 13}) {
        for (const auto& f : curves) {
            ZSmoothingFilter filter;
            filter.SetLengthAndMode(length, 1);
            const std::vector<double> data = Sample(40, f);
            const std::vector<double> smoothed = SmoothAll(filter, data);
            ASSERT_EQ(smoothed.size(), data.size());
            // The tolerance grows with the sample, because the quartic reaches thousands near x =
            // 39 and an absolute limit would be too strict there.
            for (size_t i = 0; i < data.size(); ++i)
                EXPECT_NEAR(smoothed[i], data[i], 1e-7 * (1.0 + std::fabs(data[i]))) << length << " at " << i;
        }
    }
}

TEST(ZSmoothingFilter, WholeColumnMatchesSampleBySample)
{
    const std::vector<double> data =
        Sample(60, [](double x) { return std::sin(x) + 0.1 * (int(x * 7) % 5); });
    for (int length : {3, 5, 7, 11}) {
        ZSmoothingFilter bySample;
        bySample.SetLengthAndMode(length, 1);
        const std::vector<double> expected = SmoothAll(bySample, data);
        ZSmoothingFilter column;
        column.SetLengthAndMode(length, 1);
        std::vector<double> out(data.size(), -99.0);
        ASSERT_TRUE(column.SmoothColumn(data.data(), int(data.size()), out.data()));
        // The comparison is exact, without a tolerance, so both paths have to do the same
        // arithmetic in the same order. Reordering the sums in either one can break this.
        EXPECT_EQ(out, expected) << length;
    }
    ZSmoothingFilter filter;
    filter.SetLengthAndMode(7, 1);
    double two[2] = {1.0, 2.0};
    double out[2] = {-1.0, -1.0};
    // Two samples cannot fill even a window of three; the call fails and leaves the output as it
    // was.
    EXPECT_FALSE(filter.SmoothColumn(two, 2, out));
    EXPECT_EQ(out[0], -1.0);
    EXPECT_FALSE(filter.SmoothColumn(nullptr, 9, out));
}

TEST(ZSmoothingFilter, SmoothsNoiseInTheMiddle)
{
    ZSmoothingFilter filter;
    filter.SetLengthAndMode(7, 1);
    const double spike[] = {0, 0, 0, 1, 0, 0, 0};
    // With a single 1 in the centre, the result is the centre weight itself.
    EXPECT_NEAR(filter.Apply(3, 3, spike, 7), 131.0 / 231.0, 1e-14);
    // At the start the lopsided window weighs the spike by a lopsided fit.
    const double* ends = filter.GetCoefficients(0, 6);
    double sum = 0.0;
    for (int i = 0; i < 7; ++i)
        sum += ends[i];
    // Weights that add up to 1 leave a constant signal at its level, even with a window entirely
    // to one side.
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_GT(ends[0], 0.9);
}

TEST(ZSmoothingFilter, WindowSlidesInwardsAtTheEnds)
{
    ZSmoothingFilter filter;
    filter.SetLengthAndMode(7, 1);
    struct Case
    {
        // left and right always add up to 6, so the window keeps its seven samples and only
        // shifts: index 1 has one neighbour before it and five after. Indexes outside the data are
        // treated as the nearest end, -4 as 0 and 120 as 99.
        int index, left, right;
    } cases[] = {{0, 0, 6},  {1, 1, 5},  {3, 3, 3},  {50, 3, 3}, {96, 3, 3},
                 {98, 5, 1}, {99, 6, 0}, {-4, 0, 6}, {120, 6, 0}};
    for (const Case& c : cases) {
        int left = -1, right = -1;
        ASSERT_TRUE(filter.WindowBounds(c.index, 100, left, right)) << c.index;
        EXPECT_EQ(left, c.left) << c.index;
        EXPECT_EQ(right, c.right) << c.index;
    }
}

TEST(ZSmoothingFilter, FitsTheWindowToShortData)
{
    ZSmoothingFilter filter;
    ASSERT_TRUE(filter.SetLengthAndMode(7, 1));
    // The result tells whether the window size changed, not whether it fits. Four samples allow at
    // most an odd window of three, and a second call with the same length returns false.
    EXPECT_TRUE(filter.FitToDataLength(4));
    EXPECT_EQ(filter.GetWindowSize(), 3);
    const std::vector<double> data{3.0, -1.0, 8.0, 2.0};
    const std::vector<double> smoothed = SmoothAll(filter, data);
    ASSERT_EQ(smoothed.size(), data.size());
    for (size_t i = 0; i < data.size(); ++i)
        EXPECT_NEAR(smoothed[i], data[i], 1e-12) << i;
    EXPECT_FALSE(filter.FitToDataLength(4));
    // The requested length of 7 is remembered, so longer data brings the full window back.
    EXPECT_TRUE(filter.FitToDataLength(100));
    EXPECT_EQ(filter.GetWindowSize(), 7);
    EXPECT_FALSE(filter.FitToDataLength(100));
    EXPECT_TRUE(filter.FitToDataLength(6));
    EXPECT_EQ(filter.GetWindowSize(), 5);

    int left = -7, right = -7;
    // With two samples no window is possible, and the bounds keep their old values of -7.
    EXPECT_FALSE(filter.FitToDataLength(2));
    EXPECT_FALSE(filter.WindowBounds(0, 2, left, right));
    EXPECT_FALSE(filter.WindowBounds(1, 2, left, right));
    EXPECT_EQ(left, -7);
    EXPECT_EQ(right, -7);
}

TEST(ZSmoothingFilter, ThreeSampleWindowsAreExactNotNearSingular)
{
    ZSmoothingFilter filter;
    filter.SetLengthAndMode(3, 1);
    // Three samples cannot determine a degree-four fit, so the expected weights are 1 for the
    // sample itself and 0 for the others. The first bound is also the position of that sample in
    // the window.
    for (auto bounds : {std::pair<int, int>{1, 1}, {0, 2}, {2, 0}}) {
        const double* weights = filter.GetCoefficients(bounds.first, bounds.second);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(weights[i], i == bounds.first ? 1.0 : 0.0, 1e-15)
                << bounds.first << "," << bounds.second;
    }
}

TEST(ZSmoothingFilter, RefusesBadLengthsAndMismatchedWindows)
{
    ZSmoothingFilter filter;
    EXPECT_FALSE(filter.SetLengthAndMode(1, 1));
    EXPECT_FALSE(filter.SetLengthAndMode(-5, 1));
    EXPECT_FALSE(filter.SetLengthAndMode(ZSmoothingFilter::GetMaximumLength() + 1, 1));
    // Refused lengths leave the initial length of 5 in force.
    EXPECT_EQ(filter.GetRequestedLength(), 5);
    EXPECT_EQ(filter.GetWindowSize(), 5);

    const double six[] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(filter.Apply(3, 3, six, 6), 0.0);
    // The count does match here, -1 + 3 + 1 = 3, so it is the negative bound alone that causes the
    // refusal.
    EXPECT_EQ(filter.Apply(-1, 3, six, 3), 0.0);
    EXPECT_EQ(filter.Apply(2, 2, nullptr, 5), 0.0);
    EXPECT_EQ(filter.GetCoefficients(-1, 2), nullptr);

    const double withNaN[] = {1, 2, NAN, 4, 5};
    EXPECT_TRUE(std::isnan(filter.Apply(2, 2, withNaN, 5)));
    // For the first of five samples the NaN at position 2 has a weight of about zero, but zero
    // times NaN is still NaN, so it spreads to the result.
    EXPECT_TRUE(std::isnan(filter.Apply(0, 4, withNaN, 5)));
}

} // namespace
