/*
 * Checks how systolic, diastolic and mean pressure and pulse rate are derived from the oscillation
 * of a deflating cuff. The first tests hand ready-made peaks and a mean pressure curve straight to
 * the analysis, so the choice of peaks can be followed by hand. The later ones feed raw samples
 * through a chain of equation macros, where one measurement produces the oscillation and others
 * take their results from it. Zero stands for no result in the direct tests, while a macro without
 * a result stores no value at all.
 */
#include "Hardware/Macros/Equation/BloodPressureAnalysis.h"
#include "MacroFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Peaks one second apart from 1.35 s, and a mean pressure that falls by 0.1
// a sample from 200, so each result names the peak it came from.
struct ExamplePeaks
{
    // The steps build on each other: setup first, then the peaks with the mean curve, then the
    // computation that reads both. Peaks go in as one flat list that alternates time and
    // amplitude, so two amplitudes give 1.35, a0, 2.35, a1.
    explicit ExamplePeaks(std::vector<double> amplitudes)
    {
        analysis.Setup(50, 20);
        std::vector<double> peaks;
        for (size_t i = 0; i < amplitudes.size(); ++i) {
            peaks.push_back(1.35 + double(i));
            peaks.push_back(amplitudes[i]);
        }
        std::vector<double> mean;
        for (int i = 0; i < 1000; ++i)
            mean.push_back(200.0 - i * 0.1);
        analysis.SetPeaks(peaks, mean);
        analysis.ComputeResults();
    }
    BloodPressureAnalysis analysis;
};

TEST(BloodPressureAnalysis, SystolicAndDiastolicAreThePeaksBelowTheirRatiosOfTheLargest)
{
    // Largest 0.95 at 4.35 s; 0.65 × 0.95 = 0.6175 walking back reaches the
    // 0.50 at 2.35 s, 0.6 × 0.95 = 0.57 walking on the 0.50 at 7.35 s.
    ExamplePeaks example({0.30, 0.50, 0.80, 0.95, 0.90, 0.70, 0.50, 0.40});
    const BloodPressureAnalysis& a = example.analysis;
    EXPECT_NEAR(a.GetSystolicTime(), 2.35, 1e-12);
    // The mean curve is read at (time - 0.35) x 100: the peak at 2.35 s gives sample 200 and 200 -
    // 200 x 0.1 = 180. In the same way 4.35 s gives sample 400 and 160, and 7.35 s gives sample
    // 700 and 130.
    EXPECT_NEAR(a.GetSystolic(), 180.0, 1e-9);
    EXPECT_NEAR(a.GetDiastolicTime(), 7.35, 1e-12);
    EXPECT_NEAR(a.GetDiastolic(), 130.0, 1e-9);
    EXPECT_NEAR(a.GetMeanArterialTime(), 4.35, 1e-12);
    EXPECT_NEAR(a.GetMeanArterialPressure(), 160.0, 1e-9);
    EXPECT_NEAR(a.GetPulseRate(), 60.0, 1e-9);
}

TEST(BloodPressureAnalysis, ALargestPeakAtEitherEndGivesNoResult)
{
    // The largest peak comes first, last or alone, so on at least one side there is no peak to
    // walk to and all results stay zero.
    for (const std::vector<double>& amplitudes :
         {std::vector<double>{0.95, 0.5, 0.4}, std::vector<double>{0.3, 0.5, 0.95},
          std::vector<double>{0.9}}) {
        ExamplePeaks example(amplitudes);
        EXPECT_EQ(example.analysis.GetSystolic(), 0.0);
        EXPECT_EQ(example.analysis.GetDiastolic(), 0.0);
        EXPECT_EQ(example.analysis.GetPulseRate(), 0.0);
        EXPECT_EQ(example.analysis.GetMeanArterialPressure(), 0.0);
    }
    // No peak under the diastolic ratio: neither pressure is reported.
    ExamplePeaks noDiastolic({0.3, 0.95, 0.9});
    // Here 0.6 x 0.95 = 0.57 and the one later peak is 0.90, so no diastolic peak exists. The
    // earlier 0.30 lies below the systolic limit of 0.6175, but a systolic value alone is not
    // reported.
    EXPECT_EQ(noDiastolic.analysis.GetSystolic(), 0.0);
    EXPECT_EQ(noDiastolic.analysis.GetDiastolic(), 0.0);
    // The pulse rate does not need the ratios: the largest peak has a neighbour on both sides, one
    // second apart, which gives 60 a minute.
    EXPECT_NEAR(noDiastolic.analysis.GetPulseRate(), 60.0, 1e-9);
}

