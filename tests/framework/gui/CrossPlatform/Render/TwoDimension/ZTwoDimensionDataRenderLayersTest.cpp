#include "Render/TwoDimension/ZTwoDimensionDataRenderLayers.h"
#include "Plot/ZLinearAxis.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "fakes/FakeRendererDataBundle.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A renderer and the layers collaborator that paints for it, drawing into
// a small transparent image without antialiasing.
struct LayersRig
{
    LayersRig()
        : x(nullptr, nullptr, nullptr, true, false), y(nullptr, nullptr, nullptr, false, false),
          image(30, 30, QImage::Format_ARGB32_Premultiplied)
    {
        renderer = std::make_unique<ZTwoDimensionDataRender>(nullptr, &bundle, nullptr, &x, &y, nullptr);
        layers = std::make_unique<ZTwoDimensionDataRenderLayers>(*renderer);
        image.fill(Qt::transparent);
    }
    QRgb At(int px, int py) const { return image.pixel(px, py); }
    ZLinearAxis x;
    ZLinearAxis y;
    FakeRendererDataBundle bundle;
    std::unique_ptr<ZTwoDimensionDataRender> renderer;
    std::unique_ptr<ZTwoDimensionDataRenderLayers> layers;
    QImage image;
};

struct MarkCase
{
    const char* name;
    int appearance;
    // Whether the centre, the top of the round mark (which the cross's
    // upright arm also covers) and the end of the cross's level arm, past
    // the round mark, are painted.
    bool centre;
    bool roundTop;
    bool crossArm;
};

class ZTwoDimensionDataRenderLayersMarkTest : public ::testing::TestWithParam<MarkCase>
{
};

} // namespace

// Each point appearance paints its own mark, in the colour asked for: a
// filled round mark, a hollow one, or a cross whose arms reach the point
// size on each side.
TEST_P(ZTwoDimensionDataRenderLayersMarkTest, PointSetDrawsTheMarkOfTheAppearance)
{
    const MarkCase& c = GetParam();
    LayersRig rig;
    rig.renderer->dataPointSize = 8;
    rig.renderer->dataPointAppearance = c.appearance;
    const QColor colour(200, 30, 40);
    {
        QPainter painter(&rig.image);
        rig.layers->DrawPointSet(&painter, {QPointF(15, 15)}, colour);
    }
    EXPECT_EQ(rig.At(15, 15) == colour.rgb(), c.centre);
    EXPECT_EQ(rig.At(15, 11) == colour.rgb(), c.roundTop);
    EXPECT_EQ(rig.At(23, 15) == colour.rgb(), c.crossArm);
    EXPECT_EQ(qAlpha(rig.At(2, 2)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZTwoDimensionDataRenderLayersMarkTest,
    ::testing::Values(MarkCase{"Filled", 0, true, true, false}, MarkCase{"Hollow", 1, false, true, false},
                      MarkCase{"Cross", 2, true, true, true}, MarkCase{"Unknown", 7, false, false, false}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

// A single mark drawn on its own: the cross reaches its size on every side,
// the round mark stays within half of it.
TEST(ZTwoDimensionDataRenderLayersTest, SingleMarkIsCrossOrRound)
{
    LayersRig rig;
    {
        QPainter painter(&rig.image);
        painter.setPen(QPen(Qt::black, 0));
        rig.layers->DrawDataPointMark(&painter, QPointF(8, 8), 4, true);
        rig.layers->DrawDataPointMark(&painter, QPointF(22, 22), 6, false);
    }
    for (QPoint end : {QPoint(4, 8), QPoint(12, 8), QPoint(8, 4), QPoint(8, 12)})
        EXPECT_EQ(rig.At(end.x(), end.y()), QColor(Qt::black).rgb()) << end.x() << "," << end.y();
    EXPECT_EQ(qAlpha(rig.At(5, 5)), 0);
    EXPECT_EQ(rig.At(22, 19), QColor(Qt::black).rgb());
    EXPECT_EQ(qAlpha(rig.At(22, 22)), 0);
    EXPECT_EQ(qAlpha(rig.At(22, 15)), 0);
}
