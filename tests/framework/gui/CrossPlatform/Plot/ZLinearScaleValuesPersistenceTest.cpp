/*
 * Checks how a ZScaleState is written to and read from a child element of an XML node, and how
 * values out of bounds are repaired. Write adds the element to the node it is given; Read finds it
 * by its tag name, fills the state from its attributes and returns false when it is absent.
 * Neither computes divisions, so a state that does not fit together comes back as it was. Sanitize
 * is tested on its own, with the size of the tick table as the limit for the index.
 */
#include "Plot/ZLinearScaleValuesPersistence.h"

#include <QDomDocument>
#include <QDomElement>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Every field of the state, for comparisons that name the field that differs.
void ExpectSameScaleState(const ZScaleState& actual, const ZScaleState& expected)
{
    // EXPECT is used throughout so that one run reports all differing fields. The doubles are
    // compared exactly, with no tolerance, so a value that loses its last digit as text fails.
    EXPECT_EQ(actual.lockEndPoints, expected.lockEndPoints);
    EXPECT_EQ(actual.manualScaleControl, expected.manualScaleControl);
    EXPECT_EQ(actual.tickSettingsIndex, expected.tickSettingsIndex);
    EXPECT_EQ(actual.manualMinorControl, expected.manualMinorControl);
    EXPECT_EQ(actual.minorDivisionIndex, expected.minorDivisionIndex);
    EXPECT_EQ(actual.minimum, expected.minimum);
    EXPECT_EQ(actual.maximum, expected.maximum);
    EXPECT_EQ(actual.unitRange, expected.unitRange);
    EXPECT_EQ(actual.desiredMajorCount, expected.desiredMajorCount);
    EXPECT_EQ(actual.majorCount, expected.majorCount);
    EXPECT_EQ(actual.minorCount, expected.minorCount);
    EXPECT_EQ(actual.firstMajorValue, expected.firstMajorValue);
    EXPECT_EQ(actual.divisionSize, expected.divisionSize);
    EXPECT_EQ(actual.mantissa, expected.mantissa);
    EXPECT_EQ(actual.exponent, expected.exponent);
    EXPECT_EQ(actual.lastCommandedMinimum, expected.lastCommandedMinimum);
    EXPECT_EQ(actual.lastCommandedMaximum, expected.lastCommandedMaximum);
}

// Parses the text into the caller's document and returns its root element. A parse error fails the
// test but does not end it, because ASSERT can only be used in functions that return void.
QDomElement ParseScaleFixture(QDomDocument& document, const QString& xml)
{
    EXPECT_TRUE(document.setContent(xml)) << xml.toStdString();
    return document.documentElement();
}

} // namespace

TEST(ZLinearScaleValuesPersistenceTest, WrittenStateReadsBackExactlyWithoutRecalculation)
{
    // Values no division choice would give (a size that does not fit the
    // range, a first division off the grid): reading recalculates nothing.
    ZScaleState state;
    // All fields are set except minorDivisionIndex. It stays at its default because Sanitize sets
    // it to 0, and the comparison at the end includes it.
    state.lockEndPoints = true;
    state.manualScaleControl = true;
    state.tickSettingsIndex = 2;
    state.manualMinorControl = true;
    // Sums and quotients such as 0.1 + 0.2 need 17 significant digits to survive as text. The
    // minimum is also above the maximum here, which shows that reading does not put the ends in
    // order.
    state.minimum = 0.1 + 0.2;
    state.maximum = 1e-7 / 3.0;
    state.unitRange = -123.456;
    state.desiredMajorCount = 7.0;
    // The counts, the index and the exponent lie within the bounds Sanitize keeps (a whole count
    // up to 30, an exponent of -305 to 306), so bounding them changes nothing.
    state.majorCount = 13.0;
    state.minorCount = 4.0;
    state.firstMajorValue = -2.0 / 3.0;
    state.divisionSize = 1e300;
    state.mantissa = 5.5;
    state.exponent = -12.0;
    state.lastCommandedMinimum = -0.0625;
    state.lastCommandedMaximum = 99.125;

    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Root"));
    document.appendChild(root);
    ZLinearScaleValuesPersistence::Write(state, root);
    // The node itself gets exactly one new child, which leaves room for elements of other classes
    // beside it.
    ASSERT_EQ(root.childNodes().count(), 1);
    EXPECT_EQ(root.firstChildElement().tagName(), QStringLiteral("ZLinearAxisScaleValueController"));

    ZScaleState read;
    ASSERT_TRUE(ZLinearScaleValuesPersistence::Read(root, 3, read));
    ExpectSameScaleState(read, state);
}

