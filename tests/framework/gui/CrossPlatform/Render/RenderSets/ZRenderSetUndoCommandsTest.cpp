/*
 * Checks the undo steps of a render set by sending requests to a set on a plot, or by pushing a
 * step directly, and then walking the shared undo stack back and forth. States are compared by
 * pointer, axis range, unit, adapter chain and curve fit, so a step has to bring back the same
 * objects and not look-alikes. The recurring question is who owns a renderer, a fit or the whole
 * set while a step keeps it out of the plot, and who deletes it once the stack is cleared. Tests
 * that need recorded steps switch recording on before their first request; without it a removal is
 * final.
 */
#include "Render/UndoCommands/UndoRenderSetDeletion.h"
#include "Render/UndoCommands/ZRedoUndoRenderSetAdapterChange.h"
#include "Render/UndoCommands/ZRedoUndoRenderSetAddData.h"
#include "Render/UndoCommands/ZRedoUndoRenderSetAddRemoveCurveFit.h"
#include "Render/UndoCommands/ZRedoUndoRenderSetRemoveData.h"
#include "Render/UndoCommands/ZRedoUndoRenderSetUnitOfMeasureChange.h"
#include "Render/UndoCommands/ZRenderSetRedoUndoAddOrRemoveRenderer.h"
#include "RenderSetTestSupport.h"

#include <QPointer>
#include <QStringList>
#include <QUndoStack>
#include <functional>
#include <gtest/gtest.h>

namespace {

class RenderSetUndoCommands : public ::testing::Test, public RenderSetFixture
{
protected:
    // Leaves one set holding Position, whose two runs give two active renderers. The axis ranges
    // are set last, so whatever adding the data does to the scales, a test begins at -3 to 7 and 0
    // to 20, the numbers the undo checks expect back.
    void SetUp() override
    {
        plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
        set->makeFittingRenderers = true;
        position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}});
        velocity = AddMeasurement(QStringLiteral("Velocity"), {{"Run 1", 1}});
        set->AddDataTokenSimple(position->GetDataToken(), true);
        axis->SetUnitRange(-3.0, 7.0);
        plot->GetIndependentAxis()->SetUnitRange(0.0, 20.0);
    }

    static QUndoStack* Stack() { return ZUndoStack::Instance()->GetMainStack(); }
    // Every renderer of the set has the set as its owner and stands in one list.
    void ExpectSetOwnsItsRenderers() const
    {
        for (ZTwoDimensionDataRender* renderer : set->GetActiveRenderers() + set->GetSetAsideRenderers())
            EXPECT_EQ(renderer->GetRendererOwner(), set);
    }

    FakeRunMeasurement* position = nullptr;
    // Not part of the set after SetUp, so that a test can add it and see exactly one more
    // renderer, for its single run.
    FakeRunMeasurement* velocity = nullptr;
};

TEST_F(RenderSetUndoCommands, TheScaleMarkerLeavesTheChangeOnItsFirstRedoAndPutsItBackOnALaterOne)
{
    // The ranges to go back to are those in force at construction, here -3 to 7 and 0 to 20, so
    // the marker has to be built before the axes move.
    ZRenderSetRedoUndoAddOrRemoveRenderer marker(set, ZDataToken::DefaultToken(),
                                                 QStringLiteral("Scale Value Restoration"));
    // The change the marker follows moved both axes before it is pushed.
    axis->SetUnitRange(10.0, 50.0);
    plot->GetIndependentAxis()->SetUnitRange(5.0, 9.0);
    // QUndoStack::push calls redo() at once, when the change is already made. This first call must
    // therefore leave 10 to 50 and 5 to 9 alone.
    marker.redo();
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), 10.0);
    EXPECT_DOUBLE_EQ(plot->GetIndependentAxis()->GetMaximum(), 9.0);

    marker.undo();
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), -3.0);
    EXPECT_DOUBLE_EQ(axis->GetMaximum(), 7.0);
    EXPECT_DOUBLE_EQ(plot->GetIndependentAxis()->GetMinimum(), 0.0);
    EXPECT_DOUBLE_EQ(plot->GetIndependentAxis()->GetMaximum(), 20.0);

    // Only the second redo has something to put back: the ranges that the undo replaced, which the
    // marker must have kept by then.
    marker.redo();
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), 10.0);
    EXPECT_DOUBLE_EQ(axis->GetMaximum(), 50.0);
    EXPECT_DOUBLE_EQ(plot->GetIndependentAxis()->GetMinimum(), 5.0);
    EXPECT_DOUBLE_EQ(plot->GetIndependentAxis()->GetMaximum(), 9.0);
}

// A fit display drawn on the plot, reporting to the renderer's curve-fit
// owner from its construction on, as the program's display does.
class DrawnCurveFitItem : public PlainCurveFitItem
{
public:
    // The owner is read from the renderer during construction, so the renderer must already belong
    // to the set when an item is made. The 1 is the fit type by which RemoveCurveFit(1) finds the
    // item later.
    DrawnCurveFitItem(ZTwoDimensionDataRender* renderer, ZPlotArea* plot, ZLinearAxis* axis)
        : PlainCurveFitItem(renderer, 1, renderer->GetCurveFitOwner(), plot, axis)
    {
    }
};

