/*
 * Checks the scale model as a whole: a range is set, a division size is chosen for it from a tick
 * table and a power of ten, and the first value and the counts follow from the size. The order
 * matters, since SetUnitRange builds the table that the choices, steps and minor counts use. An
 * optional owner limits the number of major divisions, and date/time mode swaps the table. Refused
 * calls return false or 0 and keep the previous state. Saving and loading go through a parent XML
 * element, and a loaded state must stay finite and bounded whatever the element holds.
 */
#include "Plot/ZLinearScaleValues.h"
#include "Plot/IScaleValueControllerOwner.h"

#include <QDomDocument>
#include <QDomElement>
#include <cfloat>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Owner with fixed limits for the number of major divisions. Tests pass its address to SetOwner
// and the model asks it later, during a choice, so it has to outlive the model.
class CountLimits : public IScaleValueControllerOwner
{
public:
    CountLimits(double minimum, double maximum) : m_minimum(minimum), m_maximum(maximum) {}
    double GetMinimumMajorDivisionCount() const override { return m_minimum; }
    double GetMaximumMajorDivisionCount() const override { return m_maximum; }
    bool IsHorizontal() const override { return true; }

private:
    double m_minimum;
    double m_maximum;
};

// Saves below a new root and returns that root, not the saved element, because Load also expects
// the parent and looks for the element in it.
QDomElement SaveToElement(const ZLinearScaleValues& values, QDomDocument& document)
{
    QDomElement root = document.createElement(QStringLiteral("Root"));
    document.appendChild(root);
    values.Save(root);
    return root;
}

} // namespace

TEST(ZLinearScaleValuesTest, NewModelHasTheDocumentedDefaults)
{
    const ZLinearScaleValues values;
    EXPECT_EQ(values.GetMinimum(), 0.0);
    EXPECT_EQ(values.GetMaximum(), 1.0);
    // The defaults are not fitted to each other: a size of 10 on a range of 0..1. Divisions suit
    // the range only after one has been set and a size chosen.
    EXPECT_EQ(values.GetMajorDivisionSize(), 10.0);
    EXPECT_EQ(values.GetMajorDivisionCount(), 4.0);
    EXPECT_EQ(values.GetMinorDivisionCount(), 3.0);
    ASSERT_EQ(values.GetTickSettings().size(), 3);
    // Each pair is a multiplier and its minor count. A division size is 10^exponent times the
    // multiplier, so 0.2 with exponent 1 is 2, split into 4 minor divisions.
    const double expected[3][2] = {{0.1, 5}, {0.2, 4}, {0.5, 5}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(values.GetTickSettings()[i].multiplier, expected[i][0]);
        EXPECT_EQ(values.GetTickSettings()[i].minorCount, expected[i][1]);
    }
}

TEST(ZLinearScaleValuesTest, SetUnitRangeRejectsEqualAndNonFiniteEndsAndOrdersTheRest)
{
    ZLinearScaleValues values;
    const ZScaleState before = values.GetState();
    // Each refused call must leave the range and the size untouched, so all of them are made
    // before the state is compared once.
    EXPECT_FALSE(values.SetUnitRange(5, 5));
    EXPECT_FALSE(values.SetUnitRange(NAN, 1));
    EXPECT_FALSE(values.SetUnitRange(0, INFINITY));
    // The span of the whole double range has no finite size.
    EXPECT_FALSE(values.SetUnitRange(-DBL_MAX, DBL_MAX));
    EXPECT_EQ(values.GetMinimum(), before.minimum);
    EXPECT_EQ(values.GetMaximum(), before.maximum);
    EXPECT_EQ(values.GetMajorDivisionSize(), before.divisionSize);

    // Ends in the wrong order are swapped, not refused, and the last commanded range holds the
    // swapped ends as well.
    ASSERT_TRUE(values.SetUnitRange(10, -10));
    EXPECT_EQ(values.GetMinimum(), -10.0);
    EXPECT_EQ(values.GetMaximum(), 10.0);
    EXPECT_EQ(values.GetUnitRange(), 20.0);
    EXPECT_EQ(values.GetState().lastCommandedMinimum, -10.0);
    EXPECT_EQ(values.GetState().lastCommandedMaximum, 10.0);
}

