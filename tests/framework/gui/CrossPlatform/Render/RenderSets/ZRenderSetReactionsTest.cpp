/*
 * Exercises how a render set responds to events from its measurements, runs, bundles and
 * renderers, and to show and lock requests from a run menu. Most tests first show a two-run
 * measurement, then switch the plot to the behavior under test, trigger one event and read back
 * which runs have renderers, which are shown and what the plot was told. The undo tests switch the
 * undo stack on only after the setup, so that just the steps of the request are counted. The later
 * tests cover the independent measurement and the grid that follows a selected renderer's axis.
 */
#include "Render/RenderSets/ZRenderSet.h"

#include "DataBundles/ZInputDataSetDeletedEventArgs.h"
#include "Render/UndoCommands/ZRedoUndoRendererVisibilityChange.h"
#include "RenderSetTestSupport.h"

#include <gtest/gtest.h>

namespace {

class RenderSetReactionsTest : public ::testing::Test, public RenderSetFixture
{
protected:
    // A measurement shown with runs "Run 1" and "Run 2" (all shown).
    FakeRunMeasurement* ShowPosition(int behavior)
    {
        // ShowAll has to be in force while the token is added, so that both runs get renderers.
        // Under ShowLatestOnly only the newest run would get one. The requested behavior is set
        // afterwards, and the notices are cleared so that tests compare only what follows.
        plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
        FakeRunMeasurement* position =
            AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}});
        set->AddDataTokenSimple(position->GetDataToken(), true);
        plot->SetBehaviorWhenNewDataSetAdded(behavior);
        plot->notices.clear();
        return position;
    }
};

// ---- new data sets of a watched source -----------------------------------------------

TEST_F(RenderSetReactionsTest, NewRunUnderLatestOnlyHidesUnlockedRunsAndShowsItself)
{
    FakeRunMeasurement* position = ShowPosition(ZRenderSet::ShowLatestOnly);
    // Locking Run 1 separates the two outcomes: it stays shown although it is older, while the
    // unlocked Run 2 is hidden when Run 3 arrives.
    RendererOf(position, QStringLiteral("Run 1"))->SetLockRenderer(true);

    position->AddRun(QStringLiteral("Run 3"), 1, true);

    EXPECT_EQ(ActiveRunNames(position), (QStringList{"Run 1", "Run 2", "Run 3"}));
    EXPECT_EQ(ShownRunNames(position), (QStringList{"Run 1", "Run 3"}));
    // Compared as a whole list, so an additional, missing or reordered notice fails the test.
    EXPECT_EQ(plot->notices, (QList<int>{8, -8, 7}));
    ASSERT_EQ(owner.newDataSets.size(), 1);
    EXPECT_EQ(owner.newDataSets.first().GetDataSetID(), position->runs.back()->id);
}

TEST_F(RenderSetReactionsTest, NewRunUnderShowAllKeepsEarlierRunsShown)
{
    // No run has to be hidden for the new one here, so notice 8, which the latest-only case
    // expects, must be absent.
    FakeRunMeasurement* position = ShowPosition(ZRenderSet::ShowAll);

    position->AddRun(QStringLiteral("Run 3"), 2, true);

    EXPECT_EQ(ShownRunNames(position), (QStringList{"Run 1", "Run 2", "Run 3"}));
    EXPECT_FALSE(plot->notices.contains(8));
}

// One kind of new data set and where it should end up. The group is given to the new run, and
// accepted sets whether the plot area takes new data sets itself. The last two fields are the
// expected outcome.
struct GroupCase
{
    const char* name;
    int group;
    bool accepted;
    // Counted on top of the renderer that Run 1 already has, so 1 means two active renderers in
    // the end.
    int renderersAdded;
    // The groups the plot area recorded as handed over, empty when the set dealt with the data set
    // or ignored it.
    QList<int> handedOver;
};

class RenderSetNewDataSetTest : public ::testing::TestWithParam<GroupCase>, public RenderSetFixture
{
};

