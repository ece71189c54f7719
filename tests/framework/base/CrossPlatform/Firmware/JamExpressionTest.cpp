/*
 * Evaluates one expression at a time by printing it from a small Jam program and checks the
 * printed value or the error status. The fixed declarations put before each table expression give
 * it an array, a Boolean and an integer to work with. A second test builds its expressions by
 * length and depth to probe the parser's limits, looking at the status alone.
 */
#include "Firmware/Jam/JamStatus.h"
#include "RecordingJamHost.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One expression, printed by a small version 1 program whose A is the
// BOOLEAN array {A[4] = 1, the rest 0} and X a BOOLEAN variable set to 1.
struct ExpressionCase
{
    const char* expression;
    int status;
    const char* printed; // when status is 0
};

class JamExpressionTable : public ::testing::TestWithParam<ExpressionCase>
{
};

TEST_P(JamExpressionTable, EvaluatesWithPrecedenceTypesAndErrors)
{
    const ExpressionCase& c = GetParam();
    RecordingJamHost host;
    const std::string program = "BOOLEAN A[8] = HEX 01;\nBOOLEAN X = 1;\nINTEGER I = 5;\nPRINT " +
                                std::string(c.expression) + ";\nEXIT 0;\n";
    const JamRunResult r = RunJamProgram(host, program);
    EXPECT_EQ(r.status, c.status) << c.expression;
    if (c.status == 0) {
        ASSERT_EQ(host.printed.size(), 1u) << c.expression;
        EXPECT_EQ(host.printed[0], c.printed) << c.expression;
    } else {
        EXPECT_EQ(r.line, 4) << c.expression;
        EXPECT_TRUE(host.printed.empty()) << c.expression;
    }
}

// By precedence, 1<<2+1 adds first and gives 1<<3 = 8; 1|2^3&4 goes 3&4 = 0, 2^0 = 2, 1|2 = 3.
// Plain 7/2 and -7/2 drop the fraction, while CEIL around the division gives 4; LOG2(5) rounds up
// to 3 unless FLOOR encloses it. A[7..0] puts A[4] at bit 4, so 16, and A[0..7] at bit 3, so 8.
// 0-2147483647-1 is the smallest 32-bit integer, which cannot be negated. The literals 0 and 1
// serve as Boolean or integer, so !1 works and !5 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, JamExpressionTable,
    ::testing::Values(ExpressionCase{"1+2*3", 0, "7"}, ExpressionCase{"8-3-2", 0, "3"},
                      ExpressionCase{"1<<2+1", 0, "8"}, ExpressionCase{"1|2^3&4", 0, "3"},
                      ExpressionCase{"-2*3", 0, "-6"}, ExpressionCase{"(1+2)*3", 0, "9"},
                      ExpressionCase{"7/2", 0, "3"}, ExpressionCase{"-7/2", 0, "-3"},
                      ExpressionCase{"-7%2", 0, "-1"}, ExpressionCase{"5%0", kJamDivideByZero, ""},
                      ExpressionCase{"5/0", kJamDivideByZero, ""}, ExpressionCase{"CEIL(7/2)", 0, "4"},
                      ExpressionCase{"CEIL(8/2)", 0, "4"}, ExpressionCase{"CEIL(SQRT(10))", 0, "4"},
                      ExpressionCase{"SQRT(16)", 0, "4"}, ExpressionCase{"FLOOR(LOG2(5))", 0, "2"},
                      ExpressionCase{"FLOOR(LOG2(8))", 0, "3"}, ExpressionCase{"LOG2(8)", 0, "3"},
                      ExpressionCase{"LOG2(5)", 0, "3"}, ExpressionCase{"LOG2(0)", kJamIntegerOverflow, ""},
                      ExpressionCase{"SQRT(-1)", kJamIntegerOverflow, ""},
                      ExpressionCase{"2147483647+1", kJamIntegerOverflow, ""},
                      ExpressionCase{"-2147483647-2", kJamIntegerOverflow, ""},
                      ExpressionCase{"65536*65536", kJamIntegerOverflow, ""},
                      ExpressionCase{"(0-2147483647-1)/(0-1)", kJamIntegerOverflow, ""},
                      ExpressionCase{"ABS(0-2147483647-1)", kJamIntegerOverflow, ""},
                      ExpressionCase{"-(0-2147483647-1)", kJamIntegerOverflow, ""},
                      ExpressionCase{"!5", kJamTypeMismatch, ""}, ExpressionCase{"!1", 0, "0"},
                      ExpressionCase{"X+1", kJamTypeMismatch, ""}, ExpressionCase{"X==1", 0, "1"},
                      ExpressionCase{"X==0", 0, "0"}, ExpressionCase{"I==5", 0, "1"},
                      ExpressionCase{"I>4 && X", 0, "1"}, ExpressionCase{"I && X", kJamTypeMismatch, ""},
                      ExpressionCase{"INT(#0101)", 0, "5"}, ExpressionCase{"INT($FF)", 0, "255"},
                      ExpressionCase{"INT($1F)", 0, "31"}, ExpressionCase{"INT(A[7..0])", 0, "16"},
                      ExpressionCase{"INT(A[0..7])", 0, "8"}, ExpressionCase{"INT(A[])", 0, "16"},
                      ExpressionCase{"INT(5)", kJamSyntax, ""}, ExpressionCase{"A[4]", 0, "1"},
                      ExpressionCase{"A[8]", kJamBounds, ""}, ExpressionCase{"INT(A[8..0])", kJamBounds, ""},
                      ExpressionCase{"A[1..2]", kJamSyntax, ""}, ExpressionCase{"ABS(-3)+1", 0, "4"},
                      ExpressionCase{"abs(-3) + 1", 0, "4"}, ExpressionCase{"1 and 1", 0, "1"},
                      ExpressionCase{"0 or 1", 0, "1"}, ExpressionCase{"~0", 0, "-1"},
                      ExpressionCase{"-8>>1", 0, "-4"}, ExpressionCase{"1<<33", 0, "2"},
                      ExpressionCase{"3>=3", 0, "1"}, ExpressionCase{"UNKNOWN+1", kJamUndefinedSymbol, ""},
                      ExpressionCase{"1+", kJamSyntax, ""}, ExpressionCase{"(1", kJamSyntax, ""},
                      ExpressionCase{"1=1", kJamSyntax, ""}, ExpressionCase{"#101", kJamSyntax, ""}));

// A parenthesis nesting deeper than the parser's cap is a syntax error, not a
// crash, and an operand longer than the expression buffer is refused whole,
// while the same shapes within the limits evaluate.
TEST(JamExpressionLimits, DeepNestingAndLongOperandsAreSyntaxErrors)
{
    // The 601 ones and 600 plus signs make 1201 characters. A prefix must have an odd length to
    // end in a digit, as the one of 1001 does; an even one would end in + and fail for that reason
    // instead.
    std::string longSum = "1";
    for (int i = 0; i < 600; ++i)
        longSum += "+1";
    const struct
    {
        std::string expression;
        int status;
    } cases[] = {{std::string(20, '(') + "1" + std::string(20, ')'), 0},
                 {std::string(400, '(') + "1" + std::string(400, ')'), kJamSyntax},
                 {longSum.substr(0, 1001), 0},
                 {longSum, kJamSyntax}};
    for (const auto& c : cases) {
        RecordingJamHost host;
        const JamRunResult r = RunJamProgram(host, "PRINT " + c.expression + ";\nEXIT 0;\n");
        // Shows the length, not the text, which can run past a thousand characters.
        EXPECT_EQ(r.status, c.status) << c.expression.size();
    }
}

} // namespace