TEST_F(RenderSetUndoCommands, CurveFitItemsReportThroughTheirRenderSetToThePlot)
{
    ZTwoDimensionDataRender* renderer = set->GetActiveRenderers().first();
    EXPECT_EQ(renderer->GetCurveFitOwner(), set);
    auto* item = new DrawnCurveFitItem(renderer, plot.get(), axis);
    renderer->AdoptCurveFit(item);
    item->Activate();
    item->SetActive(true);
    item->SetEnabled(false);
    // After this call the item is used only as an address to compare with the recorded notices and
    // is not dereferenced again.
    renderer->RemoveCurveFit(1);

    // Five calls are made on the renderer and the item but four notices are expected, so one of
    // the calls adds none. The order counts, since the loop compares slot by slot.
    const QList<int> expectedSlots{20, 19, 21, 22};
    // Has to stop the test on a mismatch, because the loop and the flag checks below index the
    // list up to its fourth entry.
    ASSERT_EQ(plot->fitItemNotices.size(), expectedSlots.size());
    for (int i = 0; i < expectedSlots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plot->fitItemNotices[i].slot, expectedSlots[i]);
        EXPECT_EQ(plot->fitItemNotices[i].set, set);
        EXPECT_EQ(plot->fitItemNotices[i].item, item);
    }
    EXPECT_TRUE(plot->fitItemNotices[0].flag);
    EXPECT_TRUE(plot->fitItemNotices[1].flag);
    EXPECT_FALSE(plot->fitItemNotices[2].flag);
}

TEST_F(RenderSetUndoCommands, AnUndoStepHoldingARendererSilencesItsCurveFitsUntilTheSetTakesItBack)
{
    UndoStackOn undo;
    ZTwoDimensionDataRender* renderer = set->GetActiveRenderers().first();
    auto* item = new DrawnCurveFitItem(renderer, plot.get(), axis);
    renderer->AdoptCurveFit(item);
    // Drops the notices caused by adopting the fit, so the counts below concern only what happens
    // after the removal.
    plot->fitItemNotices.clear();

    // The removal moves the renderer out of the set and into the step. Its curve-fit owner becomes
    // null, and the item loses its owner with it, which is what keeps the next Activate() from
    // reaching the plot.
    set->UserRequestRemoveMeasurement(axis, position->GetDataToken());
    ASSERT_EQ(undo.Steps(), 1);
    EXPECT_EQ(renderer->GetCurveFitOwner(), nullptr);
    EXPECT_EQ(item->GetOwner(), nullptr);
    item->Activate();
    EXPECT_TRUE(plot->fitItemNotices.isEmpty());

    Stack()->undo();
    EXPECT_EQ(renderer->GetCurveFitOwner(), set);
    EXPECT_EQ(item->GetOwner(), set);
    item->Activate();
    // The list was still empty before the undo, so a single entry shows both that the link to the
    // plot is back and that the call made while silenced was not delivered late.
    ASSERT_EQ(plot->fitItemNotices.size(), 1);
    EXPECT_EQ(plot->fitItemNotices[0].slot, 19);
}

TEST_F(RenderSetUndoCommands, WithRecordingOffARemovalDeletesTheRenderersItTook)
{
    // A QPointer turns null when its object is destroyed, which lets the test see the deletion
    // without touching a dangling pointer.
    QList<QPointer<ZTwoDimensionDataRender>> taken;
    for (ZTwoDimensionDataRender* renderer : set->GetActiveRenderers())
        taken.append(renderer);
    ASSERT_EQ(taken.size(), 2);
    // Recording has not been switched on here, so no step exists to take over the two renderers
    // and the removal itself must delete them.
    set->UserRequestRemoveMeasurement(axis, position->GetDataToken());
    for (const QPointer<ZTwoDimensionDataRender>& renderer : taken)
        EXPECT_TRUE(renderer.isNull());
    EXPECT_TRUE(set->GetActiveRenderers().isEmpty());
    EXPECT_TRUE(set->GetDataTokens().isEmpty());
}

TEST_F(RenderSetUndoCommands, UndoOfARemovalReturnsTheSameRenderersStatesAndRanges)
{
    UndoStackOn undo;
    const ZRenderSet::RendererList before = set->GetActiveRenderers();
    // Gives the two renderers different states. An undo that simply showed everything it returned
    // would pass for the first and fail for the second.
    before[1]->SetShowRenderer(false);
    set->UserRequestRemoveMeasurement(axis, position->GetDataToken());
    ASSERT_EQ(undo.Steps(), 1);
    EXPECT_TRUE(set->GetActiveRenderers().isEmpty());
    // Moves the axis after the step was recorded. The undo must bring back -3 to 7 from its own
    // record, not keep 100 to 200.
    axis->SetUnitRange(100.0, 200.0);

    Stack()->undo();
    // The lists hold pointers, so equality means the same renderer objects in the same order.
    EXPECT_EQ(set->GetActiveRenderers(), before);
    EXPECT_TRUE(before[0]->showRenderer);
    EXPECT_FALSE(before[1]->showRenderer);
    EXPECT_TRUE(before[0]->active);
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), -3.0);
    EXPECT_DOUBLE_EQ(axis->GetMaximum(), 7.0);
    EXPECT_TRUE(set->ContainsToken(position->GetDataToken()));
    ExpectSetOwnsItsRenderers();

    // A second round trip, because the redo has to take the renderers from the set again, and the
    // next undo must find them in the step once more.
    Stack()->redo();
    EXPECT_TRUE(set->GetActiveRenderers().isEmpty());
    Stack()->undo();
    EXPECT_EQ(set->GetActiveRenderers(), before);
}