TEST_P(RenderSetNewDataSetTest, NewDataSetGoesToRendererOwnerOrNowhereByGroup)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}});
    set->AddDataTokenSimple(position->GetDataToken(), true);
    plot->acceptNewDataSets = GetParam().accepted;

    position->AddRun(QStringLiteral("New"), GetParam().group, true);

    EXPECT_EQ(set->GetActiveRenderers().size(), 1 + GetParam().renderersAdded);
    EXPECT_EQ(plot->handedOverGroups, GetParam().handedOver);
}

// Group 4 is handed over even though the plot accepts data sets: the set stays at 1 + 0 renderers
// and the list is {4}. Group 1536 also adds no renderer but leaves the list empty, so it is
// dropped. In the last case an ordinary group 1 run is handed over because accepted is false.
INSTANTIATE_TEST_SUITE_P(
    Groups, RenderSetNewDataSetTest,
    ::testing::Values(GroupCase{"Run", 1, true, 1, {}}, GroupCase{"Model", 3, true, 1, {}},
                      GroupCase{"SnapshotLike", 12, true, 1, {}}, GroupCase{"Ignored1536", 1536, true, 0, {}},
                      GroupCase{"Group4ToOwner", 4, true, 0, {4}},
                      GroupCase{"OwnerKeepsEverything", 1, false, 0, {1}}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

TEST_F(RenderSetReactionsTest, SnapshotLikeRunHidesUnlockedRenderersWithStatesSaved)
{
    FakeRunMeasurement* position = ShowPosition(ZRenderSet::ShowLatestOnly);
    FakeRunMeasurement* velocity = AddMeasurement(QStringLiteral("Velocity"), {{"V 1", 1}});
    // Added under ShowLatestOnly, but its one run is also its latest, so it gets a renderer. That
    // renderer follows the two of Position and has index 2.
    set->AddDataTokenSimple(velocity->GetDataToken(), true);
    ZTwoDimensionDataRender* locked = RendererOf(position, QStringLiteral("Run 2"));
    locked->SetLockRenderer(true);

    position->AddRun(QStringLiteral("Snap"), 12, true);

    // Every unlocked renderer of every measurement is hidden; the locked one stays.
    EXPECT_EQ(ShownRunNames(position), (QStringList{"Run 2", "Snap"}));
    EXPECT_FALSE(set->GetActiveRenderers().at(2)->showRenderer);
    // Run 1 was shown before the snapshot-like run arrived, and that state is remembered although
    // the renderer is now hidden.
    EXPECT_TRUE(RendererOf(position, QStringLiteral("Run 1"))->savedShowState);
}

TEST_F(RenderSetReactionsTest, EventsWhileReactionsAreDisabledAreIgnored)
{
    FakeRunMeasurement* position = ShowPosition(ZRenderSet::ShowAll);
    set->DisableReactions();
    // While reactions are off the count reads zero, although both renderers still exist and are
    // shown again once reactions are back on.
    EXPECT_EQ(set->CountShownRenderers(), 0);

    position->AddRun(QStringLiteral("Run 3"), 1, true);
    EXPECT_EQ(set->GetActiveRenderers().size(), 2);

    set->EnableReactions();
    // The run that arrived in between is not caught up on: enabling reactions does not replay
    // missed events.
    EXPECT_EQ(ShownRunNames(position), (QStringList{"Run 1", "Run 2"}));
}

TEST_F(RenderSetReactionsTest, StoppedSourceIsNoLongerHeard)
{
    FakeRunMeasurement* position = ShowPosition(ZRenderSet::ShowAll);
    // Stopping ends only the listening. The token and both renderers stay, and the deletion raised
    // below, which would take them from a watched source, changes nothing.
    set->StopWatchingDataSource(position);

    position->AddRun(QStringLiteral("Run 3"), 1, true);
    position->RaiseSourceDeleted(false);

    EXPECT_EQ(set->GetActiveRenderers().size(), 2);
    EXPECT_EQ(set->GetDataTokens().size(), 1);
}

// ---- deleted and undeleted sources and runs ----------------------------------------

TEST_F(RenderSetReactionsTest, UndoableSourceDeletionKeepsRenderersAndUndeleteBringsTheMeasurementBack)
{
    FakeRunMeasurement* position = ShowPosition(ZRenderSet::ShowAll);

    // With true the deletion can be undone: the token leaves the set at once, but the renderers
    // are kept for a possible return.
    position->RaiseSourceDeleted(true);

    EXPECT_TRUE(set->GetDataTokens().isEmpty());
    EXPECT_EQ(set->GetActiveRenderers().size(), 2);
    EXPECT_EQ(plot->notices, QList<int>{6});

    position->RaiseSourceUndeleted();

    ASSERT_EQ(set->GetDataTokens().size(), 1);
    EXPECT_EQ(set->GetDataTokens().first().GetEUID(), position->GetEUID());
    // The list was not cleared in between, so it holds the deletion's 6 followed by the 5 of the
    // return.
    EXPECT_EQ(plot->notices, (QList<int>{6, 5}));
}

TEST_F(RenderSetReactionsTest, SourceDeletedForGoodTakesItsRenderers)
{
    FakeRunMeasurement* position = ShowPosition(ZRenderSet::ShowAll);

    // With false there is no way back, so the renderers and the watch go along with the token, and
    // notice 4 is sent besides 6.
    position->RaiseSourceDeleted(false);

    EXPECT_TRUE(set->GetDataTokens().isEmpty());
    EXPECT_TRUE(set->GetActiveRenderers().isEmpty());
    EXPECT_TRUE(set->GetWatchedSources().isEmpty());
    EXPECT_TRUE(plot->notices.contains(4));
    EXPECT_TRUE(plot->notices.contains(6));
}

TEST_F(RenderSetReactionsTest, ShownRunRemovedUnderLatestOnlyIsSetAsideAndTheNowLatestIsShown)
{
    FakeRunMeasurement* position = ShowPosition(ZRenderSet::ShowLatestOnly);
    // Only "Run 2" shows, as the latest-only plot would.
    RendererOf(position, QStringLiteral("Run 1"))->SetShowRenderer(false);
    // Looked up before the run is deleted, because the renderer itself is needed for the call
    // below.
    ZTwoDimensionDataRender* latest = RendererOf(position, QStringLiteral("Run 2"));
    latest->savedShowState = true;
    // The measurement loses the run before the set hears of it, so the set's search for the latest
    // run finds Run 1.
    position->DeleteRun(position->runs.back().get(), true);

    set->RendererDataSetDeleted(latest);

    EXPECT_TRUE(set->GetSetAsideRenderers().contains(latest));
    EXPECT_FALSE(set->GetActiveRenderers().contains(latest));
    EXPECT_EQ(ShownRunNames(position), QStringList{"Run 1"});
}

TEST_F(RenderSetReactionsTest, NowLatestRunWithoutRendererGetsOne)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowLatestOnly);
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}});
    set->AddDataTokenSimple(position->GetDataToken(), true);
    // Run 1 has no renderer at this point, so seeing it shown at the end proves that one was
    // created for it.
    ASSERT_EQ(ActiveRunNames(position), QStringList{"Run 2"});
    ZTwoDimensionDataRender* latest = set->GetActiveRenderers().first();
    position->DeleteRun(position->runs.back().get(), true);

    set->RendererDataSetDeleted(latest);

    EXPECT_EQ(ShownRunNames(position), QStringList{"Run 1"});
    EXPECT_EQ(set->GetSetAsideRenderers(), ZRenderSet::RendererList{latest});
}

