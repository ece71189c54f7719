// The evaluator: the operators and functions on constant trees, angle modes,
// stored constant values, user functions, rows read through a row source, and
// trees far deeper than a stack would take.
#include "Calculator/Evaluation/CalcFitParameters.h"
#include "Calculator/Evaluation/CalcMathFunctions.h"
#include "Calculator/Parsing/CalcNodeWhitespace.h"
#include "Calculator/Tree/CalcNodeWalks.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "framework/base/CrossPlatform/Calculator/CalcEvalFixture.h"

#include <QDomDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace calctest;

namespace {

struct ValueCase
{
    const char* text;
    bool degrees;
    const char* value; // status 1 shows as "_"
};

// gtest finds this operator through the namespace of ValueCase, so it must stay beside the struct;
// a failing case is then named by its expression and angle mode.
std::ostream& operator<<(std::ostream& out, const ValueCase& c)
{
    return out << '"' << c.text << '"' << (c.degrees ? " in degrees" : "");
}

// gtest builds a new fixture for each case, so neither the angle mode nor values stored in a tree
// carry over to the next one.
class ValueTable : public ::testing::TestWithParam<ValueCase>
{
protected:
    EvalFixture fixture;
};

TEST_P(ValueTable, ConstantTreeGivesValue)
{
    const ValueCase& c = GetParam();
    fixture.ParseText(c.text);
    ASSERT_TRUE(fixture.Accepted()) << fixture.Status();
    // The mode has to be set before the first evaluation, because constant results are stored in
    // the nodes and would otherwise belong to the other mode.
    fixture.evaluator.SetAngleMode(c.degrees);
    const ZCalcEvalResult result = fixture.evaluator.EvaluateTree(fixture.Tree());
    // The comparison is on rendered text, where arctan(1) shows as 0.785398, so the table pins
    // about six digits and not the exact double.
    EXPECT_EQ(EvalFixture::Render({result}, false), c.value);
    // A second evaluation answers from the stored values alike.
    EXPECT_EQ(EvalFixture::Render({fixture.evaluator.EvaluateTree(fixture.Tree())}, false), c.value);
}

// Some results follow from less obvious rules. Comparisons have a tolerance: at 1 a difference of
// 1e-10 counts as equal, one of 1e-8 does not. factorial rounds its argument, so 2.6 gives 3! = 6,
// and 171! no longer fits a double. mod keeps the sign of the dividend. The power binds before the
// minus sign, and a space multiplies: 2^3 4 + 1 is 8 * 4 + 1 = 33. The weights 1, 2, 4, 8 and 16
// keep the logical functions apart: only or and nor hold, hence 2 + 16 = 18.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueTable,
    ::testing::Values(
        ValueCase{"sin(90)", true, "1"}, ValueCase{"sin(90\xC2\xB0)", false, "1"},
        ValueCase{"sin(90\xC2\xB0)", true, "1"}, ValueCase{"cos(180)", true, "-1"},
        ValueCase{"tan(45)", true, "1"}, ValueCase{"arcsin(1)", true, "90"},
        ValueCase{"arccos(0)", true, "90"}, ValueCase{"arctan(1)", false, "0.785398"},
        ValueCase{"0.1 + 0.2 == 0.3", false, "1"}, ValueCase{"1 < 1 + 1e-10", false, "0"},
        ValueCase{"1 <= 1 + 1e-10", false, "1"}, ValueCase{"1 < 1 + 1e-8", false, "1"},
        ValueCase{"2 > 1", false, "1"}, ValueCase{"1 <> 1", false, "0"}, ValueCase{"1 >= 2", false, "0"},
        ValueCase{"sqrt(-4)", false, "2i"}, ValueCase{"sqrt(4)", false, "2"}, ValueCase{"ln(-1)", false, "_"},
        ValueCase{"sin(ln(-1))", false, "_"}, ValueCase{"ln(1)", false, "0"}, ValueCase{"1/0", false, "inf"},
        ValueCase{"factorial(3)", false, "6"}, ValueCase{"factorial(2.6)", false, "6"},
        ValueCase{"factorial(-2)", false, "1"}, ValueCase{"factorial(171)", false, "inf"},
        ValueCase{"factorial(1e9)", false, "inf"}, ValueCase{"mod(7, 3)", false, "1"},
        ValueCase{"mod(-7, 3)", false, "-1"}, ValueCase{"10^(2)", false, "100"},
        ValueCase{"pow(2, 10)", false, "1024"}, ValueCase{"2^0.5", false, "1.41421"},
        ValueCase{"exp(0) + log(1000) + abs(-2)", false, "6"}, ValueCase{"not(0) + not(5)", false, "1"},
        ValueCase{"and(1, 0) + 2 or(1, 0) + 4 xor(1, 1) + 8 nand(1, 1) + 16 nor(0, 0)", false, "18"},
        ValueCase{"2 * \xE2\x88\x9E", false, "inf"}, ValueCase{"-\xE2\x88\x9E", false, "-inf"},
        ValueCase{"-2^2", false, "-4"}, ValueCase{"2^3 4 + 1", false, "33"}, ValueCase{"3 - -2", false, "5"},
        ValueCase{"(1 + 2)(3 + 4)", false, "21"}));

