/*
 * Checks the names, equations, default parameters, result labels and status texts that belong to
 * each curve type number. Most tests make an item through the fixture and read the texts back from
 * it, so they also cover how the item passes on its type, symbol and term count. The others call
 * ZCurveFitTexts directly with a type and a symbol and need no item. Comparisons are exact,
 * spacing and letter case included, so a change of wording has to be made here too.
 */
#include "CurveFitTestSupport.h"

#include "Render/CurveFits/ZCurveFitTexts.h"

#include <gtest/gtest.h>

using CurveFitTextsTest = CurveFitItemFixture;

namespace {

// Keeps the order of the descriptions, so comparing the list checks the position of each parameter
// as well as its text.
QStringList Abbreviations(const QVector<CurveFitParameterDescription>& descriptions)
{
    QStringList out;
    for (const CurveFitParameterDescription& d : descriptions)
        out << d.abbreviation;
    return out;
}

} // namespace

TEST_F(CurveFitTextsTest, EquationsNameTheIndependentSymbolAndFollowTheTermCount)
{
    // The polynomial gets the prefix "y = " only when a single term is left. Types 7, 17 and 40
    // expect both texts to be empty.
    struct Case
    {
        int type;
        int terms; // 0: as made
        const char* name;
        const char* equation;
    } cases[] = {
        {1, 0, "Linear", "mt + b"},
        {0, 0, "Proportional", "At"},
        {3, 2, "Polynomial", "A + B*t"},
        {3, 1, "Polynomial", "y = A"},
        {3, 7, "Polynomial", "A + B*t + C*t^2 + D*t^3 + E*t^4 + F*t^5 + G*t^6"},
        {14, 0, "Sine Series", "A0*sin(B0*t - C0) + A1*sin(B1*t - C1) + D"},
        {14, 3, "Sine Series", "A0*sin(B0*t - C0) + A1*sin(B1*t - C1) + A2*sin(B2*t - C2) + D"},
        {14, 4, "Sine Series",
         "A0*sin(B0*t - C0) + A1*sin(B1*t - C1) + A2*sin(B2*t - C2) + A3*sin(B3*t - C3)+ D"},
        {23, 0, "Inverse", "a/(t) + b"},
        {24, 0, "Inverse Square", "a/t^2 + b"},
        {7, 0, "", ""},
        {17, 0, "", ""},
        {40, 0, "", ""},
    };
    for (const Case& c : cases) {
        // Packs type and term count into one number, which works because the counts stay below 10:
        // type 14 with 3 terms is traced as 143.
        SCOPED_TRACE(c.type * 10 + c.terms);
        TestCurveFitItem& item = Make(c.type);
        item.symbol = QStringLiteral("t");
        // The symbol is only a field of the test item; the refresh brings it into the texts, and
        // the term count set afterwards must keep it.
        item.RefreshSymbols();
        if (c.terms) {
            ASSERT_TRUE(item.SetCountOfTerms(c.terms));
        }
        EXPECT_EQ(item.GetCurveFitName(), QString::fromLatin1(c.name));
        EXPECT_EQ(item.GetEquation(), QString::fromLatin1(c.equation));
    }
}

TEST_F(CurveFitTextsTest, TypesWithoutAModelHaveNoParametersAndNoResults)
{
    // Without a model the item must still answer every query, with a null function, empty lists
    // and zero counts.
    for (int type : {17, 25}) {
        SCOPED_TRACE(type);
        TestCurveFitItem& item = Make(type);
        EXPECT_EQ(item.GetFitFunction(), nullptr);
        EXPECT_TRUE(item.GetParameters().isEmpty());
        EXPECT_EQ(item.GetParameterCount(), 0);
        EXPECT_EQ(item.GetResultCount(), 0);
        EXPECT_FALSE(item.AreTermsAdjustable());
    }
}

