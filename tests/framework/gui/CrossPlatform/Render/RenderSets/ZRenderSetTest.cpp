/*
 * Follows a render set through its life: tokens come in and become renderers, renderers are shown,
 * hidden, handed to undo commands and returned, and at last the set moves between plots or loses
 * what it points to. The behaviour set on the plot decides which runs of a measurement get a
 * renderer, and a filter or a run token can override it. Several tests share fakes that record
 * what happened, such as the plot's notices, the owner's data requests and the bundles made. The
 * ownership tests at the end delete objects behind the set's back, because its lists must not keep
 * dead pointers.
 */
#include "Render/RenderSets/ZRenderSet.h"

#include "Render/RenderSets/ZRenderSetHandOver.h"
#include "Render/RenderSets/ZRenderSetRoster.h"
#include "RenderSetTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Runs = QList<QPair<QString, int>>;

class RenderSetTest : public ::testing::Test, public RenderSetFixture
{
};

// ---- measurements and their renderers -------------------------------------------

struct BehaviorCase
{
    const char* name;
    // 0 adds nothing, 1 keeps the latest run and 2 keeps each run whose group may be shown.
    int behavior;
    QStringList expected;
};

class RenderSetBehaviorTest : public ::testing::TestWithParam<BehaviorCase>, public RenderSetFixture
{
};

TEST_P(RenderSetBehaviorTest, MeasurementGetsOneRendererPerKeptRunByBehavior)
{
    plot->SetBehaviorWhenNewDataSetAdded(GetParam().behavior);
    // Groups 4 and 1536 are never shown; group 8 only for FFT snapshots.
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1},
                                                                               {"Typed", 2},
                                                                               {"Other", 4},
                                                                               {"Model", 3},
                                                                               {"FFT", 8},
                                                                               {"Natural", 7},
                                                                               {"Mixed", 10},
                                                                               {"Hist", 11},
                                                                               {"Hidden", 1536},
                                                                               {"Snap", 12}});

    set->AddDataTokenSimple(position->GetDataToken(), true);

    EXPECT_EQ(ActiveRunNames(position), GetParam().expected);
    ASSERT_EQ(set->GetDataTokens().size(), 1);
    // The set keeps the measurement's token, not one for each run. It does so, and watches the
    // source, even when the behaviour makes no renderer.
    EXPECT_TRUE(set->GetDataTokens().first().GetDataSetID().isNull());
    EXPECT_EQ(set->GetWatchedSources(), QList<ZData::IDataMeasurement*>{position});
}

// Ten runs less Other, FFT and Hidden leave the seven of the last case. Snap is the latest because
// it comes last in the list.
INSTANTIATE_TEST_SUITE_P(
    Behaviors, RenderSetBehaviorTest,
    ::testing::Values(BehaviorCase{"None", 0, {}}, BehaviorCase{"LatestOnly", 1, {"Snap"}},
                      BehaviorCase{
                          "All", 2, {"Run 1", "Typed", "Model", "Natural", "Mixed", "Hist", "Snap"}}),
    [](const ::testing::TestParamInfo<BehaviorCase>& info) { return std::string(info.param.name); });

// An FFT run needs both a source of type 1010 and kind 2. The other two cases each break one half
// of that condition.
struct FftCase
{
    const char* name;
    int32_t type;
    int32_t kind;
    bool shown;
};

class RenderSetFftTest : public ::testing::TestWithParam<FftCase>, public RenderSetFixture
{
};

TEST_P(RenderSetFftTest, FftRunsShowOnlyForFftSnapshots)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    FakeRunMeasurement* source =
        AddMeasurement(QStringLiteral("Spectrum"), {{"Run 1", 1}, {"FFT", 8}}, GetParam().type);
    // Set before the token is added, because the runs are sorted out while the renderers are being
    // made.
    source->snapshotKind = GetParam().kind;

    set->AddDataTokenSimple(source->GetDataToken(), true);

    const QStringList expected = GetParam().shown ? QStringList{"Run 1", "FFT"} : QStringList{"Run 1"};
    EXPECT_EQ(ActiveRunNames(source), expected);
}