TEST(ZLinearScaleValuesTest, TooNarrowRangeWidensToTheSmallestRepresentableSpan)
{
    ZLinearScaleValues values;
    // 1e6 + 1e-12 is 1e6 again in a double: equal ends are refused.
    EXPECT_FALSE(values.SetUnitRange(1e6, 1e6 + 1e-12));
    // Doubles near 1e6 are about 1.2e-10 apart, so this end is a different value, unlike the one
    // above.
    const double high = 1e6 + 1e-9;
    ASSERT_TRUE(values.SetUnitRange(1e6, high));
    // The smallest span allowed here is 1e7 times the machine epsilon, about 2.2e-9. The range of
    // 1e-9 is below it, so each end moves out by half of it, about 1.1e-9.
    const double eps = 1e7 * 2.220446049250313e-16;
    EXPECT_DOUBLE_EQ(values.GetMinimum(), 1e6 - eps / 2);
    EXPECT_DOUBLE_EQ(values.GetMaximum(), high + eps / 2);
    // The widening is added to the old span, about 1e-9 + 2.2e-9, so the result is above the
    // smallest span and not equal to it.
    EXPECT_GT(values.GetUnitRange(), eps);
}

TEST(ZLinearScaleValuesTest, ChoosesDivisionsForTheDesiredCount)
{
    ZLinearScaleValues values;
    ASSERT_TRUE(values.SetUnitRange(-10, 10));
    // The span of 20 over 8 asks for a size of 2.5. The choice is 2, which gives 10 divisions; the
    // next size, 5, would give only 4.
    EXPECT_TRUE(values.ChooseMajorDivisionSize(8));
    EXPECT_EQ(values.GetMajorDivisionSize(), 2.0);
    EXPECT_EQ(values.GetFirstMajorDivisionValue(), -10.0);
    EXPECT_EQ(values.GetMajorDivisionCount(), 10.0);
    EXPECT_EQ(values.GetMinorDivisionCount(), 4.0);
}

TEST(ZLinearScaleValuesTest, DesiredCountOfOneOnAStraddlingRangeUsesFive)
{
    // A short axis allows up to 30 divisions, so the target size decides.
    CountLimits limits(4, 30);
    // Uses a new model for each call, so that no earlier choice can influence the next one.
    auto chosenSize = [&](double low, double high, double count) {
        ZLinearScaleValues values;
        values.SetOwner(&limits);
        EXPECT_TRUE(values.SetUnitRange(low, high));
        values.ChooseMajorDivisionSize(count);
        return values.GetMajorDivisionSize();
    };
    // With 5 in place of 1 the target is 2 / 5 = 0.4 and the size below it is 0.2. Taken as it is,
    // a count of 1 would have a target of 2 and a far coarser grid.
    EXPECT_EQ(chosenSize(-1, 1, 1), 0.2);
    EXPECT_EQ(chosenSize(-1, 1, 5), 0.2);
    EXPECT_EQ(chosenSize(-1, 1, 2), 0.5);
    // Not straddling: a count of 1 is taken as it is.
    EXPECT_EQ(chosenSize(0, 2, 1), 1.0);
}

TEST(ZLinearScaleValuesTest, MajorCountAboveThirtyOrNotFiniteBecomesThirty)
{
    // An owner that allows any count lets the search settle on a huge count.
    CountLimits limits(1, 1e9);
    ZLinearScaleValues values;
    values.SetOwner(&limits);
    // A count of 500 asks for a size of 1000 / 500 = 2, which would mean hundreds of divisions.
    // The stored count is held to 30.
    ASSERT_TRUE(values.SetUnitRange(0, 1000));
    ASSERT_TRUE(values.ChooseMajorDivisionSize(500));
    EXPECT_EQ(values.GetMajorDivisionCount(), 30.0);

    CountLimits nanLimits(1, NAN);
    ZLinearScaleValues other;
    other.SetOwner(&nanLimits);
    ASSERT_TRUE(other.SetUnitRange(0, 1000));
    // Comparisons with NaN are false, so a search that stops on one must still end. No particular
    // size is expected, only one that is finite and above 0 with a bounded count.
    other.ChooseMajorDivisionSize(NAN);
    EXPECT_LE(other.GetMajorDivisionCount(), 30.0);
    EXPECT_TRUE(std::isfinite(other.GetMajorDivisionSize()));
    EXPECT_GT(other.GetMajorDivisionSize(), 0.0);
}

