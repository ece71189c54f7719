#include "Render/TwoDimension/ZTwoDimensionDataRenderCurveFits.h"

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