// A fitted run deleted for good: the set forgets its renderer, which stays in
// the plot, hidden, with its fit, until the plot goes, after the set and its
// bundles. The fit no longer reports to the set, so the plot's teardown
// reaches for nothing that went with the set.
TEST_F(RenderSetReactionsTest, AFittedRunDeletedForGoodLetsThePlotGoAfterTheSet)
{
    // Must be set before ShowPosition, since that is where the renderers are made.
    set->makeFittingRenderers = true;
    FakeRunMeasurement* position = ShowPosition(ZRenderSet::ShowLatestOnly);
    ZTwoDimensionDataRender* fitted = RendererOf(position, QStringLiteral("Run 1"));
    ASSERT_NE(fitted, nullptr);
    ZCurveFitDisplayItem* fit = fitted->AddCurveFit(1, true, false);
    ASSERT_NE(fit, nullptr);
    // The cast converts the set to the owner interface, so both sides of the comparison have the
    // same pointer type.
    EXPECT_EQ(fit->GetOwner(), static_cast<ICurveFitDisplayItemOwner*>(set));

    // The deletion is raised on the renderer's own bundle, with false as its last argument for a
    // loss that cannot be undone. The reference is taken first because the renderer has no bundle
    // afterwards.
    ZData::IDataBundle& events = fitted->GetDataBundle()->GetBundleEvents();
    ZData::ZInputDataSetDeletedEventArgs lost(1, position->runs.front()->id, nullptr, false);
    events.InputDataSetDeleted.Raise(events, lost);
    EXPECT_FALSE(set->GetActiveRenderers().contains(fitted));
    EXPECT_FALSE(fitted->showRenderer);
    EXPECT_EQ(fitted->GetDataBundle(), nullptr);
    EXPECT_EQ(fit->GetOwner(), nullptr) << "the fit still reports to the set that forgot its run";
    // Destroying the plot here makes its teardown part of this test, while the renderer and its
    // fit are still in it.
    plot.reset();
}

