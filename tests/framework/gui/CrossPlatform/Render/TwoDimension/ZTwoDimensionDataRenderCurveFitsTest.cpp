#include "Render/TwoDimension/ZTwoDimensionDataRenderCurveFits.h"

#include "DataBundles/ZInputDataSetDeletedEventArgs.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "RenderSetTestSupport.h"
#include "RenderTestSupport.h"
#include "fakes/FakeRendererDataBundle.h"

#include <gtest/gtest.h>

namespace {

// A renderer over a fake bundle with two fits of type 1 and one of type 2,
// each adopted in that order; on a plot, so that each item has a curve to
// show or hide.
struct FittedRenderer
{
    FittedRenderer()
    {
        ZLinearAxis* axis = plot.AddAxis(ZAxisUsage::LeftDependent, 30);
        for (int type : {1, 2, 1}) {
            auto* item = new PlainCurveFitItem(&renderer, type, nullptr, &plot, axis);
            fits.Adopt(item);
            items.append(item);
        }
    }
    TestPlotArea plot{nullptr};
    FakeRendererDataBundle bundle;
    ZTwoDimensionDataRender renderer{nullptr, &bundle, nullptr, nullptr, nullptr, nullptr};
    // A list of the renderer's own items would do as well; this one is
    // separate so that the test sees only what it does itself.
    ZTwoDimensionDataRenderCurveFits fits{renderer};
    QVector<ZCurveFitDisplayItem*> items;
    ~FittedRenderer() { fits.DeleteAll(); }
};

// A render set's view of a data bundle, as the set holds it: the events are
// the data bundle's, which the repository only retires when the set lets the
// view go, so they outlive the view.
class BundleView : public IRendererDataBundle
{
public:
    explicit BundleView(FakeRendererDataBundle& data) : m_data(data) {}
    ZData::IDataBundle& GetBundleEvents() override { return m_data; }
    ZDataToken GetResolvedInputToken(int input) const override { return m_data.GetResolvedInputToken(input); }
    ZDataStatsResult GetInputStatistics(int input) const override { return m_data.GetInputStatistics(input); }
    void FindNearestPoint(double, double, double, double, int) override {}

private:
    FakeRendererDataBundle& m_data;
};

// Holds a renderer as a render set does: it forgets the renderer when its
// data go for good.
class ForgettingOwner : public QuietRendererOwner
{
public:
    bool ReleaseRenderer(ZTwoDimensionDataRender* renderer, const ZDataToken&) override
    {
        renderer->SetCurveFitOwner(nullptr);
        return true;
    }
};

} // namespace

TEST(ZTwoDimensionDataRenderCurveFitsTest, ItemsAreListedOnceOldestFirstAndFoundByType)
{
    FittedRenderer f;
    f.fits.Adopt(f.items[0]);
    f.fits.Adopt(nullptr);
    EXPECT_EQ(f.fits.Items(), f.items);
    EXPECT_EQ(f.fits.OfType(1), (QVector<ZCurveFitDisplayItem*>{f.items[0], f.items[2]}));
    EXPECT_TRUE(f.fits.OfType(7).isEmpty());
    f.fits.Remove(1);
    EXPECT_EQ(f.fits.Items(), QVector<ZCurveFitDisplayItem*>{f.items[1]});
}

