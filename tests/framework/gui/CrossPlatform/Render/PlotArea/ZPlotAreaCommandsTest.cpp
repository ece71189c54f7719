/*
 * Checks the undo commands that change a plot's independent measurement, its unit and its
 * behaviour for new data sets, and the requests that create them. A command is pushed, which
 * applies it, and the test then compares the plot, its render set, the axis range and what the
 * owner recorded, before undoing and sometimes redoing it. The axis reads its token and unit from
 * the fake bundle, so a test prepares the bundle before it builds a command. The bundle must be
 * detached from the axis while the plot still lives.
 */
#include "RenderTestSupport.h"
#include "fakes/FakeAxisDataBundle.h"

#include "Render/UndoCommands/ZRedoUndoIndependentMeasurementChange.h"
#include "Render/UndoCommands/ZRedoUndoPlotAreaUnitOfMeasureChange.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace {

// A plot whose independent axis reads its measurement from a fake bundle,
// with one render set, the independent range 3..7 and measurement A.
class PlotAreaCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plot = std::make_unique<TestPlotArea>(&owner);
        plot->AddDependentAxisOnEmptierSide();
        axis = plot->GetIndependentAxis();
        axis->SetDataBundle(&bundle);
        bundle.tokens[0] = measurementA;
        // The range starts away from zero, so a range that was reset can be told from one that was
        // restored.
        axis->SetUnitRange(3.0, 7.0);
    }
    void TearDown() override
    {
        // The axis goes with the plot. A test that has reset the plot leaves this pointer
        // dangling, so it must not be followed then.
        if (plot)
            axis->SetDataBundle(nullptr);
    }

    const ZDataToken measurementA{QUuid::createUuid(), QUuid(), 1, 5};
    const ZDataToken measurementB{QUuid::createUuid(), QUuid(), 1, 7};
    RecordingPlotAreaOwner owner;
    // Declared before the plot, so it outlives the axis that points to it.
    FakeAxisDataBundle bundle;
    std::unique_ptr<TestPlotArea> plot;
    ZLinearAxis* axis = nullptr;
};

TEST_F(PlotAreaCommands, UndoOfAMeasurementChangeBringsBackTheMeasurementAndTheRange)
{
    UndoStackOn undo;
    // Makes the owner reset the range on a change of measurement. Without it the minimum would
    // stay 3 and the undo below would have nothing to restore.
    owner.resetRangeOnMeasurement = true;
    auto* change =
        new ZRedoUndoIndependentMeasurementChange(plot.get(), measurementB, ZDataToken::DefaultToken());
    // A null replaced token stands for the measurement shown now.
    EXPECT_TRUE(change->GetOldToken() == measurementA);
    EXPECT_EQ(change->GetOldMeasurementName(), QStringLiteral("Uninitialized Independent Source"));
    ZUndoStack::Instance()->Push(change);
    EXPECT_TRUE(plot->GetIndependentDataToken() == measurementB);
    // The range was reset by the change, from a minimum of 3 to 0.
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), 0.0);
    EXPECT_TRUE(owner.operations.contains(55));

    ZUndoStack::Instance()->Undo();
    EXPECT_TRUE(plot->GetIndependentDataToken() == measurementA);
    // Undo brings back both ends of the range as well as the token.
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), 3.0);
    EXPECT_DOUBLE_EQ(axis->GetMaximum(), 7.0);
    ZUndoStack::Instance()->Redo();
    EXPECT_TRUE(plot->GetIndependentDataToken() == measurementB);
}

TEST_F(PlotAreaCommands, AnExplicitReplacedTokenIsKept)
{
    // This command is never pushed: the replaced token and the text are fixed on construction, and
    // the plot needn't change for them to be read.
    ZRedoUndoIndependentMeasurementChange change(plot.get(), measurementA, measurementB);
    EXPECT_TRUE(change.GetOldToken() == measurementB);
    EXPECT_EQ(change.text(),
              QStringLiteral("ZPA Change Independent Axis from 'Uninitialized Independent Source' to ''"));
}

TEST_F(PlotAreaCommands, AUnitChangeReachesRenderSetsAxisAndOwnerAndUndoesBack)
{
    UndoStackOn undo;
    // The unit in force before the change, which undo has to bring back.
    bundle.units[0] = 0;
    auto* change = new ZRedoUndoPlotAreaUnitOfMeasureChange(plot.get(), 1234, QStringLiteral("m/s"));
    EXPECT_EQ(
        change->text(),
        QStringLiteral("ZPA Change Independent Axis Unit of Measure for 'Uninitialized Independent Source' "
                       "from '' to 'm/s'"));
    ZUndoStack::Instance()->Push(change);
    // One push reaches the render set and also tells the owner.
    EXPECT_EQ(plot->GetRenderSets().first()->GetIndependentUnitType(), 1234);
    EXPECT_EQ(owner.units, QList<int>{1234});

    // Moves the range after the push, so the minimum of 3 below can only come from what the
    // command saved, not from a range left alone.
    axis->SetUnitRange(-50.0, 50.0);
    ZUndoStack::Instance()->Undo();
    EXPECT_EQ(plot->GetRenderSets().first()->GetIndependentUnitType(), 0);
    // The owner hears of the undo as a second change, back to unit 0.
    EXPECT_EQ(owner.units, (QList<int>{1234, 0}));
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), 3.0);
}

