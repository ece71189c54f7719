/*
 * Checks how names, units, values and suffixes are joined into labels and how a unit is found
 * again inside a finished label. The wording comes from patterns with the markers %1 and %2, which
 * are shared by all the label functions. SetLabelPattern changes one of them, LoadNameUnitPatterns
 * takes them from the language texts, and ResetLabelPatterns restores the defaults. Separators and
 * unit positions follow from the same patterns, so changing a pattern changes both the building
 * and the searching.
 */
#include "Foundation/Numbers/NameUnitLabels.h"
#include "Foundation/Settings/ZResourceManager.h"

#include "fakes/ScopedResourceFolder.h"

#include <gtest/gtest.h>

namespace {

class NameUnitLabelsTest : public ::testing::Test
{
protected:
    // The patterns outlive a single test; without the reset, one set here would alter the labels
    // in the tests that run after it.
    void TearDown() override { ResetLabelPatterns(); }
};

TEST_F(NameUnitLabelsTest, JoinsNamesAndUnitsOnOneOrTwoLines)
{
    // An empty unit drops the brackets unless force is set. Both texts have to go in at one step:
    // filled in one after the other, the %2 inside the name "Rate %2" would itself be replaced by
    // the unit.
    struct Case
    {
        QString name, unit;
        bool multiLine, force;
        QString expected;
    } cases[] = {
        {"Position", "m", false, false, "Position (m)"},
        {"Position", "m", true, false, "Position\n(m)"},
        {"Position", "", false, false, "Position"},
        {"Position", "", true, false, "Position"},
        {"Position", "", false, true, "Position ()"},
        {"Rate %2", "%1/s", false, false, "Rate %2 (%1/s)"}, // markers inside the texts stay
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinNameAndUnit(c.name, c.unit, c.multiLine, c.force), c.expected)
            << c.expected.toStdString();
}

TEST_F(NameUnitLabelsTest, PatternsComeFromTheLanguageTexts)
{
    ScopedResourceFolder folder(ScopedResourceFolder::Fixtures());
    ZResourceManager resources;
    ASSERT_TRUE(resources.LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("enu")));
    // Both patterns start with values unlike the defaults, which shows where each label comes
    // from. Loading replaces the multi-line one, while the single-line one has no text in the
    // table and keeps its brackets.
    SetLabelPattern(LabelPattern::SingleLineNameUnit, QStringLiteral("%1 [%2]"));
    SetLabelPattern(LabelPattern::MultiLineNameUnit, QStringLiteral("%1 / %2"));
    LoadNameUnitPatterns(resources);
    // The fixture table holds 10011 (with its line-feed symbol) but not 10010.
    EXPECT_EQ(JoinNameAndUnit("Time", "s", true), QStringLiteral("Time\n(s)"));
    EXPECT_EQ(JoinNameAndUnit("Time", "s", false), QStringLiteral("Time [s]"));
}

TEST_F(NameUnitLabelsTest, EmptyPatternsFallBackToReadableLabels)
{
    // An empty pattern does not mean an empty label: the name and the unit still appear in the
    // usual form.
    SetLabelPattern(LabelPattern::SingleLineNameUnit, QString());
    SetLabelPattern(LabelPattern::MultiLineNameUnit, QString());
    EXPECT_EQ(JoinNameAndUnit("Velocity", "m/s", false), QStringLiteral("Velocity (m/s)"));
    EXPECT_EQ(JoinNameAndUnit("Velocity", "m/s", true), QStringLiteral("Velocity\n(m/s)"));

    SetLabelPattern(LabelPattern::ValueSuffix, QString());
    SetLabelPattern(LabelPattern::Pair, QString());
    SetLabelPattern(LabelPattern::ValueUnit, QString());
    EXPECT_EQ(AppendSuffix("Force", "Sensor 2"), QStringLiteral("Force Sensor 2"));
    EXPECT_EQ(FormatPair("a", "b"), QStringLiteral("a b"));
    EXPECT_EQ(FormatValueWithUnit("2.5", "N", false), QStringLiteral("2.5 N"));
}