TEST(ZTwoDimensionDataRenderCurveFitsTest, AnItemSetAsideIsHiddenAndComesBackLastAsItWasShown)
{
    FittedRenderer f;
    f.items[0]->SetVisible(true);
    f.items[1]->SetVisible(false);
    f.fits.PutAside(f.items[0]);
    f.fits.PutAside(f.items[1]);
    f.fits.PutAside(f.items[1]); // not listed any more: left alone
    EXPECT_EQ(f.fits.Items(), QVector<ZCurveFitDisplayItem*>{f.items[2]});
    EXPECT_EQ(f.fits.SetAside(), (QVector<ZCurveFitDisplayItem*>{f.items[0], f.items[1]}));
    EXPECT_FALSE(f.items[0]->IsVisible());
    f.fits.Adopt(f.items[0]);
    EXPECT_EQ(f.fits.Items().size(), 1) << "an item set aside is not adopted again";

    f.fits.Restore(f.items[0]);
    EXPECT_EQ(f.fits.Items(), (QVector<ZCurveFitDisplayItem*>{f.items[2], f.items[0]}));
    EXPECT_TRUE(f.items[0]->IsVisible());
    f.fits.Restore(f.items[0]); // listed already: left alone
    EXPECT_EQ(f.fits.Items().size(), 2);

    // Deleting works only on what is set aside (a second delete would be
    // a double free).
    f.fits.DeleteSetAside(f.items[1]);
    f.fits.DeleteSetAside(f.items[1]);
    f.fits.DeleteSetAside(f.items[2]);
    EXPECT_TRUE(f.fits.SetAside().isEmpty());
    EXPECT_EQ(f.fits.Items(), (QVector<ZCurveFitDisplayItem*>{f.items[2], f.items[0]}));
}

TEST(ZTwoDimensionDataRenderCurveFitsTest, VisibilityReachesOnlyListedItemsAndDeleteAllTakesBothLists)
{
    FittedRenderer f;
    f.fits.PutAside(f.items[1]);
    f.fits.SetVisible(true);
    EXPECT_TRUE(f.items[0]->IsVisible());
    EXPECT_TRUE(f.items[2]->IsVisible());
    EXPECT_FALSE(f.items[1]->IsVisible());
    f.fits.DeleteAll();
    EXPECT_TRUE(f.fits.Items().isEmpty());
    EXPECT_TRUE(f.fits.SetAside().isEmpty());
}

// The render set frees its view of a run's bundle while a renderer it let go
// (its run deleted for good, or the bundle gone) stays in the plot with its
// fits until the plot goes. The fits let go of the view with the renderer,
// whether shown or hidden then: showing them again and tearing the plot down
// reach for nothing that is gone.
TEST(ZTwoDimensionDataRenderCurveFitsTest, FitsLetGoOfTheBundleTheirRendererLetGoOf)
{
    enum class Loss
    {
        RunDeletedForGood,
        BundleDeleted,
    };
    const struct
    {
        const char* name;
        Loss loss;
        bool fitShown;
    } cases[] = {
        {"a shown fit of a run deleted for good", Loss::RunDeletedForGood, true},
        {"a hidden fit of a run deleted for good", Loss::RunDeletedForGood, false},
        {"a shown fit of a deleted bundle", Loss::BundleDeleted, true},
        {"a hidden fit of a deleted bundle", Loss::BundleDeleted, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRendererDataBundle data;
        auto view = std::make_unique<BundleView>(data);
        TestPlotArea plot{nullptr};
        ZLinearAxis* axis = plot.AddAxis(ZAxisUsage::LeftDependent, 30);
        ForgettingOwner owner;
        auto renderer =
            std::make_unique<ZTwoDimensionDataRender>(nullptr, view.get(), &owner, nullptr, nullptr, nullptr);
        const int rendererOnly = data.SelectionAdded.GetHandlerCount();
        auto* fit = new PlainCurveFitItem(renderer.get(), 1, nullptr, &plot, axis);
        renderer->AdoptCurveFit(fit);
        ASSERT_EQ(data.SelectionAdded.GetHandlerCount(), rendererOnly + 1) << "a new fit follows its bundle";
        fit->SetVisible(c.fitShown);

        if (c.loss == Loss::RunDeletedForGood) {
            ZData::ZInputDataSetDeletedEventArgs lost(1, QUuid::createUuid(), nullptr, false);
            data.InputDataSetDeleted.Raise(data, lost);
        } else {
            ZData::ZDataBundleDeletedEventArgs gone(&data);
            data.BundleDeleted.Raise(data, gone);
        }
        EXPECT_EQ(renderer->GetDataBundle(), nullptr);
        EXPECT_EQ(data.SelectionAdded.GetHandlerCount(), 0) << "the bundle is still followed";
        view.reset();
        fit->SetVisible(true);
        EXPECT_EQ(data.SelectionAdded.GetHandlerCount(), 0)
            << "a fit shown again follows a bundle that is gone";
        renderer.reset();
    }
}
