/*
 * Checks the arrow that shows on which side of the axis the latest value lies when it is out of
 * range: the rule that picks its mode, its outline, the band it occupies and the pixels it paints.
 * The first two tests need no graph. The others place the renderer on the data area and the
 * dependent axis of a real graph, drive it with SetValue, SetXPixel and SetIndicatorMode, and read
 * back the band or a rendered image. Mode 1 is above the range, 2 below, and 0 hides the arrow.
 */
#include "Graph/KNSingleValueRenderer.h"

#include "DataAdapters/ZDataAdapter.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Graph/KNLineGraph.h"
#include "Graph/KNLinearAxis.h"
#include "Graph/KNPlotArea.h"
#include "NonFiniteValues.h"
#include "support/TestPicture.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const double kNaN = std::nan("");

TEST(SingleValueIndicatorMode, LatestValueAgainstTheAxisRange)
{
    // The range is 0 to 2 and its limits belong to it, so 2.0 and 0.0 give mode 0. Infinities
    // count as beyond, NaN does not. Without a readable value, or when no data are being received,
    // the mode is 0 even for 2.5.
    const struct
    {
        bool read;
        bool receiving;
        double value;
        int mode;
    } cases[] = {
        {true, true, 2.5, 1},   {true, true, -0.5, 2}, {true, true, 0.5, 0},   {true, true, 2.0, 0},
        {true, true, 0.0, 0},   {true, true, kInf, 1}, {true, true, -kInf, 2}, {true, true, kNaN, 0},
        {true, true, 1e308, 1}, {false, true, 2.5, 0}, {true, false, 2.5, 0},  {true, false, -0.5, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KNSingleValueRenderer::ModeForLatestValue(c.read, c.receiving, c.value, 0.0, 2.0), c.mode)
            << "value " << c.value << " read " << c.read << " receiving " << c.receiving;
}

TEST(SingleValueIndicatorArrow, OutlineIsTheSevenCornersOfTheGameArrow)
{
    // The tip is the origin and y grows downwards. The head widens to 20 on each side at depth 18,
    // then the shaft, 10 to each side, runs down to the full length of 50. The last number, the
    // label gap, has no part in the outline.
    KNSingleValueRenderer::ArrowHead arrow{20.0, 50.0, 18.0, 10.0, 10.0};
    const QPolygonF expected = QPolygonF()
                               << QPointF(0, 0) << QPointF(20, 18) << QPointF(10, 18) << QPointF(10, 50)
                               << QPointF(-10, 50) << QPointF(-10, 18) << QPointF(-20, 18);
    EXPECT_EQ(arrow.Outline(), expected);
}

class SingleValueRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZDataBundle2D::Register();
        ZDataRepository::CreateInstance();
        m_graph = new KNLineGraph;
        m_scene.addItem(m_graph);
        m_graph->setGeometry(0, 0, 800, 500);
        // The axes' labels size themselves from the event loop, as in the
        // program: the plot's layout settles there.
        QCoreApplication::processEvents();
        m_area = m_graph->GetGamePlotArea()->GetDataArea();
        // The indicator belongs to the data area it is given, so it goes with the scene and the
        // fixture never deletes it.
        m_indicator = new KNSingleValueRenderer(m_area, m_graph->GetFirstDependentAxis(),
                                                QFont("DejaVu Sans", 12), Qt::black, 0.0);
        m_indicator->SetIndicatorColor(Qt::red);
    }
    void TearDown() override
    {
        // The graph and the indicator go first, while the repository that their bundles came from
        // is still there.
        m_scene.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ZDataRepository::DestroyInstance();
    }

    QImage Render()
    {
        QImage image(800, 500, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The image has the size of the scene part shown, so scene coordinates serve as pixel
        // coordinates in the tests.
        m_scene.render(&painter, QRectF(0, 0, 800, 500), QRectF(0, 0, 800, 500));
        return image;
    }

    // Scene rectangle of the data area.
    QRectF AreaInScene() const { return m_area->mapRectToScene(m_area->rect()); }

    QGraphicsScene m_scene;
    KNLineGraph* m_graph = nullptr;
    ZDataArea* m_area = nullptr;
    KNSingleValueRenderer* m_indicator = nullptr;
};

