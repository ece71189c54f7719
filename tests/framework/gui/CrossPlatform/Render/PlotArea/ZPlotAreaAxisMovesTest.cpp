/*
 * Checks how ZPlotAreaAxisMoves shifts axes by pixels, settles their pending undo changes and lets
 * dependent axes follow one another. The tests share a fixture plot with known ranges, lock some
 * axes and compare minima and maxima before and after. In the calls here, the false flag moves the
 * dependent axes and true moves the independent one.
 */
#include "RenderTestSupport.h"

#include "Plot/UndoLinearAxisChange.h"
#include "Render/PlotArea/ZPlotAreaAxisMoves.h"

#include <gtest/gtest.h>

namespace {

// A plot 400 by 300 with two left dependent axes over 0..10.
struct TwoAxisPlot
{
    TwoAxisPlot()
    {
        plot.resize(400, 300);
        first = plot.AddAxis(ZAxisUsage::LeftDependent, 30);
        second = plot.AddAxis(ZAxisUsage::LeftDependent, 30);
        for (ZLinearAxis* axis : {first, second, plot.GetIndependentAxis()}) {
            // Snapping is switched off before the range is set, so the tests can compare against
            // exactly 0 and 10.
            axis->SetSnapToZero(false);
            axis->SetUnitRange(0, 10);
        }
    }
    TestPlotArea plot{nullptr};
    ZLinearAxis* first = nullptr;
    ZLinearAxis* second = nullptr;
};

TEST(PlotAreaAxisMovesCollaborator, ADragTranslatesOnlyTheUnlockedAxesOfItsDirection)
{
    TwoAxisPlot f;
    ZPlotAreaAxisMoves moves(f.plot);
    f.second->SetTranslationLocked(true);
    const double independentMinimum = f.plot.GetIndependentAxis()->GetMinimum();
    // The answer tells whether an axis moved: the first one does, so it is true although the
    // second is locked.
    EXPECT_TRUE(moves.TranslateByPixels(20, false));
    EXPECT_NE(f.first->GetMinimum(), 0.0);
    EXPECT_EQ(f.second->GetMinimum(), 0.0) << "locked";
    EXPECT_EQ(f.plot.GetIndependentAxis()->GetMinimum(), independentMinimum);

    f.first->SetTranslationLocked(true);
    EXPECT_FALSE(moves.TranslateByPixels(20, false)) << "nothing left to move";
    EXPECT_TRUE(moves.TranslateByPixels(20, true));
    EXPECT_NE(f.plot.GetIndependentAxis()->GetMinimum(), independentMinimum);
    f.plot.GetIndependentAxis()->SetTranslationLocked(true);
    EXPECT_FALSE(moves.TranslateByPixels(20, true));
}

TEST(PlotAreaAxisMovesCollaborator, AGesturesStepsArePushedWhenItEndsAndDroppedOnAClick)
{
    // Declared before the plot, so it is destroyed after it.
    UndoStackOn undo;
    TwoAxisPlot f;
    ZPlotAreaAxisMoves moves(f.plot);
    const int before = undo.Steps();
    f.first->EnsurePendingChange();
    f.plot.GetIndependentAxis()->EnsurePendingChange();
    // Discarding clears the pending change of both kinds of axis and leaves the step count alone.
    moves.DiscardPendingChanges();
    EXPECT_EQ(f.first->GetPendingChange(), nullptr);
    EXPECT_EQ(f.plot.GetIndependentAxis()->GetPendingChange(), nullptr);
    EXPECT_EQ(undo.Steps(), before);

    f.first->EnsurePendingChange();
    f.plot.GetIndependentAxis()->EnsurePendingChange();
    moves.PushPendingChanges();
    EXPECT_EQ(f.first->GetPendingChange(), nullptr);
    // Each axis with a pending change adds its own step. The second dependent axis has none, so
    // three axes give two steps.
    EXPECT_EQ(undo.Steps(), before + 2);
}

TEST(PlotAreaAxisMovesCollaborator, ATranslationLockedAxisKeepsStillWhenAnotherIsTranslated)
{
    TwoAxisPlot f;
    ZPlotAreaAxisMoves moves(f.plot);
    f.second->SetTranslationLocked(true);
    // The move has to succeed first, or the still axis below would prove nothing.
    ASSERT_TRUE(f.first->Translate(3, false));
    moves.FollowDependent(ZLinearAxis::TranslatedType, f.first);
    EXPECT_EQ(f.second->GetMinimum(), 0.0);
    // Both ends are checked, since a changed scale could leave the minimum at 0.
    EXPECT_EQ(f.second->GetMaximum(), 10.0);
}

} // namespace