INSTANTIATE_TEST_SUITE_P(Sources, RenderSetFftTest,
                         ::testing::Values(FftCase{"FftSnapshot", 1010, 2, true},
                                           FftCase{"HistogramSnapshot", 1010, 1, false},
                                           FftCase{"SensorWithKind2", 1000, 2, false}),
                         [](const ::testing::TestParamInfo<FftCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(RenderSetTest, SameMeasurementTwiceAddsNothingTheSecondTime)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}});

    set->AddDataTokenSimple(position->GetDataToken(), true);
    // Drops the notices of the first call, so the list shows only what the second one sends.
    plot->notices.clear();
    set->AddDataTokenSimple(position->GetDataToken(), true);

    EXPECT_EQ(ActiveRunNames(position), (QStringList{"Run 1", "Run 2"}));
    EXPECT_EQ(set->GetDataTokens().size(), 1);
    EXPECT_TRUE(plot->notices.isEmpty());
}

TEST_F(RenderSetTest, RunOfShownMeasurementIsShownAndOthersHiddenUnderLatestOnly)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}});
    set->AddDataTokenSimple(position->GetDataToken(), true);
    FakeNamedRun* third = position->AddRun(QStringLiteral("Run 3"), 1);
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowLatestOnly);

    // Under ShowLatestOnly the other runs of the measurement are hidden but keep their renderers,
    // so three are active and one is shown.
    set->AddDataToken(position->RunToken(third), true, false, {}, false);

    EXPECT_EQ(ActiveRunNames(position), (QStringList{"Run 1", "Run 2", "Run 3"}));
    EXPECT_EQ(ShownRunNames(position), QStringList{"Run 3"});

    // Asking again for a run that has a renderer shows that renderer.
    const ZDataToken first = RendererOf(position, QStringLiteral("Run 1"))->GetToken();
    set->AddDataToken(first, true, false, {}, false);
    EXPECT_EQ(ShownRunNames(position), QStringList{"Run 1"});
    // The count stays at 3 because the existing renderer is shown again and no second one is made.
    EXPECT_EQ(set->GetActiveRenderers().size(), 3);
}

struct FilterCase
{
    const char* name;
    // True puts the first run's id in the item, whose name is then empty. Otherwise the item keeps
    // its default id and can match by name only.
    bool byId;
    QString itemName;
    QStringList expected;
};

class RenderSetFilterTest : public ::testing::TestWithParam<FilterCase>, public RenderSetFixture
{
};

// A filter that matches no run counts as no filter, so the measurement falls back to the plot's
// behaviour and is not left without renderers.
TEST_P(RenderSetFilterTest, FilterPicksRunsOrFallsBackToBehavior)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}});
    ZAvailableDataSetListItem item;
    item.name = GetParam().itemName;
    if (GetParam().byId)
        item.id = position->runs.front()->id;

    set->AddDataToken(position->GetDataToken(), true, true, {item}, true);

    EXPECT_EQ(ActiveRunNames(position), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, RenderSetFilterTest,
    ::testing::Values(FilterCase{"ById", true, QString(), {"Run 1"}},
                      FilterCase{"ByName", false, QStringLiteral("Run 2"), {"Run 2"}},
                      FilterCase{"NoMatchFallsBack", false, QStringLiteral("Run 9"), {"Run 1", "Run 2"}},
                      // The fixed default id and an empty name name no run.
                      FilterCase{"EmptyDefaultItemFallsBack", false, QString(), {"Run 1", "Run 2"}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// The new bundle takes its input 0 from the independent axis and its input 1 from the run. The
// run's token carries the unit of the dependent axis, so data arrives in the unit the axis shows.
TEST_F(RenderSetTest, NewRunBundleIsPreparedAndBoundInTheAxisUnit)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowLatestOnly);
    const ZDataToken time(QUuid::createUuid(), QUuid(), 1002, 0x100);
    independentBundle.tokens[0] = time;
    // Differs from the unit of the measurement, or the check of the unit below would prove
    // nothing.
    axisBundle.units[1] = 0x201;
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}});

    set->AddDataTokenSimple(position->GetDataToken(), true);

    ASSERT_EQ(set->bundles.size(), 1);
    const FakeRenderSetBundle* bundle = set->bundles.first();
    EXPECT_EQ(bundle->livePreview, 1);
    EXPECT_EQ(bundle->previewLength, 25);
    EXPECT_EQ(bundle->ownerDisplayId, owner.displayId);
    EXPECT_EQ(bundle->clearedFlags, 0b11);
    EXPECT_EQ(bundle->GetInputToken(0), time);
    const ZDataToken run = bundle->GetInputToken(1);
    EXPECT_EQ(run.GetDataSetID(), position->runs.front()->id);
    EXPECT_EQ(run.GetUnitType(), 0x201);
    ASSERT_EQ(owner.requested.size(), 1);
    // The data is asked for with the same token that was bound, axis unit included.
    EXPECT_EQ(owner.requested.first(), run);
    // Sent once for the one new renderer. The next test expects none when no renderer is made.
    EXPECT_EQ(plot->notices.count(7), 1);
}

