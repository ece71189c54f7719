/*
 * Checks the curves a player sees: the black target, the red live run and the arrow that points to
 * a live value beyond the axis. The fixture builds the game graph with the default profile's
 * scales, and each test gives it curves over fake bundles whose points, source type and receiving
 * flag it sets itself. Results are read from the curve's settings, from its indicator or from the
 * pixels of a rendered scene, where one scene unit is one pixel. The curves point to the bundles
 * and belong to the graph, which fixes the order in which the fixture takes things down.
 */
#include "Graph/KNTwoDimensionDataRender.h"

#include "DataAdapters/ZDataAdapter.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentControlEventArgs.h"
#include "Game/KNProfile.h"
#include "Graph/KNLineGraph.h"
#include "Graph/KNLinearAxis.h"
#include "Graph/KNPlotArea.h"
#include "Graph/KNSingleValueRenderer.h"
#include "NonFiniteValues.h"
#include "fakes/FakeRendererDataBundle.h"
#include "support/TestPicture.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// The source type in the token of channel 1 decides whether a curve is drawn as a live run or as a
// target.
constexpr int kSensor = 1000;
constexpr int kUserEntered = 1001;

// This stays between 0.4 and 1.6, and the live function between 0.4 and 1.4. Both fit into the
// profile's 0 to 2, so they can leave the axes only sideways.
double TargetAt(double t)
{
    return 1.0 + 0.6 * std::sin(t * 0.7);
}
double LiveAt(double t)
{
    return 0.9 + 0.5 * std::cos(t * 1.1);
}

QVector<QPointF> Series(const std::function<double(double)>& f, double from, double to, double step)
{
    QVector<QPointF> points;
    // Adding 0.05 again and again gathers rounding errors. The small allowance keeps the last
    // point at the end value from being lost.
    for (double t = from; t <= to + 1e-9; t += step)
        points.append(QPointF(t, f(t)));
    return points;
}

// The game's graph at the size the view gives it, with the default
// position profile's axes, and curves over scripted bundles.
class GameCurveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZDataBundle2D::Register();
        ZDataRepository::CreateInstance();
        m_graph = new KNLineGraph;
        m_scene.addItem(m_graph);
        m_graph->setGeometry(0, 0, kWidth, kHeight);
        // The scales come after the geometry, because their margin of ten pixels depends on how
        // long the axes are.
        m_graph->ApplyProfileScales(KNProfile());
    }
    void TearDown() override
    {
        // This list holds plain pointers, so clearing it deletes nothing. The scene then destroys
        // the graph with its curves, and only after that are the bundles freed that the curves
        // point to.
        m_curves.clear();
        m_scene.clear();
        m_bundles.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ZDataRepository::DestroyInstance();
    }

    FakeRendererDataBundle& NewBundle(int sourceType, const QVector<QPointF>& points)
    {
        // Each bundle is held through its own pointer, so its address stays the same when the
        // vector grows and references given out earlier remain valid.
        m_bundles.push_back(std::make_unique<FakeRendererDataBundle>());
        FakeRendererDataBundle& bundle = *m_bundles.back();
        bundle.tokens[1] = ZDataToken(QUuid::createUuid(), QUuid::createUuid(), sourceType, 0);
        bundle.SetSeries(points);
        return bundle;
    }

    KNTwoDimensionDataRender* NewCurve(FakeRendererDataBundle& bundle)
    {
        KNPlotArea* plot = m_graph->GetGamePlotArea();
        auto* curve =
            new KNTwoDimensionDataRender(plot->GetDataArea(), &bundle, nullptr, m_graph->GetIndependentAxis(),
                                         m_graph->GetFirstDependentAxis(), nullptr, nullptr, plot);
        // The curve needs its plot area and then its size from the data area before drawing can
        // start.
        curve->SetPlotArea(plot);
        curve->UpdateGeometryFromDataArea();
        curve->StartIncrementalDrawing();
        m_curves.push_back(curve);
        return curve;
    }

    QImage Render()
    {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32);
        // The graph settles its layout over the first few frames, so it is painted several times.
        // Each pass starts on white, and only the last one is left in the image.
        for (int pass = 0; pass < 5; ++pass) {
            image.fill(Qt::white);
            QPainter painter(&image);
            m_scene.render(&painter, QRectF(0, 0, kWidth, kHeight), QRectF(0, 0, kWidth, kHeight));
        }
        return image;
    }

    QRectF DataAreaInScene() const
    {
        const ZDataArea* area = m_graph->GetGamePlotArea()->GetDataArea();
        return area->mapRectToScene(area->rect());
    }
    double SceneXOf(double t) const
    {
        const ZLinearAxis* axis = m_graph->GetIndependentAxis();
        // ValueToPosition gives a place within the axis item, which still has to be mapped to the
        // scene before it can be used as a pixel column.
        return axis->mapToScene(QPointF(axis->ValueToPosition(t), 0)).x();
    }
    double SceneYOf(double value) const
    {
        const ZLinearAxis* axis = m_graph->GetFirstDependentAxis();
        return axis->mapToScene(QPointF(0, axis->ValueToPosition(value))).y();
    }
    double TimeOfSceneX(double x) const
    {
        const ZLinearAxis* axis = m_graph->GetIndependentAxis();
        return axis->PositionToValue(axis->mapFromScene(QPointF(x, 0)).x());
    }

    QGraphicsScene m_scene;
    KNLineGraph* m_graph = nullptr;
    std::vector<std::unique_ptr<FakeRendererDataBundle>> m_bundles;
    std::vector<KNTwoDimensionDataRender*> m_curves;
};

