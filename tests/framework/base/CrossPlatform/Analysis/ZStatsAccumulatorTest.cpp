/*
 * Checks the running statistics (count, extremes, mean, standard deviation and area) and their
 * storage as XML attributes. Values go into an accumulator singly or in blocks, and FillList
 * writes the results to a list whose entries each carry a validity flag; ZStatsAttributes saves
 * and loads such lists. The four Rules flags, in order, admit preview values, demand a selected
 * mark, turn on the area, and let an excluded mark on the partner value reject the point.
 * Numerical results are compared with hand-worked figures or with a separate two-pass computation.
 */
#include "Analysis/ZStatsAccumulator.h"
#include "Analysis/ZStatsAttributes.h"

#include <QDomDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using Rules = ZStatsAccumulator::Rules;

// Swaps the arguments, as the ZDataValue constructor takes the marks before the value.
ZDataValue Marked(double value, uint32_t marks)
{
    return ZDataValue(marks, value);
}

// Starts from a fresh list each time, so an entry that FillList does not set shows up as not
// valid.
ZDataStatsList Listed(const ZStatsAccumulator& stats)
{
    ZDataStatsList list = ZDataStatsResult::FreshList();
    stats.FillList(list);
    return list;
}

// The squared distances from the mean 2.5 are 2.25, 0.25, 0.25 and 2.25, together 5. The standard
// deviation divides by the count less one, which gives the square root of 5 / 3. Mode stays not
// valid, and so does Area, which the default rules leave off.
TEST(ZStatsAccumulator, FourValuesGiveTheirStatistics)
{
    ZStatsAccumulator stats;
    for (double v : {1.0, 2.0, 3.0, 4.0})
        EXPECT_TRUE(stats.AddPoint(ZDataValue(v), ZDataValue(), Rules()));
    const ZDataStatsList list = Listed(stats);
    EXPECT_EQ(list[ZDataStatsResult::Min].ToDouble(), 1.0);
    EXPECT_EQ(list[ZDataStatsResult::Max].ToDouble(), 4.0);
    EXPECT_DOUBLE_EQ(list[ZDataStatsResult::Mean].ToDouble(), 2.5);
    EXPECT_EQ(list[ZDataStatsResult::Count].ToDouble(), 4.0);
    EXPECT_NEAR(list[ZDataStatsResult::StdDev].ToDouble(), std::sqrt(5.0 / 3.0), 1e-15);
    for (int p : {ZDataStatsResult::Min, ZDataStatsResult::Max, ZDataStatsResult::Mean,
                  ZDataStatsResult::StdDev, ZDataStatsResult::Count})
        EXPECT_TRUE(list[p].IsValid()) << p;
    EXPECT_FALSE(list[ZDataStatsResult::Mode].IsValid());
    EXPECT_FALSE(list[ZDataStatsResult::Area].IsValid());
}

// With one value the count less one is 0, so there is nothing to divide by: the entry holds 0 and
// is marked not valid, while the mean is simply the value.
TEST(ZStatsAccumulator, OneValueHasNoValidSpread)
{
    ZStatsAccumulator stats;
    stats.AddValue(7.5);
    const ZDataStatsList list = Listed(stats);
    EXPECT_EQ(list[ZDataStatsResult::StdDev].ToDouble(), 0.0);
    EXPECT_FALSE(list[ZDataStatsResult::StdDev].IsValid());
    EXPECT_EQ(list[ZDataStatsResult::Mean].ToDouble(), 7.5);
}

// "Sum of squares minus square of sum" loses every digit here; the running
// update keeps them.
TEST(ZStatsAccumulator, SpreadStaysExactForLargeOffsets)
{
    // Shifting all values leaves the spread at the square root of 5 / 3. At 1e9 the squares are
    // near 1e18, where neighbouring doubles lie 128 apart, while the whole sum of squared
    // distances is only 5.
    for (double offset : {0.0, 1e6, 1e8, 1e9, 1e12}) {
        ZStatsAccumulator stats;
        for (double v : {1.0, 2.0, 3.0, 4.0})
            stats.AddValue(offset + v);
        EXPECT_NEAR(stats.GetStdDev(), 1.2909944487358056, 1e-6) << offset;
        EXPECT_DOUBLE_EQ(stats.GetMean(), offset + 2.5) << offset;
    }
}

