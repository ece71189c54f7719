/*
 * Checks how ZHistogramBins sorts values into bins and which statistics it derives from them. Bins
 * are centred on multiples of the width, so their edges lie at odd multiples of half the width,
 * and a value on an edge belongs to the bin above. Rebuild lays out and counts the bins, and
 * Statistics then reads them together with the same values, so the tests call the two in that
 * order. The range is state kept between rebuilds, which several tests depend on.
 */
#include "Analysis/ZHistogramBins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

QVector<ZDataValue> Values(std::initializer_list<double> values)
{
    QVector<ZDataValue> out;
    for (double v : values)
        out.append(ZDataValue(v));
    return out;
}

// One table row: minimumBin is the lower edge of the first bin, and counts has one entry per bin
// from there upwards, empty bins included.
struct BinCase
{
    const char* name;
    double width;
    std::vector<double> values;
    double minimumBin;
    std::vector<int> counts;
};

class ZHistogramBinsCases : public ::testing::TestWithParam<BinCase>
{
};

TEST_P(ZHistogramBinsCases, CountValuesIntoCentredBins)
{
    const BinCase& c = GetParam();
    ZHistogramBins bins;
    ASSERT_TRUE(bins.SetBinWidth(c.width));
    QVector<ZDataValue> values;
    for (double v : c.values)
        values.append(ZDataValue(v));
    bins.Rebuild(values);
    EXPECT_DOUBLE_EQ(bins.GetMinimumBinValue(), c.minimumBin);
    EXPECT_EQ(bins.GetCounts(), QVector<int>(c.counts.begin(), c.counts.end()));
}

