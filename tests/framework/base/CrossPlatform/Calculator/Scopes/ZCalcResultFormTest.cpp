/*
 * Checks how a result form describes what a checked expression yields: a constant, a column, a
 * model range, a smoothing window or an index range. The form is a thin reader over an expression,
 * and its getters return whether the property applies, with the details in reference arguments.
 * The tables run sample texts through the parser and ask the same form several questions.
 */
#include "Calculator/Scopes/ZCalcResultForm.h"

#include "Calculator/Expressions/ZCalcExpression.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Numbers/ZNumberFormatter.h"
#include "framework/base/CrossPlatform/Calculator/CalcScopeFixture.h"

#include <memory>

using namespace calctest;

using ResultFormTest = ScopeFixture;

TEST(ResultForm, AnEmptyLineHasNoForm)
{
    // A null expression is allowed and makes each getter answer false.
    const ZCalcResultForm form(nullptr);
    bool a = true, b = true;
    // Starting values differ from a cleared result, so the check of the two flags below sees
    // whether the call really wrote them.
    int first = 7, second = 7, count = 7, window = 7;
    double start = 0, end = 0, step = 0;
    ZDataValue value;
    ZNumberFormatter format;
    EXPECT_FALSE(form.GetConstantResult(a, value));
    EXPECT_FALSE(form.GetCheckFlags(a, b));
    EXPECT_FALSE(a || b) << "the range flags are cleared";
    EXPECT_FALSE(form.GetSeriesFlags(a, b));
    EXPECT_FALSE(form.IsDefined());
    EXPECT_FALSE(form.GetCheckValue(window));
    EXPECT_FALSE(form.GetIndexRange(a, first, second));
    EXPECT_FALSE(form.GetIndexFlags(a, b));
    EXPECT_FALSE(form.GetModelRange(a, start, end, step, count));
    EXPECT_FALSE(form.GetNumberFormat(format));
}

TEST_F(ResultFormTest, TheCheckResultTellsTheFormOfTheResult)
{
    AddSource("x");
    AddSource("t");
    // The window is compared only if it is not 0, and singleIndex only if indexRange is set:
    // filter gives a single index, derivative a range that is not. Of the two smoothing windows 7
    // and 5, the form reports 7.
    const struct
    {
        const char* text;
        bool constant;
        bool modelRange;
        int window; // 0: none
        bool indexRange;
        bool singleIndex;
    } cases[] = {
        {"2 * 3", true, false, 0, false, false},
        {"[x] * 2", false, false, 0, false, false},
        {"{0 .. 10; 5}", false, true, 0, false, false},
        {"smooth(7, [x]) + smooth(5, [t])", false, false, 7, false, false},
        {"filter(0, 1, [x])", false, false, 0, true, true},
        {"derivative(4, [x], [t])", false, false, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::unique_ptr<ZCalcExpression> expression(Parse(c.text));
        ASSERT_NE(expression, nullptr);
        // The form works on a bare pointer; the unique_ptr is declared before it and so outlives
        // it.
        const ZCalcResultForm form(expression.get());
        bool valid = false;
        ZDataValue value;
        EXPECT_EQ(form.GetConstantResult(valid, value), c.constant);
        bool f10 = false, f20 = false;
        EXPECT_EQ(form.GetCheckFlags(f10, f20), c.modelRange);
        int window = 0;
        EXPECT_EQ(form.GetCheckValue(window), c.window != 0);
        if (c.window != 0)
            EXPECT_EQ(window, c.window);
        // Set to the opposite of what is expected, so an argument that is never written fails the
        // test.
        bool single = !c.singleIndex;
        int first = 0, second = 0;
        EXPECT_EQ(form.GetIndexRange(single, first, second), c.indexRange);
        if (c.indexRange)
            EXPECT_EQ(single, c.singleIndex);
    }
}

TEST_F(ResultFormTest, AModelRangeGivesItsBoundsAndItsStepsOrItsStep)
{
    // After the semicolon a plain number is the count of steps and one with a plus sign is the
    // step size. The value not given comes back as 0: the first case has step 0 and count 5, the
    // second step 0.5 and count 0.
    const struct
    {
        const char* text;
        bool byStep;
        double start, end, step;
        int count;
    } cases[] = {
        {"{0 .. 10; 5}", false, 0, 10, 0, 5},
        {"{2 .. 4; +0.5}", true, 2, 4, 0.5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::unique_ptr<ZCalcExpression> expression(Parse(c.text));
        ASSERT_NE(expression, nullptr);
        bool byStep = !c.byStep;
        // None of the expected values is -1, so a bound, step or count left unwritten shows up.
        double start = -1, end = -1, step = -1;
        int count = -1;
        ASSERT_TRUE(ZCalcResultForm(expression.get()).GetModelRange(byStep, start, end, step, count));
        EXPECT_EQ(byStep, c.byStep);
        EXPECT_DOUBLE_EQ(start, c.start);
        EXPECT_DOUBLE_EQ(end, c.end);
        EXPECT_DOUBLE_EQ(step, c.step);
        EXPECT_EQ(count, c.count);
    }
}