TEST_F(PlotAreaCommands, TheBehaviourForNewDataSetsChangesAsOneStep)
{
    {
        // The block ends this helper's life before the stack is set up differently below.
        UndoStackOn undo;
        plot->UndoableSetBehaviorWhenNewDataSetAdded(2);
        EXPECT_EQ(plot->GetBehaviorWhenNewDataSetAdded(), 2);
        ASSERT_EQ(undo.Steps(), 1);
        EXPECT_EQ(ZUndoStack::Instance()->GetMainStack()->text(0),
                  QStringLiteral("UndoableSetBehaviorWhenNewDataSetAdded"));
        ZUndoStack::Instance()->Undo();
        EXPECT_EQ(plot->GetBehaviorWhenNewDataSetAdded(), 0);
    }
    // With the stack initialized to false, the same call must still change the value.
    ZUndoStack::Initialize(false);
    plot->UndoableSetBehaviorWhenNewDataSetAdded(1);
    EXPECT_EQ(plot->GetBehaviorWhenNewDataSetAdded(), 1);
}

TEST_F(PlotAreaCommands, AMeasurementRequestIsOneStepThatReachesEveryRenderSet)
{
    UndoStackOn undo;
    // A request from a dependent axis is ignored and leaves no step.
    plot->UserRequestMeasurementChange(plot->GetLeftAxes().first(), measurementB, ZDataToken::DefaultToken());
    EXPECT_EQ(undo.Steps(), 0);
    plot->UserRequestMeasurementChange(axis, measurementB, ZDataToken::DefaultToken());
    // The render set and the plot both take the new measurement, yet the user undoes them together
    // with a single step.
    ASSERT_EQ(undo.Steps(), 1);
    EXPECT_EQ(ZUndoStack::Instance()->GetMainStack()->text(0),
              QStringLiteral("ZPA Change Independent Axis from 'Uninitialized Independent Source' to ''"));
    EXPECT_TRUE(plot->GetRenderSets().first()->GetIndependentToken() == measurementB);
    EXPECT_TRUE(plot->GetIndependentDataToken() == measurementB);
    ZUndoStack::Instance()->Undo();
    EXPECT_TRUE(plot->GetIndependentDataToken() == measurementA);

    plot->UserRequestUnitChange(axis, 0);
    // The list holds just this one entry, so the measurement change and its undo reported no unit
    // to the owner.
    EXPECT_EQ(owner.units, QList<int>{0});
}

TEST_F(PlotAreaCommands, CommandsOfAPlotThatIsGoneDoNothing)
{
    UndoStackOn undo;
    ZUndoStack::Instance()->Push(
        new ZRedoUndoIndependentMeasurementChange(plot.get(), measurementB, measurementA));
    ZUndoStack::Instance()->Push(new ZRedoUndoPlotAreaUnitOfMeasureChange(plot.get(), 9, QString()));
    // The bundle is detached by hand and before the reset, since the teardown skips this once the
    // plot is gone and the axis can't be reached afterwards.
    axis->SetDataBundle(nullptr);
    plot.reset();
    // Both commands now refer to a destroyed plot and have to notice that themselves. The stack
    // still steps through them: two undos and one redo leave one command to redo.
    ZUndoStack::Instance()->Undo();
    ZUndoStack::Instance()->Undo();
    ZUndoStack::Instance()->Redo();
    EXPECT_TRUE(ZUndoStack::Instance()->CanRedo());
}

TEST_F(PlotAreaCommands, TheIndependentAxisHandsItsLabelRequestsToThePlotArea)
{
    UndoStackOn undo;
    ZDataToken newToken = measurementB;
    ZDataToken oldToken = measurementA;
    // The plot area's axis shows one measurement: nothing is added, removed
    // or replaced beside it.
    axis->SlotUserRequestAddMeasurement(nullptr, newToken);
    axis->SlotUserRequestRemoveMeasurement(nullptr, oldToken);
    axis->SlotReplaceAddedMeasurement(nullptr, newToken, oldToken, false);
    EXPECT_EQ(undo.Steps(), 0);
    EXPECT_TRUE(plot->GetIndependentDataToken() == measurementA);

    // A replacement is a change of measurement: one step, undone as one.
    axis->SlotReplaceMeasurement(nullptr, newToken, oldToken, false);
    ASSERT_EQ(undo.Steps(), 1);
    EXPECT_EQ(ZUndoStack::Instance()->GetMainStack()->text(0),
              QStringLiteral("ZPA Change Independent Axis from 'Uninitialized Independent Source' to ''"));
    EXPECT_TRUE(plot->GetIndependentDataToken() == measurementB);
    EXPECT_TRUE(plot->GetRenderSets().first()->GetIndependentToken() == measurementB);
    ZUndoStack::Instance()->Undo();
    EXPECT_TRUE(plot->GetIndependentDataToken() == measurementA);

    // Sets the unit that the undo at the end returns to.
    bundle.units[0] = 0;
    axis->SlotUserRequestUnitChange(nullptr, 1234);
    // The undone step gave way to the new one.
    ASSERT_EQ(undo.Steps(), 1);
    EXPECT_EQ(plot->GetRenderSets().first()->GetIndependentUnitType(), 1234);
    ZUndoStack::Instance()->Undo();
    EXPECT_EQ(plot->GetRenderSets().first()->GetIndependentUnitType(), 0);
}

} // namespace