TEST_F(RenderSetUndoCommands, AddingAMeasurementAndUndoingGivesTheSameRenderersBackOnRedo)
{
    UndoStackOn undo;
    set->AddDataSet(velocity->GetDataToken());
    ASSERT_EQ(undo.Steps(), 1);
    ASSERT_EQ(set->GetActiveRenderers().size(), 3);
    ZTwoDimensionDataRender* added = set->GetActiveRenderers().last();
    // Counted after the add so that the redo can be shown to build no new data bundle, as it would
    // if it made a fresh renderer in place of the kept one.
    const int bundlesMade = set->bundles.size();

    Stack()->undo();
    EXPECT_EQ(set->GetActiveRenderers().size(), 2);
    EXPECT_FALSE(set->ContainsToken(velocity->GetDataToken()));
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), -3.0);

    Stack()->redo();
    ASSERT_EQ(set->GetActiveRenderers().size(), 3);
    EXPECT_EQ(set->GetActiveRenderers().last(), added);
    EXPECT_EQ(set->bundles.size(), bundlesMade);
    EXPECT_TRUE(set->ContainsToken(velocity->GetDataToken()));
    ExpectSetOwnsItsRenderers();
}

TEST_F(RenderSetUndoCommands, ADataSetDeletedWhileHeldGoesBackToTheMatchingList)
{
    UndoStackOn undo;
    const ZRenderSet::RendererList before = set->GetActiveRenderers();
    set->UserRequestRemoveMeasurement(axis, position->GetDataToken());
    // The request pushes a parent command whose first child is the one that holds the renderers.
    // The cast is unchecked, so this line depends on that child staying first.
    auto* command = static_cast<const ZRenderSetRedoUndoAddOrRemoveRenderer*>(Stack()->command(0)->child(0));
    ASSERT_EQ(command->GetHeldRenderers().size(), 2);

    // The renderers tell their holder, as the data store's events make them.
    ITwoDimensionDataRendererOwner* holder = before[0]->GetRendererOwner();
    // While a step holds a renderer, the renderer's owner is no longer the set. Notices about its
    // data set therefore go to the holder, and the command's two lists show the result.
    ASSERT_NE(holder, set);
    EXPECT_TRUE(holder->RendererDataSetDeleted(before[0]));
    EXPECT_TRUE(holder->RendererDataSetDeleted(before[1]));
    // Both renderers were just reported deleted, and this takes back the second one. The step is
    // left with the second as held and the first as held with its data set deleted.
    holder->RendererDataSetUndeleted(before[1]);
    EXPECT_EQ(command->GetHeldRenderers(), ZRenderSet::RendererList{before[1]});
    EXPECT_EQ(command->GetHeldDeletedRenderers(), ZRenderSet::RendererList{before[0]});

    // Each of the step's two lists goes to its counterpart in the set: the usable renderer becomes
    // active again, while the one without a data set is set aside to wait for it.
    Stack()->undo();
    EXPECT_EQ(set->GetActiveRenderers(), ZRenderSet::RendererList{before[1]});
    EXPECT_EQ(set->GetSetAsideRenderers(), ZRenderSet::RendererList{before[0]});
    ExpectSetOwnsItsRenderers();
}

TEST_F(RenderSetUndoCommands, AnAddedRunDeletedWhileHeldIsHandedBackOnRedoOrDeletedWithTheStep)
{
    struct Case
    {
        const char* name;
        bool redo;
    };
    // Both cases start with an undone add whose renderer then loses its data set while the step
    // holds it. They differ in what ends the step's hold: handing the renderer back, or the end of
    // the step itself.
    const Case cases[] = {{"redo", true}, {"stack cleared", false}};
    for (const Case& c : cases) {
        UndoStackOn undo;
        set->AddDataSet(velocity->GetDataToken());
        const QPointer<ZTwoDimensionDataRender> added = set->GetActiveRenderers().last();
        // Undoing the add moves the new renderer into the step, which is what makes it held in the
        // lines that follow.
        Stack()->undo();
        auto* command =
            static_cast<const ZRenderSetRedoUndoAddOrRemoveRenderer*>(Stack()->command(0)->child(0));
        ASSERT_EQ(command->GetHeldRenderers(), ZRenderSet::RendererList{added.data()}) << c.name;
        EXPECT_TRUE(added->GetRendererOwner()->RendererDataSetDeleted(added));
        EXPECT_EQ(command->GetHeldDeletedRenderers(), ZRenderSet::RendererList{added.data()}) << c.name;
        if (c.redo) {
            Stack()->redo();
            EXPECT_EQ(set->GetSetAsideRenderers(), ZRenderSet::RendererList{added.data()}) << c.name;
            EXPECT_EQ(added->GetRendererOwner(), set) << c.name;
            EXPECT_TRUE(set->ContainsToken(velocity->GetDataToken())) << c.name;
            Stack()->undo();
        } else {
            // Clearing a QUndoStack deletes its commands. The step is the only holder at this
            // point, so the renderer has to go with it even though it sits in the list for deleted
            // data sets.
            Stack()->clear();
            EXPECT_TRUE(added.isNull()) << c.name;
        }
        ExpectSetOwnsItsRenderers();
        // Leave the set as it was for the next case.
        set->RemoveDataTokenAndNotify(velocity->GetDataToken());
        for (ZTwoDimensionDataRender* renderer : set->GetSetAsideRenderers())
            delete renderer;
    }
}