TEST(ZLinearScaleValuesTest, TheWidestRangesKeepFiniteDivisions)
{
    // Ends near the largest double leave no room for the divisions around
    // them: they are refused like ends that are not finite. Up to 1e307 the
    // divisions, their first and last values and every larger step stay finite.
    struct Case
    {
        double low;
        double high;
        bool accepted;
    };
    // A finite span is not enough: DBL_MAX / 2 on both sides spans exactly DBL_MAX, and
    // -1e308..5e307 spans 1.5e308, yet both are refused. The last row is a narrow range far from
    // zero, where a small size has to work with very large first and last values.
    const Case cases[] = {{-DBL_MAX, 0.0, false},
                          {0.0, DBL_MAX, false},
                          {-DBL_MAX / 2, DBL_MAX / 2, false},
                          {-1e308, 5e307, false},
                          {-1e307, 1e307, true},
                          {0.0, 1e307, true},
                          {-1e307, -9.99e306, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " .. " << c.high);
        CountLimits limits(4, 30);
        ZLinearScaleValues values;
        values.SetOwner(&limits);
        // A known range comes first, so that a refused one can be seen to leave it in place.
        ASSERT_TRUE(values.SetUnitRange(-10, 10));
        ASSERT_EQ(values.SetUnitRange(c.low, c.high), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(values.GetState().minimum, -10.0);
            EXPECT_EQ(values.GetState().maximum, 10.0);
            continue;
        }
        // One is the count treated specially on ranges that straddle zero, and 30 is the largest
        // count kept.
        for (double count : {1.0, 8.0, 30.0}) {
            values.ChooseMajorDivisionSize(count);
            const double size = values.GetMajorDivisionSize();
            EXPECT_TRUE(std::isfinite(size) && size > 0.0) << size;
            // The grid has to enclose the range: its first value may lie below the minimum and its
            // last above the maximum, but neither may fall inside.
            EXPECT_LE(values.GetFirstMajorDivisionValue(), c.low);
            EXPECT_GE(values.GetLastMajorDivisionValue(), c.high);
            EXPECT_TRUE(std::isfinite(values.GetLastMajorDivisionValue()));
            EXPECT_GE(values.GetMajorDivisionCount(), 1.0);
            EXPECT_LE(values.GetMajorDivisionCount(), 30.0);
        }
        // With three entries in the table, twelve single steps would be four powers of ten. From a
        // size near 1e306 that would pass the largest double, so the steps have to stay within
        // bounds by themselves.
        for (int step = 0; step < 12; ++step) {
            values.SelectLargerDivision();
            EXPECT_TRUE(std::isfinite(values.GetMajorDivisionSize()));
            EXPECT_TRUE(std::isfinite(values.GetFirstMajorDivisionValue()));
            EXPECT_TRUE(std::isfinite(values.GetLastMajorDivisionValue()));
        }
    }
}

TEST(ZLinearScaleValuesTest, StepsWrapIntoTheNextPowerOfTen)
{
    ZLinearScaleValues values;
    ZScaleState state = values.GetState();
    // The last entry with exponent 0 is a size of 0.5. A step up finds no further entry, so it
    // goes to the first one and raises the exponent: 10 x 0.1 = 1. A step down from there reverses
    // both. Each step returns the new index.
    state.tickSettingsIndex = 2;
    state.exponent = 0;
    values.SetState(state);
    EXPECT_EQ(values.StepToLargerDivision(), 0);
    EXPECT_EQ(values.GetExponent(), 1.0);
    EXPECT_EQ(values.GetMajorDivisionSize(), 1.0);
    EXPECT_EQ(values.StepToSmallerDivision(), 2);
    EXPECT_EQ(values.GetExponent(), 0.0);
    EXPECT_EQ(values.GetMajorDivisionSize(), 0.5);
}

