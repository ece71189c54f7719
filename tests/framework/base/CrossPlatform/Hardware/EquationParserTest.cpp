/*
 * Checks the parser that turns equation text into a tree of operators, functions and operands.
 * Each successful parse is written back as text with full parentheses and compared with the
 * expected form, which makes precedence and grouping visible in a single string. Texts that cannot
 * form a tree must return false, leave no root and log a specific line. A last test holds nesting
 * depth and tree height to their limits, so that hostile or broken text cannot build a tree of
 * unbounded depth.
 */
#include "Hardware/Macros/Equation/EquationParser.h"
#include "support/MessageCapture.h"

#include <gtest/gtest.h>

namespace {

// The tree in full parentheses: operators as (left op right), functions as
// name{arg;arg}.
QString Render(const EquationParserNode* node)
{
    // Lets a missing root or child show up as a readable difference in the comparison instead of a
    // crash.
    if (!node)
        return QStringLiteral("<none>");
    // An operator without exactly two children falls through to its bare token, so a malformed
    // node does not match the expected text.
    if (node->type == EquationParserNode::Operator && node->children.size() == 2)
        return QStringLiteral("(%1%2%3)")
            .arg(Render(node->children[0]), node->token, Render(node->children[1]));
    if (node->type == EquationParserNode::Function) {
        QStringList arguments;
        for (const EquationParserNode* child : node->children)
            arguments << Render(child);
        return node->token + QLatin1Char('{') + arguments.join(QLatin1Char(';')) + QLatin1Char('}');
    }
    return node->token;
}

struct TreeCase
{
    // Used as the suffix of the generated test name, so it must be unique and hold only letters
    // and digits.
    const char* name;
    const char* text;
    const char* tree;
    // The name before an equals sign, as v in "v=[1]+[2]"; empty when the text assigns no name.
    const char* resultName;
};

class EquationParserTreeTest : public ::testing::TestWithParam<TreeCase>
{
};

TEST_P(EquationParserTreeTest, BuildsTheTreeWithPrecedenceAndGrouping)
{
    EquationParser parser;
    // Stops here on failure, since the tree and the result name mean nothing without a successful
    // parse.
    ASSERT_TRUE(parser.Parse(QString::fromUtf8(GetParam().text))) << GetParam().text;
    EXPECT_EQ(Render(parser.GetRoot()), QString::fromUtf8(GetParam().tree));
    EXPECT_EQ(parser.GetResultName(), QString::fromUtf8(GetParam().resultName));
}

// Equal precedence groups to the left, except for power: 2^3^2 is 2^(3^2), or 512, not 64. A minus
// is part of a number when it stands at the start or after an operator, but is an operator after
// an operand, so "[1]*-5" has one operator and "[1]-5" has a subtraction. Parentheses are handled
// leniently: a missing close is supplied at the end, and a surplus one ends the parse, so the "*7"
// after it is dropped without an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, EquationParserTreeTest,
    ::testing::Values(TreeCase{"ProductBeforeSum", "2*3+4", "((2*3)+4)", ""},
                      TreeCase{"SumAfterProduct", "2+3*4", "(2+(3*4))", ""},
                      TreeCase{"MinusGroupsLeft", "8-2-1", "((8-2)-1)", ""},
                      TreeCase{"DivideGroupsLeft", "8/2/2", "((8/2)/2)", ""},
                      TreeCase{"ModGroupsLeftWithDivide", "9%4/2", "((9%4)/2)", ""},
                      TreeCase{"PowerGroupsRight", "2^3^2", "(2^(3^2))", ""},
                      TreeCase{"LeadingMinusIsTheNumbersSign", "-5*[1]", "(-5*[1])", ""},
                      TreeCase{"MinusAfterOperatorIsTheNumbersSign", "[1]*-5", "([1]*-5)", ""},
                      TreeCase{"MinusAfterOperandIsAnOperator", "[1]-5", "([1]-5)", ""},
                      TreeCase{"ExponentSignStaysInTheNumber", "1.5E+2*[2]", "(1.5E+2*[2])", ""},
                      TreeCase{"ExponentWithoutDigits", "2e*[1]", "(2e*[1])", ""},
                      TreeCase{"ResultName", "v=[1]+[2]", "([1]+[2])", "v"},
                      TreeCase{"SpacesSeparate", " 12.5e-3 * [2] ", "(12.5e-3*[2])", ""},
                      TreeCase{"FunctionOfOne", "sqrt([1])", "sqrt{[1]}", ""},
                      TreeCase{"FunctionArgumentsInOrder", "limit([1],0,10)", "limit{[1];0;10}", ""},
                      TreeCase{"NestedCallsAndParentheses", "smooth(5,([1]+[2])*2)",
                               "smooth{5;(([1]+[2])*2)}", ""},
                      TreeCase{"ParenthesesOverrideGrouping", "8-(2-1)", "(8-(2-1))", ""},
                      TreeCase{"MissingCloseIsClosedAtTheEnd", "sqrt([1]", "sqrt{[1]}", ""},
                      TreeCase{"SurplusCloseEndsTheParse", "[1]+[2])*7", "([1]+[2])", ""}),
    [](const ::testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

struct ParseFailureCase
{
    const char* name;
    const char* text;
    const char* logLine;
};

class EquationParserFailureTest : public ::testing::TestWithParam<ParseFailureCase>
{
};

TEST_P(EquationParserFailureTest, FailsWithItsLogLine)
{
    // Created before the parse so that the line logged during it is captured.
    MessageCapture capture;
    EquationParser parser;
    EXPECT_FALSE(parser.Parse(QString::fromUtf8(GetParam().text)));
    // A failed parse must not hand out a partly built tree.
    EXPECT_EQ(parser.GetRoot(), nullptr);
    EXPECT_TRUE(capture.GetLines().contains(QString::fromUtf8(GetParam().logLine)))
        << capture.GetLines().join('\n').toStdString();
}

// The minus in "-[1]" is no sign because no number follows it, so it becomes an operator that
// lacks its left operand. "[1] [2]" fails for the opposite reason: two operands remain and no
// operator joins them. Blank text and the gap between two commas give no tokens at all, and these
// log a numbered line.
INSTANTIATE_TEST_SUITE_P(
    Cases, EquationParserFailureTest,
    ::testing::Values(
        ParseFailureCase{"MinusBeforeANameHasNoLeftOperand", "-[1]", "Failed to build tree from infix"},
        ParseFailureCase{"OnlySpaces", "   ", "Failed to build tree:2"},
        ParseFailureCase{"DanglingOperator", "[1]+", "Failed to build tree from infix"},
        ParseFailureCase{"EmptyArgument", "limit([1],,2)", "Failed to build tree:1"},
        ParseFailureCase{"TwoOperandsWithoutOperator", "[1] [2]", "Failed to build tree from infix"}),
    [](const ::testing::TestParamInfo<ParseFailureCase>& info) { return std::string(info.param.name); });

TEST(EquationParser, NestingAndTreeHeightAreCapped)
{
    MessageCapture capture;
    // The text itself is the first level.
    const int deepest = EquationParser::kMaxNesting - 1;
    EquationParser parser;
    EXPECT_TRUE(parser.Parse(QString(deepest, '(') + "[1]" + QString(deepest, ')')));
    EXPECT_FALSE(parser.Parse(QString(deepest + 1, '(') + "[1]" + QString(deepest + 1, ')')));
    // The missing closes would be tolerated on their own, so it is the depth that has to stop this
    // text.
    EXPECT_FALSE(parser.Parse(QString(100000, '(')));

    // A long flat chain builds a tall tree too.
    QString chain = QStringLiteral("[1]");
    // Sums group to the left, so each "+1" puts a new operator above the whole tree so far. The
    // chain has no parentheses, and therefore the height limit has to catch it and not the nesting
    // limit.
    for (int i = 0; i < EquationParser::kMaxTreeHeight; ++i)
        chain += QStringLiteral("+1");
    EXPECT_FALSE(parser.Parse(chain));
    QString calls;
    // Each call adds a level of nesting and a level of tree at once. The closes are left out
    // because the parser supplies them, which leaves the depth as the reason for refusal.
    for (int i = 0; i < EquationParser::kMaxTreeHeight + 1; ++i)
        calls += QStringLiteral("sqrt(");
    EXPECT_FALSE(parser.Parse(calls + "[1]"));
}

} // namespace
