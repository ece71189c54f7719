// The spectrometer's arithmetic on small spectra: the running-sum boxcar
// against a plain window mean, the band mean, the dark and reference
// corrections with their clamps, the lamp curve and the pixel ranges.
#include "Interfaces/OOScanProcessing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Reference for the Boxcar test. It sums each window afresh from the unsmoothed input, so a
// running sum that drifted or read already smoothed values would differ from it.
QVector<double> WindowMeans(const QVector<double>& values, int w)
{
    // Starting from a copy keeps the first and last w pixels at their raw values, because their
    // windows would reach outside the spectrum.
    QVector<double> out = values;
    for (int p = w; p + w < values.size(); ++p) {
        double sum = 0.0;
        for (int k = p - w; k <= p + w; ++k)
            sum += values[k];
        out[p] = sum / (2 * w + 1);
    }
    return out;
}

TEST(OOScanProcessingTest, BoxcarMatchesTheWindowMeanAndKeepsTheEdges)
{
    const QVector<double> spectrum = {3, 9, 1, 7, 4, 8, 2, 6, 5, 10};
    QVector<double> smoothed = spectrum;
    OOScanProcessing::Boxcar(smoothed, 2);
    const QVector<double> expected = WindowMeans(spectrum, 2);
    // The two methods may add the same values in a different order, so a tiny rounding difference
    // is allowed.
    for (int p = 0; p < spectrum.size(); ++p)
        EXPECT_NEAR(smoothed[p], expected[p], 1e-12) << p;
    // Edge pixels are copied, not computed, so they are compared exactly.
    for (int p : {0, 1, 8, 9})
        EXPECT_EQ(smoothed[p], spectrum[p]) << p;
    // Pixel 2 becomes (3 + 9 + 1 + 7 + 4) / 5 = 4.8 instead of 1, which shows that smoothing took
    // place at all.
    EXPECT_NE(smoothed[2], spectrum[2]);

    // A half width of 5 needs 11 pixels and the spectrum has 10, so no pixel has a full window.
    // Zero and negative widths also change nothing.
    for (int w : {0, -1, 5}) {
        QVector<double> untouched = spectrum;
        OOScanProcessing::Boxcar(untouched, w);
        EXPECT_EQ(untouched, spectrum) << w;
    }
}

TEST(OOScanProcessingTest, BandAverageIsZeroWhenTheWindowLeavesTheSpectrum)
{
    const QVector<double> spectrum = {1, 2, 3, 4, 5};
    EXPECT_DOUBLE_EQ(OOScanProcessing::BandAverage(spectrum, 2, 2), 3.0);
    EXPECT_DOUBLE_EQ(OOScanProcessing::BandAverage(spectrum, 3, 0), 4.0);
    // The window would start at pixel -1. The answer is 0, not the mean of the pixels that do
    // exist; the next case runs past the other end.
    EXPECT_EQ(OOScanProcessing::BandAverage(spectrum, 1, 2), 0.0);
    EXPECT_EQ(OOScanProcessing::BandAverage(spectrum, 4, 1), 0.0);
}

TEST(OOScanProcessingTest, CorrectionsRunOnlyWithMatchingDarkAndReference)
{
    const QVector<double> raw = {50, 30, 5, 80};
    const QVector<double> dark = {10, 10, 10, 20};
    const QVector<double> lamp = {1.0, 0.5, 0.25, 2.0};
    // These vectors are shared by all three calls, so the order matters: the emptiness checks hold
    // only while no earlier call has filled them.
    QVector<double> corrected, transmittance, absorbance, weighted;

    auto done =
        OOScanProcessing::Correct(raw, {}, {}, lamp, corrected, transmittance, absorbance, weighted);
    EXPECT_FALSE(done.dark);
    EXPECT_TRUE(corrected.isEmpty());

    // The reference has two values for four pixels, so only the dark correction runs. Its result
    // may be negative, as 5 - 10 = -5 shows.
    done =
        OOScanProcessing::Correct(raw, dark, {1, 2}, lamp, corrected, transmittance, absorbance, weighted);
    EXPECT_TRUE(done.dark);
    EXPECT_FALSE(done.reference);
    EXPECT_EQ(corrected, (QVector<double>{40, 20, -5, 60}));
    EXPECT_TRUE(transmittance.isEmpty());

    // Pixel 0: T = 40 / 80; pixel 1: reference = dark, so d = 1 and T = 20,
    // clamped to 100 %; pixel 2: darker than dark, 0.1 % and absorbance 3;
    // pixel 3: T = 60 / 40, clamped.
    const QVector<double> reference = {90, 10, 60, 60};
    done = OOScanProcessing::Correct(raw, dark, reference, lamp, corrected, transmittance, absorbance,
                                       weighted);
    // Stops the test here if the vectors were not filled, since the lines below index into them.
    ASSERT_TRUE(done.reference);
    EXPECT_DOUBLE_EQ(transmittance[0], 50.0);
    EXPECT_NEAR(absorbance[0], -std::log10(0.5), 1e-12);
    EXPECT_DOUBLE_EQ(weighted[0], 0.5);
    EXPECT_DOUBLE_EQ(transmittance[1], 100.0);
    EXPECT_DOUBLE_EQ(absorbance[1], 0.0);
    EXPECT_DOUBLE_EQ(transmittance[2], 0.1);
    EXPECT_NEAR(absorbance[2], 3.0, 1e-12);
    // The lamp weight multiplies the clamped fraction, 0.1 % = 0.001, not the negative raw ratio.
    EXPECT_DOUBLE_EQ(weighted[2], 0.25 * 0.001);
    EXPECT_DOUBLE_EQ(transmittance[3], 100.0);
}

