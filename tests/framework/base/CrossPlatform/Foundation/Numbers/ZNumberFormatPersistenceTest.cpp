/*
 * Checks how a ZNumberFormatter is written to attributes of a DOM element and read back. The
 * fixture gives each test an empty owner element; a test either saves a formatter there or plants
 * hand-made attributes, loads into another formatter and compares the settings. The texts must
 * bring doubles back bit for bit. A load that meets missing, unreadable or out-of-range attributes
 * returns false but still applies what it can, so several tests set the target to telltale values
 * beforehand.
 */
#include "Foundation/Numbers/ZNumberFormatter.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDomDocument>
#include <QDomElement>

#include <gtest/gtest.h>

namespace {

// Googletest builds a new fixture object for each test, so attributes written by one test cannot
// reach the next.
class NumberFormatPersistenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner = doc.createElement(QStringLiteral("DataSource"));
        doc.appendChild(owner);
    }

    // An element holding the given attributes inside `owner`.
    QDomElement Stored(std::initializer_list<std::pair<const char*, const char*>> attributes)
    {
        // QDomElement is a handle to a shared node, so the element returned here is the one now
        // stored under owner, and a caller may ignore it.
        QDomElement element = doc.createElement(QStringLiteral("DataSourceNumberFormatter"));
        for (const auto& attribute : attributes)
            element.setAttribute(QString::fromLatin1(attribute.first), QString::fromLatin1(attribute.second));
        owner.appendChild(element);
        return element;
    }

    QDomDocument doc;
    QDomElement owner;
};

TEST_F(NumberFormatPersistenceTest, DefaultFormatIsWrittenWithRoundTripDoubles)
{
    ASSERT_TRUE(SaveNumberFormatter(owner, QStringLiteral("DataSourceNumberFormatter"), ZNumberFormatter()));
    const QDomElement element = owner.firstChildElement(QStringLiteral("DataSourceNumberFormatter"));
    ASSERT_FALSE(element.isNull());
    // The range limits need 17 significant digits to come back as the same double, and the lower
    // zero limit keeps the sign of its negative zero as "-0". The texts are compared literally, so
    // a change in number formatting fails here even if the value survives.
    const std::pair<const char*, const char*> expected[] = {
        {"OutputFormatMode", "1"},
        {"FixedDecimals", "2"},
        {"SignificantFigures", "3"},
        {"EngineeringNotation", "3"},
        {"DodavuzezaNotation", "3"},
        {"RangeLower", "-1.7976931348623158e+307"},
        {"RangeUpper", "1.7976931348623158e+307"},
        {"Resolution", "0"},
        {"SNThresholdAllowed", "1"},
        {"SNLowerExponent", "-4"},
        {"SNUpperExponent", "7"},
        {"ZLThresholdAllowed", "0"},
        {"ZLLowerValue", "-0"},
        {"ZLUpperValue", "0"},
    };
    // The count catches an extra attribute, which the loop below would not notice. A missing one
    // reads as an empty text and matches no entry.
    EXPECT_EQ(element.attributes().count(), int(std::size(expected)));
    for (const auto& attribute : expected)
        EXPECT_EQ(element.attribute(QString::fromLatin1(attribute.first)), attribute.second)
            << attribute.first;
}

TEST_F(NumberFormatPersistenceTest, SavedFormatLoadsBackEqual)
{
    ZNumberFormatter saved;
    saved.SetOutputFormatMode(ZNumberFormatter::SignificantFigures);
    saved.SetFixedDecimals(5);
    saved.SetSignificantFigures(7);
    saved.SetDodavuzezaDigits(4);
    saved.SetEngineeringDigits(1);
    // 0.1 + 0.2 is the double 0.30000000000000004; written with 15 digits it would return as 0.3
    // and break the equality below.
    saved.SetRange(0.1 + 0.2, 1e300);
    saved.SetResolution(1.0 / 3.0);
    saved.SetSNThresholdAllowed(false);
    saved.SetSNLowerExponent(-9);
    saved.SetSNUpperExponent(12);
    saved.SetZLThresholdAllowed(true);
    saved.SetZLLowerValue(-1e-9);
    saved.SetZLUpperValue(2e-9);
    ASSERT_TRUE(SaveNumberFormatter(owner, QStringLiteral("InputNumberFormatter"), saved));

    ZNumberFormatter loaded;
    EXPECT_TRUE(LoadNumberFormatter(owner, QStringLiteral("InputNumberFormatter"), loaded));
    EXPECT_EQ(loaded, saved);
    double lower = 0.0;
    double upper = 0.0;
    loaded.GetRange(lower, upper);
    EXPECT_EQ(lower, 0.1 + 0.2);
}

// The round trip is deliberately uneven for this mode: Engineering returns as Scientific, and the
// 5 engineering digits also replace the 2 saved through SetDodavuzezaDigits. The load still
// reports success.
TEST_F(NumberFormatPersistenceTest, EngineeringFormatReturnsAsScientificWithEngineeringDigits)
{
    ZNumberFormatter saved;
    saved.SetOutputFormatMode(ZNumberFormatter::Engineering);
    saved.SetEngineeringDigits(5);
    saved.SetDodavuzezaDigits(2);
    ASSERT_TRUE(SaveNumberFormatter(owner, QStringLiteral("F"), saved));
    ZNumberFormatter loaded;
    EXPECT_TRUE(LoadNumberFormatter(owner, QStringLiteral("F"), loaded));
    EXPECT_EQ(loaded.GetOutputFormatMode(), ZNumberFormatter::Scientific);
    EXPECT_EQ(loaded.GetDodavuzezaDigits(), 5);
    EXPECT_EQ(loaded.GetEngineeringDigits(), 5);
}