TEST(ZLinearScaleValuesTest, LabelDecimalsFollowTheDivisionSize)
{
    struct Case
    {
        int index;
        double exponent;
        // The rows stand for sizes 0.05, 20, 1, 0.01 and 0.002. Each expects just enough decimals
        // to show its size, and none from 1 upwards.
        double decimals;
    };
    // size = 10^exponent x {0.1, 0.2, 0.5}[index]
    const Case cases[] = {{2, -1, 2}, {1, 2, 0}, {0, 1, 0}, {0, -1, 2}, {1, -2, 3}};
    for (const Case& c : cases) {
        ZLinearScaleValues values;
        ZScaleState state = values.GetState();
        state.tickSettingsIndex = c.index;
        state.exponent = c.exponent;
        // The size is computed from the same index and exponent, so that the three fields of the
        // state agree.
        state.divisionSize = std::pow(10.0, c.exponent) * values.GetTickSettings()[c.index].multiplier;
        values.SetState(state);
        EXPECT_EQ(values.GetLabelDecimals(), c.decimals) << "size " << state.divisionSize;
    }
}

TEST(ZLinearScaleValuesTest, DateTimeModeUsesTheTableOfTheRangeClass)
{
    ZLinearScaleValues values;
    // The mode comes before the range because it adds two rules to it, a span of at least 2 s and
    // a minimum not below 0, and decides which table is built.
    values.SetDateTimeMode(true);
    EXPECT_FALSE(values.SetUnitRange(1000, 1001)) << "a range below 2 s";
    EXPECT_FALSE(values.SetUnitRange(-50, 50)) << "a minimum before the epoch";
    ASSERT_TRUE(values.SetUnitRange(1000, 1100));
    QVector<double> sizes;
    for (const auto& setting : values.GetTickSettings())
        sizes.append(setting.multiplier);
    EXPECT_EQ(sizes, (QVector<double>{1, 2, 5, 30, 60}));
    // Minor counts come only from the table in this mode, so there is nothing to choose from by
    // hand.
    EXPECT_TRUE(values.GetMinorDivisionChoices().isEmpty());

    // Without an owner the choice runs to the end of the table.
    values.ChooseDateTimeDivisionSize();
    // No owner means no maximum count to stop at, so the last entry wins, although 60 s divides
    // the 100 s range into very few parts.
    EXPECT_EQ(values.GetMajorDivisionSize(), 60.0);
    EXPECT_EQ(values.GetMinorDivisionCount(), 6.0);
}

TEST(ZLinearScaleValuesTest, DateTimeChoiceStaysWithinTheOwnersCount)
{
    CountLimits limits(4, 10);
    ZLinearScaleValues values;
    values.SetOwner(&limits);
    values.SetDateTimeMode(true);
    ASSERT_TRUE(values.SetUnitRange(0, 100));
    values.ChooseDateTimeDivisionSize();
    // 100 s: 1 s gives 100 divisions, 2 s 50, 5 s 20, 30 s 4.
    EXPECT_EQ(values.GetMajorDivisionSize(), 30.0);
    // Four is exactly the owner's minimum, so the count is not raised; 5 s was passed over because
    // 20 divisions exceed the maximum of 10.
    EXPECT_EQ(values.GetMajorDivisionCount(), 4.0);
    EXPECT_EQ(values.GetMinorDivisionCount(), 3.0);
}

TEST(ZLinearScaleValuesTest, DateTimeLabelFormatsByRangeClass)
{
    struct Case
    {
        double range;
        int first;
        int other;
    };
    // Ranges in seconds, minutes and hours share one pair of formats, and days and weeks share
    // another. Months have their own pair, and for years both labels use the same format.
    const Case cases[] = {{100, 1, 5}, {3600, 1, 5}, {86400, 1, 5}, {500000, 7, 4},
                          {2e6, 7, 4}, {3e7, 6, 3},  {1e8, 2, 2}};
    for (const Case& c : cases) {
        ZLinearScaleValues values;
        values.SetDateTimeMode(true);
        // The start only has to be after the epoch; the class depends on the length of the range,
        // not on where it begins.
        ASSERT_TRUE(values.SetUnitRange(1e9, 1e9 + c.range));
        EXPECT_EQ(values.GetDateTimeLabelFormat(true), c.first) << c.range;
        EXPECT_EQ(values.GetDateTimeLabelFormat(false), c.other) << c.range;
    }
}