TEST_F(CurveFitTextsTest, DefaultsAndLocksFollowTheType)
{
    // At most one parameter of a type starts locked, given by its index; -1 matches no index, so
    // every parameter must then be unlocked. Type 14 has seven values because its two default
    // terms take three each and the offset D adds one.
    struct Case
    {
        int type;
        QVector<double> values;
        int locked; // -1: none
    } cases[] = {
        {0, {0, 1}, 0},
        {1, {0, 1}, -1},
        {2, {0, 0, 1}, -1},
        {7, {0, 1, 0, 3}, 2},
        {9, {1, 1, 0, 0}, 3},
        {12, {0, 0, 0.1, 0}, 3},
        {14, {0, 1, 1, 0, 1, 1, 0}, -1},
        {20, {0, 1, 1, 0, 0}, -1},
        {23, {0, 1, 0}, 2},
        {18, {1, 1, 1, 1}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TestCurveFitItem& item = Make(c.type);
        const QVector<ZData::CurveFit::Params>& defaults = item.GetDefaultParameters();
        // Stops the test on a size mismatch, since the loop below indexes both lists with the same
        // k.
        ASSERT_EQ(defaults.size(), c.values.size());
        for (int k = 0; k < defaults.size(); ++k) {
            EXPECT_DOUBLE_EQ(defaults[k].value, c.values[k]) << k;
            EXPECT_EQ(defaults[k].locked, k == c.locked) << k;
            EXPECT_TRUE(defaults[k].estimateInitialGuess) << k;
        }
    }
}

TEST_F(CurveFitTextsTest, TheWeightedLineAsksItsModelForWeightsAndStatesItsRegression)
{
    // Types 21 and 2 are set against each other: the weighted one has "Regression" as its first
    // result and "Root MSE" as its third, while the unweighted one has just two results and starts
    // with "MSE".
    TestCurveFitItem& weighted = Make(21);
    EXPECT_TRUE(weighted.GetFitFunction()->IsWeighted());
    EXPECT_EQ(weighted.GetResultName(0), QStringLiteral("Regression"));
    EXPECT_EQ(weighted.GetResultAbbreviation(2), QStringLiteral("Root MSE"));
    TestCurveFitItem& quadratic = Make(2);
    EXPECT_FALSE(quadratic.GetFitFunction()->IsWeighted());
    EXPECT_EQ(quadratic.GetResultCount(), 2);
    EXPECT_EQ(quadratic.GetResultAbbreviation(0), QStringLiteral("MSE"));
}

TEST(ZCurveFitTextsTest, ShiftAbbreviationsAreMadeFromTheSymbol)
{
    // The symbol keeps its case in an abbreviation, as in tNaught for t, but appears as a capital
    // in the full name, as in XNaught for x.
    EXPECT_EQ(Abbreviations(ZCurveFitTexts::GetParameterDescriptions(4, QStringLiteral("t"))),
              (QStringList{QStringLiteral("A"), QStringLiteral("tNaught"), QStringLiteral("B"),
                           QStringLiteral("n")}));
    EXPECT_EQ(ZCurveFitTexts::GetParameterDescriptions(19, QStringLiteral("x")).first().name,
              QStringLiteral("Normalize Gaussian XNaught"));
    // No term count is passed, so the full list comes back whatever an item uses: 13 entries for
    // type 14, where an item with its default two terms has 7 parameters.
    EXPECT_EQ(ZCurveFitTexts::GetParameterDescriptions(3, QStringLiteral("x")).size(), 8);
    EXPECT_EQ(ZCurveFitTexts::GetParameterDescriptions(14, QStringLiteral("x")).size(), 13);
    EXPECT_TRUE(ZCurveFitTexts::GetParameterDescriptions(16, QStringLiteral("x")).isEmpty());
}

TEST(ZCurveFitTextsTest, StatusTexts)
{
    // Both negative samples read as cancelled, not just -1. 12 is the last value tested that has a
    // text of its own; 13 and 1000 fall back to UNDEFINED.
    struct Case
    {
        int status;
        const char* text;
    } cases[] = {{-1, "USER_CANCELED"},     {-7, "USER_CANCELED"}, {0, "SUCCESS_CONVERGENCE"},
                 {5, "FAIL_MAX_ITERATONS"}, {11, "ERROR_USER"},    {12, "IN_PROGRESS"},
                 {13, "UNDEFINED"},         {1000, "UNDEFINED"}};
    for (const Case& c : cases)
        EXPECT_EQ(ZCurveFitTexts::GetFitStatusText(c.status), QString::fromLatin1(c.text)) << c.status;
}