// Looks up and down from the expected row for exactly this colour, so a smoothed edge pixel does
// not count, only the full colour of the line. Rows beyond the image are passed over.
bool HasColorNear(const QImage& image, int x, double y, QRgb color, int reach)
{
    for (int dy = -reach; dy <= reach; ++dy) {
        const int row = int(std::lround(y)) + dy;
        if (row >= 0 && row < image.height() && image.pixel(x, row) == color)
            return true;
    }
    return false;
}

TEST_F(GameCurveTest, TargetIsBlackThreePixelsAndTheLiveRunRedFourWithoutPointsOrHead)
{
    FakeRendererDataBundle& target = NewBundle(kUserEntered, Series(TargetAt, 0, 10, 0.05));
    FakeRendererDataBundle& live = NewBundle(kSensor, Series(LiveAt, 0, 10, 0.05));
    KNTwoDimensionDataRender* targetCurve = NewCurve(target);
    KNTwoDimensionDataRender* liveCurve = NewCurve(live);
    EXPECT_FALSE(targetCurve->IsSensorData());
    EXPECT_TRUE(liveCurve->IsSensorData());
    EXPECT_EQ(targetCurve->baseColor, QColor(Qt::black));
    EXPECT_EQ(targetCurve->lineThicknessSetting, 3);
    EXPECT_EQ(liveCurve->baseColor, QColor(Qt::red));
    EXPECT_EQ(liveCurve->lineThicknessSetting, 4);
    for (KNTwoDimensionDataRender* curve : {targetCurve, liveCurve}) {
        EXPECT_FALSE(curve->showDataPoints);
        EXPECT_FALSE(curve->showDataSymbol);
    }
    // Data arriving settle the look: no points, no head.
    live.receiving = true;
    // A series from 0 to 10 in steps of 0.05 has 201 points, the last with index 200, which are
    // the figures passed here.
    ZData::ZBundleDataChangedEventArgs appended(0, 200, 201, 1, 1, 1, false);
    // The event is raised by hand, as the bundle would on new data, and the curve's look is read
    // again straight afterwards.
    live.BundleDataChanged.Raise(live, appended);
    EXPECT_EQ(liveCurve->dataPointSize, 0);
    EXPECT_FALSE(liveCurve->showDataPoints);
    EXPECT_FALSE(liveCurve->showHeadOfDataWhenRecording);
    EXPECT_EQ(liveCurve->baseColor, QColor(Qt::red));
}