TEST(ZLinearScaleValuesTest, MinorCountFromChoicesFallsBackToTheTickSetting)
{
    ZLinearScaleValues values;
    // With four choices the entries are 0 to 3, so the 4 stored here is one past the last. Code
    // that looks up a choice has to check the index first.
    values.SetMinorDivisionIndex(99);
    EXPECT_EQ(values.GetMinorDivisionIndex(), 4) << "an index beyond the choices becomes their count";
    values.SetMinorDivisionIndex(-3);
    EXPECT_EQ(values.GetMinorDivisionIndex(), 0);
    values.SetMinorDivisionIndex(2);
    values.SetManuallyControlMinorDivisionCount(true);
    EXPECT_EQ(values.GetMinorDivisionCount(), 5.0);

    // Date/time mode has no choices: the tick setting's count is used.
    ZLinearScaleValues dated;
    dated.SetDateTimeMode(true);
    ASSERT_TRUE(dated.SetUnitRange(0, 100));
    dated.SetManuallyControlMinorDivisionCount(true);
    // The range of 100 s uses the seconds table, and its first entry, 1 s, brings this count.
    EXPECT_EQ(dated.GetMinorDivisionCount(), 5.0);
    // The number of choices is 0 here, so a wrap by remainder would divide by zero. Both calls
    // have to leave the index alone.
    dated.NextMinorDivisionIndex();
    dated.PreviousMinorDivisionIndex();
    EXPECT_EQ(dated.GetMinorDivisionIndex(), 0);
}

TEST(ZLinearScaleValuesTest, MinorIndexWrapsBothWays)
{
    ZLinearScaleValues values;
    // One step back from 0 lands on 3, the last of the four choices, and one step forward from
    // there returns to 0.
    values.PreviousMinorDivisionIndex();
    EXPECT_EQ(values.GetMinorDivisionIndex(), 3);
    values.NextMinorDivisionIndex();
    EXPECT_EQ(values.GetMinorDivisionIndex(), 0);
}

TEST(ZLinearScaleValuesTest, ExtendToIncludeRangeMovesOnlyTheEndsOutside)
{
    ZLinearScaleValues values;
    ASSERT_TRUE(values.SetUnitRange(0, 10));
    // A range already inside changes nothing and returns false, so a caller can tell whether the
    // scale has to be updated.
    EXPECT_FALSE(values.ExtendToIncludeRange(2, 8));
    // Only -5 lies outside 0..10. The 8 is inside, so the maximum stays at 10 instead of shrinking
    // to it.
    EXPECT_TRUE(values.ExtendToIncludeRange(-5, 8));
    EXPECT_EQ(values.GetMinimum(), -5.0);
    EXPECT_EQ(values.GetMaximum(), 10.0);
    EXPECT_TRUE(values.ExtendToIncludeRange(-6, 12));
    EXPECT_EQ(values.GetMinimum(), -6.0);
    EXPECT_EQ(values.GetMaximum(), 12.0);
}

struct AlignCase
{
    // Becomes part of the test's name, so it may hold only letters and digits, without spaces, and
    // must differ between the cases.
    const char* name;
    double cmin;
    double cmax;
    double count;
    // Position of the first major value counted in divisions from zero: -4 with a size of 10 would
    // start the grid at -40.
    double first;
    // Class of the reference pattern: 0 above zero, 1 below it, 2 straddling with more below, 3
    // straddling with more above.
    int zeroClass;
};

// Holds no state; it only ties the AlignCase parameter to the tests.
class AlignToDivisionPatternTest : public ::testing::TestWithParam<AlignCase>
{
};

