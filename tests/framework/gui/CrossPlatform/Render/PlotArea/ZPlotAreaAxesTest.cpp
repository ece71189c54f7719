/*
 * Checks how ZPlotAreaAxes picks a place for a new axis, finds, forgets and replaces the axes of a
 * plot. Each test builds its own TestPlotArea, wraps it in a ZPlotAreaAxes and then reads the
 * results back from the plot. The helper works on the plot's own lists, so a change made through
 * it shows in the plot's getters at once.
 */
#include "RenderTestSupport.h"

#include "Render/PlotArea/ZPlotAreaAxes.h"

#include <gtest/gtest.h>

namespace {

struct SideCase
{
    // 0 asks for the left and 1 for the right; the cases with 2 and -7 leave the choice to the
    // axis counts.
    int side;
    int leftAxes;
    int rightAxes;
    int role;
    int index;
};

class PlotAreaAxesSideTest : public ::testing::TestWithParam<SideCase>
{
};

// The index expected is the count of axes already on the chosen side, which is where an appended
// axis lands.
TEST_P(PlotAreaAxesSideTest, ASideIsChosenAndTheIndexAppendsToIt)
{
    const SideCase& c = GetParam();
    TestPlotArea plot(nullptr);
    for (int i = 0; i < c.leftAxes; ++i)
        plot.AddAxis(ZAxisUsage::LeftDependent, 30);
    for (int i = 0; i < c.rightAxes; ++i)
        plot.AddAxis(ZAxisUsage::RightDependent, 30);
    ZPlotAreaAxes axes(plot);
    const ZAxisUsage usage = axes.UsageForSide(c.side);
    EXPECT_EQ(usage.GetRole(), c.role);
    EXPECT_EQ(usage.GetIndex(), c.index);
}

// With side 2, two left axes and one right axis choose the right at index 1. One on each side is a
// tie, which goes to the left, also at index 1.
INSTANTIATE_TEST_SUITE_P(Sides, PlotAreaAxesSideTest,
                         ::testing::Values(SideCase{0, 2, 0, ZAxisUsage::LeftDependent, 2},
                                           SideCase{1, 2, 0, ZAxisUsage::RightDependent, 0},
                                           SideCase{2, 2, 1, ZAxisUsage::RightDependent, 1},
                                           SideCase{2, 1, 1, ZAxisUsage::LeftDependent, 1},
                                           SideCase{-7, 0, 1, ZAxisUsage::LeftDependent, 0}));

TEST(PlotAreaAxesCollaborator, AForgottenAxisLeavesEveryListAndTheIndependentPlace)
{
    TestPlotArea plot(nullptr);
    ZLinearAxis* left = plot.AddAxis(ZAxisUsage::LeftDependent, 30);
    ZLinearAxis* right = plot.AddAxis(ZAxisUsage::RightDependent, 30);
    ZPlotAreaAxes axes(plot);
    EXPECT_EQ(axes.FindUsage(right).GetRole(), ZAxisUsage::RightDependent);
    axes.Forget(right);
    EXPECT_TRUE(plot.GetRightAxes().isEmpty());
    EXPECT_EQ(axes.FindUsage(right).GetRole(), ZAxisUsage::NoRole);
    // The axis on the other side must survive the removal.
    EXPECT_EQ(plot.GetLeftAxes(), QList<ZLinearAxis*>{left});
    ZLinearAxis* independent = plot.GetIndependentAxis();
    axes.Forget(independent);
    EXPECT_EQ(plot.GetIndependentAxis(), nullptr);
    // Forgotten means no longer the plot's: the test deletes them.
    delete right;
    delete independent;
}

TEST(PlotAreaAxesCollaborator, AnyDependentAxisLooksOnBothSidesButNotAtTheIndependentAxis)
{
    TestPlotArea plot(nullptr);
    plot.AddAxis(ZAxisUsage::LeftDependent, 30);
    ZLinearAxis* right = plot.AddAxis(ZAxisUsage::RightDependent, 30);
    ZPlotAreaAxes axes(plot);
    const auto locked = [](const ZLinearAxis& axis) { return axis.GetScalingLocked(); };
    EXPECT_FALSE(axes.AnyDependent(locked));
    // The independent axis meets the predicate here, yet the answer must stay false until a
    // dependent axis meets it too.
    plot.GetIndependentAxis()->SetScalingLocked(true);
    EXPECT_FALSE(axes.AnyDependent(locked));
    right->SetScalingLocked(true);
    EXPECT_TRUE(axes.AnyDependent(locked));
    EXPECT_EQ(axes.GetDependent(ZAxisUsage::RightDependent, 0), right);
    // An index past the end or below zero gives null, so callers can probe without checking the
    // count first.
    EXPECT_EQ(axes.GetDependent(ZAxisUsage::RightDependent, 1), nullptr);
    EXPECT_EQ(axes.GetDependent(ZAxisUsage::LeftDependent, -1), nullptr);
}

TEST(PlotAreaAxesCollaborator, ANewIndependentAxisIsShownAsThePlotSaysAndNullKeepsTheOld)
{
    TestPlotArea plot(nullptr);
    ZPlotAreaAxes axes(plot);
    ZLinearAxis* old = plot.GetIndependentAxis();
    axes.SetIndependent(nullptr);
    EXPECT_EQ(plot.GetIndependentAxis(), old);
    // Hiding comes before the new axis is set, because the test wants to see the plot's setting
    // carried over to an axis that arrives later.
    plot.SetShowIndependentAxis(false);
    axes.DeleteIndependent();
    EXPECT_EQ(plot.GetIndependentAxis(), nullptr);
    auto* axis = new SizedAxis(&plot, true, 25);
    axes.SetIndependent(axis);
    EXPECT_EQ(plot.GetIndependentAxis(), axis);
    EXPECT_FALSE(axis->isVisible());
    // The data area keeps its own reference to the independent axis, which has to change together
    // with the plot's.
    EXPECT_EQ(plot.GetDataArea()->GetIndependentAxis(), axis);
}

} // namespace