TEST_F(RenderSetTest, WithoutBundleNoRendererIsRegistered)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    set->makeBundles = false;
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}});

    set->AddDataTokenSimple(position->GetDataToken(), true);

    EXPECT_TRUE(set->GetActiveRenderers().isEmpty());
    // The token stays even though nothing could be drawn for it.
    EXPECT_EQ(set->GetDataTokens().size(), 1);
    EXPECT_EQ(plot->notices.count(7), 0);
    EXPECT_TRUE(owner.requested.isEmpty());
}

TEST_F(RenderSetTest, NewRendererTakesPlotDefaultsOrTheBareLook)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    plot->GetRendererDefaults().lineThicknessSetting = 5;
    plot->GetRendererDefaults().showDataPoints = true;
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"), {{"Bare", 1}});
    set->AddDataTokenSimple(position->GetDataToken(), true);
    // Switched on between the two runs. The look is chosen when a renderer is made, so the first
    // one keeps the bare thickness of 2 while the second one starts with the plot's 5.
    set->usePlotDefaults = true;
    set->AddDataToken(position->RunToken(position->AddRun(QStringLiteral("Plot"), 1)), true, false, {},
                      false);

    const ZTwoDimensionDataRender* bare = RendererOf(position, QStringLiteral("Bare"));
    const ZTwoDimensionDataRender* plotLook = RendererOf(position, QStringLiteral("Plot"));
    ASSERT_TRUE(bare && plotLook);
    EXPECT_EQ(bare->lineThicknessSetting, 2);
    EXPECT_FALSE(bare->showDataPoints);
    EXPECT_EQ(plotLook->lineThicknessSetting, 5);
    EXPECT_TRUE(plotLook->showDataPoints);
}

TEST_F(RenderSetTest, UnknownSourceGetsNoRendererAndNoWatch)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    // The id is new, so no measurement can be found for the token.
    const ZDataToken unknown(QUuid::createUuid(), QUuid(), 1000, 0x200);

    set->AddDataTokenSimple(unknown, true);

    EXPECT_TRUE(set->GetActiveRenderers().isEmpty());
    EXPECT_TRUE(set->GetWatchedSources().isEmpty());
    // With no source to name, the text stops after its fixed beginning.
    EXPECT_EQ(set->GetRemovalText(unknown), QStringLiteral("ZRS Render Set Removing "));
}

TEST_F(RenderSetTest, EverySetHasItsOwnInstanceIdAndSelectorModeFollowsTokenCount)
{
    ZRenderSet second(nullptr, nullptr);
    ZRenderSet third(nullptr, nullptr);
    // Only the order is checked here, since other sets may have been made after the fixture's. The
    // two sets above are made back to back, so their ids must be neighbours.
    EXPECT_GT(second.GetOwnerId(), set->GetOwnerId());
    EXPECT_EQ(third.GetOwnerId(), second.GetOwnerId() + 1);

    // Indexed by the number of tokens held: the mode is 2 for none or one, and 0 from two on.
    const int expected[] = {2, 2, 0, 0};
    for (int count = 0; count < 4; ++count) {
        // Read before the insertion, so that count matches the tokens the set holds at that
        // moment.
        EXPECT_EQ(third.GetDataSelectorMode(), expected[count]) << count << " tokens";
        third.InsertDataToken(ZDataToken(QUuid::createUuid(), QUuid(), 1000, 0x200));
    }
}

// ---- hand-over to undo commands ---------------------------------------------------

using HoldingOwner = QuietRendererOwner;