TEST_P(AlignToDivisionPatternTest, SettlesOnAPatternThatShowsTheRange)
{
    const AlignCase& c = GetParam();
    ZLinearScaleValues values;
    ASSERT_TRUE(values.SetUnitRange(c.cmin, c.cmax));
    // Gives the alignment a size that suits the range to start from, so the distance its search
    // moves the exponent can be measured below.
    values.ChooseMajorDivisionSize(8);
    const double exponentBefore = values.GetExponent();
    ASSERT_EQ(values.AlignToDivisionPattern(c.count, 2, c.first, c.zeroClass), 1);
    const double size = values.GetMajorDivisionSize();
    EXPECT_GT(size, 0.0);
    EXPECT_EQ(values.GetMajorDivisionCount(), c.count);
    EXPECT_EQ(values.GetMinorDivisionCount(), 2.0);
    // An exact product, so zero falls on a division line and not merely close to one.
    EXPECT_EQ(values.GetFirstMajorDivisionValue(), size * c.first);
    // Budgets of at most 50 table entries (fifteen powers of ten or so).
    EXPECT_LE(std::fabs(values.GetExponent() - exponentBefore), 20.0);
    // The range itself stays.
    EXPECT_EQ(values.GetMinimum(), std::min(c.cmin, c.cmax));
    const double last = values.GetFirstMajorDivisionValue() + size * c.count;
    // Only patterns that straddle zero are checked for showing the whole range; for classes 0 and
    // 1 the test makes no claim about it.
    if (c.zeroClass >= 2) {
        // A grid that starts at zero cannot reach a negative minimum: for -5..120 with a first
        // index of 0, the part below zero stays out of view whatever the size. Only the upper end
        // is checked then.
        if (c.first != 0) {
            EXPECT_LE(values.GetFirstMajorDivisionValue(), c.cmin + 1e-9);
        }
        EXPECT_GE(last, c.cmax - 1e-9);
    }
}

