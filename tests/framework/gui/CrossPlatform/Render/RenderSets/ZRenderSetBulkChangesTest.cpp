/*
 * Exercises the changes a render set makes to many renderers at once: hiding and restoring, curve
 * fits, units, adapters and plot notices. Each test fills a set with the runs of a fake
 * measurement, calls ZRenderSetBulkChanges on it and then reads the effect from the renderers,
 * their bundles, the axis and the notices kept by the plot area. The plot must be told to show all
 * new data sets before a measurement is added, since the tests count on every run having a shown
 * renderer.
 */
#include "Render/RenderSets/ZRenderSetBulkChanges.h"

#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "Render/RenderSets/ZRenderSetRoster.h"
#include "RenderSetTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A plot area that notes the unit and adapter notices of its sets.
class BulkChangesPlotArea : public RenderSetPlotArea
{
public:
    using RenderSetPlotArea::RenderSetPlotArea;

    void OnRenderSetDependentUnitChanged(ZRenderSet*, int unitType) override
    {
        dependentUnits.append(unitType);
    }
    void OnRenderSetAdapterApplied(ZRenderSet*, const ZDataToken&, int input) override
    {
        // One entry is added per notice, so the length of the list tells how many renderers were
        // reported.
        adapterInputs.append(input);
    }

    QList<int> dependentUnits;
    QList<int> adapterInputs;
};

// A curve-fit item that notes what it is told of its visibility.
class BulkVisibilityFitItem : public PlainCurveFitItem
{
public:
    // Type 5 differs from the type 3 that the curve-fit test adds and removes, so these items can
    // be told apart from those and survive the removal.
    explicit BulkVisibilityFitItem(ZTwoDimensionDataRender* renderer) : PlainCurveFitItem(renderer, 5) {}
    // The base is not called: the item only logs the order of the values and keeps its real
    // visibility.
    void SetVisible(bool visible) override { shown.append(visible); }

    QList<bool> shown;
};

class RenderSetBulkChangesTest : public ::testing::Test, public RenderSetFixture
{
protected:
    // Has to happen before ShowPosition, because the behavior is applied when data sets come in.
    RenderSetBulkChangesTest() { plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll); }

    // Position with "Run 1", "Run 2" and the spectrum run "Snap", all shown.
    FakeRunMeasurement* ShowPosition()
    {
        FakeRunMeasurement* position =
            AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}, {"Snap", 12}});
        set->AddDataTokenSimple(position->GetDataToken(), true);
        return position;
    }

    // Refers to the fixture's set, which exists by now because the base class constructor runs
    // before this initializer.
    ZRenderSetBulkChanges bulk{*set};
};

struct UnlockedHidingCase
{
    const char* name;
    // When true, the states are saved but no renderer is hidden, whatever its lock.
    bool refresh;
    // Which of "Run 1", "Run 2" and "Snap" are locked.
    QStringList locked;
    // Names in the order of the active renderers, since the lists are compared entry by entry.
    QStringList shownAfter;
};

class RenderSetBulkUnlockedTest : public ::testing::TestWithParam<UnlockedHidingCase>, public RenderSetFixture
{
};

TEST_P(RenderSetBulkUnlockedTest, OnlyLockedRunsThatAreNotSpectraStayShownAndStatesAreSaved)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    FakeRunMeasurement* position =
        AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}, {"Snap", 12}});
    set->AddDataTokenSimple(position->GetDataToken(), true);
    for (const QString& name : GetParam().locked)
        RendererOf(position, name)->SetLockRenderer(true);
    ZTwoDimensionDataRender* first = RendererOf(position, QStringLiteral("Run 1"));
    // Run 1 is shown and active while both saved flags are set to the opposite, so they can only
    // become true if the call really stores the current states.
    first->active = true;
    first->savedShowState = false;
    first->savedActiveState = false;

    ZRenderSetBulkChanges(*set).SaveStatesAndHideUnlockedRenderers(GetParam().refresh);

    EXPECT_EQ(ShownRunNames(position), GetParam().shownAfter);
    // Where no run is locked, Run 1 is hidden by now and its saved state is still true: states are
    // saved before the hiding, not after it.
    EXPECT_TRUE(first->savedShowState);
    EXPECT_TRUE(first->savedActiveState);
}

