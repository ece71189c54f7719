/*
 * Checks how a plot area places its data area and axes, how its axis and render set lists change,
 * and what it reports to its owner. With self layout on, a resize or an added axis moves the
 * geometry at once; with it off, the plot records a request with the owner and leaves its geometry
 * alone. The recording owner logs numbered operations, which the tests clear after setup and then
 * compare in order. Later tests cover undo, deletion order and the layout helper called directly.
 */
#include "RenderTestSupport.h"

#include "Render/PlotArea/ZPlotAreaLayout.h"

#include <QPointer>
#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(PlotAreaLayout, WithoutOwnerOrWithSelfLayoutThePlotLaysItselfOutAndAsksNoMargins)
{
    TestPlotArea alone(nullptr);
    alone.resize(400, 300);
    EXPECT_EQ(alone.GetDataArea()->geometry(), alone.ComputeDataAreaRect());

    RecordingPlotAreaOwner owner;
    TestPlotArea owned(&owner);
    owned.resize(400, 300);
    owned.AddAxis(ZAxisUsage::LeftDependent, 40);
    EXPECT_FALSE(owner.operations.contains(6));
    EXPECT_FALSE(owner.operations.contains(5));
    // Data area: inset 5, left axes 3 + 40 + 2, no right axes (3), above the
    // independent axis (its thickness + 2 + 3).
    const double bottom = 300 - (owned.GetIndependentAxis()->GetThickness() + 2 + 3);
    // The left edge is 5 + 3 + 40 + 2 = 50 and the right edge is 400 - 5 - 3 = 392.
    EXPECT_EQ(owned.GetDataArea()->geometry(), QRectF(QPointF(50, 5), QPointF(392, bottom)));
}

TEST(PlotAreaLayout, OwnerSuppliesMarginsWhileSelfLayoutIsClear)
{
    RecordingPlotAreaOwner owner;
    owner.leftMargin = 60;
    owner.rightMargin = 25;
    TestPlotArea plot(&owner);
    plot.SetSelfLayout(false);
    // Axis widths play no part in this mode: the left edge is the owner's 60 and the right edge is
    // 400 - 25 = 375.
    plot.resize(400, 300);
    plot.UpdateDataAreaGeometry();
    EXPECT_TRUE(owner.operations.contains(6));
    const QRectF d = plot.GetDataArea()->geometry();
    EXPECT_DOUBLE_EQ(d.left(), 60);
    EXPECT_DOUBLE_EQ(d.right(), 375);
}

TEST(PlotAreaLayout, AxisWidthsAddTruncatedThicknessesAndGaps)
{
    TestPlotArea plot(nullptr);
    EXPECT_EQ(plot.GetLeftAxesWidth(), 3);
    EXPECT_EQ(plot.GetRightAxesWidth(), 3);
    plot.AddAxis(ZAxisUsage::LeftDependent, 40.7);
    plot.AddAxis(ZAxisUsage::LeftDependent, 30.6);
    // Each thickness is cut to a whole number before adding, so this is 3 + 40 + 30 + 2 + 1 = 76.
    // Adding first would give 71.3 for the two axes and a total of 77.
    EXPECT_EQ(plot.GetLeftAxesWidth(), 76);
    EXPECT_EQ(plot.GetRightAxesWidth(), 3);
}

TEST(PlotAreaLayout, BadThicknessesNeitherOverflowNorPoisonTheLayout)
{
    TestPlotArea plot(nullptr);
    plot.resize(300, 200);
    plot.AddAxis(ZAxisUsage::LeftDependent, std::numeric_limits<double>::quiet_NaN());
    plot.AddAxis(ZAxisUsage::LeftDependent, 0.0);
    // NaN and zero both count as 0, but each axis still takes its gap: 2 next to the data area and
    // 1 between the two axes.
    EXPECT_EQ(plot.GetLeftAxesWidth(), 3 + 0 + 2 + 1);
    plot.AddAxis(ZAxisUsage::RightDependent, 1e9);
    plot.AddAxis(ZAxisUsage::RightDependent, 1e9);
    EXPECT_GT(plot.GetRightAxesWidth(), 0);
    plot.UpdateDataAreaGeometry();
    const QRectF d = plot.GetDataArea()->geometry();
    EXPECT_GE(d.width(), 0.0);
    EXPECT_GE(d.height(), 0.0);

    // A plot of no size has less room than its insets and axis need, so the width has to be held
    // at zero instead of going negative.
    TestPlotArea empty(nullptr);
    empty.resize(0, 0);
    empty.AddAxis(ZAxisUsage::LeftDependent, 30);
    EXPECT_GE(empty.GetDataArea()->geometry().width(), 0.0);
}