TEST_F(GameCurveTest, PlayersSeeTheBlackTargetAndTheRedRunInNearlyEveryColumn)
{
    // Both curves reach past the axes on every side.
    FakeRendererDataBundle& target = NewBundle(kUserEntered, Series(TargetAt, -4, 14, 0.05));
    FakeRendererDataBundle& live = NewBundle(kSensor, Series(LiveAt, -4, 14, 0.05));
    QVector<QPointF> wild = Series(LiveAt, -4, 14, 0.05);
    NewCurve(target);
    NewCurve(live);
    const QImage image = Render();
    SaveTestPicture(image, QStringLiteral("game_graph.png"), QTemporaryDir());

    const QRectF area = DataAreaInScene();
    // Only the columns from 0 to 10 are counted. The axis starts below -3, so both ends of this
    // stretch lie inside the area.
    const int first = int(std::ceil(SceneXOf(0.0)));
    const int last = int(std::floor(SceneXOf(10.0)));
    ASSERT_GT(last - first, 500);
    int blackColumns = 0;
    int redColumns = 0;
    for (int x = first; x <= last; ++x) {
        // Half a pixel is added to take the time at the middle of the column and not at its left
        // edge.
        const double t = TimeOfSceneX(x + 0.5);
        blackColumns += HasColorNear(image, x, SceneYOf(TargetAt(t)), qRgb(0, 0, 0), 4) ? 1 : 0;
        redColumns += HasColorNear(image, x, SceneYOf(LiveAt(t)), qRgb(255, 0, 0), 4) ? 1 : 0;
    }
    const int columns = last - first + 1;
    // One column in ten may miss, which leaves room where one curve covers the other or where
    // smoothing leaves no pixel of the full colour.
    EXPECT_GE(blackColumns, 0.9 * columns) << blackColumns << " of " << columns;
    EXPECT_GE(redColumns, 0.9 * columns) << redColumns << " of " << columns;

    // Nothing of either curve outside the data area: no red at all, and no
    // more black than the graph has without curves.
    const QRect inside = area.toAlignedRect();
    int redOutside = 0;
    int blackOutside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (inside.contains(x, y))
                continue;
            redOutside += image.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
            blackOutside += image.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
        }
    EXPECT_EQ(redOutside, 0);
    // Scale values and frames are black as well, so black outside the area proves nothing alone.
    // The same scene without curves gives the number to compare with.
    for (KNTwoDimensionDataRender* curve : m_curves)
        curve->setVisible(false);
    const QImage bare = Render();
    int bareBlackOutside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (!inside.contains(x, y))
                bareBlackOutside += bare.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
    EXPECT_EQ(blackOutside, bareBlackOutside);
}