// WideBins traced: width 2 puts the edges at -3, -1, 1, 3, 5 and 7. -3 opens the first bin, -1, 0
// and 0.9 share the second, 1 opens the third, the fourth stays empty and 5 opens the fifth,
// giving 1, 3, 1, 0, 1. In SmallDecimalEdge, 0.15 - 0.1 comes out a hair below 0.05 and must still
// count as lying on that edge.
INSTANTIATE_TEST_SUITE_P(
    Bins, ZHistogramBinsCases,
    ::testing::Values(BinCase{"OneTwoThree", 1.0, {1, 2, 3}, 0.5, {1, 1, 1}},
                      BinCase{"UpperEdgeGetsItsOwnBin", 1.0, {0.5, 1.5}, 0.5, {1, 1}},
                      BinCase{"SmallPositive", 1.0, {0.2}, -0.5, {1}},
                      BinCase{"SmallNegative", 1.0, {-0.7}, -1.5, {1}},
                      BinCase{"InteriorEdgeGoesUp", 1.0, {0.0, 0.5, 1.2}, -0.5, {1, 2}},
                      BinCase{"WideBins", 2.0, {-3, -1, 0, 0.9, 1, 5}, -3.0, {1, 3, 1, 0, 1}},
                      BinCase{"Repeated", 0.5, {2, 2, 2}, 1.75, {3}},
                      // Decimal values on the edges of 0.1 wide bins: each
                      // begins its own bin, the smallest gives the first edge.
                      BinCase{"DecimalEdgesGoUp", 0.1, {0.25, 0.35, 0.45}, 0.25, {1, 1, 1}},
                      BinCase{"NegativeDecimalEdgesGoUp", 0.1, {-0.35, -0.25, -0.15}, -0.35, {1, 1, 1}},
                      BinCase{"SmallDecimalEdge", 0.1, {0.15 - 0.1, 0.1}, 0.05, {2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZHistogramBins, FirstBinCentreAndStatisticsOfOneTwoThree)
{
    ZHistogramBins bins;
    bins.Rebuild(Values({1, 2, 3}));
    // The width is 1 by default, so the first bin is [0.5, 1.5).
    EXPECT_DOUBLE_EQ(bins.GetBinCentre(0), 1.0);
    const ZDataStatsResult stats = bins.Statistics(Values({1, 2, 3}));
    EXPECT_EQ(stats.statistics[ZDataStatsResult::Count].ToDouble(), 3.0);
    // Mode holds the number of bins that share the highest count, and values holds their centres.
    // Here three bins tie with one value each.
    EXPECT_EQ(stats.statistics[ZDataStatsResult::Mode].ToDouble(), 3.0);
    EXPECT_EQ(stats.values, QVector<double>({1.0, 2.0, 3.0}));
    EXPECT_DOUBLE_EQ(stats.statistics[ZDataStatsResult::Mean].ToDouble(), 2.0);
    // The deviation divides by n - 1: (1 + 0 + 1) / 2 = 1. Reserved holds the root mean square,
    // from (1 + 4 + 9) / 3.
    EXPECT_DOUBLE_EQ(stats.statistics[ZDataStatsResult::StdDev].ToDouble(), 1.0);
    EXPECT_NEAR(stats.statistics[ZDataStatsResult::Reserved].ToDouble(), std::sqrt(14.0 / 3.0), 1e-15);
    EXPECT_DOUBLE_EQ(bins.GetDataMinimum(), 1.0); // the real minimum, not 0
}

TEST(ZHistogramBins, TwoModalBinsGiveModeTwo)
{
    ZHistogramBins bins;
    const QVector<ZDataValue> values = Values({1, 1, 2, 3, 3});
    bins.Rebuild(values);
    const ZDataStatsResult stats = bins.Statistics(values);
    EXPECT_EQ(stats.statistics[ZDataStatsResult::Mode].ToDouble(), 2.0);
    EXPECT_EQ(stats.values, QVector<double>({1.0, 3.0}));
}

TEST(ZHistogramBins, ExcludedAndNonNumbersChangeNeitherBinsNorMean)
{
    QVector<ZDataValue> values = Values({1, 2, 3});
    // 100 and 50 lie far outside 1 to 3, so counting either would add bins and shift the mean.
    values.append(ZDataValue(ZHistogramBins::ExcludedMark, 100.0));
    values.append(ZDataValue(std::nan("")));
    values.append(ZDataValue(std::numeric_limits<double>::infinity()));
    values.append(ZDataValue::MakeImaginary(50.0));
    ZHistogramBins bins;
    bins.Rebuild(values);
    EXPECT_EQ(bins.GetCounts(), QVector<int>({1, 1, 1}));
    EXPECT_DOUBLE_EQ(bins.Statistics(values).statistics[ZDataStatsResult::Mean].ToDouble(), 2.0);
}

TEST(ZHistogramBins, RangeOnlyGrowsUntilTheWidthChanges)
{
    ZHistogramBins bins;
    bins.Rebuild(Values({0, 10}));
    // Edges run from -0.5 to 10.5, which makes 11 bins of width 1.
    EXPECT_EQ(bins.GetBinCount(), 11);
    bins.Rebuild(Values({4, 5}));
    EXPECT_DOUBLE_EQ(bins.GetMinimumBinValue(), -0.5);
    // This is the largest value met so far, not the upper edge 10.5; GetEndOfBins gives the edge.
    EXPECT_DOUBLE_EQ(bins.GetMaximumBinValue(), 10.0);
    EXPECT_EQ(bins.GetBinCount(), 11);
    // A new width drops the remembered range. The edges become 3.75, 4.25, 4.75 and 5.25, with 4
    // in the first bin and 5 in the third.
    ASSERT_TRUE(bins.SetBinWidth(0.5));
    bins.Rebuild(Values({4, 5}));
    EXPECT_DOUBLE_EQ(bins.GetMinimumBinValue(), 3.75);
    EXPECT_EQ(bins.GetBinCount(), 3);
    EXPECT_DOUBLE_EQ(bins.GetEndOfBins(), 5.25);
}

TEST(ZHistogramBins, UnusableWidthsAreRefused)
{
    ZHistogramBins bins;
    for (double width : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(bins.SetBinWidth(width)) << width;
        // A refused width leaves the previous one in force.
        EXPECT_EQ(bins.GetBinWidth(), 1.0);
    }
}

// A width far below the data's spread, or a far-off minimum, would need
// astronomically many bins: none are made.
TEST(ZHistogramBins, TooManyBinsGiveNoBins)
{
    ZHistogramBins tiny;
    ASSERT_TRUE(tiny.SetBinWidth(1e-300));
    EXPECT_FALSE(tiny.Rebuild(Values({0, 1})).fits);
    EXPECT_EQ(tiny.GetBinCount(), 0);

    ZHistogramBins farOff;
    // The values are ordinary here; it is the minimum set by hand that stretches the range.
    farOff.SetMinimumBinValue(-1e300);
    EXPECT_FALSE(farOff.Rebuild(Values({1, 2})).fits);
    EXPECT_EQ(farOff.GetBinCount(), 0);
}

TEST(ZHistogramBins, NoUsableValuesGiveNoBinsAndKeepTheRange)
{
    ZHistogramBins bins;
    bins.Rebuild(Values({1, 5}));
    QVector<ZDataValue> none;
    none.append(ZDataValue(std::nan("")));
    bins.Rebuild(none);
    EXPECT_EQ(bins.GetBinCount(), 0);
    // The edge 0.5 stems from the first rebuild and outlives one that leaves no bins.
    EXPECT_DOUBLE_EQ(bins.GetMinimumBinValue(), 0.5);
    const ZDataStatsResult stats = bins.Statistics(none);
    EXPECT_FALSE(stats.statistics[ZDataStatsResult::Mode].IsValid());
    EXPECT_FALSE(stats.statistics[ZDataStatsResult::Mean].IsValid());
}

// Data rounded to 0.05 in bins 0.1 wide: every other value lies on an edge.
// However the values were computed, each edge value is counted in the bin
// above its edge, so every bin holds its centre and its lower edge.
TEST(ZHistogramBins, ValuesOnDecimalEdgesFallInTheSameBinHoweverComputed)
{
    using Make = double (*)(int);
    // The same k can come out as neighbouring doubles depending on the formula, some just below
    // the edge and some just above it.
    const Make ways[] = {[](int k) { return k * 0.05; }, [](int k) { return k / 20.0; },
                         [](int k) { return (k * 5) / 100.0; }, [](int k) { return 0.1 * k / 2.0; },
                         [](int k) { return 0.15 * k / 3.0; }};
    // 201 values fill 101 bins: bin n holds k = 2n - 1 on its edge and k = 2n at its centre, so
    // the last one holds 9.95 and 10.
    std::vector<int> expected(101, 2);
    expected[0] = 1; // 0 alone in [-0.05, 0.05)
    for (Make make : ways) {
        QVector<ZDataValue> values;
        for (int k = 0; k <= 200; ++k)
            values.append(ZDataValue(make(k)));
        ZHistogramBins bins;
        ASSERT_TRUE(bins.SetBinWidth(0.1));
        bins.Rebuild(values);
        EXPECT_NEAR(bins.GetMinimumBinValue(), -0.05, 1e-15);
        EXPECT_EQ(bins.GetCounts(), QVector<int>(expected.begin(), expected.end()));
    }
}

} // namespace