TEST(PlotAreaLayout, LeftAxesStackOutwardFromTheDataArea)
{
    TestPlotArea plot(nullptr);
    // Only the layout under test places the axes.
    plot.SetSelfLayout(false);
    ZLinearAxis* a = plot.AddAxis(ZAxisUsage::LeftDependent, 40);
    ZLinearAxis* b = plot.AddAxis(ZAxisUsage::LeftDependent, 30);
    ZLinearAxis* c = plot.AddAxis(ZAxisUsage::LeftDependent, 20);
    ZLinearAxis* r = plot.AddAxis(ZAxisUsage::RightDependent, 25);
    // The data area spans 100 to 300 across and 10 to 110 down. Axis a ends 2 left of it, at 98,
    // and starts at 58. Each further left axis ends 1 before the previous one starts: b runs from
    // 27 to 57 and c from 6 to 26. The right axis starts at 300 + 2, and the independent axis
    // starts at 110 + 2 = 112.
    plot.LayoutAxes(QRectF(100, 10, 200, 100));

    struct Case
    {
        ZLinearAxis* axis;
        double left;
        double right;
    };
    const Case cases[] = {{a, 58, 98}, {b, 27, 57}, {c, 6, 26}, {r, 302, 327}};
    for (const Case& expected : cases) {
        EXPECT_DOUBLE_EQ(expected.axis->geometry().left(), expected.left);
        EXPECT_DOUBLE_EQ(expected.axis->geometry().right(), expected.right);
        EXPECT_DOUBLE_EQ(expected.axis->geometry().top(), 10);
    }
    const QRectF independent = plot.GetIndependentAxis()->geometry();
    EXPECT_DOUBLE_EQ(independent.top(), 112);
    EXPECT_DOUBLE_EQ(independent.height(), plot.GetIndependentAxis()->GetThickness());
}

TEST(PlotAreaAxes, AddDependentAxisInsertsAtTheIndexOrAppends)
{
    TestPlotArea plot(nullptr);
    ZLinearAxis* first = plot.AddAxis(ZAxisUsage::LeftDependent, 30);
    ZLinearAxis* second = plot.AddAxis(ZAxisUsage::LeftDependent, 30);
    // Index 0 puts the axis in front of the existing ones, while 5 lies beyond the three axes
    // present by then and so means append.
    ZLinearAxis* nearest = plot.AddAxis(ZAxisUsage::LeftDependent, 30, 0);
    ZLinearAxis* appended = plot.AddAxis(ZAxisUsage::LeftDependent, 30, 5);
    EXPECT_EQ(plot.GetLeftAxes(), (QList<ZLinearAxis*>{nearest, first, second, appended}));
    // The first left axis leads the others and draws the grid.
    EXPECT_EQ(plot.GetMasterDependentAxis(), nearest);
    EXPECT_EQ(plot.GetDataArea()->GetGridAxis(), nearest);
    EXPECT_FALSE(nearest->GetOppositeSide());
    ZLinearAxis* right = plot.AddAxis(ZAxisUsage::RightDependent, 30);
    EXPECT_TRUE(right->GetOppositeSide());
    EXPECT_EQ(plot.GetRightAxes(), QList<ZLinearAxis*>{right});
}