TEST_F(NumberFormatPersistenceTest, MissingOrBadAttributesAreSkippedAndReported)
{
    ZNumberFormatter loaded;
    // Neither 4 nor 0.25 is a default (those are 2 and 0), so finding them after the load proves
    // they were kept and not reset.
    loaded.SetFixedDecimals(4);
    loaded.SetResolution(0.25);
    // FixedDecimals is left out and Resolution holds no number. Readable attributes stand after
    // the bad one to show that it does not end the reading.
    Stored({{"OutputFormatMode", "2"},
            {"SignificantFigures", "6"},
            {"Resolution", "lots"},
            {"SNUpperExponent", "9"},
            {"ZLUpperValue", "0.5"}});
    EXPECT_FALSE(LoadNumberFormatter(owner, QStringLiteral("DataSourceNumberFormatter"), loaded));
    EXPECT_EQ(loaded.GetOutputFormatMode(), 2);
    EXPECT_EQ(loaded.GetFixedDecimals(), 4); // missing: kept, not zeroed
    EXPECT_EQ(loaded.GetResolution(), 0.25); // unreadable: kept
    EXPECT_EQ(loaded.GetSignificantFigures(), 6);
    EXPECT_EQ(loaded.GetSNUpperExponent(), 9); // reading went on past the gaps
    double lower = 0.0;
    double upper = 0.0;
    loaded.GetZeroLimits(lower, upper);
    EXPECT_EQ(upper, 0.5);
}

TEST_F(NumberFormatPersistenceTest, OutOfRangeValuesAreClampedAndRangesApplyAsPairs)
{
    ZNumberFormatter loaded;
    // With the upper limit at 90, setting the lower limit to 200 on its own would be refused. The
    // load must therefore apply 200 and 300 together.
    loaded.SetRangeUpper(90.0);
    Stored({{"FixedDecimals", "20"},
            {"SignificantFigures", "-3"},
            {"RangeLower", "200"},
            {"RangeUpper", "300"}});
    EXPECT_FALSE(LoadNumberFormatter(owner, QStringLiteral("DataSourceNumberFormatter"), loaded));
    // 20 is stored as the upper bound 15, and -3 significant figures as the lower bound 1.
    EXPECT_EQ(loaded.GetFixedDecimals(), 15);
    EXPECT_EQ(loaded.GetSignificantFigures(), 1);
    double lower = 0.0;
    double upper = 0.0;
    loaded.GetRange(lower, upper);
    EXPECT_EQ(lower, 200.0);
    EXPECT_EQ(upper, 300.0);
}

TEST_F(NumberFormatPersistenceTest, SixteenDigitRangesOfOlderFilesLoad)
{
    ZNumberFormatter loaded;
    // A narrow range first, so that limits left over from the defaults could not pass for loaded
    // ones.
    loaded.SetRange(-1.0, 1.0);
    // With 16 digits the limit is rounded up to 1.797693134862316e307, just above the
    // 1.7976931348623158e307 that a default format writes. It must load as it stands, neither
    // refused nor cut back to the default.
    Stored({{"RangeLower", "-1.797693134862316e+307"}, {"RangeUpper", "1.797693134862316e+307"}});
    LoadNumberFormatter(owner, QStringLiteral("DataSourceNumberFormatter"), loaded);
    double lower = 0.0;
    double upper = 0.0;
    loaded.GetRange(lower, upper);
    EXPECT_EQ(upper, 1.797693134862316e307);
    EXPECT_EQ(lower, -1.797693134862316e307);
}

TEST_F(NumberFormatPersistenceTest, EmptyChildNameUsesTheElementItself)
{
    ZNumberFormatter saved;
    saved.SetSignificantFigures(9);
    // With an empty name the attributes go on owner itself and no child is created; the load below
    // must follow the same rule.
    ASSERT_TRUE(SaveNumberFormatter(owner, QString(), saved));
    EXPECT_EQ(owner.attribute(QStringLiteral("SignificantFigures")), "9");
    EXPECT_TRUE(owner.firstChildElement().isNull());
    ZNumberFormatter loaded;
    EXPECT_TRUE(LoadNumberFormatter(owner, QString(), loaded));
    EXPECT_EQ(loaded.GetSignificantFigures(), 9);

    // A default-constructed QDomElement is null and has nowhere to store attributes. Each of these
    // calls must return false, and the failed loads must leave the 9 significant figures alone.
    QDomElement null;
    EXPECT_FALSE(SaveNumberFormatter(null, QStringLiteral("F"), saved));
    EXPECT_FALSE(LoadNumberFormatter(owner, QStringLiteral("Absent"), loaded));
    EXPECT_FALSE(LoadNumberFormatter(QDomElement(), QString(), loaded));
    EXPECT_EQ(loaded.GetSignificantFigures(), 9);
}

} // namespace