TEST_F(NameUnitLabelsTest, ValuesSuffixesAndPairs)
{
    EXPECT_EQ(FormatValueWithUnit("2.5", "N", false), QStringLiteral("2.5 N"));
    EXPECT_EQ(FormatValueWithUnit("2.5", "", true), QStringLiteral("2.5"));
    // Changes the multi-line form alone; the single-line form has its own pattern.
    SetLabelPattern(LabelPattern::MultiLineValueUnit, QStringLiteral("%1\n%2"));
    EXPECT_EQ(FormatValueWithUnit("2.5", "N", true), QStringLiteral("2.5\nN"));
    // With true as the third argument the suffix is left off even though there is one.
    EXPECT_EQ(AppendSuffix("Force", "A", true), QStringLiteral("Force"));
    EXPECT_EQ(AppendSuffix("Force", ""), QStringLiteral("Force"));
    EXPECT_EQ(AppendSuffix("Force", "A"), QStringLiteral("Force A"));
    // A pattern may put the second text first, so callers must not rely on the order of the
    // arguments in the label.
    SetLabelPattern(LabelPattern::Pair, QStringLiteral("%2 of %1"));
    EXPECT_EQ(FormatPair("a", "b"), QStringLiteral("b of a"));
}

TEST_F(NameUnitLabelsTest, SeparatorComesFromThePattern)
{
    bool nameFirst = false;
    // The separator is the text between the two markers, so the closing bracket is not part of it.
    EXPECT_EQ(NameUnitSeparator(false, &nameFirst), QStringLiteral(" ("));
    EXPECT_TRUE(nameFirst);
    EXPECT_EQ(NameUnitSeparator(true), QStringLiteral("\n("));

    // With the unit in front no separator is given. The flag starts out true here to prove that
    // the call sets it to false.
    SetLabelPattern(LabelPattern::SingleLineNameUnit, QStringLiteral("[%2] %1"));
    nameFirst = true;
    EXPECT_EQ(NameUnitSeparator(false, &nameFirst), QString());
    EXPECT_FALSE(nameFirst);
    // Without a name marker there is no text between two markers to return, and the name counts as
    // coming first.
    SetLabelPattern(LabelPattern::SingleLineNameUnit, QStringLiteral("%2"));
    nameFirst = true;
    EXPECT_EQ(NameUnitSeparator(false, &nameFirst), QString());
    EXPECT_TRUE(nameFirst);
}

TEST_F(NameUnitLabelsTest, FindsTheUnitAgainInsideALabel)
{
    // The first label serves as the name of the second, which leaves two bracketed units and makes
    // the direction of the search matter.
    const QString label = JoinNameAndUnit(JoinNameAndUnit("Force", "N", false), "m/s", false);
    ASSERT_EQ(label, QStringLiteral("Force (N) (m/s)"));
    // Searching from the end finds the unit added last. Empty brackets and a bracket that is never
    // closed both count as no unit.
    struct Case
    {
        QString label;
        bool multiLine, fromEnd, found;
        QString unit;
    } cases[] = {
        {label, false, true, true, "m/s"},           {label, false, false, true, "N"},
        {"Position\n(cm)", true, false, true, "cm"}, {"Position ()", false, false, false, ""},
        {"Position", false, false, false, ""},       {"Position (m", false, false, false, ""},
    };
    for (const Case& c : cases) {
        // The start is the first character of the unit and the end is one past its last: for
        // "Position\n(cm)" they are 10 and 12. Both begin at -5, a value that no hit can give.
        int start = -5, end = -5;
        EXPECT_EQ(FindUnitBounds(c.label, c.multiLine, c.fromEnd, start, end), c.found)
            << c.label.toStdString();
        if (c.found) {
            EXPECT_EQ(c.label.mid(start, end - start), c.unit) << c.label.toStdString();
        }
    }
    int position = -1;
    EXPECT_TRUE(FindNameUnitSeparator(label, false, false, position));
    // "Force" fills places 0 to 4, so the first separator begins at 5; "Force (N)" is 9 long, so
    // the second begins at 9.
    EXPECT_EQ(position, 5);
    EXPECT_TRUE(FindNameUnitSeparator(label, false, true, position));
    EXPECT_EQ(position, 9);
    EXPECT_FALSE(FindNameUnitSeparator("Time", false, false, position));
    // A failed search sets the position to -1 and does not leave the 9 from the call before.
    EXPECT_EQ(position, -1);

    // Without a marker the pattern cannot say where a unit would stand, so the search fails even
    // for a label that has one.
    SetLabelPattern(LabelPattern::UnitBrackets, QStringLiteral("no marker"));
    int start = 0, end = 0;
    EXPECT_FALSE(FindUnitBounds(label, false, true, start, end));
}

} // namespace