TEST(Evaluator, FunctionsOfOneArgumentAndTheAngleModes)
{
    using CalcMathFunctions::Unary;
    EXPECT_EQ(Unary(18, ZDataValue(3.0), false).GetRawValue(), 1000.0); // "10^" computes 10 to the power
    EXPECT_EQ(Unary(20, ZDataValue(4.0), false).GetRawValue(), 0.25);
    EXPECT_EQ(Unary(22, ZDataValue(-3.0), false).GetRawValue(), 9.0);
    EXPECT_EQ(Unary(60, ZDataValue(2.0), false).GetRawValue(), 1.0);
    EXPECT_EQ(Unary(61, ZDataValue(2.5), false).GetRawValue(), 2.5);
    EXPECT_TRUE(Unary(11, ZDataValue(), false).IsEmpty());
    EXPECT_TRUE(Unary(11, ZDataValue::MakeImaginary(1.0), false).IsEmpty());
    // The comparison is exact, so the expected value must round as the function does: the inverse
    // divides its result by the radians per degree, while the sine below multiplies its argument
    // before the call.
    EXPECT_EQ(Unary(14, ZDataValue(0.5), true).GetRawValue(), std::asin(0.5) / 0.017453292519943295);
    EXPECT_EQ(Unary(11, ZDataValue(30.0), true).GetRawValue(), std::sin(30.0 * 0.017453292519943295));
}

TEST(Evaluator, RandomIsUniformInTheUnitIntervalAndNeverStored)
{
    EvalFixture fixture;
    fixture.ParseText("random()");
    std::set<double> seen;
    for (int i = 0; i < 1000; ++i) {
        // The same tree is evaluated again without clearing its values, so a stored result would
        // come back on every pass.
        const ZCalcEvalResult result = fixture.evaluator.EvaluateTree(fixture.Tree());
        ASSERT_EQ(result.status, 0);
        EXPECT_GE(result.y.GetRawValue(), 0.0);
        EXPECT_LT(result.y.GetRawValue(), 1.0);
        seen.insert(result.y.GetRawValue());
    }
    // A stored value would leave a single entry in the set; the margin below 1000 lets a few draws
    // coincide.
    EXPECT_GT(seen.size(), 990u);
    EXPECT_NE(fixture.Root()->valueState, CalcValueState::Constant);
}