// Taking switches off both the shown and the active flag on each renderer, so the flags themselves
// cannot tell how it was before. Giving back therefore has to restore saved states: Run 1 is shown
// and active, Run 2 hidden but active, Run 3 shown but inactive.
TEST_F(RenderSetTest, TakenRenderersAreHiddenHeldAndComeBackInTheirSavedStates)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    FakeRunMeasurement* position =
        AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}, {"Run 3", 1}});
    set->AddDataTokenSimple(position->GetDataToken(), true);
    ZTwoDimensionDataRender* hidden = RendererOf(position, QStringLiteral("Run 2"));
    hidden->SetShowRenderer(false);
    ZTwoDimensionDataRender* inactive = RendererOf(position, QStringLiteral("Run 3"));
    inactive->active = false;
    // Becomes the owner of the taken renderers. They point to it until they are given back, which
    // has to happen before it goes out of scope.
    HoldingOwner command;

    const ZRenderSet::RendererList taken = set->HandOver().TakeActiveRenderers(&command);

    ASSERT_EQ(taken.size(), 3);
    EXPECT_TRUE(set->GetActiveRenderers().isEmpty());
    for (ZTwoDimensionDataRender* renderer : taken) {
        EXPECT_FALSE(renderer->showRenderer);
        EXPECT_FALSE(renderer->active);
        EXPECT_FALSE(renderer->isVisible());
        EXPECT_TRUE(renderer->held);
        EXPECT_EQ(renderer->GetRendererOwner(), &command);
    }

    set->HandOver().GiveBackActiveRenderers(taken);

    // The order in the list has to come back as well, not just the members.
    EXPECT_EQ(set->GetActiveRenderers(), taken);
    EXPECT_EQ(ShownRunNames(position), (QStringList{"Run 1", "Run 3"}));
    EXPECT_TRUE(RendererOf(position, QStringLiteral("Run 1"))->active);
    EXPECT_TRUE(hidden->active);
    EXPECT_FALSE(inactive->active);
    for (ZTwoDimensionDataRender* renderer : taken) {
        EXPECT_FALSE(renderer->held);
        EXPECT_EQ(renderer->GetRendererOwner(), set);
    }
}

TEST_F(RenderSetTest, TakingByTokenLeavesOtherMeasurementsRenderers)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}});
    FakeRunMeasurement* velocity = AddMeasurement(QStringLiteral("Velocity"), {{"Run 1", 1}, {"Run 2", 1}});
    set->AddDataTokenSimple(position->GetDataToken(), true);
    set->AddDataTokenSimple(velocity->GetDataToken(), true);
    HoldingOwner command;

    // A token without a run takes the renderers of all the measurement's runs, here two, and
    // leaves Position's.
    const ZRenderSet::RendererList taken =
        set->HandOver().TakeRenderersForToken(velocity->GetDataToken(), &command);

    EXPECT_EQ(taken.size(), 2);
    ASSERT_EQ(set->GetActiveRenderers().size(), 1);
    EXPECT_EQ(set->GetActiveRenderers().first()->GetToken().GetEUID(), position->GetEUID());
    // The returned renderers join the one that stayed, 1 + 2 = 3, and are shown again.
    set->HandOver().ReturnRenderers(taken);
    EXPECT_EQ(set->GetActiveRenderers().size(), 3);
    EXPECT_EQ(set->CountShownRenderers(), 3);
}

TEST_F(RenderSetTest, BulkChangesReachOnlyRenderersThatTakePart)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}});
    set->AddDataTokenSimple(position->GetDataToken(), true);
    ZTwoDimensionDataRender* taking = RendererOf(position, QStringLiteral("Run 1"));
    ZTwoDimensionDataRender* resting = RendererOf(position, QStringLiteral("Run 2"));
    // Still shown, so the checks below prove that the active flag alone keeps a renderer out of
    // bulk changes.
    resting->active = false;

    set->SetShowAreaUnderCurve(true);
    // The list gives the positions of the statistics to show. 1 is the maximum and 3 the standard
    // deviation, while the minimum is not listed and stays off.
    set->SetStatisticsDisplay(true, {1, 3}, false);

    EXPECT_TRUE(taking->showAreaUnderCurve);
    EXPECT_TRUE(taking->showSelectedStatistics);
    EXPECT_FALSE(taking->showMinimumStatistic);
    EXPECT_TRUE(taking->showMaximumStatistic);
    EXPECT_TRUE(taking->showStandardDeviationStatistic);
    EXPECT_FALSE(resting->showAreaUnderCurve);
    EXPECT_FALSE(resting->showSelectedStatistics);
}