// A cuff at 100 Hz deflating from 160 to 40 over 24 s, with a pulse of 1 Hz
// whose oscillation is largest at 100 (the mean arterial pressure).
QByteArray DeflatingCuff(int samples, double steadyUntil)
{
    QByteArray bytes;
    for (int k = 0; k < samples; ++k) {
        const double t = k * 0.01;
        // After the steady part the pressure falls by 5 a second. With one steady second it passes
        // 100 at t = 13 s, where the envelope is largest.
        const double cuff = t < steadyUntil ? 160.0 : 160.0 - (t - steadyUntil) * 5.0;
        // A bell curve over pressure and not over time: 0.9 at 100, and about 0.33 at 75 and 125.
        const double envelope = 0.9 * std::exp(-std::pow((cuff - 100.0) / 25.0, 2.0));
        bytes += Doubles({cuff + envelope * std::sin(2.0 * M_PI * t)});
    }
    return bytes;
}

TEST(BloodPressureMacros, ADeflatingCuffGivesEachResultOnceInTheRightOrder)
{
    // Measurement 1 takes raw 8-byte samples, 5 turns them into the oscillation, and 6 to 10 all
    // read from 5. The 0.01 is the sample interval in seconds and must match the step used by the
    // sample generator.
    auto sensor =
        SensorOf(QStringLiteral("<Measurement ID=\"1\" Type=\"RawDigital\" DataSize=\"8\" Internal=\"1\"/>"
                                "<Measurement ID=\"5\" Equation=\"bloodpressure([1])\"/>"
                                "<Measurement ID=\"6\" Equation=\"systolic([5])\"/>"
                                "<Measurement ID=\"7\" Equation=\"diastolic([5])\"/>"
                                "<Measurement ID=\"8\" Equation=\"bpmap([5])\"/>"
                                "<Measurement ID=\"9\" Equation=\"bppulse([5])\"/>"
                                "<Measurement ID=\"10\" Equation=\"bppeak([5])\"/>"),
                 0.01);
    ASSERT_TRUE(sensor->accepted);
    sensor->list.ResetMacros();
    sensor->Decode(DeflatingCuff(2600, 1.0), 0.0);

    // The oscillation starts with the 69th sample, 0.35 s before its time.
    const FakeMacroOwner& oscillation = *sensor->Owner(5);
    // The first 68 samples give no output. The first result belongs to sample index 68, at 0.68 s,
    // and is dated back by 0.35 s to 0.33 s.
    ASSERT_EQ(oscillation.times.size(), 2600u - 68u);
    EXPECT_NEAR(oscillation.times.front(), 0.68 - 0.35, 1e-9);

    for (const int id : {6, 7, 8, 9})
        ASSERT_EQ(sensor->Owner(id)->values.size(), 1u) << "measurement " << id;
    const double systolic = sensor->Owner(6)->values[0];
    const double diastolic = sensor->Owner(7)->values[0];
    const double map = sensor->Owner(8)->values[0];
    // The cuff falls, so the systolic point is met first and at the highest pressure, then the
    // mean, then the diastolic.
    EXPECT_GT(systolic, map);
    EXPECT_GT(map, diastolic);
    EXPECT_NEAR(map, 100.0, 5.0);
    EXPECT_NEAR(sensor->Owner(9)->values[0], 60.0, 3.0);
    EXPECT_GE(sensor->Owner(10)->values.size(), 5u) << "every stored peak once";
}

TEST(BloodPressureMacros, ACuffThatNeverFallsStartsNoLobeTracking)
{
    auto sensor =
        SensorOf(QStringLiteral("<Measurement ID=\"1\" Type=\"RawDigital\" DataSize=\"8\" Internal=\"1\"/>"
                                "<Measurement ID=\"5\" Equation=\"bloodpressure([1])\"/>"
                                "<Measurement ID=\"10\" Equation=\"bppeak([5])\"/>"),
                 0.01);
    sensor->list.ResetMacros();
    // Steady at the pressure of the strongest pulse.
    QByteArray bytes;
    // Thirty seconds at a constant 100 with the full pulse of 0.9: the oscillation is strong, so
    // missing peaks can only be due to the pressure not falling.
    for (int k = 0; k < 3000; ++k)
        bytes += Doubles({100.0 + 0.9 * std::sin(2.0 * M_PI * k * 0.01)});
    sensor->Decode(bytes, 0.0);
    // Shows that the samples did reach the chain; without it the empty peak list below would prove
    // nothing.
    EXPECT_FALSE(sensor->Owner(5)->values.empty());
    EXPECT_TRUE(sensor->Owner(10)->values.empty());
}

} // namespace
