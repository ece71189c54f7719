/*
 * Checks how renderers come into being for a token: which runs get one, what look it starts with,
 * and how its bundle is prepared. The tests call the run-renderer helper directly on the fixture's
 * set, then look at the set's active list and at the data the plot's owner was asked for. Making a
 * renderer needs both a bundle and a plot area, and the last tests take one of them away in turn.
 */
#include "Render/RenderSets/ZRenderSetRunRenderers.h"

#include "RenderSetTestSupport.h"

#include <gtest/gtest.h>

namespace {

class RenderSetRunRenderersTest : public ::testing::Test, public RenderSetFixture
{
protected:
    ZRenderSetRunRenderers runRenderers{*set};
};

struct StartingLookCase
{
    const char* name;
    bool bundleAsksForDefaults;
    bool withPlotArea;
    int thickness;
    bool points;
};

// The parameter comes in through WithParamInterface because the base fixture is already a gtest
// Test. TestWithParam would bring in a second Test base.
class RenderSetStartingLookTest : public ::testing::WithParamInterface<StartingLookCase>,
                                  public RenderSetRunRenderersTest
{
};

TEST_P(RenderSetStartingLookTest, ANewRendererStartsWithThePlotDefaultsOrTheBareLook)
{
    // The thickness tells where the look came from: 5 is the plot's, 7 is the renderer's own and 2
    // is the bare look.
    plot->GetRendererDefaults().lineThicknessSetting = 5;
    plot->GetRendererDefaults().showDataPoints = true;
    FakeRenderSetBundle bundle;
    bundle.usePlotDefaults = GetParam().bundleAsksForDefaults;
    ZTwoDimensionDataRender renderer(nullptr, bundle.GetRendererBundle(), nullptr, nullptr, nullptr, nullptr);
    renderer.lineThicknessSetting = 7;
    // Starts as true so that the bare look has to switch the points off.
    renderer.showDataPoints = true;

    ZRenderSetRunRenderers::ApplyNewRendererProperties(renderer, &bundle,
                                                       GetParam().withPlotArea ? plot.get() : nullptr);

    EXPECT_EQ(renderer.lineThicknessSetting, GetParam().thickness);
    EXPECT_EQ(renderer.showDataPoints, GetParam().points);
}

INSTANTIATE_TEST_SUITE_P(
    Looks, RenderSetStartingLookTest,
    ::testing::Values(StartingLookCase{"PlotDefaults", true, true, 5, true},
                      // Asking for defaults with no plot to take them from leaves the renderer as it is.
                      StartingLookCase{"DefaultsWithoutPlotKeepTheRenderer", true, false, 7, true},
                      StartingLookCase{"Bare", false, true, 2, false},
                      StartingLookCase{"BareWithoutPlot", false, false, 2, false}),
    [](const ::testing::TestParamInfo<StartingLookCase>& info) { return info.param.name; });

// ShowLatestOnly needs a last run to choose. With an empty run list nothing is made and no data is
// requested.
TEST_F(RenderSetRunRenderersTest, LatestOnlyOverAMeasurementWithoutRunsAddsNoRenderer)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowLatestOnly);
    FakeRunMeasurement* empty = AddMeasurement(QStringLiteral("Empty"));

    runRenderers.AddRenderersForToken(empty->GetDataToken(), false, {});

    EXPECT_TRUE(set->GetActiveRenderers().isEmpty());
    EXPECT_TRUE(owner.requested.isEmpty());
}

TEST_F(RenderSetRunRenderersTest, ARunTokenGetsItsOwnRendererWhateverTheBehaviour)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::AddNone);
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}});

    // The measurement token leaves the choice of runs to the behaviour, and AddNone chooses none.
    runRenderers.AddRenderersForToken(position->GetDataToken(), false, {});
    EXPECT_TRUE(set->GetActiveRenderers().isEmpty());

    // A run token already names its run, so the behaviour is not consulted.
    runRenderers.AddRenderersForToken(position->RunToken(position->runs.front().get()), false, {});
    EXPECT_EQ(ActiveRunNames(position), QStringList{QStringLiteral("Run 1")});
}

TEST_F(RenderSetRunRenderersTest, WithoutAPlotAreaNoRendererIsMadeAndTheBundleIsDropped)
{
    // The measurement still comes from the fixture, so the missing plot area is the only thing
    // that stops the renderer.
    FakeBundleRenderSet detached(nullptr);
    ZRenderSetRunRenderers detachedRuns(detached);
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}});
    const ZDataToken run = position->RunToken(position->runs.front().get());

    EXPECT_EQ(detachedRuns.AddRendererForToken(run, true), nullptr);

    // A bundle was made before the work stopped. Only the number of entries is read, since the
    // bundle behind the pointer may be gone by now.
    EXPECT_EQ(detached.bundles.size(), 1);
    EXPECT_TRUE(detached.GetActiveRenderers().isEmpty());
    EXPECT_TRUE(owner.requested.isEmpty());
}

TEST_F(RenderSetRunRenderersTest, ABundleForTheSetIsPreparedForLivePreview)
{
    std::unique_ptr<IRenderSetBundle> made = runRenderers.CreateDataBundle();

    ASSERT_NE(made, nullptr);
    // The cast relies on the fixture's set making its bundles as FakeRenderSetBundle.
    auto* bundle = static_cast<FakeRenderSetBundle*>(made.get());
    EXPECT_EQ(bundle->ownerDisplayId, owner.displayId);
    EXPECT_EQ(bundle->livePreview, 1);
    EXPECT_EQ(bundle->previewLength, 25);

    // When the set makes no bundle, the helper has to pass the null on instead of preparing it.
    set->makeBundles = false;
    EXPECT_EQ(runRenderers.CreateDataBundle(), nullptr);
}

} // namespace
