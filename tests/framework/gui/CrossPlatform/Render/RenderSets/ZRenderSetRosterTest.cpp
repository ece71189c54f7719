/*
 * Drives a roster laid over a render set through registering, forgetting, removing, finding and
 * counting renderers, and reads the outcome back from the set's own active and set-aside lists.
 * The tests first fill the set through its data tokens, because that gives each renderer a bundle
 * the set made. A second kind of set hands out bundles that count themselves, so that a bundle
 * left behind by a removal shows up as a wrong number. Forgetting and removing are kept apart: a
 * forgotten renderer becomes the caller's to delete, while a removed one is deleted together with
 * its bundle.
 */
#include "Render/RenderSets/ZRenderSetRoster.h"

#include "RenderSetTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A set bundle that counts how many of its kind are alive.
class RosterCountedBundle : public FakeRenderSetBundle
{
public:
    explicit RosterCountedBundle(int& alive) : m_alive(alive) { ++m_alive; }
    ~RosterCountedBundle() override { --m_alive; }

private:
    // Refers to the counter inside the render set, so the set has to outlive its bundles.
    int& m_alive;
};

class RosterCountingRenderSet : public ZRenderSet
{
public:
    explicit RosterCountingRenderSet(ZPlotArea* plotArea) : ZRenderSet(plotArea, nullptr) {}

    int aliveBundles = 0;

protected:
    std::unique_ptr<IRenderSetBundle> NewDataBundle() override
    {
        return std::make_unique<RosterCountedBundle>(aliveBundles);
    }
};

class RenderSetRosterTest : public ::testing::Test, public RenderSetFixture
{
protected:
    // With ShowAll a measurement token gives one renderer for each run, which the counts in the
    // tests below rely on.
    RenderSetRosterTest() { plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll); }

    // Position with "Run 1" and "Run 2" and Velocity with "Run 1", all shown in the set.
    void ShowTwoMeasurements()
    {
        position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}});
        velocity = AddMeasurement(QStringLiteral("Velocity"), {{"Run 1", 1}});
        set->AddDataTokenSimple(position->GetDataToken(), true);
        set->AddDataTokenSimple(velocity->GetDataToken(), true);
        // Two runs of Position and one of Velocity make 3. A fatal failure here leaves only this
        // helper, not the test that called it.
        ASSERT_EQ(set->GetActiveRenderers().size(), 3);
    }

    // Base classes are built before members, so the fixture's set already exists when the roster
    // binds to it.
    ZRenderSetRoster roster{*set};
    FakeRunMeasurement* position = nullptr;
    FakeRunMeasurement* velocity = nullptr;
};

TEST_F(RenderSetRosterTest, RegisteredRendererIsActiveOnceOwnedByTheSetAndNoLongerSetAside)
{
    ShowTwoMeasurements();
    ZTwoDimensionDataRender* renderer = RendererOf(position, QStringLiteral("Run 2"));
    // Moves the renderer from the active list to the set-aside one, which leaves 2 active.
    set->RendererDataSetDeleted(renderer);
    ASSERT_TRUE(set->GetSetAsideRenderers().contains(renderer));
    // Without an owner beforehand, the last check proves that registering is what sets it.
    renderer->SetRendererOwner(nullptr);

    roster.RegisterRenderer(renderer);
    // The repeated call must not list the renderer twice, and the null one must add nothing: 2
    // active plus 1 registered stays 3.
    roster.RegisterRenderer(renderer);
    roster.RegisterRenderer(nullptr);

    EXPECT_EQ(set->GetActiveRenderers().count(renderer), 1);
    EXPECT_EQ(set->GetActiveRenderers().size(), 3);
    EXPECT_FALSE(set->GetSetAsideRenderers().contains(renderer));
    EXPECT_EQ(renderer->GetRendererOwner(), set);
}

TEST_F(RenderSetRosterTest, ForgottenRendererLeavesWhicheverListHeldIt)
{
    ShowTwoMeasurements();
    ZTwoDimensionDataRender* setAside = RendererOf(position, QStringLiteral("Run 2"));
    set->RendererDataSetDeleted(setAside);
    ZTwoDimensionDataRender* active = RendererOf(velocity, QStringLiteral("Run 1"));

    EXPECT_TRUE(roster.ForgetRenderer(setAside));
    EXPECT_TRUE(roster.ForgetRenderer(active));
    // No list holds the renderer any more, so the answer is false. The pointer is still valid
    // because forgetting does not delete.
    EXPECT_FALSE(roster.ForgetRenderer(active));

    EXPECT_TRUE(set->GetSetAsideRenderers().isEmpty());
    EXPECT_EQ(ActiveRunNames(position), QStringList{"Run 1"});
    EXPECT_EQ(set->GetActiveRenderers().size(), 1);
    // Forgotten is not deleted: the test deletes what the set let go.
    delete setAside;
    delete active;
}

struct RosterRemovalCase
{
    const char* name;
    // Chooses between the token of the measurement and the token of its second run.
    bool wholeMeasurement;
    QStringList positionRunsLeft;
};

