/*
 * Tests what a curve-fit display item writes to XML and what a fresh item takes back from it. Most
 * tests save one item through SavedElement, look at the attributes and child elements, and then
 * load the element into a second item made with loading set, so that no fit of its own starts.
 * Some alter or build the element by hand to show what loading does when a count does not match or
 * attributes are absent. Items, calculator and fake bundles come from the shared fixture.
 */
#include "CurveFitTestSupport.h"

#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDomDocument>
#include <QDomElement>
#include <gtest/gtest.h>

using CurveFitPersistenceTest = CurveFitItemFixture;

namespace {

// The item's element, as its data renderer would make it.
QDomElement SavedElement(ZCurveFitDisplayItem& item, QDomDocument& document)
{
    // The element is a handle into the caller's document, so changes a test makes to it later are
    // seen by Load.
    QDomElement element = document.createElement(QStringLiteral("ZRSCurveFit"));
    document.appendChild(element);
    item.Save(element);
    return element;
}

// Counts direct children only; elements of the same name deeper down are not found.
int Children(const QDomElement& element, const char* name)
{
    int count = 0;
    for (QDomElement child = element.firstChildElement(QString::fromLatin1(name)); !child.isNull();
         child = child.nextSiblingElement(QString::fromLatin1(name)))
        ++count;
    return count;
}

} // namespace