TEST_F(RenderSetTest, InputDefinitionsNameTheChosenRenderersWithTheSetsId)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    FakeRunMeasurement* position =
        AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}, {"Run 3", 1}});
    set->AddDataTokenSimple(position->GetDataToken(), true);
    // One run is made inactive and another hidden, so that the two kinds of choice give different
    // renderers.
    RendererOf(position, QStringLiteral("Run 2"))->active = false;
    RendererOf(position, QStringLiteral("Run 3"))->SetShowRenderer(false);
    const ZDataToken first = position->RunToken(position->runs.front().get());

    QVector<ZTwoDimensionDataRendererInputDefinition> all, active, visible, ofToken;
    set->Roster().GetInputDefinitions(all, false);
    set->Roster().GetInputDefinitions(active, true);
    set->Roster().GetVisibleInputDefinitions(visible);
    set->Roster().GetInputDefinitionsForToken(first, ofToken);

    EXPECT_EQ(all.size(), 3);
    // Leaves out the inactive Run 2 but keeps the hidden Run 3.
    EXPECT_EQ(active.size(), 2);
    // Leaves out the hidden Run 3 but keeps the inactive Run 2, so the number is again 2 with
    // other members.
    EXPECT_EQ(visible.size(), 2);
    ASSERT_EQ(ofToken.size(), 1);
    EXPECT_EQ(ofToken.first().GetRenderer(), RendererOf(position, QStringLiteral("Run 1")));
    EXPECT_EQ(ofToken.first().GetDependentToken().GetDataSetID(), first.GetDataSetID());
    for (const auto& definition : all)
        EXPECT_EQ(definition.renderSetId, set->GetOwnerId());
}

// ---- texts -----------------------------------------------------------------------

TEST_F(RenderSetTest, RemovalAndAddingTextsFollowTheTokenKind)
{
    FakeRunMeasurement* position =
        AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}, {"Run 3", 1}});
    const FakeNamedRun* run = position->runs.front().get();
    const ZDataToken unknown(QUuid::createUuid(), QUuid(), 1000, 0x200);

    EXPECT_EQ(set->GetRemovalText(position->GetDataToken()),
              QStringLiteral("ZRS Render Set Removing Data For Position, 3 Data Sets"));
    EXPECT_EQ(set->GetRemovalText(unknown), QStringLiteral("ZRS Render Set Removing "));
    // Removing names a run by its id, while adding names it by its name. ONLY marks a text about
    // one run, as opposed to one that gives the number of data sets.
    EXPECT_EQ(set->GetRemovalText(position->RunToken(run)),
              QStringLiteral("ZRS Render Set Removing Position, Data Set %1 ONLY").arg(run->id.toString()));
    EXPECT_EQ(set->GetAddingText(position->GetDataToken()),
              QStringLiteral("ZRS Render Set Adding Data For Position, 3 Data Sets"));
    EXPECT_EQ(set->GetAddingText(position->RunToken(run)),
              QStringLiteral("ZRS Render Set Adding Position, Data Set Run 1 ONLY"));
    // Two entries of the enumeration share one text and have to stay the same.
    EXPECT_EQ(set->GetUIText(ZRenderSetUITextProvider::UnknownDataSourceAgain),
              set->GetUIText(ZRenderSetUITextProvider::UnknownDataSource));
}

TEST_F(RenderSetTest, RemovingAMeasurementIsOneStepWithItsText)
{
    // Active before the measurement is added, so the single step counted below also shows that
    // adding it this way records none.
    UndoStackOn undo;
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}});
    set->AddDataTokenSimple(position->GetDataToken(), true);

    set->UserRequestRemoveMeasurement(axis, position->GetDataToken());

    // One step covers both renderers, the token and the watch on the source.
    ASSERT_EQ(undo.Steps(), 1);
    EXPECT_EQ(ZUndoStack::Instance()->GetMainStack()->command(0)->text(),
              QStringLiteral("ZRS Render Set Removing Data For Position, 2 Data Sets"));
    EXPECT_TRUE(set->GetActiveRenderers().isEmpty());
    EXPECT_TRUE(set->GetDataTokens().isEmpty());
    EXPECT_TRUE(set->GetWatchedSources().isEmpty());
}