TEST_F(RenderSetUndoCommands, ClearingTheStackInEveryStateLeavesEveryRendererOneOwner)
{
    struct Case
    {
        const char* name;
        // A stage rather than a plain count: 0 leaves both steps done, 1 undoes the removal, and 2
        // undoes it and then redoes it.
        int undos;
        bool deleteOneWhileHeld;
    };
    const Case cases[] = {
        {"done", 0, false}, {"undone", 1, false}, {"redone", 2, false}, {"one destroyed", 0, true}};
    for (const Case& c : cases) {
        UndoStackOn undo;
        set->AddDataSet(velocity->GetDataToken());
        set->UserRequestRemoveMeasurement(axis, position->GetDataToken());
        if (c.undos >= 1)
            Stack()->undo();
        if (c.undos >= 2)
            Stack()->redo();
        if (c.deleteOneWhileHeld) {
            // Index 1 is the removal, since the add was pushed first at index 0. Its child holds
            // the two Position renderers.
            auto* command =
                static_cast<const ZRenderSetRedoUndoAddOrRemoveRenderer*>(Stack()->command(1)->child(0));
            ASSERT_FALSE(command->GetHeldRenderers().isEmpty()) << c.name;
            // Destroys a held renderer from outside. The step must drop it from its list, going
            // from two to one, or clearing the stack below would delete it a second time.
            delete command->GetHeldRenderers().first();
            EXPECT_EQ(command->GetHeldRenderers().size(), 1) << c.name;
        }
        Stack()->clear();
        ExpectSetOwnsItsRenderers();
        // Put the measurement back for the next case.
        if (!set->ContainsToken(position->GetDataToken()))
            set->AddDataTokenSimple(position->GetDataToken(), true);
        // Velocity is taken out so that the next pass can add it anew. Recording is still on here,
        // so this removal is itself recorded as a step.
        if (set->ContainsToken(velocity->GetDataToken()))
            set->UserRequestRemoveMeasurement(axis, velocity->GetDataToken());
    }
}

// There is nothing to assert: the test passes when undo, redo and the deletion of the step all get
// by without the set they were made for.
TEST_F(RenderSetUndoCommands, ACommandWhoseSetIsGoneDoesNothing)
{
    UndoStackOn undo;
    set->UserRequestRemoveMeasurement(axis, position->GetDataToken());
    // The set is taken off the plot before it is deleted, so that the plot is not left listing a
    // destroyed set.
    plot->RemoveRenderSet(set);
    delete set;
    set = nullptr;
    Stack()->undo();
    Stack()->redo();
    Stack()->clear();
}

TEST_F(RenderSetUndoCommands, UnitChangesAreStepsOfTheirOwnThatRestoreTheAxes)
{
    UndoStackOn undo;
    // The unit to return to is already known after construction, before the step is pushed, as the
    // check on 0x200 shows.
    auto* first = new ZRedoUndoRenderSetUnitOfMeasureChange(set, 0x201, QStringLiteral("cm"));
    EXPECT_EQ(first->GetPreviousUnitType(), 0x200);
    ZUndoStack::Instance()->Push(first);
    axis->SetUnitRange(50.0, 60.0);
    // Built after the axis moved to 50 to 60, so this step's undo has to give back that range,
    // while the first step's undo gives back -3 to 7.
    ZUndoStack::Instance()->Push(new ZRedoUndoRenderSetUnitOfMeasureChange(set, 0x202, QStringLiteral("mm")));
    EXPECT_EQ(undo.Steps(), 2);
    EXPECT_EQ(axisBundle.units[1], 0x202);
    // QUndoStack does not try to merge commands whose id is -1, so consecutive unit changes remain
    // separate steps.
    EXPECT_EQ(first->id(), -1);
    // Only the beginning and the end of the text are checked. The name of the previous unit stands
    // between them and is left open.
    EXPECT_TRUE(Stack()->command(0)->text().startsWith(
        QStringLiteral("ZRS Change Dependent Axis Unit of Measure for 'Position' from '")));
    EXPECT_TRUE(Stack()->command(0)->text().endsWith(QStringLiteral("' to 'cm'")));

    // Undoing in turn goes from 0x202 to 0x201 with a minimum of 50, and then to 0x200 with -3 to
    // 7. Each step restores the unit and range from just before it.
    Stack()->undo();
    EXPECT_EQ(axisBundle.units[1], 0x201);
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), 50.0);
    Stack()->undo();
    EXPECT_EQ(axisBundle.units[1], 0x200);
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), -3.0);
    EXPECT_DOUBLE_EQ(axis->GetMaximum(), 7.0);
}

TEST_F(RenderSetUndoCommands, TextsNameWhatTheRepositoryKnows)
{
    // A freshly made id matches no measurement of the fixture, so the text can only use the name
    // passed in, Speed, and gives no data set count.
    const ZDataToken unknown(QUuid::createUuid(), QUuid(), 1000, 0x200);
    FakeNamedRun* run = position->runs.front().get();
    struct Case
    {
        ZDataToken token;
        QString name;
        QString text;
    };
    // Position has two runs, hence "2 Data Sets"; a token for a single run names that run instead.
    const Case cases[] = {
        {position->GetDataToken(), "Position", "ZRS Render Set Removing Data For Position, 2 Data Sets"},
        {unknown, "Speed", "ZRS Render Set Removing Speed"},
        {position->RunToken(run), "Position", "ZRS Render Set Removing Position, Data Set Run 1 ONLY"},
    };
    for (const Case& c : cases) {
        // Both steps are locals that are never pushed; only their texts are read.
        ZRedoUndoRenderSetRemoveData remove(set, c.token, c.name);
        ZRedoUndoRenderSetAddData add(set, c.token, c.name);
        EXPECT_EQ(remove.text(), c.text);
        EXPECT_EQ(add.text(), c.text);
    }
}