TEST(OOScanProcessingTest, TheLampCurvePeaksNearOneAtWiensWavelength)
{
    QVector<double> wavelengths;
    for (int nm = 300; nm <= 3000; nm += 5)
        wavelengths << nm;
    // The requested length is two more than the table, to show that pixels without a wavelength
    // get 0.
    const QVector<double> curve = OOScanProcessing::LampCurve(wavelengths, 3100, wavelengths.size() + 2);
    ASSERT_EQ(curve.size(), wavelengths.size() + 2);
    int peak = 0;
    for (int i = 1; i < wavelengths.size(); ++i) {
        if (curve[i] > curve[peak])
            peak = i;
    }
    EXPECT_NEAR(curve[peak], 1.0, 0.01);
    // 2897771.9 / 3100 is about 934.8 nm, and the nearest point on the 5 nm grid is 935.
    EXPECT_NEAR(wavelengths[peak], 2897771.9 / 3100, 5.0);
    EXPECT_EQ(curve.back(), 0.0);
    EXPECT_EQ(OOScanProcessing::LampCurve(wavelengths, 0, 3), QVector<double>(3, 0.0));
}

TEST(OOScanProcessingTest, ValidRangeAnalysisPixelAndBandFollowTheTable)
{
    QVector<double> wavelengths;
    for (int i = 0; i < 20; ++i)
        wavelengths << 300 + 50 * i; // 300 .. 1250 nm
    int first = -1;
    int last = -1;
    OOScanProcessing::ValidRange(wavelengths, 380, 950, first, last);
    EXPECT_EQ(first, 1); // 350 nm, just below 380
    EXPECT_EQ(last, 14); // 1000 nm, just above 950
    OOScanProcessing::ValidRange(wavelengths, 0, 0, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 19);
    OOScanProcessing::ValidRange(wavelengths, 380, 5000, first, last);
    EXPECT_EQ(last, 19);

    EXPECT_EQ(OOScanProcessing::AnalysisPixel(wavelengths, 1, 14, 500), 4);
    // 510 nm lies between pixel 4 (500) and pixel 5 (550). The pixel above is taken although 500
    // is nearer.
    EXPECT_EQ(OOScanProcessing::AnalysisPixel(wavelengths, 1, 14, 510), 5);
    EXPECT_EQ(OOScanProcessing::AnalysisPixel(wavelengths, 1, 14, 340), -1);
    EXPECT_EQ(OOScanProcessing::AnalysisPixel(wavelengths, 1, 14, 1001), -1);
    // A last pixel of 25 lies outside the 20-entry table, so the range itself is refused.
    EXPECT_EQ(OOScanProcessing::AnalysisPixel(wavelengths, 1, 25, 500), -1);

    EXPECT_EQ(OOScanProcessing::BandHalfWidth(wavelengths, 4, 0), 0);
    // Half of 200 nm is 100 nm, which is two pixels at 50 nm each.
    EXPECT_EQ(OOScanProcessing::BandHalfWidth(wavelengths, 4, 200), 2);
    // From pixel 18 a half width of 2 reaches index 20, one past the table, and BandAverage
    // answers such a window with 0.
    EXPECT_EQ(OOScanProcessing::BandHalfWidth(wavelengths, 18, 1000), 2);
}

} // namespace