TEST_F(GameCurveTest, ArrowFollowsTheLatestLiveValueAgainstTheAxisAtPaintTime)
{
    FakeRendererDataBundle& live = NewBundle(kSensor, Series(LiveAt, 0, 5, 0.05));
    KNTwoDimensionDataRender* curve = NewCurve(live);
    KNSingleValueRenderer* arrow = curve->GetIndicator();
    ASSERT_NE(arrow, nullptr);
    live.receiving = true;
    // The limits are taken from the axis, which is wider than the profile's 0 to 2 by the margin
    // on each side.
    const double top = m_graph->GetFirstDependentAxis()->GetMaximum();
    const double bottom = m_graph->GetFirstDependentAxis()->GetMinimum();

    // A value exactly on a limit still belongs to the axis and shows no arrow. The values that are
    // not finite follow the same rule as ModeForLatestValue.
    const struct
    {
        double value;
        int mode;
    } cases[] = {{top + 1.0, 1}, {bottom - 1.0, 2}, {top, 0},   {bottom, 0},
                 {kInf, 1},      {-kInf, 2},        {1e308, 1}, {std::nan(""), 0}};
    for (const auto& c : cases) {
        QVector<QPointF> points = Series(LiveAt, 0, 5, 0.05);
        // The new point comes one step after the last one at 5 and is the only one that can be out
        // of range, so it alone decides the mode.
        points.append(QPointF(5.05, c.value));
        live.SetSeries(points);
        curve->UpdateIndicator();
        EXPECT_EQ(arrow->GetIndicatorMode(), c.mode) << c.value;
        EXPECT_EQ(arrow->isVisible(), c.mode != 0) << c.value;
        if (c.mode != 0) {
            EXPECT_EQ(arrow->GetIndicatorColor(), QColor(Qt::red));
        }
    }

    // The axis moves after the renderer was made: the arrow reads the range
    // it has now.
    QVector<QPointF> points = Series(LiveAt, 0, 5, 0.05);
    // 3.0 lies above the first axis, which ends a little over 2, and inside the taller one, which
    // reaches past 4. The same point thus first shows the arrow and then hides it.
    points.append(QPointF(5.05, 3.0));
    live.SetSeries(points);
    curve->UpdateIndicator();
    EXPECT_EQ(arrow->GetIndicatorMode(), 1);
    KNProfile tall;
    tall.scaleYMax = 4.0;
    m_graph->ApplyProfileScales(tall);
    curve->UpdateIndicator();
    EXPECT_EQ(arrow->GetIndicatorMode(), 0);

    // An unreadable latest point, a curve with no points and a curve that
    // receives no more data all hide it.
    points.append(QPointF(5.1, 9.0));
    live.SetSeries(points);
    curve->UpdateIndicator();
    ASSERT_EQ(arrow->GetIndicatorMode(), 1);
    live.SetSeries({});
    curve->UpdateIndicator();
    EXPECT_EQ(arrow->GetIndicatorMode(), 0);
    // The points are put back first, so that afterwards the receiving flag alone can be the reason
    // for hiding.
    live.SetSeries(points);
    curve->UpdateIndicator();
    ASSERT_EQ(arrow->GetIndicatorMode(), 1);
    live.receiving = false;
    curve->UpdateIndicator();
    EXPECT_EQ(arrow->GetIndicatorMode(), 0);
}

// The curve refreshes its arrow whenever it paints; an arrow that shows and
// has not moved must not ask for another repaint, else the curve and the
// arrow repaint each other without end while a player is off the axis.
TEST_F(GameCurveTest, AnArrowThatHasNotMovedAsksForNoRepaint)
{
    QVector<QPointF> points = Series(LiveAt, 0, 5, 0.05);
    points.append(QPointF(5.05, m_graph->GetFirstDependentAxis()->GetMaximum() + 1.0));
    FakeRendererDataBundle& live = NewBundle(kSensor, points);
    live.receiving = true;
    KNTwoDimensionDataRender* curve = NewCurve(live);
    int changes = 0;
    // The scene reports changes from the event loop, not at once, so each frame below is followed
    // by processEvents before the count is read.
    QObject::connect(&m_scene, &QGraphicsScene::changed, [&changes] { ++changes; });
    // The graph lays itself out over the first few frames.
    int frame = 0;
    // The count starts anew for each frame. The loop ends with the first frame that causes no
    // change, or gives up after 20 frames, and then the count is still above zero.
    do {
        changes = 0;
        Render();
        QCoreApplication::processEvents();
    } while (changes != 0 && ++frame < 20);
    EXPECT_EQ(changes, 0) << "still repainting after " << frame << " frames";
    // A hidden arrow would be quiet as well, so it has to be showing for the test to mean
    // anything.
    EXPECT_EQ(curve->GetIndicator()->GetIndicatorMode(), 1);
}

// A player beyond the axis: the new points repaint nothing of the curve
// (they lie outside the data area), yet the arrow follows the latest one.
TEST_F(GameCurveTest, TheArrowFollowsPointsAppendedBeyondTheAxis)
{
    const double above = m_graph->GetFirstDependentAxis()->GetMaximum() + 1.0;
    QVector<QPointF> points{{0.0, above}, {0.05, above}};
    FakeRendererDataBundle& live = NewBundle(kSensor, points);
    live.receiving = true;
    KNTwoDimensionDataRender* curve = NewCurve(live);
    // The test does not call UpdateIndicator itself: painting the curve is what first brings up
    // the arrow.
    Render();
    KNSingleValueRenderer* arrow = curve->GetIndicator();
    ASSERT_EQ(arrow->GetIndicatorMode(), 1);
    const double before = arrow->GetXPixel();
    for (double t = 0.1; t < 3.0; t += 0.05)
        points.append(QPointF(t, above));
    live.SetSeries(points);
    // The argument is the index of the last point. Nothing is painted between this call and the
    // checks, so the append itself has to move the arrow.
    curve->OnDataAppended(uint32_t(points.size() - 1));
    EXPECT_EQ(arrow->GetIndicatorMode(), 1);
    // The latest time goes from 0.05 to about 2.95, more than a fifth of an axis some 13 units
    // wide, so 100 pixels is a modest demand.
    EXPECT_GT(arrow->GetXPixel(), before + 100) << "the arrow stays where the run began";
}