TEST(ZLinearScaleValuesPersistenceTest, ReadsTheSavedNamesAndDefaultsTheLastCommandedRange)
{
    QDomDocument document;
    // The element named Other comes first and carries the same attribute name with 99. Taking the
    // first child, or any element with that attribute, would give a minimum of 99 instead of -2.5.
    const QDomElement root = ParseScaleFixture(
        document, QStringLiteral("<Root><Other ZLASVCMinimumUnitValue=\"99\"/>"
                                 "<ZLinearAxisScaleValueController ZLASVCLockEndPoints=\"1\""
                                 " ZLASVCCurrentlySelectedTickSettingsIndex=\"1\""
                                 " ZLASVCManuallyControlMinorDivisionCount=\"1\""
                                 " ZLASVCMinimumUnitValue=\"-2.5\" ZLASVCMaximumUnitValue=\"8\""
                                 " ZLASVCMajorDivisionSize=\"2\" ZLASVCNumberOfMajorDivisions=\"6\""
                                 " ZLASVCNumberOfMinorDivisions=\"4\" ZLASVCUnitRangeExponent=\"-1\""
                                 " ZLASVCDesiredNumberOfMajorDivisions=\"5\"/></Root>"));
    ZScaleState read;
    ASSERT_TRUE(ZLinearScaleValuesPersistence::Read(root, 3, read));
    EXPECT_TRUE(read.lockEndPoints);
    EXPECT_FALSE(read.manualScaleControl) << "a missing flag reads as off";
    EXPECT_TRUE(read.manualMinorControl);
    EXPECT_EQ(read.tickSettingsIndex, 1);
    EXPECT_EQ(read.minimum, -2.5);
    EXPECT_EQ(read.maximum, 8.0);
    EXPECT_EQ(read.divisionSize, 2.0);
    EXPECT_EQ(read.majorCount, 6.0);
    EXPECT_EQ(read.minorCount, 4.0);
    EXPECT_EQ(read.exponent, -1.0);
    EXPECT_EQ(read.desiredMajorCount, 5.0);
    EXPECT_EQ(read.firstMajorValue, 0.0) << "a missing value reads as 0";
    // These two do not default to 0 like other missing values but copy the ends read from the same
    // element, so they can only be filled in after the minimum and maximum.
    EXPECT_EQ(read.lastCommandedMinimum, -2.5) << "an older file without them commanded its range";
    EXPECT_EQ(read.lastCommandedMaximum, 8.0);
}

TEST(ZLinearScaleValuesPersistenceTest, ANodeWithoutTheElementLeavesTheStateAlone)
{
    QDomDocument document;
    const QDomElement root =
        ParseScaleFixture(document, QStringLiteral("<Root><Other ZLASVCMinimumUnitValue=\"99\"/></Root>"));
    ZScaleState state;
    // Neither value occurs in the document, so a read that clears or overwrites the state before
    // it finds the element missing is noticed.
    state.minimum = -4.0;
    state.divisionSize = 0.5;
    const ZScaleState before = state;
    EXPECT_FALSE(ZLinearScaleValuesPersistence::Read(root, 3, state));
    ExpectSameScaleState(state, before);
}

TEST(ZLinearScaleValuesPersistenceTest, SanitizeBoundsWhatAFileMayHoldOutOfShape)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        int tickIndex;
        int tableSize;
        double exponent;
        double majorCount;
        double minorCount;
        double desired;
        int wantTickIndex;
        double wantExponent;
        double wantMajor;
        double wantMinor;
        double wantDesired;
    };
    // An index is held to the last entry, 7 of 3 giving 2, or to 0 for an empty table. The
    // exponent is rounded, 2.6 to 3, and held to -305..306. The major count is cut to a whole
    // number, 12.7 to 12, and held to 1..30; the minor count keeps its fraction within 1..100.
    // Values that are not finite take a default instead of the nearest bound: an infinite minor
    // count becomes 1, not 100.
    const Case cases[] = {
        {"in shape", 1, 3, -2.0, 6.0, 4.0, 5.0, 1, -2.0, 6.0, 4.0, 5.0},
        {"index past the table", 7, 3, 0.0, 6.0, 4.0, 5.0, 2, 0.0, 6.0, 4.0, 5.0},
        {"negative index", -4, 3, 0.0, 6.0, 4.0, 5.0, 0, 0.0, 6.0, 4.0, 5.0},
        {"empty table", 2, 0, 0.0, 6.0, 4.0, 5.0, 0, 0.0, 6.0, 4.0, 5.0},
        {"fractional exponent", 0, 3, 2.6, 6.0, 4.0, 5.0, 0, 3.0, 6.0, 4.0, 5.0},
        {"huge exponents", 0, 3, 400.0, 6.0, 4.0, 5.0, 0, 306.0, 6.0, 4.0, 5.0},
        {"tiny exponents", 0, 3, -1000.0, 6.0, 4.0, 5.0, 0, -305.0, 6.0, 4.0, 5.0},
        {"not-a-number exponent", 0, 3, nan, 6.0, 4.0, 5.0, 0, 0.0, 6.0, 4.0, 5.0},
        {"fractional counts", 0, 3, 0.0, 12.7, 2.5, 5.0, 0, 0.0, 12.0, 2.5, 5.0},
        {"counts below one", 0, 3, 0.0, 0.5, 0.0, 5.0, 0, 0.0, 1.0, 1.0, 5.0},
        {"counts too large", 0, 3, 0.0, 45.0, 250.0, 5.0, 0, 0.0, 30.0, 100.0, 5.0},
        {"counts not finite", 0, 3, 0.0, nan, inf, nan, 0, 0.0, 1.0, 1.0, 8.0},
    };
    for (const Case& c : cases) {
        ZScaleState state;
        state.tickSettingsIndex = c.tickIndex;
        // Starts away from 0 so that the reset shows in each row.
        state.minorDivisionIndex = 3;
        state.exponent = c.exponent;
        state.majorCount = c.majorCount;
        state.minorCount = c.minorCount;
        state.desiredMajorCount = c.desired;
        ZLinearScaleValuesPersistence::Sanitize(state, c.tableSize);
        EXPECT_EQ(state.tickSettingsIndex, c.wantTickIndex) << c.name;
        EXPECT_EQ(state.minorDivisionIndex, 0) << c.name << ": the minor choice starts over";
        EXPECT_EQ(state.exponent, c.wantExponent) << c.name;
        EXPECT_EQ(state.majorCount, c.wantMajor) << c.name;
        EXPECT_EQ(state.minorCount, c.wantMinor) << c.name;
        EXPECT_EQ(state.desiredMajorCount, c.wantDesired) << c.name;
    }
}