// ---- run menus --------------------------------------------------------------------

QStringList StepTexts()
{
    // Lists the texts from the oldest step to the newest. A macro or a step with children appears
    // as one entry, because the stack counts only top-level commands.
    QStringList texts;
    const QUndoStack* stack = ZUndoStack::Instance()->GetMainStack();
    for (int i = 0; i < stack->count(); ++i)
        texts.append(stack->command(i)->text());
    return texts;
}

TEST_F(RenderSetReactionsTest, ShowingARunUnderLatestOnlyHidesOtherUnlockedRunsOneStepEach)
{
    FakeRunMeasurement* position = ShowPosition(ZRenderSet::ShowAll);
    // Run 3 arrives while ShowAll still holds. Under ShowLatestOnly its arrival would already hide
    // Run 1 and leave the request less to do.
    position->AddRun(QStringLiteral("Run 3"), 1, true);
    position->AddRun(QStringLiteral("Run 4"), 1);
    RendererOf(position, QStringLiteral("Run 2"))->SetLockRenderer(true);
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowLatestOnly);
    UndoStackOn undo;
    ZAvailableDataSetListItem item;
    item.name = QStringLiteral("Run 4");

    set->ShowDataSetItem(item, true, true);

    // Run 4 created and shown; Run 1 and Run 3 hidden; the locked Run 2 stays.
    EXPECT_EQ(ShownRunNames(position), (QStringList{"Run 2", "Run 4"}));
    // One visibility step each for Run 4, Run 1 and Run 3, then the scale step, which comes last.
    // Run 2 contributes none.
    EXPECT_EQ(StepTexts(), (QStringList{"ZTDDR_ShowRenderer", "ZTDDR_ShowRenderer", "ZTDDR_ShowRenderer",
                                        "Scale Value Restoration"}));
}