TEST_F(GameCurveTest, HidingTheCurveHidesItsArrow)
{
    // The value 40 lies far above the axis and comes last, so the arrow shows before the curve is
    // hidden.
    FakeRendererDataBundle& live = NewBundle(kSensor, Series(LiveAt, 0, 5, 0.05) << QPointF(5.1, 40.0));
    live.receiving = true;
    KNTwoDimensionDataRender* curve = NewCurve(live);
    curve->UpdateIndicator();
    ASSERT_EQ(curve->GetIndicator()->GetIndicatorMode(), 1);
    curve->SetShowRenderer(false);
    EXPECT_EQ(curve->GetIndicator()->GetIndicatorMode(), 0);
    EXPECT_FALSE(curve->GetIndicator()->isVisible());
}

TEST_F(GameCurveTest, TheArrowGoesWhenTheRecordingStops)
{
    ZExperimentControl* control = ZExperimentControl::Instance();
    FakeRendererDataBundle& live = NewBundle(kSensor, Series(LiveAt, 0, 5, 0.05) << QPointF(5.1, 40.0));
    // The flag stays true to the end, so when the arrow goes it is because of the event and not
    // because the bundle stopped receiving.
    live.receiving = true;
    KNTwoDimensionDataRender* curve = NewCurve(live);
    curve->UpdateIndicator();
    ASSERT_EQ(curve->GetIndicator()->GetIndicatorMode(), 1);
    // Waiting for the start condition is no stop.
    ExperimentControls::ZExperimentControlEventArgs armed({}, 1, 0, 1, false);
    control->StateChanged.Raise(*control, armed);
    EXPECT_EQ(curve->GetIndicator()->GetIndicatorMode(), 1);
    ExperimentControls::ZExperimentControlEventArgs stopped({}, 2, 0, 1, false);
    control->StateChanged.Raise(*control, stopped);
    EXPECT_EQ(curve->GetIndicator()->GetIndicatorMode(), 0);
    EXPECT_FALSE(curve->GetIndicator()->isVisible());
}

TEST_F(GameCurveTest, HeadOptionDrawsOnlyTheNewestPointAsADot)
{
    FakeRendererDataBundle& live = NewBundle(kSensor, Series(LiveAt, 0, 5, 0.05));
    live.receiving = true;
    KNTwoDimensionDataRender* curve = NewCurve(live);
    // Without connecting lines the head is the only thing left to paint, so each red pixel found
    // belongs to it.
    curve->showConnectingLines = false;
    curve->showHeadOfDataWhenRecording = true;
    // NewCurve has already started drawing with the old settings, so drawing is started afresh
    // after the change.
    curve->StartIncrementalDrawing();
    const QImage image = Render();
    SaveTestPicture(image, QStringLiteral("head_dot.png"), QTemporaryDir());
    int red = 0;
    // The bounds start the wrong way round, so the first red pixel found sets both of them.
    int x0 = kWidth;
    int x1 = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 80) {
                ++red;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
            }
    EXPECT_GT(red, 0);
    // At most 8 columns from first to last: one dot fits, while a second point drawn far from it
    // would stretch the range.
    EXPECT_LE(x1 - x0, 7);
    // The last point of the series is at 5, so the dot's middle must lie within 4 pixels of that
    // column.
    EXPECT_NEAR((x0 + x1) / 2.0, SceneXOf(5.0), 4.0);
}

} // namespace