TEST(Evaluator, AColumnFunctionWithoutItsTransformCannotBeComputed)
{
    EvalFixture fixture;
    fixture.Column("y", {1, 2, 3});
    // The first text puts the call below an addition, so the failure also has to pass up through
    // an ordinary operator.
    for (const char* text : {"avg([y]) + 1", "min([y])", "max([y])", "stddev([y])", "count([y])", "sum([y])",
                             "integral([y], [y])", "smooth(5, [y])"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(fixture.Prepare(text));
        // Prepare comes first so that the columns are bound and the transforms are all that is
        // lacking when the row is evaluated.
        UnbindTransforms(fixture.Tree());
        const ZCalcEvalResult result = fixture.evaluator.EvaluateAtRow(fixture.Tree(), fixture.run, 0, -1,
                                                                       &fixture.bindings, &fixture.rows);
        EXPECT_EQ(result.status, 2);
    }
}

TEST(Evaluator, StoredValuesAreForgottenWhenTheAngleModeChanges)
{
    EvalFixture fixture;
    fixture.ParseText("30\xC2\xB0 * 2");
    EXPECT_EQ(EvalFixture::Render({fixture.evaluator.EvaluateTree(fixture.Tree())}, false), "1.0472");
    // The left node now holds 30 degrees in radians, about 0.5236; used after the mode change, it
    // would give 1.0472 again instead of 60.
    EXPECT_EQ(fixture.Root()->left.node->valueState, CalcValueState::Constant);
    fixture.evaluator.SetAngleMode(true);
    // SetAngleMode is given no tree, and the stored values sit in the nodes, so the tree is
    // cleared by a call of its own before it is evaluated again.
    ZCalcEvaluator::ClearNodeValues(fixture.Tree());
    EXPECT_NE(fixture.Root()->left.node->valueState, CalcValueState::Constant);
    EXPECT_EQ(EvalFixture::Render({fixture.evaluator.EvaluateTree(fixture.Tree())}, false), "60");
}

TEST(Evaluator, VariablesAreReadEachTimeAndAssignmentsWriteTheirSymbol)
{
    EvalFixture fixture;
    CalcSymbol* v = fixture.scopes.AddSymbol(1, "v", CalcSymbolKind::Variable, 2.0);
    fixture.ParseText("w = 3 v + 2 * 5");
    ASSERT_EQ(fixture.Status(), 0);
    // 3 * 2 + 2 * 5 = 16. With v at 4 the same tree gives 12 + 10 = 22, although nothing is
    // cleared in between.
    EXPECT_EQ(fixture.evaluator.EvaluateTree(fixture.Tree()).y.GetRawValue(), 16.0);
    v->value = 4.0;
    EXPECT_EQ(fixture.evaluator.EvaluateTree(fixture.Tree()).y.GetRawValue(), 22.0);
    // Evaluating the tree is what writes w; its symbol holds the result of the latest evaluation.
    EXPECT_EQ(fixture.parser.GetAssignedSymbol(false)->value, 22.0);
    // The constant part was stored, the part that reads the variable was not.
    const CalcNode* sum = fixture.Root()->right.node;
    EXPECT_EQ(sum->right.node->valueState, CalcValueState::Constant);
    EXPECT_NE(sum->left.node->valueState, CalcValueState::Constant);
}

// A user function (from a document: the grammar refuses definitions) called
// with a variable: each call computes its own result.
TEST(Evaluator, UserFunctionCallsKeepOnlyConstantResults)
{
    EvalFixture fixture;
    // The parameter must be known before the body is parsed, so that p in "p * 10 + 1" resolves to
    // this symbol.
    CalcSymbol* p = fixture.scopes.AddSymbol(1, "p", CalcSymbolKind::Parameter);
    CalcSymbol* v = fixture.scopes.AddSymbol(1, "v", CalcSymbolKind::Variable, 2.0);
    fixture.ParseText("p * 10 + 1");
    CalcSymbol* f = fixture.scopes.AddSymbol(1, "f", CalcSymbolKind::UserFunction);
    // TakeRoot moves the body out of the parser, which is about to hold the tree of the calling
    // expression; from here on the function symbol keeps it.
    f->definition = fixture.parser.GetCurrentExpression()->TakeRoot();
    // The list has one cell, so f takes one argument; the call f(1, 2) further down is refused
    // with status 7.
    f->dependencies = new CalcSymbolCell{p, nullptr};

    fixture.ParseText("f(v) + f(3)");
    ASSERT_TRUE(fixture.Accepted());
    ASSERT_EQ(fixture.Root()->left.node->type, CalcNodeType::UserCall);
    // f(2) is 2 * 10 + 1 = 21 and f(3) is 31. Both calls run the same body, so a value stored
    // there by the first would spoil the second.
    EXPECT_EQ(fixture.evaluator.EvaluateTree(fixture.Tree()).y.GetRawValue(), 21.0 + 31.0);
    v->value = 5.0;
    // Only the call that reads v changes: 5 * 10 + 1 = 51, while f(3) stays 31.
    EXPECT_EQ(fixture.evaluator.EvaluateTree(fixture.Tree()).y.GetRawValue(), 51.0 + 31.0);
    EXPECT_EQ(p->kind, CalcSymbolKind::Parameter); // restored after each call
    EXPECT_EQ(p->value, 0.0);

    fixture.ParseText("f(1, 2)");
    EXPECT_EQ(fixture.Status(), 7);

    // A function calling itself ends the evaluation instead of the stack.
    fixture.ParseText("f(p) + 1");
    // The new body is parsed while f still has its old one, since it calls f by name. The old tree
    // is then released by hand, as replacing the pointer would leak it.
    FreeCalcNodeTree(f->definition);
    f->definition = fixture.parser.GetCurrentExpression()->TakeRoot();
    fixture.ParseText("f(1)");
    EXPECT_EQ(fixture.evaluator.EvaluateTree(fixture.Tree()).status, 5);
    // The parameter gets its own value back even when the evaluation breaks off inside nested
    // calls.
    EXPECT_EQ(p->value, 0.0);
}

TEST(Evaluator, ValuesAtAChosenPointAndWithFitParameters)
{
    EvalFixture fixture;
    fixture.Column("t", {1, 2, 3});
    // The symbol has to exist for the name a to parse as a fit parameter; the pointer itself is
    // not needed afterwards.
    CalcSymbol* a = fixture.scopes.AddSymbol(1, "a", CalcSymbolKind::FitParameter, 1.0);
    Q_UNUSED(a);
    ASSERT_TRUE(fixture.Prepare("a * [t] + 1"));
    // Without a row source the column reads the chosen value.
    const double parameters[] = {7.0, 3.0};
    CalcFitParameters fit;
    fit.data = parameters;
    fit.count = 2;
    const ZCalcEvalResult result =
        fixture.evaluator.EvaluateWithParameters(fixture.Tree(), ZDataValue(2.0), fit);
    // a takes the second entry of the vector: 3 * 2 + 1 = 7, where the first would give 15. With
    // the count cut to 1 that entry lies past the end and y becomes empty.
    EXPECT_EQ(result.y.GetRawValue(), 7.0);
    EXPECT_EQ(result.x.GetRawValue(), 2.0);
    // A parameter past the vector has no value.
    fit.count = 1;
    EXPECT_TRUE(fixture.evaluator.EvaluateWithParameters(fixture.Tree(), ZDataValue(2.0), fit).y.IsEmpty());
    // With no parameter vector at all the evaluation still succeeds, unlike the empty value above.
    EXPECT_EQ(fixture.evaluator.EvaluateAtValue(fixture.Tree(), ZDataValue(2.0)).status, 0);
}

TEST(Evaluator, ConstantsWrittenWithAUnitAreConverted)
{
    // A unit table of lengths: metres and centimetres.
    QDomDocument units;
    units.setContent(QStringLiteral("<Index><Units><UnitGroup ID='5'><Unit ID='0' Tag='m' Scale='1'/>"
                                    "<Unit ID='1' Tag='cm' Scale='100'/></UnitGroup></Units></Index>"));
    // The registry is shared by the whole process, so the table loaded here is dropped by Reset at
    // the end, before other tests can see it.
    ZUnitRegistry::Load(units);
    EvalFixture fixture;
    FakeCalcNameScopes::Source length;
    length.constant = true;
    // A unit's number is its group times 256 plus its ID: 5 * 256 + 0 = 1280 for m and 5 * 256 + 1
    // = 1281 for cm.
    length.defaultUnit = 1280; // m
    length.units.insert("cm", 1281);
    CalcSymbol* g = fixture.scopes.AddSource("[Length]", CalcSymbolKind::Constant, length);
    g->value = 2.0;
    fixture.evaluator.SetNameScopes(&fixture.scopes);
    fixture.ParseText("[Length (cm)] + 1");
    ASSERT_EQ(fixture.Status(), 0);
    // The constant is 2 m and the expression asks for cm, so 2 * 100 + 1 = 201.
    EXPECT_EQ(fixture.evaluator.EvaluateTree(fixture.Tree()).y.GetRawValue(), 201.0);
    // Without the scopes the evaluator cannot know the source's unit.
    fixture.ParseText("[Length (cm)] + 1");
    // An evaluator without scopes reads the plain 2, giving 2 + 1 = 3. The text was parsed again
    // so that no value stored by the first evaluator can answer.
    ZCalcEvaluator plain;
    EXPECT_EQ(plain.EvaluateTree(fixture.Tree()).y.GetRawValue(), 3.0);
    ZUnitRegistry::Reset();
}

TEST(Evaluator, RowsReadTheirColumnsThroughTheRowSource)
{
    EvalFixture fixture;
    fixture.Column("y", {1, 2, 3, 4});
    // One row shorter than y on purpose: its missing fourth row serves both the value past the end
    // and the failing independent value below.
    fixture.Column("t", {0.5, 1.5, 2.5});
    EXPECT_EQ(fixture.Points("[y] * [y] + 1"), "2 5 10 17");
    // Rows past a shorter column read the symbol's own value.
    EXPECT_EQ(fixture.Points("[t] + 1"), "1.5 2.5 3.5 1");
    // The independent value: row + 1, or the independent column's value.
    EXPECT_EQ(fixture.Points("[y]", true), "1@1 2@2 3@3 4@4");
    ASSERT_TRUE(fixture.Prepare("[y]"));
    // Here t supplies x. It has no fourth row, so that row ends with status 5, written as !5,
    // although y has a value there.
    EXPECT_EQ(EvalFixture::Render(fixture.EvaluateRows(fixture.columns[1]), true), "1@0.5 2@1.5 3@2.5 !5");

    // Empty, NaN and imaginary values flow through without errors.
    fixture.rows.SetColumn(fixture.columns[0], {ZDataValue(), ZDataValue(std::nan("")),
                                                ZDataValue::MakeImaginary(2.0), ZDataValue(-1.0)});
    EXPECT_EQ(fixture.Points("[y] * 2"), "empty nan empty -2");
    // The product of two imaginary values is real, 2i * 2i = -4, whereas 2i times the real 2 in
    // the line before comes out empty.
    EXPECT_EQ(fixture.Points("[y] * [y]"), "empty nan -4 1");
    EXPECT_EQ(fixture.Points("sqrt([y])"), "empty empty empty 1i");
}

TEST(Evaluator, NoRowSourceOrNoEvaluationWithoutAnIndependentColumn)
{
    EvalFixture fixture;
    fixture.Column("y", {1, 2});
    ASSERT_TRUE(fixture.Prepare("[y]"));
    // Each of the three calls lacks one thing: the row source, the bindings, or a valid
    // independent column, as index 7 is past the single column. All of them answer with status 5.
    EXPECT_EQ(
        fixture.evaluator.EvaluateAtRow(fixture.Tree(), fixture.run, 0, 0, &fixture.bindings, nullptr).status,
        5);
    EXPECT_EQ(
        fixture.evaluator.EvaluateAtRow(fixture.Tree(), fixture.run, 0, 0, nullptr, &fixture.rows).status, 5);
    EXPECT_EQ(
        fixture.evaluator.EvaluateAtRow(fixture.Tree(), fixture.run, 0, 7, &fixture.bindings, &fixture.rows)
            .status,
        5);
}

// Trees 10^5 deep: checked, evaluated, their values cleared, copied, measured
// and released without deep recursion.
TEST(Evaluator, DeepTreesEvaluateWithoutRecursion)
{
    // The depth must stay even: the third case puts one minus sign on each level, and an odd
    // number would turn its 3 into -3.
    const int depth = 100000;
    EvalFixture fixture;
    QByteArray calls;
    for (int i = 0; i < depth; ++i)
        calls += "abs(";
    calls += "-2" + QByteArray(depth, ')');
    const struct
    {
        QByteArray text;
        double value;
    } cases[] = {
        {QByteArray(depth, '(') + "1" + QByteArray(depth, ')') + " + 1", 2.0},
        {calls, 2.0},
        {QByteArray("-(").repeated(depth) + "3" + QByteArray(depth, ')'), 3.0},
    };
    for (const auto& c : cases) {
        fixture.ParseText(c.text);
        ASSERT_TRUE(fixture.Accepted()) << fixture.Status();
        EXPECT_EQ(fixture.evaluator.EvaluateTree(fixture.Tree()).y.GetRawValue(), c.value);
        // Clearing makes the next evaluation go down the whole tree again instead of answering
        // from a value stored near the root.
        ZCalcEvaluator::ClearNodeValues(fixture.Tree());
        EXPECT_EQ(fixture.evaluator.EvaluateTree(fixture.Tree()).y.GetRawValue(), c.value);
        CalcNode* copy = CopyCalcNode(fixture.Root());
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(MeasureWhitespace(copy, c.text, fixture.parser.GetNamesAsWritten()));
        // The copy belongs to the test, not to the parser, so it is released here; this also takes
        // the release through the full depth.
        FreeCalcNodeTree(copy);
    }

    QByteArray sum = "1";
    // Starts at 1 because the first term is already written, which makes a million ones in all.
    for (int i = 1; i < 1000000; ++i)
        sum += "+1";
    fixture.ParseText(sum);
    ASSERT_EQ(fixture.Status(), 0);
    EXPECT_EQ(fixture.evaluator.EvaluateTree(fixture.Tree()).y.GetRawValue(), 1000000.0);
}

} // namespace