TEST(PlotAreaAxes, WithoutSelfLayoutAddingAndRemovingNotifyTheOwnerInsteadOfLayingOut)
{
    RecordingPlotAreaOwner owner;
    TestPlotArea plot(&owner);
    plot.SetSelfLayout(false);
    plot.resize(400, 300);
    const QRectF before = plot.GetDataArea()->geometry();
    // The log is cleared after the resize, so the lists below hold just what adding and removing
    // cause.
    owner.operations.clear();

    // Size reports of the axes (3) also go to the owner; only the layout
    // notices matter here.
    auto layoutNotices = [&owner] {
        QList<int> notices = owner.operations;
        notices.removeAll(3);
        return notices;
    };
    ZLinearAxis* axis = plot.AddAxis(ZAxisUsage::RightDependent, 80);
    // The notice about the axis (20) comes before the layout request (5). Removal keeps the same
    // order with 17 and 5.
    EXPECT_EQ(layoutNotices(), (QList<int>{20, 5}));
    EXPECT_EQ(owner.usages.last().GetRole(), 2);
    EXPECT_EQ(plot.GetDataArea()->geometry(), before);

    owner.operations.clear();
    ZLinearAxis* removed = plot.RemoveDependentAxis(ZAxisUsage(&plot, ZAxisUsage::RightDependent, 0));
    EXPECT_EQ(removed, axis);
    EXPECT_EQ(layoutNotices(), (QList<int>{17, 5}));
    EXPECT_TRUE(plot.GetRightAxes().isEmpty());
    EXPECT_FALSE(removed->isVisible());
    // Removal hides the axis and hands it back without deleting it, so the caller has to free it.
    delete removed;
}

TEST(PlotAreaAxes, RemovingAnAxisTakesItOffItsListAndPassesTheLeadOn)
{
    TestPlotArea plot(nullptr);
    ZLinearAxis* first = plot.AddAxis(ZAxisUsage::LeftDependent, 30);
    ZLinearAxis* second = plot.AddAxis(ZAxisUsage::LeftDependent, 30);
    // Snapping to zero is off while the side holds two axes, which gives the check at the end a
    // change to detect.
    EXPECT_FALSE(second->GetSnapToZero());
    // An index past the end and the independent role both name no dependent axis, so the call
    // returns null and the lists stay as they are.
    EXPECT_EQ(plot.RemoveDependentAxis(ZAxisUsage(&plot, ZAxisUsage::LeftDependent, 7)), nullptr);
    EXPECT_EQ(plot.RemoveDependentAxis(ZAxisUsage(&plot, ZAxisUsage::Independent, 0)), nullptr);

    std::unique_ptr<ZLinearAxis> removed(
        plot.RemoveDependentAxis(ZAxisUsage(&plot, ZAxisUsage::LeftDependent, 0)));
    EXPECT_EQ(removed.get(), first);
    EXPECT_EQ(plot.GetLeftAxes(), QList<ZLinearAxis*>{second});
    EXPECT_EQ(plot.GetMasterDependentAxis(), second);
    // The one remaining axis snaps to zero again.
    EXPECT_TRUE(second->GetSnapToZero());
}

TEST(PlotAreaAxes, UsagesNameRoleAndIndex)
{
    TestPlotArea plot(nullptr);
    ZLinearAxis* l0 = plot.AddAxis(ZAxisUsage::LeftDependent, 30);
    ZLinearAxis* l1 = plot.AddAxis(ZAxisUsage::LeftDependent, 30);
    ZLinearAxis* r0 = plot.AddAxis(ZAxisUsage::RightDependent, 30);
    TestPlotArea other(nullptr);
    ZLinearAxis* foreign = other.AddAxis(ZAxisUsage::LeftDependent, 30);

    // Roles are 1 for left, 2 for right, 3 for independent and 0 for no match. The independent
    // axis has no list position and reports -1. An axis of another plot is treated like null, and
    // the usage then carries no plot either.
    EXPECT_EQ(plot.FindAxisUsage(l1), ZAxisUsage(&plot, 1, 1));
    EXPECT_EQ(plot.FindAxisUsage(r0), ZAxisUsage(&plot, 2, 0));
    EXPECT_EQ(plot.FindAxisUsage(plot.GetIndependentAxis()), ZAxisUsage(&plot, 3, -1));
    EXPECT_EQ(plot.FindAxisUsage(foreign), ZAxisUsage(nullptr, 0, -1));
    EXPECT_EQ(plot.FindAxisUsage(nullptr), ZAxisUsage(nullptr, 0, -1));
    EXPECT_EQ(plot.GetDependentAxis(1, 0), l0);
    EXPECT_EQ(plot.GetDependentAxis(2, 0), r0);
    EXPECT_EQ(plot.GetDependentAxis(2, 1), nullptr);
    EXPECT_EQ(plot.GetDependentAxis(1, -1), nullptr);

    // Side 0 asks for the left and side 1 for the right; other values pick the side with fewer
    // axes. The index is where the next axis would be appended, so with two left and one right,
    // side 0 gives index 2 while 1, 5 and -1 give right index 1.
    struct Case
    {
        int side;
        int role;
        int index;
    };
    // Two left, one right.
    for (const Case& c : {Case{0, 1, 2}, Case{1, 2, 1}, Case{5, 2, 1}, Case{-1, 2, 1}}) {
        const ZAxisUsage usage = plot.GetAxisUsageForSide(c.side);
        EXPECT_EQ(usage.GetRole(), c.role) << "side " << c.side;
        EXPECT_EQ(usage.GetIndex(), c.index) << "side " << c.side;
    }
    // One left, one right: ties go left.
    std::unique_ptr<ZLinearAxis> gone(plot.RemoveDependentAxis(ZAxisUsage(&plot, 1, 1)));
    EXPECT_EQ(plot.GetAxisUsageForSide(5), ZAxisUsage(&plot, 1, 1));
}

