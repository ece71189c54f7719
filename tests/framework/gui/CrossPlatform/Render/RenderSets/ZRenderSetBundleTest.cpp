/*
 * Checks that a real ZRenderSet on a real plot area reads its data through ZDataBundle2D, and how
 * a bare ZRenderSetBundle behaves. The fixture registers ZDataBundle2D, binds a fake bundle to the
 * independent axis and puts a render set on the plot. The first test then adds a dependent token
 * and follows renderer, adapter and bundle down to the two input tokens. The second needs no plot
 * data and builds the bundle around a null pointer.
 */
#include "Render/RenderSets/ZRenderSetBundle.h"

#include "DataBundles/ZDataBundle2D.h"
#include "Plot/ZLinearAxis.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "Render/TwoDimension/ZRendererBundleAdapter.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "fakes/FakeAxisDataBundle.h"
#include "framework/base/CrossPlatform/DataBundles/BundleFixture.h"

#include <gtest/gtest.h>

namespace {

class ShowingPlotArea : public ZPlotArea
{
public:
    ShowingPlotArea() : ZPlotArea(nullptr, nullptr) {}
    bool AcceptsNewDataSets(ZRenderSet*) override { return true; }
};

// A render set over the repository's own two-input bundles.
class RenderSetRealBundleTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        ZDataBundle2D::Register();
        plot = std::make_unique<ShowingPlotArea>();
        plot->resize(400, 300);
        plot->GetIndependentAxis()->SetDataBundle(&independent);
        set = new ZRenderSet(plot.get(), nullptr);
        plot->AddRenderSet(set);
    }
    void TearDown() override
    {
        // The plot goes first, while everything the base fixture set up for the data still exists.
        plot.reset();
        BundleTest::TearDown();
    }

    // Declared before the plot, so it outlives the plot whose axis was given its address.
    FakeAxisDataBundle independent;
    std::unique_ptr<ShowingPlotArea> plot;
    ZRenderSet* set = nullptr;
};

} // namespace

TEST_F(RenderSetRealBundleTest, RunIsReadThroughTheRepositorysBundle)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowLatestOnly);
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    const QUuid xRun = AddRun(x, 1, 10);
    const QUuid yRun = AddRun(y, 1, 8);
    ZDataToken xToken = x->GetDataToken();
    xToken.SetDataSetID(xRun);
    // Slot 0 carries the independent token. It must be filled before the dependent token is added,
    // because the new renderer's bundle takes its input 0 from here.
    independent.tokens[0] = xToken;

    set->AddDataTokenSimple(y->GetDataToken(), true);

    // Stops the test before first() is called on an empty list.
    ASSERT_EQ(set->GetActiveRenderers().size(), 1);
    ZTwoDimensionDataRender* renderer = set->GetActiveRenderers().first();
    auto* adapter = dynamic_cast<ZRendererBundleAdapter*>(renderer->GetDataBundle());
    ASSERT_NE(adapter, nullptr);
    auto* bundle = dynamic_cast<ZDataBundle2D*>(adapter->GetBundle());
    ASSERT_NE(bundle, nullptr);
    // Only y's measurement token was added, yet the renderer names the run it draws.
    EXPECT_EQ(renderer->GetToken().GetDataSetID(), yRun);
    EXPECT_EQ(bundle->GetInputToken(0).GetDataSetID(), xRun);
    bundle->FlushAlignment();
    // The runs were added with 10 and 8, and the shorter one sets the count.
    EXPECT_EQ(adapter->GetPointCount(), 8u);
}

TEST_F(RenderSetRealBundleTest, BundleKeepsThePreparationsTheDataLayerHasNoPlaceFor)
{
    ZRenderSetBundle bundle(nullptr);
    EXPECT_EQ(bundle.GetLivePreview(), 1);
    EXPECT_EQ(bundle.GetPreviewLength(), 25);
    EXPECT_TRUE(bundle.GetChannelFlag(1));
    bundle.ClearChannelFlag(1);
    bundle.SetOwnerDisplayId(QUuid(QStringLiteral("{547fbaf3-2633-4e9b-a32b-6fb9d184daae}")));
    EXPECT_FALSE(bundle.GetChannelFlag(1));
    EXPECT_FALSE(bundle.GetOwnerDisplayId().isNull());
    // Without a bundle every input reads as unbound.
    EXPECT_EQ(bundle.GetInputToken(1), ZDataToken::DefaultToken());
    // The token has a source, but with no bundle behind it the write has nowhere to go.
    bundle.SetInputToken(1, ZDataToken(QUuid::createUuid(), QUuid(), 1000, 0x200));
    EXPECT_EQ(bundle.GetInputToken(1), ZDataToken::DefaultToken());
}