// The second loop continues with the same accumulator, so the trapezoid between points 599 and 600
// has to come from the last point kept between calls. Losing that point would change the area but
// not the count or the mean.
TEST(ZStatsAccumulator, IncrementalPassEqualsAFullPass)
{
    std::vector<double> values;
    for (int i = 0; i < 1000; ++i)
        values.push_back(1e9 + std::sin(i * 0.37) * 50.0 + i * 0.01);
    ZStatsAccumulator full;
    for (size_t i = 0; i < values.size(); ++i)
        full.AddPoint(ZDataValue(values[i]), ZDataValue(double(i)), Rules{false, false, true, false});
    ZStatsAccumulator split;
    for (size_t i = 0; i < 600; ++i)
        split.AddPoint(ZDataValue(values[i]), ZDataValue(double(i)), Rules{false, false, true, false});
    for (size_t i = 600; i < values.size(); ++i)
        split.AddPoint(ZDataValue(values[i]), ZDataValue(double(i)), Rules{false, false, true, false});
    EXPECT_EQ(split.GetCount(), full.GetCount());
    EXPECT_DOUBLE_EQ(split.GetMean(), full.GetMean());
    EXPECT_DOUBLE_EQ(split.GetStdDev(), full.GetStdDev());
    EXPECT_DOUBLE_EQ(split.GetArea(), full.GetArea());
}

// A line of points and the signed area expected under it; parts below zero count as negative.
struct AreaCase
{
    const char* name;
    std::vector<std::pair<double, double>> points; // abscissa, ordinate
    double area;
};

class ZStatsAccumulatorArea : public ::testing::TestWithParam<AreaCase>
{
};

TEST_P(ZStatsAccumulatorArea, SumsSignedTrapezoids)
{
    ZStatsAccumulator stats;
    // The pairs hold x first, but AddPoint takes the ordinate first and the abscissa as its
    // partner.
    for (const auto& [x, y] : GetParam().points)
        stats.AddPoint(ZDataValue(y), ZDataValue(x), Rules{false, false, true, false});
    const ZDataStatsList list = Listed(stats);
    // The area is valid even after a single point, where it is 0, because the rules ask for it.
    EXPECT_TRUE(list[ZDataStatsResult::Area].IsValid());
    EXPECT_NEAR(list[ZDataStatsResult::Area].ToDouble(), GetParam().area, 1e-12);
}