// A plot whose owner keeps a list of the runs to show.
class ListingPlotArea : public RenderSetPlotArea
{
public:
    explicit ListingPlotArea(IPlotAreaOwner* owner) : RenderSetPlotArea(owner) {}
    bool GetAvailableDataSets(ZAvailableDataSetList& items) override
    {
        // The list is copied out, so emptying the member later does not change what a caller has
        // already read.
        items = listed;
        return true;
    }
    ZAvailableDataSetList listed;
};

TEST_F(RenderSetUndoCommands, AddedDataFollowTheOwnersListReadWhenTheStepWasBuilt)
{
    ListingPlotArea listing(&owner);
    listing.SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    FakeBundleRenderSet* listed = new FakeBundleRenderSet(&listing);
    listing.AddRenderSet(listed);
    FakeRunMeasurement* force =
        AddMeasurement(QStringLiteral("Force"), {{"Run 1", 1}, {"Run 2", 1}, {"Run 3", 1}});
    ZAvailableDataSetListItem item;
    item.name = QStringLiteral("Run 2");
    listing.listed = {item};

    // The constructor is the moment at which the plot's list is read. Clearing the list before the
    // push proves it, because a step that read it in redo() would find it empty.
    auto* step = new ZRedoUndoRenderSetAddData(listed, force->GetDataToken(), QStringLiteral("Force"));
    listing.listed.clear();
    ZUndoStack::Instance()->Push(step);
    // Force has three runs, but the list names only Run 2, so exactly one renderer is expected
    // even though the plot is set to show everything.
    ASSERT_EQ(listed->GetActiveRenderers().size(), 1);
    EXPECT_EQ(
        force->GetDataSetInfo(listed->GetActiveRenderers().first()->GetToken().GetDataSetID())->GetName(),
        QStringLiteral("Run 2"));
}

// What a user can see of a set and its plot, for comparing states.
struct SetState
{
    // Renderers and fits are kept as pointers, so two states are equal only when they contain the
    // very same objects in the same order.
    ZRenderSet::RendererList active;
    ZRenderSet::RendererList setAside;
    QList<bool> shown;
    QList<ZDataToken> measurements;
    int unit = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    bool onPlot = false;
    bool reacting = false;
    QStringList adapters;
    QList<QVector<ZCurveFitDisplayItem*>> fits;
    bool fitsShown = false;

    // A field added to the struct must be added here and in the capture lambda as well, or a step
    // that fails to restore it goes unnoticed. The doubles are compared exactly, which works
    // because steps put back stored ranges.
    bool operator==(const SetState& other) const
    {
        return active == other.active && setAside == other.setAside && shown == other.shown &&
               measurements == other.measurements && unit == other.unit && minimum == other.minimum &&
               maximum == other.maximum && onPlot == other.onPlot && reacting == other.reacting &&
               adapters == other.adapters && fits == other.fits && fitsShown == other.fitsShown;
    }
};

// The adapter chain of a renderer's input (1 the dependent), one entry per adapter.
QStringList Adapters(ZTwoDimensionDataRender* renderer, int input = 1)
{
    QStringList entries;
    auto* bundle = dynamic_cast<FakeRendererDataBundle*>(renderer->GetDataBundle());
    // A renderer with another kind of bundle gives the same empty list as one without adapters.
    if (!bundle)
        return entries;
    // An offset of 4 whose third parameter is "new" becomes "1007:4,0,new". The three parameters
    // go into one arg() call, which fills them in a single pass, so a percent sign inside one is
    // not taken for a placeholder.
    for (const ZDataAdapterDescriptor& descriptor : bundle->adapterChain[input])
        entries.append(QStringLiteral("%1:%2,%3,%4")
                           .arg(descriptor.type)
                           .arg(descriptor.parameter1.toString(), descriptor.parameter2.toString(),
                                descriptor.parameter3.toString()));
    return entries;
}

