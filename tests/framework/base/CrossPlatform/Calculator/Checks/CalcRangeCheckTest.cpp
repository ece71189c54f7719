/*
 * Runs the range check directly on nodes of parsed ranges, once on the whole model range and once
 * on its bounds alone. The range check is built over a semantic check and reports into it, so
 * status and flags are read from the semantic check and only the node class from the return value.
 */
#include "Calculator/Checks/CalcRangeCheck.h"

#include "Calculator/Checks/CalcSemanticCheck.h"
#include "Calculator/Tree/CalcNode.h"
#include "framework/base/CrossPlatform/Calculator/CalcParserFixture.h"

#include <gtest/gtest.h>

using namespace calctest;

TEST(CalcRangeCheck, ModelRangesNeedValuedBoundsAndAWholeCountOrASignedStep)
{
    // A third part that is not negative is a count and must be whole and above zero, so 0 and 2.5
    // give 22. A negative one is a step and must lead from the first bound to the second: -2 suits
    // 10 .. 0 but gives 23 for 0 .. 10. With k = 3, {0 .. 2k; k} runs from 0 to 6 with a count of
    // 3.
    const struct
    {
        const char* text;
        qint32 status;
        quint32 flags; // all of them set
    } cases[] = {
        {"{0 .. 10; 5}", 0, CalcCheckFlags::ModelRange},
        {"{0 .. 2k; k}", 0, CalcCheckFlags::ModelRange},
        {"{10 .. 0; -2}", 0, CalcCheckFlags::ModelRange},
        {"{0 .. 10; \xE2\x84\x9D}", 0, CalcCheckFlags::ModelRange | CalcCheckFlags::ContinuousRange},
        {"{0 .. \xE2\x88\x9E; \xE2\x84\x9D}", 0,
         CalcCheckFlags::ContinuousRange | CalcCheckFlags::UnboundedRange},
        {"{0 .. 10; 0}", 22, CalcCheckFlags::ModelRange},
        {"{0 .. 10; 2.5}", 22, 0},
        {"{0 .. 10; -2}", 23, 0},
        {"{0 .. \xE2\x88\x9E; 5}", 23, 0},
        {"{-\xE2\x88\x9E .. 0; 5}", 25, 0},
        {"{0 .. 10; 5\xC2\xB0}", 27, 0},
        {"{0\xC2\xB0 .. 10; 5}", 28, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ParserFixture fixture;
        fixture.scopes.AddSymbol(1, "k", CalcSymbolKind::Constant, 3.0);
        auto* root = const_cast<CalcNode*>(fixture.ParseText(c.text));
        ASSERT_NE(root, nullptr);
        // A rejected range must still parse to a ModelRange root, or the direct call below would
        // get a node of another type.
        ASSERT_EQ(root->type, CalcNodeType::ModelRange);
        CalcSemanticCheck check(&fixture.scopes);
        const qint8 nodeClass = CalcRangeCheck(check).CheckModelRange(root);
        EXPECT_EQ(check.GetStatus(), c.status);
        EXPECT_EQ(check.GetFlags() & c.flags, c.flags);
        EXPECT_EQ(nodeClass, c.status == 0 ? 0 : CalcValueState::Invalid);
    }
}

TEST(CalcRangeCheck, AValueRangeNeedsAValueForEachBound)
{
    const struct
    {
        const char* text;
        qint32 status;
    } cases[] = {
        {"{0 .. 10; 5}", 0},
        {"{0 .. u; 5}", 26},
        {"{0\xC2\xB0 .. 10; 5}", 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ParserFixture fixture;
        auto* root = const_cast<CalcNode*>(fixture.ParseText(c.text));
        ASSERT_NE(root, nullptr);
        ASSERT_NE(root->left.node, nullptr);
        ASSERT_EQ(root->left.node->type, CalcNodeType::ValueRange);
        CalcSemanticCheck check(&fixture.scopes);
        // Only the left child, which holds the two bounds, is passed, so the ModelRange flag of
        // the whole-range check must stay clear.
        const qint8 nodeClass = CalcRangeCheck(check).CheckValueRange(root->left.node);
        EXPECT_EQ(check.GetStatus(), c.status);
        EXPECT_EQ(nodeClass, c.status == 0 ? 0 : CalcValueState::Invalid);
        EXPECT_EQ(check.GetFlags() & CalcCheckFlags::ModelRange, 0u)
            << "a value range alone is no model range";
    }
}