// UnevenCrossing falls from 3 to -1 over a width of 4 and meets zero at x = 3: a triangle of 3 * 3
// / 2 = 4.5 above and one of 1 * 1 / 2 = 0.5 below. CrossingUpwards meets zero at x = 0.5, which
// leaves 0.25 below and 1.5 * 3 / 2 = 2.25 above.
INSTANTIATE_TEST_SUITE_P(Area, ZStatsAccumulatorArea,
                         ::testing::Values(AreaCase{"CrossingCancels", {{0, 1}, {1, -1}}, 0.0},
                                           AreaCase{"FlatRectangle", {{0, 2}, {2, 2}}, 4.0},
                                           AreaCase{"BelowZeroIsNegative", {{0, -2}, {2, -2}}, -4.0},
                                           AreaCase{"UnevenCrossing", {{0, 3}, {4, -1}}, 4.5 - 0.5},
                                           AreaCase{"CrossingUpwards", {{0, -1}, {2, 3}}, 2.25 - 0.25},
                                           AreaCase{"OnePointHasNone", {{5, 5}}, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A rejected point does not break the line either: the area joins x = 0 directly to x = 2 at
// height 2, which gives 4. The rejected values of 100 must not reach the maximum, and AddPoint
// reports each rejection by returning false.
TEST(ZStatsAccumulator, ExcludedPreviewAndNonNumbersChangeNeitherCountNorArea)
{
    ZStatsAccumulator stats;
    const Rules rules{false, false, true, false};
    stats.AddPoint(ZDataValue(2.0), ZDataValue(0.0), rules);
    EXPECT_FALSE(stats.AddPoint(Marked(100.0, ZStatsAccumulator::ExcludedMark), ZDataValue(1.0), rules));
    EXPECT_FALSE(stats.AddPoint(Marked(100.0, ZStatsAccumulator::PreviewMark), ZDataValue(1.5), rules));
    EXPECT_FALSE(stats.AddPoint(ZDataValue(std::nan("")), ZDataValue(1.7), rules));
    EXPECT_FALSE(stats.AddPoint(ZDataValue(std::numeric_limits<double>::infinity()), ZDataValue(1.8), rules));
    EXPECT_FALSE(stats.AddPoint(ZDataValue::MakeImaginary(3.0), ZDataValue(1.9), rules));
    EXPECT_FALSE(stats.AddPoint(ZDataValue(), ZDataValue(1.9), rules));
    stats.AddPoint(ZDataValue(2.0), ZDataValue(2.0), rules);
    EXPECT_EQ(stats.GetCount(), 2u);
    EXPECT_DOUBLE_EQ(stats.GetArea(), 4.0);
    EXPECT_EQ(stats.GetMax(), 2.0);

    // The same preview value is taken once the first rule admits it.
    ZStatsAccumulator withPreview;
    EXPECT_TRUE(
        withPreview.AddPoint(Marked(100.0, ZStatsAccumulator::PreviewMark), ZDataValue(), Rules{true}));
}

// By default an excluded mark on the partner is ignored; only the fourth rule makes it reject the
// point.
TEST(ZStatsAccumulator, PartnerMarksCountOnlyWhereTheRulesSaySo)
{
    const ZDataValue excludedTime = Marked(1.0, ZStatsAccumulator::ExcludedMark);
    ZStatsAccumulator plain;
    EXPECT_TRUE(plain.AddPoint(ZDataValue(5.0), excludedTime, Rules{}));
    ZStatsAccumulator timed;
    EXPECT_FALSE(timed.AddPoint(ZDataValue(5.0), excludedTime, Rules{false, false, false, true}));

    // A selected mark on either the value or its partner is enough. The unmarked point at x = 0 is
    // left out, so the area runs from x = 1 to x = 2 at height 1 and is 1, not 2.
    const Rules selected{false, true, true, false};
    ZStatsAccumulator selection;
    EXPECT_FALSE(selection.AddPoint(ZDataValue(1.0), ZDataValue(0.0), selected));
    EXPECT_TRUE(selection.AddPoint(Marked(1.0, ZStatsAccumulator::SelectedMark), ZDataValue(1.0), selected));
    EXPECT_TRUE(selection.AddPoint(ZDataValue(1.0), Marked(2.0, ZStatsAccumulator::SelectedMark), selected));
    EXPECT_EQ(selection.GetCount(), 2u);
    EXPECT_DOUBLE_EQ(selection.GetArea(), 1.0);
}

// Values are compared exactly, so the text must carry every digit a double needs: the mean here is
// 1e9 + 6.25 / 3, which has no short decimal form.
TEST(ZStatsAttributes, SaveThenLoadRestoresTheSevenEntries)
{
    ZStatsAccumulator stats;
    for (double v : {1e9 + 1, 1e9 + 2, 1e9 + 3.25})
        stats.AddPoint(ZDataValue(v), ZDataValue(v - 1e9), Rules{false, false, true, false});
    const ZDataStatsList saved = Listed(stats);

    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Statistics"));
    ZStatsAttributes::Save(saved, element);
    EXPECT_EQ(element.attribute(QStringLiteral("StatModeValid")), QStringLiteral("FALSE"));
    EXPECT_EQ(element.attribute(QStringLiteral("StatCountValid")), QStringLiteral("TRUE"));

    // Starts empty, so Load itself has to bring the list to its full size.
    ZDataStatsList loaded;
    ZStatsAttributes::Load(element, loaded);
    ASSERT_EQ(loaded.size(), ZDataStatsResult::PositionCount);
    // Validity must match for each entry, but the number is compared only where the saved entry
    // was valid.
    for (int p = ZDataStatsResult::Min; p <= ZDataStatsResult::Area; ++p) {
        EXPECT_EQ(loaded[p].IsValid(), saved[p].IsValid()) << p;
        if (saved[p].IsValid()) {
            EXPECT_EQ(loaded[p].ToDouble(), saved[p].ToDouble()) << p;
        }
    }
}

// One damaged attribute and the list position that must suffer for it. A null text means that the
// attribute is removed rather than overwritten.
struct BadAttributeCase
{
    const char* name;
    const char* attribute;
    const char* text;
    int position;
};

class ZStatsAttributesBadInput : public ::testing::TestWithParam<BadAttributeCase>
{
};

TEST_P(ZStatsAttributesBadInput, ReadsAsZeroAndNotValid)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Statistics"));
    // Two values are enough for a valid standard deviation, so the entries the cases damage all
    // start out valid.
    ZDataStatsList good = ZDataStatsResult::FreshList();
    ZStatsAccumulator stats;
    stats.AddValue(3.0);
    stats.AddValue(5.0);
    stats.FillList(good);
    ZStatsAttributes::Save(good, element);
    const BadAttributeCase& c = GetParam();
    if (c.text)
        element.setAttribute(QString::fromLatin1(c.attribute), QString::fromLatin1(c.text));
    else
        element.removeAttribute(QString::fromLatin1(c.attribute));

    ZDataStatsList loaded;
    EXPECT_FALSE(ZStatsAttributes::Load(element, loaded));
    EXPECT_FALSE(loaded[c.position].IsValid());
    // Damage stays with its own entry: Min must still load as valid unless Min is the one that was
    // damaged.
    EXPECT_TRUE(loaded[ZDataStatsResult::Min].IsValid() || c.position == ZDataStatsResult::Min);
}

// An entry needs both a usable number and a flag that says it is valid, so damage to either one
// spoils it. Parsing alone is not enough: -3 and 2.5 are proper numbers but cannot be counts, and
// nan and inf are not finite.
INSTANTIATE_TEST_SUITE_P(
    Load, ZStatsAttributesBadInput,
    ::testing::Values(BadAttributeCase{"MissingValue", "StatMean", nullptr, ZDataStatsResult::Mean},
                      BadAttributeCase{"MissingFlag", "StatMaxValid", nullptr, ZDataStatsResult::Max},
                      BadAttributeCase{"Garbage", "StatMin", "12abc", ZDataStatsResult::Min},
                      BadAttributeCase{"NotANumber", "StatStdDev", "nan", ZDataStatsResult::StdDev},
                      BadAttributeCase{"Infinite", "StatMax", "inf", ZDataStatsResult::Max},
                      BadAttributeCase{"NegativeCount", "StatCount", "-3", ZDataStatsResult::Count},
                      BadAttributeCase{"FractionalCount", "StatCount", "2.5", ZDataStatsResult::Count},
                      BadAttributeCase{"FlagNotTrue", "StatMeanValid", "yes", ZDataStatsResult::Mean}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

#include <QDir>
#include <QFile>

namespace {

// The fuzz target's seeds load into lists whose valid entries are finite and
// survive a save and load unchanged.
TEST(ZStatsAttributes, FuzzSeedsLoadIntoSoundLists)
{
    // The build has to define the macro as a string literal, since QStringLiteral accepts nothing
    // else.
    const QDir seeds(QStringLiteral(KINETRA_STATS_SEEDS_DIR));
    const QStringList names = seeds.entryList(QDir::Files);
    // An empty or wrong directory would let the loop pass without testing anything.
    ASSERT_GE(names.size(), 3);
    int validEntries = 0;
    for (const QString& name : names) {
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QDomDocument document;
        ASSERT_TRUE(document.setContent(file.readAll())) << name.toStdString();
        QDomElement element = document.documentElement();
        // The statistics may be the root element itself or a direct child of it.
        if (element.tagName() != QStringLiteral("Statistics"))
            element = element.firstChildElement(QStringLiteral("Statistics"));
        ZDataStatsList list;
        // The result is ignored, since a seed may hold damaged entries; what counts is that those
        // that load as valid are sound.
        ZStatsAttributes::Load(element, list);
        ASSERT_EQ(list.size(), ZDataStatsResult::PositionCount);
        QDomDocument saved;
        QDomElement again = saved.createElement(QStringLiteral("Statistics"));
        ZStatsAttributes::Save(list, again);
        ZDataStatsList reloaded;
        ZStatsAttributes::Load(again, reloaded);
        for (int p = ZDataStatsResult::Min; p <= ZDataStatsResult::Area; ++p) {
            if (!list[p].IsValid())
                continue;
            ++validEntries;
            EXPECT_TRUE(std::isfinite(list[p].ToDouble())) << name.toStdString() << " " << p;
            EXPECT_TRUE(reloaded[p].IsValid());
            EXPECT_EQ(reloaded[p].ToDouble(), list[p].ToDouble());
        }
    }
    // Entries that are not valid are skipped above, so this makes sure that enough of them were
    // really compared.
    EXPECT_GT(validEntries, 6);
}

} // namespace

namespace {

// Blocks merged in one step give what one update per value gives, for any
// split, also far from zero.
TEST(ZStatsAccumulator, BlocksMergeLikeSingleValues)
{
    // The values lie near 1e9 with a spread of a few units, and two of them are then spoiled,
    // which leaves 4998 to count. If the excluded 1e12 slipped in, it alone would move the mean by
    // about 2e8.
    QVector<ZDataValue> values;
    for (int i = 0; i < 5000; ++i)
        values.append(ZDataValue(1e9 + std::cos(i * 0.7) * 3.0 + (i % 7 == 0 ? 0.5 : 0.0)));
    values[17] = ZDataValue(ZStatsAccumulator::ExcludedMark, 1e12);
    values[99] = ZDataValue(std::nan(""));
    ZStatsAccumulator single;
    for (const ZDataValue& v : values)
        single.AddPoint(v, ZDataValue(), ZStatsAccumulator::Rules());
    // The reference takes two passes, first the mean and then the squared distances from it, so it
    // shares no running update with the accumulator. It divides by 4997, the count less one.
    long double sum = 0;
    for (const ZDataValue& v : values)
        if (v.IsRealNumber() && !v.HasAttributes(ZStatsAccumulator::ExcludedMark))
            sum += v.GetRawValue();
    const long double mean = sum / 4998;
    long double squares = 0;
    for (const ZDataValue& v : values)
        if (v.IsRealNumber() && !v.HasAttributes(ZStatsAccumulator::ExcludedMark))
            squares += (v.GetRawValue() - mean) * (v.GetRawValue() - mean);
    const double exactStdDev = double(std::sqrt(squares / 4997));
    // Near 1e9 neighbouring doubles are about 1.2e-7 apart, so 2e-6 allows some 17 such steps for
    // thousands of single updates. The merged blocks below are held to 5e-7, about four steps.
    EXPECT_NEAR(single.GetMean(), double(mean), 2e-6);
    EXPECT_NEAR(single.GetStdDev(), exactStdDev, 1e-9 * exactStdDev);
    // The splits 1 and 4999 make a block of a single value, which has no spread of its own but
    // must still add its distance from the mean when merged. The two spoiled values, at 17 and 99,
    // fall into the second block for the small splits and into the first for the others.
    for (int split : {1, 10, 1024, 3000, 4999}) {
        ZStatsAccumulator blocks;
        // C++ leaves open which side of the sum is evaluated first, so the results must hold
        // whichever block goes in first. The returned numbers count accepted values only.
        EXPECT_EQ(blocks.AddBlock(values.constData(), nullptr, split, ZStatsAccumulator::Rules()) +
                      blocks.AddBlock(values.constData() + split, nullptr, values.size() - split,
                                      ZStatsAccumulator::Rules()),
                  4998u);
        EXPECT_EQ(blocks.GetCount(), single.GetCount()) << split;
        EXPECT_NEAR(blocks.GetMean(), double(mean), 5e-7) << split;
        EXPECT_NEAR(blocks.GetStdDev(), exactStdDev, 1e-9 * exactStdDev) << split;
        // Extremes are picked and not computed, so they must match exactly.
        EXPECT_EQ(blocks.GetMin(), single.GetMin());
        EXPECT_EQ(blocks.GetMax(), single.GetMax());
    }
}

} // namespace

namespace ZStatsAccumulatorFarFromZero {

// Values near 1e9 with a spread near 1: one value at a time and in blocks
// of uneven lengths, the mean and the standard deviation agree with a
// two-pass computation in long double to 1e-12 relative.
TEST(ZStatsAccumulator, ValuesFarFromZeroKeepTheirSpreadToTwelveDigits)
{
    // A fixed seed repeats the same run, but the standard library may turn it into different
    // doubles elsewhere, so the expected figures are computed from the data and not written down.
    std::mt19937_64 random(1234);
    std::uniform_real_distribution<double> spread(-1.7, 1.7);
    QVector<ZDataValue> values;
    for (int i = 0; i < 200000; ++i)
        values.append(ZDataValue(1e9 + 0.25 + spread(random)));
    long double sum = 0;
    for (const ZDataValue& v : values)
        sum += v.GetRawValue();
    const long double mean = sum / values.size();
    long double squares = 0;
    for (const ZDataValue& v : values)
        squares += (v.GetRawValue() - mean) * (v.GetRawValue() - mean);
    const double exactMean = double(mean);
    const double exactStdDev = double(std::sqrt(squares / (values.size() - 1)));

    ZStatsAccumulator single;
    for (const ZDataValue& v : values)
        single.AddValue(v.GetRawValue());
    // Relative to a mean of 1e9 the tolerance is about 0.001, but for the standard deviation,
    // which is near 1, it is about 1e-12. The second check is therefore by far the stricter one.
    EXPECT_NEAR(single.GetMean(), exactMean, 1e-12 * exactMean);
    EXPECT_NEAR(single.GetStdDev(), exactStdDev, 1e-12 * exactStdDev);

    ZStatsAccumulator blocks;
    // Each step first moves on by the old length and then derives the next: 1, 4, 13, 40, 121,
    // 364, 1093, 3280, then 9840 % 4099 + 1 = 1643. Lengths stay between 1 and 4099, so the loop
    // always advances, and std::min cuts the last block at the end of the data.
    for (int start = 0, length = 1; start < values.size(); start += length, length = length * 3 % 4099 + 1)
        blocks.AddBlock(values.constData() + start, nullptr, std::min(length, values.size() - start),
                        ZStatsAccumulator::Rules());
    EXPECT_EQ(blocks.GetCount(), uint64_t(values.size()));
    EXPECT_NEAR(blocks.GetMean(), exactMean, 1e-12 * exactMean);
    EXPECT_NEAR(blocks.GetStdDev(), exactStdDev, 1e-12 * exactStdDev);
}

} // namespace ZStatsAccumulatorFarFromZero