TEST_F(RenderSetUndoCommands, EachStepUndoesAndRedoesToTheSameState)
{
    // Reads the live set each time it is called. The shown flags, adapters and fits are gathered
    // from active renderers only; those set aside are compared by pointer alone.
    const auto capture = [this] {
        SetState state;
        state.active = set->GetActiveRenderers();
        state.setAside = set->GetSetAsideRenderers();
        for (ZTwoDimensionDataRender* renderer : state.active) {
            state.shown.append(renderer->showRenderer);
            state.adapters += Adapters(renderer);
            state.fits.append(renderer->GetCurveFitItems());
        }
        state.fitsShown = plot->GetRendererDefaults().GetShowCurveFits();
        state.measurements = set->GetDataTokens();
        state.unit = axisBundle.units[1];
        state.minimum = axis->GetMinimum();
        state.maximum = axis->GetMaximum();
        state.onPlot = plot->GetRenderSets().contains(set);
        state.reacting = set->AreReactionsEnabled();
        return state;
    };
    ZDataAdapterDescriptor offset = ZDataAdapterDescriptor::MakeOffsetAdapterDescriptor(2.5);
    offset.parameter3 = QStringLiteral("kept");
    // A fit of type 2 that the removal takes away.
    set->GetActiveRenderers().first()->AddCurveFit(2, false, false);
    struct Case
    {
        const char* name;
        std::function<void()> request;
    };
    // The requests are stored and run later, one per pass, and they capture by reference. Each
    // pass ends undone, so all of them start from the same state and need no cleanup.
    const Case cases[] = {
        {"deletion", [&] { ZUndoStack::Instance()->Push(new UndoRenderSetDeletion(plot.get(), set)); }},
        {"add data", [&] { set->AddDataSet(velocity->GetDataToken()); }},
        {"add one run", [&] { set->AddDataSet(velocity->RunToken(velocity->runs.front().get())); }},
        {"remove data", [&] { set->UserRequestRemoveMeasurement(axis, position->GetDataToken()); }},
        {"unit",
         [&] {
             ZUndoStack::Instance()->Push(new ZRedoUndoRenderSetUnitOfMeasureChange(set, 0x201, QString()));
         }},
        {"adapter", [&] { set->UserRequestAdapterChange(offset); }},
        {"dependent change",
         [&] { set->UserRequestDependentMeasurementChange(velocity->GetDataToken(), false); }},
        {"add curve fit", [&] { set->RequestCurveFitChange(5, true, false); }},
        {"remove curve fit", [&] { set->RequestCurveFitChange(2, false, false); }},
        {"curve-fit visibility",
         [&] { set->RequestCurveFitVisibility(!plot->GetRendererDefaults().GetShowCurveFits()); }},
    };
    for (const Case& c : cases) {
        UndoStackOn undo;
        const SetState before = capture();
        c.request();
        ASSERT_EQ(undo.Steps(), 1) << c.name;
        const SetState after = capture();
        // Without this check, a request that changed nothing would pass the undo comparisons below
        // for free.
        EXPECT_FALSE(after == before) << c.name;
        Stack()->undo();
        EXPECT_TRUE(capture() == before) << c.name;
        // The second undo catches a step that records its starting state only once, or gives up
        // what it kept after the first round.
        Stack()->redo();
        EXPECT_TRUE(capture() == after) << c.name;
        Stack()->undo();
        EXPECT_TRUE(capture() == before) << c.name;
        ExpectSetOwnsItsRenderers();
    }
}

TEST_F(RenderSetUndoCommands, AnAdapterChangeKeepsAllThreeParametersAndUndoesToTheChainItFound)
{
    constexpr int kOffset = 1007;
    ZDataAdapterDescriptor existing = ZDataAdapterDescriptor::MakeOffsetAdapterDescriptor(1.0);
    existing.parameter3 = QStringLiteral("old");
    ZDataAdapterDescriptor change = ZDataAdapterDescriptor::MakeOffsetAdapterDescriptor(4.0);
    change.parameter3 = QStringLiteral("new");
    // Carries the same parameters as the plain change but with the SetParameters action, and is
    // used where the chain already has an adapter.
    ZDataAdapterDescriptor setOnly = change;
    setOnly.action = ZDataAdapterDescriptor::SetParameters;
    const ZDataAdapterDescriptor remove = ZDataAdapterDescriptor::MakeAdapterDescriptorForType(kOffset);
    struct Case
    {
        const char* name;
        int input;
        bool hadAdapter;
        ZDataAdapterDescriptor request;
        QStringList afterRedo;
        QStringList afterUndo;
    };
    // Input 1 is the dependent side and 0 the independent one. A set on the chain "1007:1,0,old"
    // must give "1007:4,0,new" and return to the old entry on undo, third parameter included; an
    // add returns to an empty chain.
    const Case cases[] = {
        {"add", 1, false, change, {"1007:4,0,new"}, {}},
        {"set", 1, true, setOnly, {"1007:4,0,new"}, {"1007:1,0,old"}},
        {"remove", 1, true, remove, {}, {"1007:1,0,old"}},
        {"independent add", 0, false, change, {"1007:4,0,new"}, {}},
        {"independent set", 0, true, setOnly, {"1007:4,0,new"}, {"1007:1,0,old"}},
    };
    const auto expectChains = [this](int input, const QStringList& chain, const char* name) {
        for (ZTwoDimensionDataRender* renderer : set->GetActiveRenderers()) {
            EXPECT_EQ(Adapters(renderer, input), chain) << name;
            // 1 - input is the other side, which the change must leave without adapters.
            EXPECT_TRUE(Adapters(renderer, 1 - input).isEmpty()) << name;
        }
    };
    for (const Case& c : cases) {
        UndoStackOn undo;
        for (ZTwoDimensionDataRender* renderer : set->GetActiveRenderers()) {
            auto* bundle = dynamic_cast<FakeRendererDataBundle*>(renderer->GetDataBundle());
            ASSERT_NE(bundle, nullptr);
            // The chains are reset directly in the bundles, outside the undo stack, so the step
            // counted below is the only one.
            bundle->adapterChain[0].clear();
            bundle->adapterChain[1].clear();
            if (c.hadAdapter)
                bundle->ApplyAdapterDescriptor(c.input, existing);
        }
        // Goes through the plot and not the set: the axis passed in decides which input is
        // changed.
        plot->UserRequestAdapterChange(c.input == 0 ? plot->GetIndependentAxis() : axis, c.request);
        ASSERT_EQ(undo.Steps(), 1) << c.name;
        EXPECT_EQ(Stack()->text(0),
                  c.input == 0 ? QStringLiteral("!Adapter Change!") : QStringLiteral("Adapter Change"));
        expectChains(c.input, c.afterRedo, c.name);
        Stack()->undo();
        expectChains(c.input, c.afterUndo, c.name);
        Stack()->redo();
        expectChains(c.input, c.afterRedo, c.name);
    }
}

