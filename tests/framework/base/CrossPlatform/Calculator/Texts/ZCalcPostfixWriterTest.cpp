#include "Calculator/Texts/ZCalcPostfixWriter.h"
#include "framework/base/CrossPlatform/Calculator/CalcWriterFixture.h"

using PostfixWriterTest = calctest::WriterFixture;

// Operands come before their operator, arguments before their call, and
// parentheses leave only the order behind.
TEST_F(PostfixWriterTest, OperatorsAndCallsFollowTheirOperands)
{
    const struct
    {
        const char* text;
        const char* postfix;
    } cases[] = {
        {"1+2*3", "1 2 3 * + "},    {"(1+2)*3", "1 2 + 3 * "},  {"2^3-4", "2 3 ^ 4 - "},
        {"max(1,2)", "1 2 , max "}, {"sqrt([V])", "[V] sqrt "}, {"y = 1/2", "1 2 / "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CalcNode* root = Parse(c.text);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(ZCalcPostfixWriter(*formatter).Write(root), QString::fromUtf8(c.postfix));
    }
}