TEST_F(RenderSetReactionsTest, HidingALockedRunUnlocksItInTheSameStep)
{
    FakeRunMeasurement* position = ShowPosition(ZRenderSet::ShowAll);
    ZTwoDimensionDataRender* locked = RendererOf(position, QStringLiteral("Run 1"));
    locked->SetLockRenderer(true);
    UndoStackOn undo;
    ZAvailableDataSetListItem item;
    item.name = QStringLiteral("Run 1");

    set->ShowDataSetItem(item, false, false);

    EXPECT_FALSE(locked->showRenderer);
    EXPECT_FALSE(locked->lockRenderer);
    ASSERT_EQ(undo.Steps(), 1);
    const QUndoCommand* step = ZUndoStack::Instance()->GetMainStack()->command(0);
    EXPECT_EQ(step->text(), QStringLiteral("ZTDDR_ShowRenderer"));
    // One child is the visibility change and the other the unlocking, so a single undo below
    // brings both back.
    EXPECT_EQ(step->childCount(), 2);

    ZUndoStack::Instance()->Undo();
    EXPECT_TRUE(locked->showRenderer);
    EXPECT_TRUE(locked->lockRenderer);
}

TEST_F(RenderSetReactionsTest, HidingAnUnlockedRunIsOneVisibilityStep)
{
    FakeRunMeasurement* position = ShowPosition(ZRenderSet::ShowAll);
    UndoStackOn undo;
    ZAvailableDataSetListItem item;
    item.name = QStringLiteral("Run 2");

    set->ShowDataSetItem(item, false, true);

    EXPECT_EQ(ShownRunNames(position), QStringList{"Run 1"});
    ASSERT_EQ(undo.Steps(), 1);
    // The type is checked as well as the count, so a plain visibility change must be on the stack
    // and not a step that wraps several.
    EXPECT_NE(dynamic_cast<const ZRedoUndoRendererVisibilityChange*>(
                  ZUndoStack::Instance()->GetMainStack()->command(0)),
              nullptr);
}

TEST_F(RenderSetReactionsTest, RunNameNoDataSetCarriesCreatesNothing)
{
    FakeRunMeasurement* position = ShowPosition(ZRenderSet::ShowLatestOnly);
    UndoStackOn undo;
    // An empty name is tried along with an unknown one, and neither may match a run or cause a
    // renderer to be made.
    for (const QString& name : {QStringLiteral("Run 9"), QString()}) {
        ZAvailableDataSetListItem item;
        item.name = name;
        set->ShowDataSetItem(item, true, true);
        set->LockDataSetItem(item, true, true);
    }

    EXPECT_EQ(set->GetActiveRenderers().size(), 2);
    EXPECT_EQ(ShownRunNames(position), (QStringList{"Run 1", "Run 2"}));
    const QString scale = QStringLiteral("Scale Value Restoration");
    // Two names times two requests give four scale steps. With no visibility or lock step among
    // them, nothing was changed on any run.
    EXPECT_EQ(StepTexts(), (QStringList{scale, scale, scale, scale}));
}

TEST_F(RenderSetReactionsTest, LockingARunNeverHidesOthers)
{
    // ShowLatestOnly is the behavior under which showing a run hides the others, so it is the one
    // that would reveal locking doing the same.
    FakeRunMeasurement* position = ShowPosition(ZRenderSet::ShowLatestOnly);
    ZAvailableDataSetListItem item;
    item.name = QStringLiteral("Run 1");

    set->LockDataSetItem(item, true, false);

    EXPECT_TRUE(RendererOf(position, QStringLiteral("Run 1"))->lockRenderer);
    EXPECT_FALSE(RendererOf(position, QStringLiteral("Run 2"))->lockRenderer);
    EXPECT_EQ(ShownRunNames(position), (QStringList{"Run 1", "Run 2"}));

    set->LockDataSetItem(item, false, false);
    EXPECT_FALSE(RendererOf(position, QStringLiteral("Run 1"))->lockRenderer);
}

// ---- the independent measurement ---------------------------------------------------