TEST_F(RenderSetUndoCommands, ADeletedSetIsOwnedByTheStepUntilItIsUndone)
{
    struct Case
    {
        const char* name;
        bool undone;
        bool setSurvives;
    };
    // The order matters, since the second case destroys the set and leaves none for a case after
    // it.
    const Case cases[] = {{"undone", true, true}, {"done", false, false}};
    for (const Case& c : cases) {
        UndoStackOn undo;
        auto* step = new UndoRenderSetDeletion(plot.get(), set);
        EXPECT_EQ(step->text(), QStringLiteral("ZRS Render Set Deletion"));
        ZUndoStack::Instance()->Push(step);
        EXPECT_FALSE(plot->GetRenderSets().contains(set)) << c.name;
        EXPECT_TRUE(step->OwnsRenderSet()) << c.name;
        // The set is off the plot but still alive, because the step owns it now, so its renderers
        // can be reached. They are hidden until the undo.
        const QPointer<ZTwoDimensionDataRender> renderer = set->GetActiveRenderers().first();
        EXPECT_FALSE(renderer->showRenderer) << c.name;
        if (c.undone) {
            Stack()->undo();
            EXPECT_TRUE(renderer->showRenderer) << c.name;
        }
        // Deletes the step. If it still owns the set, the set and its renderers go too; after an
        // undo the set belongs to the plot again and survives.
        Stack()->clear();
        EXPECT_EQ(!renderer.isNull(), c.setSurvives) << c.name;
        if (!c.setSurvives)
            set = nullptr;
    }
}

} // namespace

TEST_F(RenderSetUndoCommands, ARemovedCurveFitComesBackAsTheSameItemAndGoesWithTheStepThatKeepsIt)
{
    struct Case
    {
        const char* name;
        bool recording;
        bool undone;
        bool aliveAfterClear;
    };
    const Case cases[] = {
        {"recording off", false, false, false},
        {"done, then cleared", true, false, false},
        {"undone, then cleared", true, true, true},
    };
    for (const Case& c : cases) {
        // The stack is managed by hand here because each pass must destroy it before checking
        // which fits are left.
        ZUndoStack::Initialize(c.recording);
        ZTwoDimensionDataRender* renderer = set->GetActiveRenderers().first();
        QPointer<ZCurveFitDisplayItem> item = renderer->AddCurveFit(2, false, false);
        ZCurveFitDisplayItem* other = renderer->AddCurveFit(3, false, false);
        set->RequestCurveFitChange(2, false, false);
        EXPECT_EQ(renderer->GetCurveFitItems(), QVector<ZCurveFitDisplayItem*>{other}) << c.name;
        if (c.recording) {
            ASSERT_FALSE(item.isNull()) << c.name;
            EXPECT_TRUE(renderer->GetCurveFitsSetAside().contains(item)) << c.name;
        }
        if (c.undone) {
            Stack()->undo();
            // The fit that comes back is appended. The renderer had type 2 before type 3, and
            // after the undo it has them the other way round.
            EXPECT_EQ(renderer->GetCurveFitItems(), (QVector<ZCurveFitDisplayItem*>{other, item})) << c.name;
            EXPECT_TRUE(renderer->GetCurveFitsSetAside().isEmpty()) << c.name;
        }
        // Takes the steps down with the stack. A fit whose removal is still done dies with its
        // step, while one that was put back belongs to the renderer and stays.
        ZUndoStack::DestroyInstance();
        EXPECT_EQ(!item.isNull(), c.aliveAfterClear) << c.name;
        EXPECT_TRUE(renderer->GetCurveFitsSetAside().isEmpty()) << c.name;
        // Only the undone case still has a fit of type 2; in the others this call finds nothing to
        // remove.
        renderer->RemoveCurveFit(2);
        renderer->RemoveCurveFit(3);
    }
}

TEST_F(RenderSetUndoCommands, AnAddedCurveFitStepMovesOnlyTheFitsItMade)
{
    UndoStackOn undo;
    ZTwoDimensionDataRender* first = set->GetActiveRenderers().at(0);
    ZTwoDimensionDataRender* second = set->GetActiveRenderers().at(1);
    // Switched off before the request, because the step picks its renderers when it is built.
    second->active = false;
    ZCurveFitDisplayItem* earlier = first->AddCurveFit(2, false, false);
    // Adds a second fit of a type the renderer already has. The undo must then go by the item it
    // made and not by the type, or it would take the earlier fit as well.
    set->RequestCurveFitChange(2, true, false);
    ASSERT_EQ(first->GetCurveFitItems().size(), 2);
    ZCurveFitDisplayItem* made = first->GetCurveFitItems().at(1);
    // Only renderers active when the step was built take part.
    EXPECT_TRUE(second->GetCurveFitItems().isEmpty());
    Stack()->undo();
    EXPECT_EQ(first->GetCurveFitItems(), QVector<ZCurveFitDisplayItem*>{earlier});
    Stack()->redo();
    EXPECT_EQ(first->GetCurveFitItems(), (QVector<ZCurveFitDisplayItem*>{earlier, made}));
}

TEST_F(RenderSetUndoCommands, ARendererDestroyedWhileAStepKeepsItsFitTakesTheFitAlong)
{
    UndoStackOn undo;
    ZTwoDimensionDataRender* renderer = set->GetActiveRenderers().first();
    QPointer<ZCurveFitDisplayItem> item = renderer->AddCurveFit(4, false, false);
    set->RequestCurveFitChange(4, false, false);
    ASSERT_FALSE(item.isNull());
    // The removed fit is kept by its renderer on the step's behalf, so deleting the renderer
    // destroys it. The step must notice that both are gone, since it is still undone, redone and
    // cleared below.
    delete renderer;
    EXPECT_TRUE(item.isNull());
    Stack()->undo();
    Stack()->redo();
    Stack()->clear();
}

