#include "Render/TwoDimension/ZTwoDimensionDataRenderData.h"
#include "Plot/ZLinearAxis.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "fakes/FakeRendererDataBundle.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A shown, active renderer over a fake bundle and the collaborator that
// follows the bundle's data for it.
struct FollowingRig
{
    FollowingRig() : x(nullptr, nullptr, nullptr, true, false), y(nullptr, nullptr, nullptr, false, false)
    {
        renderer = std::make_unique<ZTwoDimensionDataRender>(nullptr, &bundle, nullptr, &x, &y, nullptr);
        data = std::make_unique<ZTwoDimensionDataRenderData>(*renderer);
    }
    ZLinearAxis x;
    ZLinearAxis y;
    FakeRendererDataBundle bundle;
    std::unique_ptr<ZTwoDimensionDataRender> renderer;
    std::unique_ptr<ZTwoDimensionDataRenderData> data;
};

struct LostSourceCase
{
    const char* name;
    bool shown;
    bool active;
    bool held;
    bool shownAfterReturn;
    bool activeAfterReturn;
};

class ZTwoDimensionDataRenderDataLostSourceTest : public ::testing::TestWithParam<LostSourceCase>
{
};

} // namespace

// A lost dependent source hides the curve and remembers how it was shown;
// its return shows it again as it was. While an undo command holds the
// renderer, the command keeps the state to restore, so the return changes
// nothing.
TEST_P(ZTwoDimensionDataRenderDataLostSourceTest, ReturnRestoresWhatTheLossHid)
{
    const LostSourceCase& c = GetParam();
    FollowingRig rig;
    rig.renderer->SetShowRenderer(c.shown);
    rig.renderer->active = c.active;
    rig.renderer->held = c.held;
    // What an earlier loss remembered: a held renderer must not act on it.
    rig.renderer->shownBeforeSourceDeleted = true;
    rig.renderer->activeBeforeSourceDeleted = true;

    rig.data->HideForLostSource();
    EXPECT_FALSE(rig.renderer->showRenderer);
    if (!c.held) {
        EXPECT_EQ(rig.renderer->shownBeforeSourceDeleted, c.shown);
        EXPECT_EQ(rig.renderer->activeBeforeSourceDeleted, c.active);
    }

    rig.renderer->active = false;
    rig.data->ShowForReturnedSource();
    EXPECT_EQ(rig.renderer->showRenderer, c.shownAfterReturn);
    EXPECT_EQ(rig.renderer->active, c.activeAfterReturn);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZTwoDimensionDataRenderDataLostSourceTest,
                         ::testing::Values(LostSourceCase{"ShownAndActive", true, true, false, true, true},
                                           LostSourceCase{"ShownInactive", true, false, false, true, false},
                                           LostSourceCase{"Hidden", false, true, false, false, false},
                                           LostSourceCase{"HeldByUndo", true, true, true, false, false}),
                         [](const ::testing::TestParamInfo<LostSourceCase>& info) {
                             return std::string(info.param.name);
                         });

// The pixel margins that keep marks in view widen a range in data units on
// both axes; without marks a range stays as it is.
TEST(ZTwoDimensionDataRenderDataTest, PixelMarginsWidenTheRangeOnlyForMarks)
{
    FollowingRig rig;
    rig.x.resize(200, 20);
    rig.x.SetUnitRange(0, 200);
    rig.y.resize(20, 100);
    rig.y.SetUnitRange(0, 100);
    rig.renderer->showDataPoints = false;
    rig.renderer->showDataSymbol = false;
    rig.renderer->showSelectedStatistics = false;
    QPointF minimum(10, 20);
    QPointF maximum(50, 60);
    EXPECT_FALSE(rig.data->WidenRangeByPixelMargins(minimum, maximum));
    EXPECT_EQ(minimum, QPointF(10, 20));
    EXPECT_EQ(maximum, QPointF(50, 60));

    rig.renderer->showDataPoints = true;
    rig.renderer->dataPointSize = 6;
    ASSERT_TRUE(rig.data->WidenRangeByPixelMargins(minimum, maximum));
    EXPECT_LT(minimum.x(), 10);
    EXPECT_LT(minimum.y(), 20);
    EXPECT_GT(maximum.x(), 50);
    EXPECT_GT(maximum.y(), 60);
}