TEST_F(RenderSetReactionsTest, NewRunOfTheIndependentSourceRebindsWaitingRenderersOnce)
{
    FakeRunMeasurement* position = ShowPosition(ZRenderSet::ShowAll);
    // The measurement starts without runs, so the bundles can only hold its measurement-level
    // token at input 0 until a first run arrives.
    FakeRunMeasurement* time = AddMeasurement(QStringLiteral("Time"), {}, 1002);

    set->SetIndependentToken(time->GetDataToken(), false);
    for (FakeRenderSetBundle* bundle : set->bundles)
        EXPECT_EQ(bundle->GetInputToken(0), time->GetDataToken());

    FakeNamedRun* first = time->AddRun(QStringLiteral("T 1"), 1, true);
    // The waiting bundles now name the concrete run instead of the measurement as a whole.
    for (FakeRenderSetBundle* bundle : set->bundles)
        EXPECT_EQ(bundle->GetInputToken(0), time->RunToken(first));

    // The next run finds nothing waiting: the set stopped listening.
    set->bundles.first()->SetInputToken(0, time->GetDataToken());
    // Input 0 was put back to the measurement's token by hand, so this bundle looks as if it were
    // waiting. A set that still listened would bind it to T 2.
    time->AddRun(QStringLiteral("T 2"), 1, true);
    EXPECT_EQ(set->bundles.first()->GetInputToken(0), time->GetDataToken());
    EXPECT_EQ(position->runs.size(), 2u);
}

TEST_F(RenderSetReactionsTest, DeletedIndependentRunMakesTheNextOneTakeItsPlace)
{
    ShowPosition(ZRenderSet::ShowAll);
    FakeRunMeasurement* time = AddMeasurement(QStringLiteral("Time"), {}, 1002);
    set->SetIndependentToken(time->GetDataToken(), false);
    FakeNamedRun* first = time->AddRun(QStringLiteral("T 1"), 1, true);
    // Puts the bundles back into the waiting state by hand, so that a later rebinding can be seen.
    for (FakeRenderSetBundle* bundle : set->bundles)
        bundle->SetInputToken(0, time->GetDataToken());

    // After T 1 was bound the set no longer listened for runs of Time. Losing that run makes it
    // listen again, which is why T 2 is picked up.
    time->DeleteRun(first, true);
    FakeNamedRun* second = time->AddRun(QStringLiteral("T 2"), 1, true);

    for (FakeRenderSetBundle* bundle : set->bundles)
        EXPECT_EQ(bundle->GetInputToken(0), time->RunToken(second));
}

} // namespace

// ---- a renderer selected ---------------------------------------------------------------

TEST_F(RenderSetReactionsTest, ASelectedRendererMakesItsAxisLeadTheHorizontalGridAtOnce)
{
    ShowPosition(ZRenderSet::ShowAll);
    // Both ranges are fixed before the selection, so any new grid lines come from the change of
    // leading axis and not from a moved range.
    axis->SetUnitRange(-3.0, 7.0);
    plot->GetIndependentAxis()->SetUnitRange(0.0, 20.0);
    ZDataArea* area = plot->GetDataArea();
    // Counts the lines that run left to right with no slope. The positive width keeps vertical
    // lines and zero-length ones out of the count.
    const auto horizontalLines = [area] {
        int count = 0;
        for (const QLineF& line : area->GetMajorLines())
            count += line.dy() == 0.0 && line.dx() > 0.0;
        return count;
    };
    // Without a leading dependent axis the grid has no horizontal lines, which gives the later
    // count a baseline of zero.
    ASSERT_EQ(plot->GetPrimaryDependentAxis(), nullptr);
    EXPECT_EQ(horizontalLines(), 0);

    ZTwoDimensionDataRender* renderer = set->GetActiveRenderers().first();
    // The flag alone is only state; ApplyActive is the call that carries the selection through to
    // the plot.
    renderer->active = true;
    renderer->ApplyActive();
    EXPECT_EQ(plot->GetPrimaryDependentAxis(), axis);
    // No axis moved: the grid is laid out again because the lead changed.
    EXPECT_GT(horizontalLines(), 2);
    for (const QLineF& line : area->GetMajorLines()) {
        // A horizontal line has to span the full width of the data area, so partly drawn ones fail
        // here.
        if (line.dy() == 0.0)
            EXPECT_DOUBLE_EQ(line.dx(), area->rect().width());
    }
}