TEST(PlotAreaAxes, DeletingTheOnlyDependentAxisIsRefusedWithoutAnUndoStep)
{
    UndoStackOn undo;
    TestPlotArea plot(nullptr);
    ZLinearAxis* only = plot.AddAxis(ZAxisUsage::LeftDependent, 30);
    EXPECT_FALSE(plot.DeleteDependentAxis(only));
    // The independent axis is not a dependent one, so it is refused in the same way. Neither
    // refusal may leave an empty step on the stack.
    EXPECT_FALSE(plot.DeleteDependentAxis(plot.GetIndependentAxis()));
    EXPECT_EQ(undo.Steps(), 0);
    EXPECT_EQ(plot.GetLeftAxes(), QList<ZLinearAxis*>{only});
}

TEST(PlotAreaAxes, CreatingAnAxisWithItsRenderSetIsOneStepThatUndoTakesBack)
{
    UndoStackOn undo;
    TestPlotArea plot(nullptr);
    plot.resize(400, 300);
    plot.AddDependentAxisOnEmptierSide();
    plot.AddDependentAxisOnEmptierSide();
    plot.AddDependentAxisOnEmptierSide();
    ASSERT_EQ(plot.GetLeftAxes().size(), 2);
    ASSERT_EQ(plot.GetRightAxes().size(), 1);
    ASSERT_EQ(plot.GetRenderSets().size(), 3);
    EXPECT_EQ(undo.Steps(), 3);
    EXPECT_EQ(ZUndoStack::Instance()->GetMainStack()->text(0),
              QStringLiteral("ZPA Create Dependent Axis with Data"));
    // Left, right, then left again (ties go left).
    ZLinearAxis* last = plot.GetLeftAxes().at(1);
    ZRenderSet* set = plot.GetRenderSets().last();
    EXPECT_EQ(set->GetDependentAxis(), last);
    EXPECT_EQ(last->GetOwner(), set);
    // The second call made the right axis, so its render set is the second in the list.
    EXPECT_EQ(plot.FindRenderSetOfAxis(plot.GetRightAxes().first()), plot.GetRenderSets().at(1));

    // One undo has to remove both the axis and its set. Both objects stay alive while undone, with
    // the axis hidden, because redo must bring back the same pointers.
    ZUndoStack::Instance()->Undo();
    EXPECT_EQ(plot.GetLeftAxes().size(), 1);
    EXPECT_EQ(plot.GetRenderSets().size(), 2);
    EXPECT_FALSE(last->isVisible());
    ZUndoStack::Instance()->Redo();
    EXPECT_EQ(plot.GetLeftAxes().value(1), last);
    EXPECT_EQ(plot.GetRenderSets().last(), set);
}