TEST_F(RenderSetTest, MovingToAnotherPlotTellsBothAndTakesTheRenderersAlong)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}});
    FakeRunMeasurement* velocity = AddMeasurement(QStringLiteral("Velocity"), {{"Run 1", 1}});
    set->AddDataTokenSimple(position->GetDataToken(), true);
    set->AddDataTokenSimple(velocity->GetDataToken(), true);
    // Local to the test, so it goes before the fixture does. By then the set belongs to it, and
    // the fixture's plot must no longer hold the set.
    RenderSetPlotArea other(&owner);
    plot->RemoveRenderSet(set);
    // Clears what adding and removing have sent, so only the notices of the move remain.
    plot->notices.clear();

    set->SetPlotArea(&other);

    // Two measurements with one run each give two notices on either side, 4 for the plot that is
    // left and 3 for the one that is joined.
    EXPECT_EQ(plot->notices, (QList<int>{4, 4}));
    EXPECT_EQ(other.notices, (QList<int>{3, 3}));
    for (ZTwoDimensionDataRender* renderer : set->GetActiveRenderers())
        EXPECT_EQ(renderer->parentItem(), other.GetDataArea());
    // A set may also be without any plot for a while.
    set->SetPlotArea(nullptr);
    EXPECT_EQ(set->GetPlotArea(), nullptr);
    other.AddRenderSet(set); // the other plot deletes it
}

// ---- ownership --------------------------------------------------------------------

TEST_F(RenderSetTest, ReplacingTheDependentAxisDetachesTheOldOneWithoutDeletingIt)
{
    // A QPointer turns null when its object is deleted, so the check below does not have to touch
    // memory that may be gone.
    QPointer<ZLinearAxis> old = axis;
    auto* replacement = new SizedAxis(plot.get(), false, 30.0);
    plot->AddDependentAxis(replacement, ZAxisUsage(plot.get(), ZAxisUsage::RightDependent, -1));

    set->SetDependentAxis(replacement);

    ASSERT_FALSE(old.isNull());
    // The old axis must forget the set, or it would go on pointing to an owner it no longer
    // serves.
    EXPECT_EQ(old->GetOwner(), nullptr);
    EXPECT_EQ(replacement->GetOwner(), set);
    EXPECT_EQ(set->GetDependentAxis(), replacement);
    // The plot area still deletes both axes (once) when it goes.
}

TEST_F(RenderSetTest, RendererDestroyedElsewhereLeavesEveryList)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    FakeRunMeasurement* position =
        AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}, {"Run 3", 1}});
    set->AddDataTokenSimple(position->GetDataToken(), true);
    ZTwoDimensionDataRender* active = RendererOf(position, QStringLiteral("Run 1"));
    ZTwoDimensionDataRender* setAside = RendererOf(position, QStringLiteral("Run 2"));
    // Puts this renderer on the set-aside list, so that the two deletions below reach different
    // lists.
    set->RendererDataSetDeleted(setAside);
    ASSERT_TRUE(set->GetSetAsideRenderers().contains(setAside));

    delete active;
    delete setAside;

    // Three renderers less the two deleted leave Run 3.
    EXPECT_EQ(set->GetActiveRenderers().size(), 1);
    EXPECT_TRUE(set->GetSetAsideRenderers().isEmpty());
    EXPECT_TRUE(set->GetDeletedDataRenderers().isEmpty());

    // Also while the set ignores renderer notices.
    set->DisableReactions();
    // Dropping a dead renderer from the lists may not depend on reactions being enabled, or the
    // set would be left with a dangling pointer.
    delete set->GetActiveRenderers().first();
    set->EnableReactions();
    EXPECT_TRUE(set->GetActiveRenderers().isEmpty());
    // The set's own deletion (in the fixture) must not touch them again.
}

TEST_F(RenderSetTest, WatchingASourceTwiceNeedsOneStop)
{
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"));

    set->WatchDataSource(position);
    set->WatchDataSource(position);
    EXPECT_EQ(set->GetWatchedSources().size(), 1);
    // The second call must not connect another handler, as the source would then report each new
    // run twice.
    EXPECT_EQ(position->DataSetAdded.GetHandlerCount(), 1);

    set->StopWatchingDataSource(position);
    EXPECT_TRUE(set->GetWatchedSources().isEmpty());
    // One stop has to release both handlers, the one for added runs and the one for the deleted
    // source. A handler left behind could call into a set that is gone.
    EXPECT_EQ(position->DataSetAdded.GetHandlerCount(), 0);
    EXPECT_EQ(position->DataSourceDeleted.GetHandlerCount(), 0);
}

} // namespace