// In "LockedSpectrumGoes" both Snap and Run 1 are locked, but only Run 1 stays, as a lock does not
// hold a spectrum run. The names become part of the test names, where GoogleTest accepts no
// blanks.
INSTANTIATE_TEST_SUITE_P(
    Locks, RenderSetBulkUnlockedTest,
    ::testing::Values(UnlockedHidingCase{"NoneLocked", false, {}, {}},
                      UnlockedHidingCase{"LockedRunStays", false, {"Run 2"}, {"Run 2"}},
                      UnlockedHidingCase{"LockedSpectrumGoes", false, {"Snap", "Run 1"}, {"Run 1"}},
                      UnlockedHidingCase{"RefreshHidesNothing", true, {}, {"Run 1", "Run 2", "Snap"}}),
    [](const ::testing::TestParamInfo<UnlockedHidingCase>& info) { return std::string(info.param.name); });

TEST_F(RenderSetBulkChangesTest, DisabledReactionsHideEveryRendererAndEnablingRestoresTheSavedStates)
{
    FakeRunMeasurement* position = ShowPosition();
    ZTwoDimensionDataRender* hidden = RendererOf(position, QStringLiteral("Run 2"));
    // Hidden before the reactions go off, so this run must still be hidden once they are on again.
    hidden->SetShowRenderer(false);
    ZTwoDimensionDataRender* active = RendererOf(position, QStringLiteral("Run 1"));
    active->active = true;
    plot->notices.clear();

    bulk.DisableReactions();
    EXPECT_FALSE(set->AreReactionsEnabled());
    EXPECT_TRUE(ShownRunNames(position).isEmpty());
    // One notice 4 (token removed) for the single measurement, not one for each of its three
    // renderers.
    EXPECT_EQ(plot->notices, QList<int>{4});

    // Changed while reactions are off, so that finding it true again afterwards proves it was
    // restored from the saved state.
    active->active = false;
    bulk.EnableReactions();
    EXPECT_TRUE(set->AreReactionsEnabled());
    EXPECT_EQ(ShownRunNames(position), (QStringList{"Run 1", "Snap"}));
    EXPECT_TRUE(active->active);
    EXPECT_EQ(plot->notices, (QList<int>{4, 3}));
}

TEST_F(RenderSetBulkChangesTest, WithoutAPlotAreaOnlyTheReactionsFlagChanges)
{
    FakeRunMeasurement* position = ShowPosition();
    // Without a plot area the flag still switches, but nothing is hidden or restored: all three
    // runs stay shown.
    set->SetPlotArea(nullptr);

    bulk.DisableReactions();
    EXPECT_FALSE(set->AreReactionsEnabled());
    EXPECT_EQ(ShownRunNames(position).size(), 3);
    bulk.EnableReactions();
    EXPECT_TRUE(set->AreReactionsEnabled());
    // Attaches the set again, so that the fixture is torn down in the arrangement it built.
    set->SetPlotArea(plot.get());
}

TEST_F(RenderSetBulkChangesTest, CurveFitsChangeOnlyOnListedRenderersStillActiveInTheSet)
{
    // Renderers are made while the measurement is being shown, so the switch has to be set first;
    // the plain ones make no PlainCurveFitItem.
    set->makeFittingRenderers = true;
    FakeRunMeasurement* position = ShowPosition();
    ZTwoDimensionDataRender* kept = RendererOf(position, QStringLiteral("Run 1"));
    ZTwoDimensionDataRender* setAside = RendererOf(position, QStringLiteral("Run 2"));
    ZTwoDimensionDataRender* unlisted = RendererOf(position, QStringLiteral("Snap"));
    // Takes Run 2 out of the active renderers but keeps the object, so it can still be passed in
    // the lists below as a stale entry.
    set->RendererDataSetDeleted(setAside);
    ASSERT_TRUE(set->GetSetAsideRenderers().contains(setAside));

    // Run 2 is listed but no longer active and Snap is active but not listed, so only Run 1 meets
    // both conditions and gets a fit.
    bulk.AddCurveFit({kept, setAside}, 3, false);
    EXPECT_EQ(kept->CurveFits().OfType(3).size(), 1);
    EXPECT_TRUE(setAside->GetCurveFitItems().isEmpty());
    EXPECT_TRUE(unlisted->GetCurveFitItems().isEmpty());

    auto* keptFit = new BulkVisibilityFitItem(kept);
    kept->AdoptCurveFit(keptFit);
    auto* asideFit = new BulkVisibilityFitItem(setAside);
    setAside->AdoptCurveFit(asideFit);
    // The call also changes the plot's default for showing curve fits, besides telling the items
    // of the listed active renderers.
    bulk.SetCurveFitVisibility({kept, setAside}, false);
    EXPECT_FALSE(plot->GetRendererDefaults().GetShowCurveFits());
    EXPECT_EQ(keptFit->shown, QList<bool>{false});
    EXPECT_TRUE(asideFit->shown.isEmpty());
    bulk.SetCurveFitVisibility({kept, setAside}, true);
    EXPECT_TRUE(plot->GetRendererDefaults().GetShowCurveFits());
    EXPECT_EQ(keptFit->shown, (QList<bool>{false, true}));

    // Removal goes by type: the type 3 fit of Run 1 goes and its type 5 item remains.
    bulk.RemoveCurveFit({kept, setAside}, 3);
    EXPECT_TRUE(kept->CurveFits().OfType(3).isEmpty());
    EXPECT_EQ(kept->CurveFits().OfType(5).size(), 1);
}