TEST(PlotAreaAxes, DeletingAnAxisTakesItsRenderSetAndUndoBringsBackTheSameObjects)
{
    UndoStackOn undo;
    TestPlotArea plot(nullptr);
    plot.AddDependentAxisOnEmptierSide();
    plot.AddDependentAxisOnEmptierSide();
    ZLinearAxis* right = plot.GetRightAxes().first();
    ZRenderSet* set = plot.FindRenderSetOfAxis(right);
    ASSERT_NE(set, nullptr);

    ASSERT_TRUE(plot.DeleteDependentAxis(right));
    EXPECT_TRUE(plot.GetRightAxes().isEmpty());
    EXPECT_EQ(plot.GetRenderSets().size(), 1);
    // Steps are indexed from zero, so the newest one sits at the count minus one.
    EXPECT_EQ(ZUndoStack::Instance()->GetMainStack()->text(undo.Steps() - 1),
              QStringLiteral("ZRS Render Set Deletion"));

    ZUndoStack::Instance()->Undo();
    EXPECT_EQ(plot.GetRightAxes(), QList<ZLinearAxis*>{right});
    EXPECT_EQ(plot.FindAxisUsage(right), ZAxisUsage(&plot, 2, 0));
    EXPECT_EQ(plot.FindRenderSetOfAxis(right), set);
    EXPECT_TRUE(right->isVisible());
}

TEST(PlotAreaAxes, WithTheStackOffDeletedAxesAndSetsAreFreedAtOnce)
{
    ZUndoStack::Initialize(false);
    TestPlotArea plot(nullptr);
    plot.AddDependentAxisOnEmptierSide();
    plot.AddDependentAxisOnEmptierSide();
    // The guarded pointer turns null when the axis is destroyed. A plain pointer could not show
    // that the deletion took place at once.
    QPointer<ZLinearAxis> right = plot.GetRightAxes().first();
    ASSERT_TRUE(plot.DeleteDependentAxis(right));
    EXPECT_TRUE(right.isNull());
    // The set died after its axis, so it saw none.
    EXPECT_EQ(*plot.renderSetDeaths, QList<bool>{false});
    EXPECT_EQ(plot.GetRenderSets().size(), 1);
}

TEST(PlotAreaLifecycle, DestructionTellsTheOwnerFirstAndDeletesRenderSetsBeforeAxes)
{
    RecordingPlotAreaOwner owner;
    // The list is shared with the plot but also held here, so it can be read after the plot is
    // gone. Each set adds whether its axis was still alive when the set died.
    auto deaths = std::make_shared<QList<bool>>();
    QPointer<ZLinearAxis> axis;
    {
        ZUndoStack::Initialize(false);
        TestPlotArea plot(&owner);
        plot.renderSetDeaths = deaths;
        plot.AddDependentAxisOnEmptierSide();
        plot.AddDependentAxisOnEmptierSide();
        axis = plot.GetLeftAxes().first();
        owner.operations.clear();
    }
    // Notice 1 has to come first, before the plot starts to take its contents apart.
    EXPECT_EQ(owner.operations.value(0), 1);
    EXPECT_EQ(*deaths, (QList<bool>{true, true}));
    EXPECT_TRUE(axis.isNull());
}

TEST(PlotAreaLifecycle, AnOwnerMayDeleteThePlotAreaWhenAskedToLayOut)
{
    RecordingPlotAreaOwner owner;
    QPointer<ZPlotArea> plot = new TestPlotArea(&owner);
    plot->SetSelfLayout(false);
    // The callback destroys the plot while AddDependentAxis is still running, so that call must
    // not touch the plot once it has notified the owner. For this the plot has to live on the
    // heap.
    owner.onLayoutChanged = [](ZPlotArea* p) { delete p; };
    auto* axis = new SizedAxis(plot, false, 30);
    plot->AddDependentAxis(axis, ZAxisUsage(plot, 1, 0));
    EXPECT_TRUE(plot.isNull());
}

TEST(PlotAreaMeasurement, AnUnknownIndependentMeasurementHasNoNameAndTheOwnerIsTold)
{
    RecordingPlotAreaOwner owner;
    TestPlotArea plot(&owner);
    // This text stands for a plot whose measurement was never set. Setting an unknown token
    // replaces it, so the two states can be told apart.
    EXPECT_EQ(plot.GetIndependentMeasurementName(), QStringLiteral("Uninitialized Independent Source"));
    EXPECT_EQ(plot.GetIndependentUnitName(), QString());
    owner.operations.clear();
    plot.SetIndependentMeasurement(ZDataToken::DefaultToken());
    EXPECT_EQ(plot.GetIndependentMeasurementName(), QString());
    EXPECT_EQ(owner.operations, QList<int>{55});
    EXPECT_TRUE(plot.GetIndependentDataToken() == ZDataToken::DefaultToken());
}