TEST_F(RenderSetUndoCommands, ARepeatedDataSetDeletedNoticeLeavesTheRendererSetAsideWithTheFitsAStepKeeps)
{
    UndoStackOn undo;
    ZTwoDimensionDataRender* renderer = set->GetActiveRenderers().first();
    QPointer<ZCurveFitDisplayItem> item = renderer->AddCurveFit(2, false, false);
    set->RequestCurveFitChange(2, false, false);
    // Here the curve-fit step is the top-level command and not a child of one. The pointer remains
    // usable after the undo, because the stack keeps undone commands until a new push or a clear.
    auto* step = dynamic_cast<const ZRedoUndoRenderSetAddRemoveCurveFit*>(Stack()->command(0));
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->GetHeldCurveFits(), QList<ZCurveFitDisplayItem*>{item.data()});

    // A notice that comes again while the renderer waits for its data set
    // changes nothing: the set still holds and owns it.
    for (int notice = 1; notice <= 2; ++notice) {
        EXPECT_TRUE(set->RendererDataSetDeleted(renderer)) << notice;
        EXPECT_EQ(set->GetSetAsideRenderers(), ZRenderSet::RendererList{renderer}) << notice;
        EXPECT_FALSE(set->GetActiveRenderers().contains(renderer)) << notice;
        EXPECT_EQ(renderer->GetRendererOwner(), set) << notice;
    }
    // Setting the renderer aside, even twice, must not drop the fit that the step may still have
    // to put back.
    EXPECT_EQ(renderer->GetCurveFitsSetAside(), QVector<ZCurveFitDisplayItem*>{item.data()});

    // The data set comes back, told as the renderer tells it (to its owner):
    // the renderer is active again, and undoing the removal puts the very
    // same fit back in it.
    ITwoDimensionDataRendererOwner* owner = renderer->GetRendererOwner();
    ASSERT_NE(owner, nullptr);
    owner->RendererDataSetUndeleted(renderer);
    EXPECT_TRUE(set->GetActiveRenderers().contains(renderer));
    EXPECT_TRUE(set->GetSetAsideRenderers().isEmpty());
    Stack()->undo();
    EXPECT_EQ(renderer->GetCurveFitItems(), QVector<ZCurveFitDisplayItem*>{item.data()});
    // Once the fit is back in the renderer the step must let go of it, or clearing the stack would
    // destroy a fit in use.
    EXPECT_TRUE(step->GetHeldCurveFits().isEmpty());
    ExpectSetOwnsItsRenderers();
}

TEST_F(RenderSetUndoCommands, APlotCurveFitRequestIsOneStepOverTheMenuStateAndEveryActiveRenderer)
{
    UndoStackOn undo;
    ZCurveFitUpdate update;
    update.curveFitType = 1;
    update.add = true;
    update.selections.enabled = true;
    update.selections.checked.insert(0, true);
    // Taken before the request, which replaces the plot's selections with those of the update.
    const ZCurveFitSelections before = plot->GetCurveFitSelections();
    plot->UpdateCurveFit(update);
    // The menu state and the fits of both active renderers change together, so one undo has to
    // reverse all of it.
    ASSERT_EQ(undo.Steps(), 1);
    EXPECT_EQ(Stack()->text(0), QStringLiteral("ZPA Add Curve Fit: %1").arg(plot->GetCurveFitName(1)));
    EXPECT_EQ(plot->GetCurveFitSelections(), update.selections);
    for (ZTwoDimensionDataRender* renderer : set->GetActiveRenderers())
        EXPECT_EQ(renderer->CurveFits().OfType(1).size(), 1);
    Stack()->undo();
    EXPECT_EQ(plot->GetCurveFitSelections(), before);
    for (ZTwoDimensionDataRender* renderer : set->GetActiveRenderers())
        EXPECT_TRUE(renderer->GetCurveFitItems().isEmpty());
}

TEST_F(RenderSetUndoCommands, UndoingACurveFitVisibilityRequestPutsBackThePlotsValue)
{
    struct Case
    {
        const char* name;
        bool before;
        bool show;
        const char* text;
    };
    // The third case asks for the value the plot already has. It is still recorded as a step, and
    // its undo must give back the stored false; an undo that merely inverted the request would
    // show the fits.
    const Case cases[] = {
        {"hide shown fits", true, false, "ZPA Hide Curvefits for active data"},
        {"show hidden fits", false, true, "ZPA Show Curvefits for active data"},
        {"hide hidden fits", false, false, "ZPA Hide Curvefits for active data"},
    };
    for (const Case& c : cases) {
        UndoStackOn undo;
        // Set directly on the defaults, so this preparation does not count as a step.
        plot->GetRendererDefaults().SetShowCurveFits(c.before);
        plot->SetCurveFitsShownForActiveData(c.show);
        ASSERT_EQ(undo.Steps(), 1) << c.name;
        EXPECT_EQ(Stack()->text(0), QString::fromLatin1(c.text)) << c.name;
        EXPECT_EQ(plot->GetRendererDefaults().GetShowCurveFits(), c.show) << c.name;
        Stack()->undo();
        EXPECT_EQ(plot->GetRendererDefaults().GetShowCurveFits(), c.before) << c.name;
    }
}