class RenderSetRosterRemovalTest : public ::testing::TestWithParam<RosterRemovalCase>, public RenderSetFixture
{
};

TEST_P(RenderSetRosterRemovalTest, RemovalDeletesTheTokensRenderersWithTheirBundlesAndReportsThem)
{
    // The plot takes the set over, so the test does not delete it.
    auto* counting = new RosterCountingRenderSet(plot.get());
    plot->AddRenderSet(counting);
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}});
    FakeRunMeasurement* velocity = AddMeasurement(QStringLiteral("Velocity"), {{"Run 1", 1}});
    counting->AddDataTokenSimple(position->GetDataToken(), true);
    counting->AddDataTokenSimple(velocity->GetDataToken(), true);
    // One bundle for each renderer, 2 + 1.
    ASSERT_EQ(counting->aliveBundles, 3);
    ZRenderSetRoster countingRoster(*counting);

    const ZDataToken token =
        GetParam().wholeMeasurement ? position->GetDataToken() : position->RunToken(position->runs[1].get());
    countingRoster.RemoveRenderersForToken(token);

    QStringList positionRuns;
    for (ZTwoDimensionDataRender* renderer : counting->GetActiveRenderers()) {
        // Looking the run up in Position filters the list: Velocity's renderer finds no run there
        // and is skipped.
        if (ZData::IDataInfo* run = position->GetDataSetInfo(renderer->GetToken().GetDataSetID()))
            positionRuns.append(run->GetName());
    }
    EXPECT_EQ(positionRuns, GetParam().positionRunsLeft);
    // The extra one is Velocity's renderer, which must survive: 1 + 1 for one removed run, 0 + 1
    // for the whole measurement.
    EXPECT_EQ(counting->GetActiveRenderers().size(), positionRuns.size() + 1);
    EXPECT_EQ(counting->aliveBundles, counting->GetActiveRenderers().size());

    countingRoster.DeleteAllRenderers();
    EXPECT_TRUE(counting->GetActiveRenderers().isEmpty());
    EXPECT_EQ(counting->aliveBundles, 0);
}

INSTANTIATE_TEST_SUITE_P(Tokens, RenderSetRosterRemovalTest,
                         ::testing::Values(RosterRemovalCase{"OneRun", false, {"Run 1"}},
                                           RosterRemovalCase{"WholeMeasurement", true, {}}),
                         [](const ::testing::TestParamInfo<RosterRemovalCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(RenderSetRosterTest, BundleOfAnswersOnlyForBundlesTheSetMade)
{
    ShowTwoMeasurements();
    ZTwoDimensionDataRender* renderer = RendererOf(position, QStringLiteral("Run 1"));
    IRenderSetBundle* bundle = roster.BundleOf(renderer);
    ASSERT_NE(bundle, nullptr);
    // There are two layers: the set's bundle wraps the renderer bundle that the renderer itself
    // points to.
    EXPECT_EQ(bundle->GetRendererBundle(), renderer->GetDataBundle());

    FakeRendererDataBundle foreign;
    // Its bundle did not come from the set, so the roster has no entry to answer with.
    ZTwoDimensionDataRender stranger(nullptr, &foreign, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(roster.BundleOf(&stranger), nullptr);
    // The foreign bundle lives on the stack, so releasing it must not delete it. The set's own
    // entry has to stay as well.
    roster.ReleaseBundle(&foreign);
    roster.ReleaseBundle(nullptr);
    EXPECT_EQ(roster.BundleOf(renderer), bundle);
}

TEST_F(RenderSetRosterTest, FindCountAndCollectChooseByTokenShownStateAndActiveFlag)
{
    ShowTwoMeasurements();
    ZTwoDimensionDataRender* hidden = RendererOf(position, QStringLiteral("Run 1"));
    hidden->SetShowRenderer(false);
    ZTwoDimensionDataRender* inactive = RendererOf(velocity, QStringLiteral("Run 1"));
    // The flags are written for all three renderers, so the result does not depend on how a new
    // renderer starts.
    inactive->active = false;
    for (ZTwoDimensionDataRender* renderer : set->GetActiveRenderers()) {
        if (renderer != inactive)
            renderer->active = true;
    }

    // A measurement token finds the first of its renderers even when that one is hidden.
    EXPECT_EQ(roster.FindRendererForToken(position->GetDataToken()), hidden);
    EXPECT_EQ(roster.FindRendererForToken(position->RunToken(position->runs[1].get())),
              RendererOf(position, QStringLiteral("Run 2")));
    // Counting goes by the shown state alone: Run 2 and the inactive Velocity renderer.
    EXPECT_EQ(roster.CountShownRenderers(), 2);
    ZRenderSet::RendererList collected;
    roster.CollectActiveRenderers(collected);
    EXPECT_FALSE(collected.contains(inactive));
    // Collecting goes by the active flag alone: the hidden Run 1 is in and the shown Velocity
    // renderer is out.
    EXPECT_EQ(collected.size(), 2);
}

} // namespace
