/*
 * Checks an in-place amplitude spectrum against signals worked out by hand and against a directly
 * summed transform. A buffer goes in with its samples from element 1 on and comes back with bin k
 * in element k + 1 and the element number of the strongest bin in element 0. The remaining tests
 * fix what happens for refused sample counts, a null array and NaN input.
 */
#include "Analysis/ComputeAmplitudeSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// One-based buffer: element 0 is a placeholder, then the samples.
std::vector<double> Buffer(const std::vector<double>& samples, double element0 = 0.0)
{
    // One element more than the samples, because the transform also writes its result into element
    // 0.
    std::vector<double> buffer(samples.size() + 1);
    buffer[0] = element0;
    std::copy(samples.begin(), samples.end(), buffer.begin() + 1);
    return buffer;
}

struct SpectrumCase
{
    const char* name;
    std::vector<double> samples;
    // Lists only the elements worth checking. Elements count from 1, so element 3 is bin 2.
    std::vector<std::pair<int, double>> expected; // element, amplitude
    int peak;
};

class SpectrumKnownSignals : public ::testing::TestWithParam<SpectrumCase>
{
};

TEST_P(SpectrumKnownSignals, GiveTheirAmplitudesAndPeak)
{
    const SpectrumCase& c = GetParam();
    // The 77 is no possible peak for these short inputs, so a transform that failed to write
    // element 0 would be noticed.
    std::vector<double> buffer = Buffer(c.samples, 77.0);
    ASSERT_TRUE(ComputeAmplitudeSpectrum(buffer.data(), unsigned(c.samples.size())));
    for (const auto& [element, amplitude] : c.expected)
        EXPECT_NEAR(buffer[size_t(element)], amplitude, 1e-12) << "element " << element;
    EXPECT_EQ(buffer[0], c.peak);
}

const double kHalfRoot2 = std::sqrt(2.0) / 2.0;

// Bin 0 is scaled by 1/n and the others by 2/n, the Nyquist bin included. The alternating signal
// sums to 4 at Nyquist, and 2 * 4 / 4 gives 2. For the pairs, bin 2 sums to 2 in both parts, so 2
// * sqrt(8) / 8 gives half the root of 2.
INSTANTIATE_TEST_SUITE_P(
    Spectrum, SpectrumKnownSignals,
    ::testing::Values(
        SpectrumCase{
            "QuarterRateCosine", {1, 0, -1, 0, 1, 0, -1, 0}, {{1, 0}, {2, 0}, {3, 1.0}, {4, 0}, {5, 0}}, 3},
        SpectrumCase{"ConstantHasOnlyDc", {3, 3, 3, 3}, {{1, 3.0}, {2, 0}, {3, 0}}, 1},
        SpectrumCase{"AlternatingIsNyquistDoubled", {1, -1, 1, -1}, {{1, 0}, {2, 0}, {3, 2.0}}, 3},
        SpectrumCase{"PairsGiveDcAndTwoBins", {1, 1, 0, 0, 1, 1, 0, 0}, {{1, 0.5}, {3, kHalfRoot2}}, 3},
        SpectrumCase{
            "AllZeroNamesNoPeak", {0, 0, 0, 0, 0, 0, 0, 0}, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, 1},
        // Bin 1 and the Nyquist bin both have amplitude 1: the lower one wins.
        SpectrumCase{"EqualPeaksNameTheLowerBin", {1, 1, -1, 1}, {{1, 0.5}, {2, 1.0}, {3, 1.0}}, 2}),
    [](const ::testing::TestParamInfo<SpectrumCase>& info) { return std::string(info.param.name); });

TEST(ComputeAmplitudeSpectrum, RefusesTooFewOrUnevenCountsAndLeavesTheArray)
{
    // None of these counts is a power of two except 2, which is too small; the cases above show
    // that 4 is accepted.
    for (unsigned n : {0u, 2u, 3u, 6u, 12u}) {
        std::vector<double> buffer(n + 1, 5.0);
        EXPECT_FALSE(ComputeAmplitudeSpectrum(buffer.data(), n)) << n;
        EXPECT_EQ(buffer, std::vector<double>(n + 1, 5.0)) << n;
    }
    EXPECT_FALSE(ComputeAmplitudeSpectrum(nullptr, 8));
}

TEST(ComputeAmplitudeSpectrum, NanSamplesNeverBecomeThePeak)
{
    std::vector<double> buffer = Buffer({1, 2, 3, NAN, 5, 6, 7, 8});
    ASSERT_TRUE(ComputeAmplitudeSpectrum(buffer.data(), 8));
    // The NaN spreads through the sums into the bins. Element 1 must still be named, the same
    // answer as for all zeros.
    EXPECT_EQ(buffer[0], 1.0);
}

// Random data against a direct DFT in long double, for every size the
// bundles use: each amplitude within 1e-12 of the strongest.
TEST(ComputeAmplitudeSpectrum, MatchesADirectTransformOfRandomData)
{
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (unsigned n = 16; n <= 2048; n *= 2) {
        std::vector<double> samples(n);
        // The shift moves the mean away from zero, so bin 0 is tested with a real amplitude too.
        for (double& s : samples)
            s = uniform(random) + 0.3;
        std::vector<double> buffer = Buffer(samples);
        ASSERT_TRUE(ComputeAmplitudeSpectrum(buffer.data(), n));

        std::vector<long double> expected(n / 2 + 1);
        long double peak = 0;
        for (unsigned k = 0; k <= n / 2; ++k) {
            long double re = 0, im = 0;
            for (unsigned t = 0; t < n; ++t) {
                const long double angle = 2.0L * 3.14159265358979323846264338327950288L * k * t / n;
                re += samples[t] * std::cos(angle);
                im += samples[t] * std::sin(angle);
            }
            const long double magnitude = std::sqrt(re * re + im * im) / n;
            // Only bin 0 stays undoubled, matching the scaling that the known signals expect.
            expected[k] = (k == 0) ? magnitude : 2 * magnitude;
            peak = std::max(peak, expected[k]);
        }
        // The tolerance scales with the strongest bin because rounding errors in a weak bin come
        // from the large values it is summed with.
        for (unsigned k = 0; k <= n / 2; ++k)
            ASSERT_NEAR(buffer[k + 1], double(expected[k]), 1e-12 * double(peak))
                << "n " << n << " bin " << k;
    }
}

} // namespace