TEST(PlotAreaRenderSets, RemovingAForeignSetFailsAndLeavesItAttached)
{
    TestPlotArea plot(nullptr);
    TestPlotArea other(nullptr);
    ZRenderSet* set = other.CreateRenderSet();
    other.AddRenderSet(set);
    // Removal has to check that the set belongs to this plot. Otherwise it could detach a set that
    // the other plot still lists.
    EXPECT_FALSE(plot.RemoveRenderSet(set));
    EXPECT_FALSE(plot.RemoveRenderSet(nullptr));
    EXPECT_EQ(set->GetPlotArea(), &other);
    plot.AddRenderSet(nullptr);
    EXPECT_TRUE(plot.GetRenderSets().isEmpty());
}

TEST(PlotAreaLayoutCollaborator, SideWidthsAreTheEdgeGapAloneOrGapsAndWholeThicknesses)
{
    TestPlotArea plot(nullptr);
    EXPECT_EQ(ZPlotAreaLayout::SideWidth({}), ZPlotArea::kAxisToEdgeGap);
    // These axes are built for the plot but never added to its lists, so the test frees them
    // itself at the end.
    QList<ZLinearAxis*> axes{new SizedAxis(&plot, false, 40.7), new SizedAxis(&plot, false, 30.6)};
    EXPECT_EQ(ZPlotAreaLayout::SumOfAxisThicknesses(axes), 70);
    EXPECT_EQ(ZPlotAreaLayout::SideWidth(axes), 3 + 70 + 2 + 1);
    // A value this large does not fit an int, so the sum has to be limited before it is converted.
    axes.append(new SizedAxis(&plot, false, 1.0e300));
    EXPECT_EQ(ZPlotAreaLayout::SumOfAxisThicknesses(axes), 1000000) << "capped, not overflowed";
    qDeleteAll(axes);
}

TEST(PlotAreaLayoutCollaborator, AnAxisSizeChangeLaysOutOrTellsTheOwnerWhichDirectionChanged)
{
    RecordingPlotAreaOwner owner;
    TestPlotArea plot(&owner);
    plot.resize(400, 300);
    ZPlotAreaLayout layout(plot);
    owner.operations.clear();
    // The flag selects the notice when the owner does the layout: true sends 4 and false sends 3.
    // With self layout on, the plot recomputes its data area instead.
    layout.AxisSizeChanged(true);
    EXPECT_TRUE(owner.operations.isEmpty()) << "a plot that lays itself out asks nobody";
    EXPECT_EQ(plot.GetDataArea()->geometry(), layout.ComputeDataAreaRect());

    plot.SetSelfLayout(false);
    owner.operations.clear();
    layout.AxisSizeChanged(true);
    layout.AxisSizeChanged(false);
    EXPECT_EQ(owner.operations, (QList<int>{4, 3}));
    layout.RelayoutOrNotify();
    EXPECT_EQ(owner.operations.last(), 5);
}

TEST(PlotAreaLayoutCollaborator, ATooSmallPlotGetsAnEmptyDataAreaNotAnInvertedOne)
{
    TestPlotArea plot(nullptr);
    plot.AddAxis(ZAxisUsage::LeftDependent, 80);
    plot.AddAxis(ZAxisUsage::RightDependent, 80);
    plot.resize(100, 20);
    ZPlotAreaLayout layout(plot);
    // Each side needs 5 + 3 + 80 + 2 = 90, so the raw width is 100 - 180 = -80. The computed
    // rectangle keeps that negative value, and UpdateDataAreaGeometry is the step that limits it
    // to zero.
    ASSERT_LT(layout.ComputeDataAreaRect().width(), 0.0);
    layout.UpdateDataAreaGeometry();
    EXPECT_EQ(plot.GetDataArea()->geometry().width(), 0.0);
    EXPECT_GE(plot.GetDataArea()->geometry().height(), 0.0);
}

} // namespace