TEST_F(SingleValueRendererTest, TheGameArrowAndTheIndicatorStartHidden)
{
    const KNSingleValueRenderer::ArrowHead& arrow = m_indicator->GetArrowHead();
    EXPECT_DOUBLE_EQ(arrow.headHalfWidth, 20.0);
    EXPECT_DOUBLE_EQ(arrow.totalLength, 50.0);
    EXPECT_DOUBLE_EQ(arrow.headLength, 18.0);
    EXPECT_DOUBLE_EQ(arrow.shaftHalfWidth, 10.0);
    EXPECT_DOUBLE_EQ(arrow.labelGap, 10.0);
    EXPECT_FALSE(m_indicator->isVisible());
    EXPECT_EQ(m_indicator->GetIndicatorMode(), 0);
}

TEST_F(SingleValueRendererTest, BandLiesAtTheValueInsideTheDataArea)
{
    const QRectF area = m_area->rect();
    // The fresh axis runs from 0 to 1, so 0.5 falls in the middle of the area. The band is as high
    // as the arrow is long, 50.
    m_indicator->SetValue(0.5);
    const QRectF middle = m_indicator->GetBand();
    EXPECT_DOUBLE_EQ(middle.width(), area.width());
    EXPECT_DOUBLE_EQ(middle.height(), 50.0);
    EXPECT_NEAR(middle.center().y(), area.center().y(), 1.0);

    // A band that would stick out is pushed back to the nearer edge. 1e308 would overflow a plain
    // pixel position, and NaN, which has no side, ends at the bottom.
    const struct
    {
        double value;
        bool atTop;
    } cases[] = {{5.0, true}, {kInf, true}, {1e308, true}, {-5.0, false}, {-kInf, false}, {kNaN, false}};
    for (const auto& c : cases) {
        m_indicator->SetValue(c.value);
        const QRectF band = m_indicator->GetBand();
        if (c.atTop)
            EXPECT_DOUBLE_EQ(band.top(), area.top()) << c.value;
        else
            EXPECT_DOUBLE_EQ(band.bottom(), area.bottom()) << c.value;
    }
}

TEST_F(SingleValueRendererTest, ArrowIsRedWithABlackOutlineAtTheEdgeOfItsMode)
{
    const QRectF area = AreaInScene();
    const double x = 200.0;
    m_indicator->SetXPixel(x);
    m_indicator->SetValue(5.0);
    m_indicator->SetIndicatorMode(1);
    ASSERT_TRUE(m_indicator->isVisible());
    QImage image = Render();
    SaveTestPicture(image, QStringLiteral("indicator_above.png"), QTemporaryDir());
    const int sceneX = int(area.left() + x);
    // The shaft's middle, below the head: red, with the black outline on
    // both sides of the shaft.
    const int shaftY = int(area.top() + 1 + 35);
    EXPECT_EQ(image.pixelColor(sceneX, shaftY), QColor(Qt::red));
    bool blackLeft = false;
    // The shaft's side is 10 pixels from the middle, so the outline is looked for from 8 to 12 to
    // allow for rounding and smoothing.
    for (int dx = 8; dx <= 12; ++dx)
        blackLeft = blackLeft || image.pixelColor(sceneX - dx, shaftY).lightness() < 80;
    EXPECT_TRUE(blackLeft);
    // Nothing of it at the bottom edge.
    EXPECT_NE(image.pixelColor(sceneX, int(area.bottom() - 30)), QColor(Qt::red));

    m_indicator->SetValue(-5.0);
    m_indicator->SetIndicatorMode(2);
    image = Render();
    SaveTestPicture(image, QStringLiteral("indicator_below.png"), QTemporaryDir());
    // The lower arrow is the mirror image with its tip at the bottom edge, so its shaft is met 35
    // pixels up from there.
    EXPECT_EQ(image.pixelColor(sceneX, int(area.bottom() - 1 - 35)), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(sceneX, shaftY), QColor(Qt::red));

    m_indicator->SetIndicatorMode(0);
    EXPECT_FALSE(m_indicator->isVisible());
}

TEST_F(SingleValueRendererTest, AxisGoneLeavesTheBandWhereItWas)
{
    m_indicator->SetValue(0.5);
    const QRectF before = m_indicator->GetBand();
    // The plot hands the removed axis to the caller, who deletes it. The indicator must notice
    // that and drop its pointer.
    delete m_graph->GetGamePlotArea()->RemoveDependentAxis(ZAxisUsage(m_graph->GetGamePlotArea(), 1, 0));
    EXPECT_EQ(m_indicator->GetAxis(), nullptr);
    // Without an axis no value can be turned into a position, so the band keeps the place it had
    // for 0.5.
    m_indicator->SetValue(5.0);
    EXPECT_EQ(m_indicator->GetBand(), before);
}

} // namespace