TEST_F(CurveFitPersistenceTest, OnlyStraightLinesWriteAndReadTheRegressionFormat)
{
    struct Case
    {
        int type;
        // Type 0 is also drawn by the linear renderer, but it has no regression format, so the
        // renderer class does not decide this.
        bool regression;
    } cases[] = {{1, true}, {21, true}, {2, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TestCurveFitItem& item = Make(c.type);
        ZNumberFormatter changed;
        changed.SetOutputFormatMode(ZNumberFormatter::Scientific);
        changed.SetDigits(6);
        // Formatter 2 is the regression format; the value differs from the default, so a load that
        // skips it can be told from one that reads it.
        item.SetNumberFormatter(2, changed);
        QDomDocument document;
        QDomElement element = SavedElement(item, document);
        EXPECT_EQ(Children(element, "ZCFDICurveFitNumberFormatterRegression"), c.regression ? 1 : 0);
        EXPECT_EQ(Children(element, "ZCFDICurveFitNumberFormatterResults"), 1);
        EXPECT_EQ(element.attribute(QStringLiteral("ZCFDICurveFitType")).toInt(), c.type);

        // Loading into a fresh item: a regression element that a type does
        // not read leaves its format alone.
        if (!c.regression)
            SaveNumberFormatter(element, QStringLiteral("ZCFDICurveFitNumberFormatterRegression"), changed);
        TestCurveFitItem& loaded = Make(c.type, true);
        loaded.Load(element);
        EXPECT_EQ(loaded.GetNumberFormatter(2) == changed, c.regression);
    }
}

TEST_F(CurveFitPersistenceTest, AUserFitWritesItsExpressionAndCountsParametersWithoutItsVariable)
{
    TestCurveFitItem& user = Make(16);
    QDomDocument document;
    QDomElement element = SavedElement(user, document);
    EXPECT_EQ(element.attribute(QStringLiteral("ZCFDICurveFitUserExpression")), user.GetEquation());
    EXPECT_FALSE(element.hasAttribute(QStringLiteral("ZCFDICurveFitExpresson")));
    const int definitions = Children(element, "ZCFDICurveFitParameterDefinition");
    // The three definitions are D, K and the variable x of the default expression D*x + K. The
    // count attribute leaves the variable out and says 2.
    EXPECT_EQ(definitions, 3);
    EXPECT_EQ(element.attribute(QStringLiteral("ZCFDICurveFitCountOfParameters")).toInt(), definitions - 1);

    TestCurveFitItem& sine = Make(13);
    QDomDocument other;
    // A built-in fit writes its equation under another attribute than a user fit and has no
    // variable entry, so its count equals its definitions.
    QDomElement sineElement = SavedElement(sine, other);
    EXPECT_EQ(sineElement.attribute(QStringLiteral("ZCFDICurveFitExpresson")),
              QStringLiteral("A * sin(B*x - C) + D"));
    EXPECT_FALSE(sineElement.hasAttribute(QStringLiteral("ZCFDICurveFitUserExpression")));
    EXPECT_EQ(sineElement.attribute(QStringLiteral("ZCFDICurveFitCountOfParameters")).toInt(),
              Children(sineElement, "ZCFDICurveFitParameterDefinition"));
}

TEST_F(CurveFitPersistenceTest, AUserFitReloadsItsExpressionParametersAndStatus)
{
    TestCurveFitItem& user = Make(16);
    ASSERT_TRUE(user.SetUserExpression(QStringLiteral("A*x + B"), false));
    user.SetParameterInitialValue(1, 6.5);
    user.SetParameterLocked(1, true);
    QDomDocument document;
    QDomElement element = SavedElement(user, document);

    TestCurveFitItem& loaded = Make(16, true);
    loaded.Load(element);
    EXPECT_EQ(loaded.GetEquation(), user.GetEquation());
    ASSERT_EQ(loaded.GetParameterCount(), 2);
    // Index 1 is B of A*x + B, the parameter changed above.
    EXPECT_DOUBLE_EQ(loaded.GetParameterInitialValue(1), 6.5);
    EXPECT_TRUE(loaded.IsParameterLocked(1));
    EXPECT_EQ(loaded.GetFitStatus(), user.GetFitStatus());
}

TEST_F(CurveFitPersistenceTest, ATermCountPolynomialReloadsWithValuesLocksAndResults)
{
    TestCurveFitItem& item = Make(3);
    ASSERT_TRUE(item.SetCountOfTerms(3));
    item.SetParameterInitialValue(0, 2.5);
    item.SetParameterLocked(2, true);
    item.SetParameterAbbreviation(1, QStringLiteral("Slope"));
    // Set before the fit finishes, because the results are taken from the bundle when it reports
    // its end.
    BundleOf(item).meanSquared = 4.0;
    BundleOf(item).FinishFit(1, 7, Values({0.1, 0.2, 0.3}));
    ASSERT_TRUE(item.AreResultsValid());
    QDomDocument document;
    QDomElement element = SavedElement(item, document);
    // Eight descriptions are written although only three terms are in use, so this number does not
    // follow the term count.
    EXPECT_EQ(Children(element, "ZCFDICurveFitParameterDescriptionDefinition"), 8);
    EXPECT_EQ(Children(element, "ZCFDICurveFitResultsDefinition"), 2);

    TestCurveFitItem& loaded = Make(3, true);
    // The fresh item starts with four terms, so the three found after loading must come from the
    // element.
    ASSERT_EQ(loaded.GetCountOfTerms(), 4);
    loaded.Load(element);
    EXPECT_EQ(loaded.GetCountOfTerms(), 3);
    EXPECT_EQ(loaded.GetEquation(), QStringLiteral("A + B*x + C*x^2"));
    EXPECT_EQ(loaded.GetFitStatus(), 1);
    // Status 1 counts as success, as status 0 does.
    EXPECT_TRUE(loaded.IsFitSuccessful());
    EXPECT_DOUBLE_EQ(loaded.GetParameterInitialValue(0), 2.5);
    EXPECT_TRUE(loaded.IsParameterLocked(2));
    EXPECT_FALSE(loaded.IsParameterLocked(1));
    // In this polynomial description i belongs to parameter i, so C at index 2 reads the third fit
    // value, 0.3.
    EXPECT_DOUBLE_EQ(loaded.GetParameterFitValue(2), 0.3);
    EXPECT_DOUBLE_EQ(loaded.GetParameterUncertainty(2), 0.5);
    EXPECT_DOUBLE_EQ(loaded.GetResultValue(0), 4.0);
    // The second result is the square root of the mean square: 4.0 gives 2.0.
    EXPECT_DOUBLE_EQ(loaded.GetResultValue(1), 2.0);
    EXPECT_TRUE(loaded.IsResultValid(1));
    // Loading leaves the results marked as not coming from a fit.
    EXPECT_FALSE(loaded.AreResultsValid());
    // Names are not saved; abbreviations and indices are.
    for (int i = 0; i < loaded.GetParameterCount(); ++i)
        EXPECT_EQ(loaded.GetParameterName(i), QString()) << i;
    EXPECT_EQ(loaded.GetParameterAbbreviation(1), QStringLiteral("Slope"));
    EXPECT_EQ(loaded.GetParameterDescriptions()[2].parameterIndex, 2);
    // The bundle draws the saved fit without fitting again.
    FakeCurveFitBundle& bundle = BundleOf(loaded);
    // The saved values were handed to the bundle once and no fit was started, so drawing uses 0.1,
    // 0.2 and 0.3 as they were saved.
    EXPECT_EQ(bundle.resultSets, 1);
    EXPECT_EQ(bundle.starts, 0);
    EXPECT_DOUBLE_EQ(bundle.GetParameters()[1].value, 0.2);
}

TEST_F(CurveFitPersistenceTest, ADescriptionCountThatDoesNotMatchKeepsTheItemsOwnParameters)
{
    TestCurveFitItem& item = Make(2);
    item.SetParameterInitialValue(0, 8.0);
    QDomDocument document;
    QDomElement element = SavedElement(item, document);
    // A quadratic has three parameters, so 5 cannot match; the name is changed too, to show that
    // the rest of the element is still read.
    element.setAttribute(QStringLiteral("ZCFDICurveFitCountOfParameterDescriptions"), 5);
    element.setAttribute(QStringLiteral("ZCFDICurveFitName"), QStringLiteral("Renamed"));

    TestCurveFitItem& loaded = Make(2, true);
    loaded.Load(element);
    EXPECT_EQ(loaded.GetCurveFitName(), QStringLiteral("Renamed"));
    // The item's default of 1.0 stays, not the saved 8.0, and the bundle below is given no
    // results.
    EXPECT_DOUBLE_EQ(loaded.GetParameterInitialValue(0), 1.0);
    EXPECT_EQ(loaded.GetParameterName(0), QStringLiteral("Quadratic A"));
    EXPECT_EQ(BundleOf(loaded).resultSets, 0);
}

TEST_F(CurveFitPersistenceTest, AnItemWithoutParametersStillWritesItsResults)
{
    // Without a calculator a user fit has no parameters.
    DestroyCalcManager();
    // The fixture's destructor calls DestroyCalcManager again after this test, so that call has to
    // work without a calculator.
    TestCurveFitItem& item = Make(16);
    EXPECT_TRUE(item.GetParameters().isEmpty());
    QDomDocument document;
    QDomElement element = SavedElement(item, document);
    EXPECT_EQ(Children(element, "ZCFDICurveFitParameterDefinition"), 0);
    EXPECT_EQ(Children(element, "ZCFDICurveFitResultsDefinition"), 2);
    EXPECT_EQ(element.attribute(QStringLiteral("ZCFDICurveFitCountOfResults")).toInt(), 2);
}

TEST_F(CurveFitPersistenceTest, MissingAttributesReadAsEmptyAndZeroAndKeepTheRunColour)
{
    TestCurveFitItem& item = Make(13, true);
    // Switched off first, so that a load which turned it on for want of an attribute would be
    // noticed.
    item.SetUseRunColor(false);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("ZRSCurveFit"));
    document.appendChild(element);
    // Text that is no number reads as 0. That does not match the item's four parameters, so they
    // are kept, as the last line checks.
    element.setAttribute(QStringLiteral("ZCFDICurveFitCountOfParameterDescriptions"), QStringLiteral("four"));
    item.Load(element);
    EXPECT_FALSE(item.GetUseRunColor());
    EXPECT_EQ(item.GetCurveFitName(), QString());
    EXPECT_EQ(item.GetEquation(), QString());
    // The item had status 12 before loading, so this 0 comes from reading the absent attribute.
    EXPECT_EQ(item.GetFitStatus(), 0);
    EXPECT_EQ(item.GetParameterCount(), 4);
}
