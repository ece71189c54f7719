#include "Calculator/Evaluation/ZCalcBranchConstants.h"
#include "Calculator/Tree/CalcNode.h"
#include "framework/base/CrossPlatform/Calculator/CalcEvalFixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace calctest;

// A subtree on the then side of branch 1 inside the else side of branch 0 is
// stored once a row takes both, in the first block where one does, and once.
TEST(BranchConstants, ASubtreeIsStoredOnceARowTakesEverySideOnItsWay)
{
    EvalFixture fixture;
    ASSERT_TRUE(fixture.Prepare("2*3+1"));
    CalcNode* product = fixture.Tree()->left.node;
    ASSERT_NE(product, nullptr);
    const int before = product->valueState;

    constexpr int kRows = 4;
    ZCalcBranchConstants constants;
    EXPECT_TRUE(constants.IsEmpty());
    constants.Add(product, {{0, 2}, {1, 1}});
    EXPECT_FALSE(constants.IsEmpty());

    // Rows: 0 none, 1 else then else, 2 then then, 3 else then.
    std::vector<quint8> taken = {0, 2, 1, 2, /* branch 1 */ 0, 2, 1, 1};
    EXPECT_FALSE(constants.StoreTaken(fixture.evaluator, taken.data(), kRows, 3))
        << "no row up to 2 took both";
    EXPECT_EQ(product->valueState, before);
    EXPECT_TRUE(constants.StoreTaken(fixture.evaluator, taken.data(), kRows, 4)) << "row 3 took both";
    EXPECT_EQ(product->valueState, CalcValueState::Constant);
    EXPECT_DOUBLE_EQ(product->storedValue, 6.0);
    EXPECT_FALSE(constants.StoreTaken(fixture.evaluator, taken.data(), kRows, 4)) << "stored once";

    constants.Clear();
    EXPECT_TRUE(constants.IsEmpty());
}