// In StraddlingMoreBelow six divisions must cover 70 and the other two 20, so the size is at least
// 70 / 6 = 11.7 and the next one in the table is 20. TinyWithinWideGrid needs a size far below 1,
// which tests the search over powers of ten.
INSTANTIATE_TEST_SUITE_P(Modes, AlignToDivisionPatternTest,
                         ::testing::Values(AlignCase{"PositiveFromZero", 0, 37, 5, 0, 0},
                                           AlignCase{"PositiveOffZero", 3, 40, 4, 1, 0},
                                           AlignCase{"NegativeToZero", -37, -1, 5, -5, 1},
                                           AlignCase{"NegativeWithPositiveEnd", -30, 2, 5, -4, 1},
                                           AlignCase{"StraddlingMoreBelow", -70, 20, 8, -6, 2},
                                           AlignCase{"StraddlingMoreAbove", -2, 9, 6, -1, 3},
                                           AlignCase{"StraddlingFromZero", -5, 120, 6, 0, 3},
                                           AlignCase{"TinyWithinWideGrid", -1e-6, 1e-6, 10, -5, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZLinearScaleValuesTest, AlignWithAReferenceClassAboveThreeChangesNothing)
{
    ZLinearScaleValues values;
    ASSERT_TRUE(values.SetUnitRange(-4, 9));
    values.ChooseMajorDivisionSize(8);
    const ZScaleState before = values.GetState();
    EXPECT_EQ(values.AlignToDivisionPattern(6, 4, -2, 4), 0);
    // An entirely positive reference does not move an entirely negative range.
    ZLinearScaleValues negative;
    ASSERT_TRUE(negative.SetUnitRange(-9, -4));
    // No size has been chosen for this model, so the one it holds after SetUnitRange is what a
    // refused call has to keep.
    const double size = negative.GetMajorDivisionSize();
    EXPECT_EQ(negative.AlignToDivisionPattern(6, 4, 0, 0), 0);
    EXPECT_EQ(negative.GetMajorDivisionSize(), size);
    EXPECT_EQ(values.GetMajorDivisionSize(), before.divisionSize);
    EXPECT_EQ(values.GetFirstMajorDivisionValue(), before.firstMajorValue);
}

TEST(ZLinearScaleValuesTest, SaveAndLoadRoundTripEverySavedValue)
{
    ZLinearScaleValues values;
    // Both ends are exact in binary and short as text, which lets the saved attribute be compared
    // as a plain string below.
    ASSERT_TRUE(values.SetUnitRange(-3.25, 17.5));
    values.ChooseMajorDivisionSize(7);
    ZScaleState state = values.GetState();
    // Unlike the major count, the desired count is not cut to a whole number, so the fraction has
    // to come back.
    state.desiredMajorCount = 6.5;
    state.manualMinorControl = true;
    // Set to something other than 0 to show that the loaded model starts over with its minor
    // choice.
    state.minorDivisionIndex = 3;
    state.mantissa = 2.075;
    values.SetState(state);

    QDomDocument document;
    const QDomElement root = SaveToElement(values, document);
    const QDomElement element = root.firstChildElement(QStringLiteral("ZLinearAxisScaleValueController"));
    ASSERT_FALSE(element.isNull());
    // One attribute for each field of the state, including the minor index that loading ignores. A
    // new saved field needs this number raised.
    EXPECT_EQ(element.attributes().count(), 17);
    EXPECT_EQ(element.attribute(QStringLiteral("ZLASVCMinimumUnitValue")), QStringLiteral("-3.25"));
    EXPECT_EQ(element.attribute(QStringLiteral("ZLASVCManuallyControlMinorDivisionCount")),
              QStringLiteral("1"));

    ZLinearScaleValues loaded;
    ASSERT_TRUE(loaded.Load(root));
    const ZScaleState& got = loaded.GetState();
    EXPECT_EQ(got.minimum, state.minimum);
    EXPECT_EQ(got.maximum, state.maximum);
    EXPECT_EQ(got.unitRange, state.unitRange);
    EXPECT_EQ(got.divisionSize, state.divisionSize);
    EXPECT_EQ(got.firstMajorValue, state.firstMajorValue);
    EXPECT_EQ(got.majorCount, state.majorCount);
    EXPECT_EQ(got.desiredMajorCount, 6.5);
    EXPECT_EQ(got.manualMinorControl, true);
    EXPECT_EQ(got.minorDivisionIndex, 0) << "the minor index is not read";
    EXPECT_EQ(got.exponent, state.exponent);
    // SetUnitRange stored the same minimum as the last commanded one before saving, so the two
    // agree here.
    EXPECT_EQ(got.lastCommandedMinimum, state.minimum);
}

TEST(ZLinearScaleValuesTest, LoadClampsTheTickIndexAndDefaultsTheLastCommandedRange)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Root"));
    document.appendChild(root);
    QDomElement element = document.createElement(QStringLiteral("ZLinearAxisScaleValueController"));
    // Beyond the three entries of the table. Sanitize alone would hold it to 2, but loading sets
    // the range afterwards and that puts the index back to 0.
    element.setAttribute(QStringLiteral("ZLASVCCurrentlySelectedTickSettingsIndex"), 7);
    element.setAttribute(QStringLiteral("ZLASVCMinimumUnitValue"), QStringLiteral("2"));
    element.setAttribute(QStringLiteral("ZLASVCMaximumUnitValue"), QStringLiteral("12"));
    element.setAttribute(QStringLiteral("ZLASVCMajorDivisionSize"), QStringLiteral("2"));
    element.setAttribute(QStringLiteral("ZLASVCUnitRangeExponent"), QStringLiteral("1"));
    root.appendChild(element);

    ZLinearScaleValues values;
    ASSERT_TRUE(values.Load(root));
    EXPECT_EQ(values.GetTickSettingsIndex(), 0) << "SetUnitRange rebuilds the table";
    EXPECT_EQ(values.GetMinimum(), 2.0);
    EXPECT_EQ(values.GetMaximum(), 12.0);
    EXPECT_EQ(values.GetMajorDivisionSize(), 2.0) << "the loaded size is kept";
    // The element has no first value and no count, so both are worked out from the range and the
    // size: 2 lies on the grid, and 10 / 2 gives 5 divisions.
    EXPECT_EQ(values.GetFirstMajorDivisionValue(), 2.0);
    EXPECT_EQ(values.GetMajorDivisionCount(), 5.0);
    EXPECT_EQ(values.GetState().lastCommandedMinimum, 2.0);
    EXPECT_EQ(values.GetState().lastCommandedMaximum, 12.0);

    // The parent has no scale element, so loading returns false and the range from the earlier
    // load stays.
    EXPECT_FALSE(values.Load(document.createElement(QStringLiteral("Empty"))));
    EXPECT_EQ(values.GetMinimum(), 2.0);
}

TEST(ZLinearScaleValuesTest, LoadSurvivesHostileValues)
{
    // Texts that are no number, are not finite, are too large, negative or zero, or are tiny: a
    // size of 1e-12 on a range of 10 would mean 1e13 divisions.
    const char* texts[] = {"", "nan", "inf", "-inf", "1e308", "-1", "2147483647", "0", "1e-12", "abc"};
    const char* attributes[] = {"ZLASVCMajorDivisionSize",
                                "ZLASVCNumberOfMajorDivisions",
                                "ZLASVCNumberOfMinorDivisions",
                                "ZLASVCFirstMajorDivisionValue",
                                "ZLASVCCurrentlySelectedTickSettingsIndex",
                                "ZLASVCUnitRangeExponent",
                                "ZLASVCMinimumUnitValue",
                                "ZLASVCMaximumUnitValue"};
    for (const char* attribute : attributes) {
        for (const char* text : texts) {
            // Both settings are needed because locked end points keep their values instead of
            // having them calculated, so the bounds have to hold without that step.
            for (const char* lock : {"0", "1"}) {
                QDomDocument document;
                QDomElement root = document.createElement(QStringLiteral("Root"));
                document.appendChild(root);
                QDomElement element =
                    document.createElement(QStringLiteral("ZLinearAxisScaleValueController"));
                element.setAttribute(QStringLiteral("ZLASVCLockEndPoints"), QString::fromLatin1(lock));
                // A plain valid scale of -5..5 with ten divisions, so that each run has just one
                // unusual value.
                element.setAttribute(QStringLiteral("ZLASVCMinimumUnitValue"), QStringLiteral("-5"));
                element.setAttribute(QStringLiteral("ZLASVCMaximumUnitValue"), QStringLiteral("5"));
                element.setAttribute(QStringLiteral("ZLASVCMajorDivisionSize"), QStringLiteral("1"));
                element.setAttribute(QStringLiteral("ZLASVCNumberOfMajorDivisions"), QStringLiteral("10"));
                element.setAttribute(QStringLiteral("ZLASVCNumberOfMinorDivisions"), QStringLiteral("5"));
                // Must come after the valid values, since setting an attribute again replaces it.
                element.setAttribute(QString::fromLatin1(attribute), QString::fromLatin1(text));
                root.appendChild(element);

                ZLinearScaleValues values;
                // The result is not checked, because some texts may be refused. Either way the
                // model has to be left in a state that can be drawn.
                values.Load(root);
                const ZScaleState& s = values.GetState();
                SCOPED_TRACE(std::string(attribute) + "=" + text + " lock=" + lock);
                EXPECT_TRUE(std::isfinite(s.minimum) && std::isfinite(s.maximum));
                EXPECT_LT(s.minimum, s.maximum);
                EXPECT_TRUE(std::isfinite(s.divisionSize));
                EXPECT_GT(s.divisionSize, 0.0);
                // Bounds the divisions by size as well as by the stored count, so a loop that
                // walks the range in steps of the size also ends soon.
                EXPECT_LE(s.unitRange / s.divisionSize, 30.0);
                // A major count of 0 is accepted here, while the minor count must be at least 1.
                EXPECT_GE(s.majorCount, 0.0);
                EXPECT_LE(s.majorCount, 30.0);
                EXPECT_GE(s.minorCount, 1.0);
                EXPECT_GE(s.tickSettingsIndex, 0);
                // The index must be a valid entry of the table the model holds now, not of the one
                // in use when the state was saved.
                EXPECT_LT(s.tickSettingsIndex, values.GetTickSettings().size());
                EXPECT_TRUE(std::isfinite(s.firstMajorValue));
            }
        }
    }
}
