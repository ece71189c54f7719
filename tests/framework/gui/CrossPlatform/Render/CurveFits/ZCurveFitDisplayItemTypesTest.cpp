#include "Render/CurveFits/ZCurveFitDisplayItemTypes.h"
#include "CurveFitTestSupport.h"

#include <gtest/gtest.h>

namespace {

class CurveFitTypesTest : public CurveFitItemFixture
{
};

struct TermCountCase
{
    int displayType;
    int count;
    bool accepted;
    int termsAfter;
};

} // namespace

// The term count changes only for a display whose terms are adjustable and
// within its limits; the model, the equation's parameters and the item's
// parameters follow an accepted count together.
TEST_F(CurveFitTypesTest, TermCountFollowsTheDisplayTypesLimits)
{
    const TermCountCase cases[] = {
        {3, 5, true, 5},  {3, 1, true, 1},  {3, 7, true, 7},
        {3, 0, false, 4}, {3, 8, false, 4}, {2, 2, false, 3},
    };
    for (const TermCountCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.displayType << " count " << c.count);
        TestCurveFitItem& item = Make(c.displayType);
        ZCurveFitDisplayItemTypes types(item);
        EXPECT_EQ(types.SetCountOfTerms(c.count), c.accepted);
        EXPECT_EQ(types.GetCountOfTerms(), c.termsAfter);
        EXPECT_EQ(item.GetParameters().size(), c.termsAfter);
        EXPECT_EQ(item.GetFitFunction()->GetParameterCount(), c.termsAfter);
    }
}

// Rebuilding the name and equation from the display type gives the same
// texts the item was made with, and the last user expression template is
// kept for the process.
TEST_F(CurveFitTypesTest, RebuildsTheTextsOfTheTypeAndKeepsTheUserTemplate)
{
    TestCurveFitItem& item = Make(3);
    const QString equation = item.GetEquation();
    const QString name = item.GetCurveFitName();
    ZCurveFitDisplayItemTypes types(item);
    types.BuildNameAndEquation();
    EXPECT_EQ(item.GetEquation(), equation);
    EXPECT_EQ(item.GetCurveFitName(), name);

    ZCurveFitDisplayItemTypes::SetLastUserExpressionTemplate(QStringLiteral("A*sin(%1)"));
    EXPECT_EQ(ZCurveFitDisplayItemTypes::GetLastUserExpressionTemplate(), QStringLiteral("A*sin(%1)"));
    EXPECT_EQ(ZCurveFitDisplayItem::GetLastUserExpressionTemplate(), QStringLiteral("A*sin(%1)"));
}