// A second plot whose area notes the unit and adapter notices of its set.
class RenderSetBulkUnitsTest : public ::testing::Test, public RenderSetFixture
{
protected:
    RenderSetBulkUnitsTest()
    {
        unitPlot.resize(400, 300);
        unitPlot.SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
        unitAxis = new SizedAxis(&unitPlot, false, 30.0);
        unitAxis->SetDataBundle(&unitAxisBundle);
        unitPlot.AddDependentAxis(unitAxis, ZAxisUsage(&unitPlot, ZAxisUsage::LeftDependent, -1));
        unitSet = new FakeBundleRenderSet(&unitPlot);
        unitSet->SetDependentAxis(unitAxis);
        unitPlot.AddRenderSet(unitSet);
    }

    // Declared before unitPlot so that it is destroyed after it; the axis in that plot holds a
    // pointer to this bundle until the plot is gone.
    FakeAxisDataBundle unitAxisBundle;
    BulkChangesPlotArea unitPlot{&owner};
    SizedAxis* unitAxis = nullptr;
    FakeBundleRenderSet* unitSet = nullptr;
};

TEST_F(RenderSetBulkUnitsTest, UnitsAndAdaptersReachTheAxisEveryRenderersBundleAndThePlotArea)
{
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}});
    unitSet->AddDataTokenSimple(position->GetDataToken(), true);
    // One bundle per run, so the loop below covers both renderers.
    ASSERT_EQ(unitSet->bundles.size(), 2);
    ZRenderSetBulkChanges unitBulk(*unitSet);

    // The dependent unit lands in index 1 of each bundle and the independent one in index 0.
    unitBulk.SetDependentUnitType(0x305);
    unitBulk.SetIndependentUnitType(0x101);

    EXPECT_EQ(unitAxis->GetUnitType(), 0x305);
    EXPECT_EQ(unitSet->GetIndependentUnitType(), 0x101);
    for (FakeRenderSetBundle* bundle : unitSet->bundles) {
        EXPECT_EQ(bundle->unitTypes[1], 0x305);
        EXPECT_EQ(bundle->unitTypes[0], 0x101);
    }
    // The plot area hears of the unit once for the set, although two bundles were changed.
    EXPECT_EQ(unitPlot.dependentUnits, QList<int>{0x305});

    unitBulk.ApplyAdapterDescriptor(0, ZDataAdapterDescriptor());
    // Adapter notices come per renderer, unlike the unit notice: two runs give two entries, each
    // naming input 0.
    EXPECT_EQ(unitPlot.adapterInputs, (QList<int>{0, 0}));
}

TEST_F(RenderSetBulkChangesTest, AdapterDescriptorIsEmptyAndFalseWithoutRenderers)
{
    ZDataAdapterDescriptor descriptor;
    // A leftover value is put in first, so the test can tell a descriptor reset to its defaults
    // from one left untouched.
    descriptor.type = 7;
    EXPECT_FALSE(bulk.GetAdapterDescriptor(1, 7, descriptor));
    EXPECT_EQ(descriptor.type, ZDataAdapterDescriptor().type);
}

TEST_F(RenderSetBulkChangesTest, PlotNoticesReachTheRenderersActiveWhenCalled)
{
    ShowPosition();
    EXPECT_EQ(bulk.NotifyActiveRenderersA(), 3);
    EXPECT_EQ(bulk.NotifyActiveRenderersB(), 3);
    // The count drops from 3 to 0, which shows that the renderers are looked up at each call and
    // not remembered from the earlier ones.
    set->Roster().DeleteAllRenderers();
    EXPECT_EQ(bulk.NotifyActiveRenderersA(), 0);
}

} // namespace
