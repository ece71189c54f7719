#include "Render/TwoDimension/ZTwoDimensionDataRenderDrawing.h"
#include "DataSources/SingleValues/ZExperimentalConstant.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "Platform/IMonotonicClock.h"
#include "Plot/ZLinearAxis.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/FakeRendererDataBundle.h"

#include <QCoreApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// A clock that moves by a fixed number of milliseconds at every reading, so
// a stopwatch started and stopped once measures exactly that step.
class SteppingClock : public IMonotonicClock
{
public:
    explicit SteppingClock(double stepMs) : m_step(qint64(stepMs * 1000.0)) {}
    qint64 GetCounter() const override { return m_counter += m_step; }
    qint64 GetFrequency() const override { return 1000000; }

private:
    qint64 m_step;
    mutable qint64 m_counter = 0;
};

// Two axes with fixed pixels per unit, a scripted bundle and a renderer over
// them, sized to its drawing area; the clock never moves unless a test says
// so, so no paint retunes the chunk size by accident.
struct Rig
{
    // x from 0 to xMaximum over width pixels, y from 0 to yMaximum over height.
    Rig(double xMaximum = 100, int width = 1000, double yMaximum = 100, int height = 100)
        : x(nullptr, nullptr, nullptr, true, false), y(nullptr, nullptr, nullptr, false, false)
    {
        x.resize(width, 20);
        x.SetUnitRange(0, xMaximum);
        y.resize(20, height);
        y.SetUnitRange(0, yMaximum);
        renderer = std::make_unique<ZTwoDimensionDataRender>(nullptr, &bundle, nullptr, &x, &y, nullptr);
        renderer->resize(width, height);
        renderer->SetClock(&clock);
        renderer->baseColor = QColor(200, 0, 0);
        renderer->antialiasedDrawing = false;
    }

    // One paint as Qt would do it, into a transparent image.
    QImage Paint()
    {
        QImage image(int(renderer->size().width()), int(renderer->size().height()), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer->paint(&painter, nullptr, nullptr);
        return image;
    }
    // Paints until the window is drawn (at most the given number of paints).
    QImage PaintAll(int paints = 100)
    {
        QImage image;
        for (int i = 0; i < paints && !renderer->drawingStopped; ++i)
            image = Paint();
        return image;
    }

    FakeMonotonicClock clock;
    ZLinearAxis x;
    ZLinearAxis y;
    FakeRendererDataBundle bundle;
    std::unique_ptr<ZTwoDimensionDataRender> renderer;
};

QVector<QPointF> Line(int count, double dx, double yValue = 50)
{
    QVector<QPointF> points;
    for (int i = 0; i < count; ++i)
        points.append(QPointF(i * dx, yValue));
    return points;
}

int Alpha(const QImage& image, double x, double y)
{
    return qAlpha(image.pixel(int(x), int(y)));
}

bool IsYellow(QRgb pixel)
{
    return qRed(pixel) > 150 && qGreen(pixel) > 150 && qBlue(pixel) < 80 && qAlpha(pixel) > 0;
}

} // namespace

// ---- the drawing window ----------------------------------------------------

TEST(ZTwoDimensionDataRenderDrawingTest, OneMoreThanAChunkTakesTwoPaintsAndOnlyThenClosesAndStops)
{
    // 1001 points 5 pixels apart: all accepted, drawn directly.
    Rig rig(1000, 5000);
    rig.bundle.SetSeries(Line(1001, 1.0));
    rig.bundle.MarkPoint(999, ZDataValue::SelectedBit);
    rig.bundle.MarkPoint(1000, ZDataValue::ExcludedBit);
    rig.renderer->StartIncrementalDrawing();
    EXPECT_FALSE(rig.renderer->IsImageEnabled());
    EXPECT_TRUE(rig.renderer->IsDrawTimerRunning());

    rig.Paint();
    EXPECT_EQ(rig.renderer->nextIndexToDraw, 1000u);
    EXPECT_TRUE(rig.renderer->IsDrawTimerRunning());
    EXPECT_TRUE(rig.renderer->GetGeometry().loneSelectedPoints.isEmpty());

    rig.Paint();
    EXPECT_EQ(rig.renderer->nextIndexToDraw, 1001u);
    EXPECT_FALSE(rig.renderer->IsDrawTimerRunning());
    EXPECT_TRUE(rig.renderer->drawingStopped);
    EXPECT_EQ(rig.renderer->GetGeometry().loneSelectedPoints, QVector<QPointF>{QPointF(4995, 50)});
    EXPECT_EQ(rig.bundle.chunkReads, (QVector<QPair<uint32_t, uint32_t>>{{0, 1000}, {1000, 1}}));

    // While data are still coming the timer keeps running after catching up.
    rig.bundle.receiving = true;
    rig.renderer->StartIncrementalDrawing();
    rig.PaintAll(2);
    EXPECT_TRUE(rig.renderer->IsDrawTimerRunning());
}

TEST(ZTwoDimensionDataRenderDrawingTest, OnlyAWindowOfMoreThanOneChunkPlusOneGoesThroughTheImage)
{
    struct Case
    {
        int points;
        bool image;
    } cases[] = {{1001, false}, {1002, true}, {0, false}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        Rig rig(1000, 400);
        rig.bundle.SetSeries(Line(c.points, 1.0));
        rig.renderer->StartIncrementalDrawing();
        EXPECT_EQ(rig.renderer->IsImageEnabled(), c.image);
        EXPECT_EQ(rig.renderer->GetOffscreenImage() != nullptr, c.image);
    }

    // Appending to a small window past one chunk switches to the image.
    Rig rig(1000, 400);
    rig.bundle.SetSeries(Line(1001, 1.0));
    rig.renderer->StartIncrementalDrawing();
    rig.bundle.SetSeries(Line(1002, 1.0));
    rig.renderer->OnDataAppended(1000);
    EXPECT_FALSE(rig.renderer->IsImageEnabled());
    rig.renderer->OnDataAppended(1001);
    EXPECT_TRUE(rig.renderer->IsImageEnabled());
}

TEST(ZTwoDimensionDataRenderDrawingTest, ChunkSizeFollowsTheMeasuredRateOutsideTheDeadBand)
{
    struct Case
    {
        uint32_t drawn;
        double elapsedMs;
        uint32_t expected;
    } cases[] = {
        {500, 1.0, 1000},                                       // half the floor or less never retunes
        {2000, 100.0, 4000},                                    // 200 x 2000 / 100
        {600, 150.0, 800},                                      // 800 differs by more than 15 %
        {1100, 200.0, 1000},                                    // 1100 is within 15 %
        {2000, 0.0, 1000},                                      // no usable time: keep
        {2000, -5.0, 1000},                                     //
        {2000, std::numeric_limits<double>::quiet_NaN(), 1000}, //
        {4000000, 0.0001, 0xFFFFFFFEu},                         // clamped, not wrapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawn);
        EXPECT_EQ(ZTwoDimensionDataRenderDrawing::TunedPointCount(1000, 1000, 200, c.drawn, c.elapsedMs),
                  c.expected);
    }
    Rig rig;
    rig.renderer->SetDrawingPointCount(800);
    EXPECT_EQ(rig.renderer->pointsPerPaint, 1000u);
    rig.renderer->SetDrawingPointCount(4000);
    EXPECT_EQ(rig.renderer->pointsPerPaint, 4000u);
}

TEST(ZTwoDimensionDataRenderDrawingTest, PaintTunesTheChunkSizeOnTheInjectedClock)
{
    // 2000 points 5 px apart through the image: the first paint draws 1000
    // segments-worth (999 segments, 1000 marks) in 50 ms, so 200 x 1000 / 50.
    Rig rig(2000, 10000, 100, 50);
    SteppingClock clock(50.0);
    rig.renderer->SetClock(&clock);
    rig.bundle.SetSeries(Line(2000, 1.0));
    rig.renderer->StartIncrementalDrawing();
    rig.Paint();
    EXPECT_EQ(rig.renderer->pointsPerPaint, 4000u);
}

TEST(ZTwoDimensionDataRenderDrawingTest, ConstantStepCutsTheWindowToTheAxisRange)
{
    Rig rig(10, 1000);
    rig.x.SetUnitRange(2, 6);
    QVector<QPointF> points;
    for (int i = 0; i < 100; ++i)
        points.append(QPointF(i * 0.5, 1));
    rig.bundle.SetSeries(points);
    rig.bundle.constantStep = true;
    rig.bundle.step = 0.5;
    rig.renderer->StartIncrementalDrawing();
    EXPECT_EQ(rig.renderer->windowStartIndex, 4u);
    EXPECT_EQ(rig.renderer->windowEndIndex, 13u);
    EXPECT_EQ(rig.renderer->nextIndexToDraw, 4u);

    // A step that cannot cut draws the whole run.
    for (double step : {0.0, -0.5, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(step);
        rig.bundle.step = step;
        rig.renderer->Redraw();
        EXPECT_EQ(rig.renderer->windowStartIndex, 0u);
        EXPECT_EQ(rig.renderer->windowEndIndex, 99u);
    }

    // An axis beyond the run gives an empty window that reads nothing.
    rig.bundle.step = 0.5;
    rig.x.SetUnitRange(500, 600);
    rig.renderer->StartIncrementalDrawing();
    EXPECT_GT(rig.renderer->windowStartIndex, rig.renderer->windowEndIndex);
    rig.bundle.chunkReads.clear();
    rig.Paint();
    EXPECT_TRUE(rig.bundle.chunkReads.isEmpty());
    EXPECT_TRUE(rig.renderer->drawingStopped);
}

TEST(ZTwoDimensionDataRenderDrawingTest, NothingStartsWhileHiddenOrWhileTheSingleValueLineShows)
{
    // Outlives the renderer and its line.
    ZExperimentalConstant constant(QUuid::createUuid(), true);
    Rig rig;
    rig.bundle.SetSeries(Line(10, 5));
    rig.renderer->showRenderer = false;
    rig.renderer->StartIncrementalDrawing();
    EXPECT_FALSE(rig.renderer->IsDrawTimerRunning());
    EXPECT_EQ(rig.renderer->windowStartIndex, ZTwoDimensionDataRender::NoIndex);

    rig.renderer->showRenderer = true;
    rig.renderer->StartIncrementalDrawing();
    EXPECT_TRUE(rig.renderer->IsDrawTimerRunning());
    rig.renderer->CreateSingleValueRenderer(&constant);
    ASSERT_NE(rig.renderer->GetSingleValueRenderer(), nullptr);
    const QImage image = rig.Paint();
    EXPECT_FALSE(rig.renderer->IsDrawTimerRunning());
    EXPECT_TRUE(rig.bundle.chunkReads.isEmpty());
    EXPECT_EQ(image, [&] {
        QImage empty(image.size(), image.format());
        empty.fill(Qt::transparent);
        return empty;
    }());
    rig.renderer->StartIncrementalDrawing();
    EXPECT_FALSE(rig.renderer->IsDrawTimerRunning());
}

TEST(ZTwoDimensionDataRenderDrawingTest, ResizeLeavesTheImageEmptyUntilTheNextRedraw)
{
    Rig rig(100, 200, 100, 100);
    rig.renderer->pointsPerPaint = rig.renderer->minPointsPerPaint = 10;
    rig.bundle.SetSeries(Line(30, 5));
    rig.renderer->StartIncrementalDrawing();
    rig.PaintAll();
    ASSERT_TRUE(rig.renderer->IsImageEnabled());
    EXPECT_GT(Alpha(*rig.renderer->GetOffscreenImage(), 50, 50), 0);

    rig.renderer->resize(300, 120);
    const QImage* image = rig.renderer->GetOffscreenImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), QSize(300, 120));
    EXPECT_EQ(Alpha(*image, 50, 50), 0);
    rig.Paint();
    EXPECT_EQ(Alpha(*rig.renderer->GetOffscreenImage(), 50, 50), 0);

    rig.renderer->StartIncrementalDrawing();
    rig.PaintAll();
    EXPECT_GT(Alpha(*rig.renderer->GetOffscreenImage(), 50, 50), 0);
}

// A new drawing clears what an earlier one left in the image, whether it
// was drawn chunk by chunk or carried over from direct drawing when the run
// outgrew it; an image that holds nothing yet is not cleared again.
TEST(ZTwoDimensionDataRenderDrawingTest, ANewDrawingLeavesNothingOfTheOneBefore)
{
    for (const bool carried : {false, true}) {
        SCOPED_TRACE(carried ? "carried over from direct drawing" : "drawn in chunks");
        Rig rig(100, 200, 100, 100);
        rig.renderer->pointsPerPaint = rig.renderer->minPointsPerPaint = 10;
        if (carried) {
            // Drawn directly, then grown past a chunk: the image starts with
            // the drawing so far.
            rig.bundle.receiving = true;
            rig.bundle.SetSeries(Line(5, 5));
            rig.renderer->StartIncrementalDrawing();
            rig.Paint();
            ASSERT_FALSE(rig.renderer->IsImageEnabled());
            rig.bundle.SetSeries(Line(30, 5));
            rig.renderer->OnDataAppended(29);
            rig.bundle.receiving = false;
        } else {
            rig.bundle.SetSeries(Line(30, 5));
            rig.renderer->StartIncrementalDrawing();
        }
        rig.PaintAll();
        ASSERT_TRUE(rig.renderer->IsImageEnabled());
        ASSERT_GT(Alpha(*rig.renderer->GetOffscreenImage(), 10, 50), 0);

        // The same points 30 units lower.
        rig.bundle.SetSeries(Line(30, 5, 20));
        rig.renderer->StartIncrementalDrawing();
        const QImage image = rig.PaintAll();
        ASSERT_TRUE(rig.renderer->drawingStopped);
        EXPECT_GT(Alpha(image, 10, 80), 0);
        for (const QImage& shown : {image, *rig.renderer->GetOffscreenImage()})
            for (int px = 0; px < 200; px += 7)
                EXPECT_EQ(Alpha(shown, px, 50), 0) << "left of the earlier drawing at x " << px;
    }
}

// ---- points that cannot be drawn ---------------------------------------------

TEST(ZTwoDimensionDataRenderDrawingTest, UnusableValuesAreCountedAndSkippedAndInfinityMapsBeyondTheEnd)
{
    Rig rig(100, 1000, 100, 100);
    rig.bundle.SetSeries(Line(7, 10));
    rig.bundle.ys[1] = ZDataValue(std::nan(""));
    rig.bundle.ys[2].Clear();
    rig.bundle.ys[3] = ZDataValue::MakeImaginary(2.0);
    rig.bundle.MarkPoint(4, 0x10000000u);
    rig.bundle.ys[5] = ZDataValue(std::numeric_limits<double>::infinity());
    rig.renderer->StartIncrementalDrawing();
    rig.Paint();
    EXPECT_EQ(rig.renderer->unmappablePointCount, 4u);
    // +inf goes to maximum + |maximum| = 200, which lies 100 px above the top.
    EXPECT_EQ(rig.renderer->GetGeometry().markPoints,
              (QVector<QPointF>{QPointF(0, 50), QPointF(500, -100), QPointF(600, 50)}));
}

namespace {

// A horizontal axis that maps by the square root of the value (over its
// straight mapping of 0..100 onto 0..1000): not a straight line.
class SquareRootAxis : public ZLinearAxis
{
public:
    SquareRootAxis() : ZLinearAxis(nullptr, nullptr, nullptr, true, false) {}
    double ValueToPosition(double value) const override { return 100.0 * std::sqrt(std::max(0.0, value)); }
};

} // namespace

// The renderer maps a chunk's values itself only where the axis maps as a
// straight line; any other axis is asked for every value.
TEST(ZTwoDimensionDataRenderDrawingTest, PointsFollowAnAxisThatIsNoStraightLine)
{
    SquareRootAxis x;
    x.resize(1000, 20);
    x.SetUnitRange(0, 100);
    ZLinearAxis y(nullptr, nullptr, nullptr, false, false);
    y.resize(20, 100);
    y.SetUnitRange(0, 100);
    FakeRendererDataBundle bundle;
    bundle.SetSeries({{4, 50}, {25, 50}, {64, 50}, {81, 50}});
    FakeMonotonicClock clock;
    ZTwoDimensionDataRender renderer(nullptr, &bundle, nullptr, &x, &y, nullptr);
    renderer.SetClock(&clock);
    renderer.resize(1000, 100);
    renderer.StartIncrementalDrawing();
    QImage image(1000, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    renderer.paint(&painter, nullptr, nullptr);
    EXPECT_EQ(renderer.GetGeometry().markPoints,
              (QVector<QPointF>{QPointF(200, 50), QPointF(500, 50), QPointF(800, 50), QPointF(900, 50)}));
}

TEST(ZTwoDimensionDataRenderDrawingTest, ShortReadsAndDeletedPartsNeverStopTheProgram)
{
    Rig rig(100, 1000);
    rig.renderer->pointsPerPaint = rig.renderer->minPointsPerPaint = 10;
    rig.bundle.SetSeries(Line(30, 3.0));
    rig.bundle.readLimit = 4;
    rig.renderer->StartIncrementalDrawing();
    rig.Paint();
    EXPECT_EQ(rig.renderer->nextIndexToDraw, 4u);
    rig.Paint();
    EXPECT_EQ(rig.renderer->nextIndexToDraw, 8u);

    // A read that brings nothing while no more data come ends the drawing.
    rig.bundle.readLimit = 0;
    rig.Paint();
    EXPECT_TRUE(rig.renderer->drawingStopped);

    // An axis, then the bundle, deleted between paints.
    rig.bundle.readLimit = -1;
    auto axis = std::make_unique<ZLinearAxis>(nullptr, nullptr, nullptr, false, false);
    axis->resize(20, 100);
    axis->SetUnitRange(0, 100);
    auto bundle = std::make_unique<FakeRendererDataBundle>();
    bundle->SetSeries(Line(30, 3.0));
    ZTwoDimensionDataRender renderer(nullptr, bundle.get(), nullptr, &rig.x, axis.get(), nullptr);
    renderer.resize(100, 100);
    renderer.StartIncrementalDrawing();
    axis.reset();
    EXPECT_EQ(renderer.GetDependentAxis(), nullptr);
    QImage image(100, 100, QImage::Format_ARGB32);
    QPainter painter(&image);
    renderer.paint(&painter, nullptr, nullptr);
    bundle.reset();
    renderer.paint(&painter, nullptr, nullptr);
    renderer.StartIncrementalDrawing();
    renderer.OnDataAppended(40);
    renderer.paint(&painter, nullptr, nullptr);
    EXPECT_EQ(renderer.windowStartIndex, ZTwoDimensionDataRender::NoIndex);
}

// ---- layers ------------------------------------------------------------------

TEST(ZTwoDimensionDataRenderDrawingTest, InactiveGreyRendererDrawsNoAreaAndNoSelection)
{
    struct Case
    {
        bool active;
        int strategy;
        bool coloured;
    } cases[] = {{false, 1, false}, {true, 1, true}, {false, 2, true}, {false, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strategy * 10 + c.active);
        Rig rig(100, 200, 100, 100);
        rig.renderer->showAreaUnderCurve = true;
        rig.renderer->active = c.active;
        rig.renderer->colorChoiceStrategy = c.strategy;
        rig.bundle.SetSeries(Line(5, 20, 50));
        for (int i = 1; i < 4; ++i)
            rig.bundle.MarkPoint(i, ZDataValue::SelectedBit);
        rig.renderer->StartIncrementalDrawing();
        const QImage image = rig.PaintAll();
        // Under the selected part of the curve, away from the line and marks.
        EXPECT_EQ(Alpha(image, 60, 80) > 0, c.coloured);
        EXPECT_EQ(IsYellow(image.pixel(60, 51)), c.coloured);
    }
}

TEST(ZTwoDimensionDataRenderDrawingTest, SelectionCoveringNoDrawnPointSuppressesTheArea)
{
    for (bool selections : {false, true}) {
        SCOPED_TRACE(selections);
        Rig rig(100, 200, 100, 100);
        rig.renderer->showAreaUnderCurve = true;
        rig.bundle.selections[1] = selections;
        rig.bundle.SetSeries(Line(5, 20, 50));
        rig.renderer->StartIncrementalDrawing();
        EXPECT_EQ(Alpha(rig.PaintAll(), 30, 80) > 0, !selections);
    }
}

TEST(ZTwoDimensionDataRenderDrawingTest, DataPointAppearancesAreDotsRingsAndPlusSigns)
{
    struct Case
    {
        int appearance;
        bool centre;
        bool ring;   // 3 or 4 px right of the centre, on the circle (or the plus)
        bool arm;    // 7 px right: only the plus reaches 8 px
        bool corner; // 3 px diagonally
    } cases[] = {{0, true, true, false, true}, {1, false, true, false, false}, {2, true, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appearance);
        Rig rig(100, 200, 100, 100);
        rig.renderer->showConnectingLines = false;
        rig.renderer->dataPointSize = 8;
        rig.renderer->dataPointAppearance = c.appearance;
        rig.bundle.SetSeries({QPointF(50, 50)});
        rig.renderer->StartIncrementalDrawing();
        const QImage image = rig.PaintAll();
        EXPECT_EQ(Alpha(image, 100, 50) > 0, c.centre);
        EXPECT_EQ(Alpha(image, 104, 50) > 0 || Alpha(image, 103, 50) > 0, c.ring);
        EXPECT_EQ(Alpha(image, 107, 50) > 0, c.arm);
        EXPECT_EQ(Alpha(image, 102, 52) > 0, c.corner);
    }
}

TEST(ZTwoDimensionDataRenderDrawingTest, SelectionStrokeIsThreeLinesOrTwoPointsWide)
{
    Rig rig(100, 200, 100, 100);
    rig.renderer->lineThicknessSetting = 2;
    rig.renderer->dataPointSize = 5;
    QVector<QPointF> points = Line(5, 20, 50);
    rig.bundle.SetSeries(points);
    for (int i = 1; i < 4; ++i)
        rig.bundle.MarkPoint(i, ZDataValue::SelectedBit);
    rig.renderer->StartIncrementalDrawing();
    const QImage image = rig.PaintAll();
    // Between two selected points: max(3 x 2, 2 x 5) = 10 pixels high.
    EXPECT_TRUE(IsYellow(image.pixel(50, 46)));
    EXPECT_TRUE(IsYellow(image.pixel(50, 54)));
    EXPECT_EQ(Alpha(image, 50, 44), 0);
    EXPECT_EQ(Alpha(image, 50, 56), 0);
}

TEST(ZTwoDimensionDataRenderDrawingTest, SymbolsMarkEveryFifthOfTheDrawnWindow)
{
    Rig rig(100, 1000);
    rig.renderer->showDataSymbol = true;
    rig.bundle.SetSeries(Line(100, 1.0));
    rig.renderer->StartIncrementalDrawing();
    rig.bundle.pointReads.clear();
    rig.Paint();
    EXPECT_EQ(rig.renderer->nextIndexToDraw, 100u);
    // Index 100 is asked for but cannot be read.
    EXPECT_EQ(rig.bundle.pointReads, (QVector<uint32_t>{20, 40, 60, 80, 100}));
}

TEST(ZTwoDimensionDataRenderDrawingTest, HeadOfDataFadesOverTheNewestTwentyOnePoints)
{
    for (int count : {30, 10}) {
        SCOPED_TRACE(count);
        Rig rig(100, 1000, 100, 100);
        rig.renderer->showConnectingLines = false;
        rig.renderer->showDataPoints = false;
        rig.renderer->dataPointSize = 6;
        rig.bundle.receiving = true;
        rig.bundle.SetSeries(Line(count, 2.0));
        rig.renderer->StartIncrementalDrawing();
        const QImage image = rig.Paint();
        int drawn = 0;
        for (int i = 0; i < count; ++i) {
            const int newest = count - 1 - i;
            const int alpha = Alpha(image, newest * 20, 50);
            if (i < 21) {
                EXPECT_NEAR(alpha, int(255.0 - i * (255.0 / 21.0)), 2) << i;
                drawn += alpha > 0;
            } else {
                EXPECT_EQ(alpha, 0) << i;
            }
        }
        EXPECT_EQ(drawn, std::min(count, 21));
        // Not while nothing is recorded.
        rig.bundle.receiving = false;
        EXPECT_EQ(Alpha(rig.Paint(), (count - 1) * 20, 50), 0);
    }
}

TEST(ZTwoDimensionDataRenderDrawingTest, UncertaintyBarsAreDrawnWithDataPointsHidden)
{
    Rig rig(100, 1000, 100, 1000);
    rig.renderer->showDataPoints = false;
    rig.renderer->showConnectingLines = false;
    rig.bundle.showUncertainty[1] = true;
    rig.bundle.uncertainty[1][0] = 2.0;
    rig.bundle.uncertainty[1][1] = 2.0;
    rig.bundle.SetSeries({QPointF(10, 50), QPointF(30, 50)});
    rig.renderer->StartIncrementalDrawing();
    const QImage image = rig.PaintAll();
    // 2 units at 10 px per unit: the stem reaches 20 px above and below.
    EXPECT_GT(Alpha(image, 100, 485), 0);
    EXPECT_GT(Alpha(image, 300, 515), 0);
    EXPECT_EQ(Alpha(image, 100, 475), 0);
    EXPECT_TRUE(rig.renderer->GetShowDependentUncertainty());
    rig.renderer->SetShowDependentUncertainty(false);
    EXPECT_FALSE(rig.bundle.showUncertainty[1]);
}

TEST(ZTwoDimensionDataRenderDrawingTest, ImageModeMarksEveryPointOnceAcrossChunkJoins)
{
    Rig rig(100, 1000, 100, 100);
    rig.renderer->pointsPerPaint = rig.renderer->minPointsPerPaint = 10;
    rig.renderer->showConnectingLines = false;
    rig.renderer->dataPointSize = 6;
    // A translucent colour shows a mark painted twice.
    rig.renderer->active = false;
    rig.renderer->colorChoiceStrategy = 2;
    rig.bundle.SetSeries(Line(30, 2.0));
    rig.renderer->StartIncrementalDrawing();
    ASSERT_TRUE(rig.renderer->IsImageEnabled());
    const QImage image = rig.PaintAll();
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(Alpha(image, i * 20, 50), 80) << i;
}

TEST(ZTwoDimensionDataRenderDrawingTest, ARunGrowingPastOneChunkKeepsItsPixels)
{
    QVector<QPointF> points;
    for (int i = 0; i < 30; ++i)
        points.append(QPointF(i * 3.0, 20 + (i * 37) % 60));

    Rig whole(100, 300, 100, 100);
    whole.renderer->pointsPerPaint = whole.renderer->minPointsPerPaint = 10;
    whole.bundle.SetSeries(points);
    whole.renderer->StartIncrementalDrawing();
    const QImage expected = whole.PaintAll();

    Rig growing(100, 300, 100, 100);
    growing.renderer->pointsPerPaint = growing.renderer->minPointsPerPaint = 10;
    growing.bundle.receiving = true;
    growing.bundle.SetSeries(points.mid(0, 8));
    growing.renderer->StartIncrementalDrawing();
    growing.Paint();
    EXPECT_FALSE(growing.renderer->IsImageEnabled());
    growing.bundle.SetSeries(points);
    growing.renderer->OnDataAppended(29);
    EXPECT_TRUE(growing.renderer->IsImageEnabled());
    growing.bundle.receiving = false;
    const QImage grown = growing.PaintAll();
    EXPECT_EQ(grown, expected);
}

// ---- following the data --------------------------------------------------------

TEST(ZTwoDimensionDataRenderDrawingTest, NewDataNoticeExaminesOnlyTheNewestChunkAndExtendsTheWindow)
{
    Rig rig(100, 1000);
    rig.bundle.SetSeries(Line(5001, 0.01));
    rig.renderer->StartIncrementalDrawing();
    rig.bundle.pointReads.clear();
    ZData::ZBundleDataChangedEventArgs appended(0, 5000, 5001, 1, 1, 1, false);
    rig.bundle.BundleDataChanged.Raise(rig.bundle, appended);
    ASSERT_FALSE(rig.bundle.pointReads.isEmpty());
    EXPECT_EQ(*std::min_element(rig.bundle.pointReads.begin(), rig.bundle.pointReads.end()), 4000u);
    EXPECT_EQ(*std::max_element(rig.bundle.pointReads.begin(), rig.bundle.pointReads.end()), 5000u);
    EXPECT_TRUE(rig.renderer->dependentStatisticsCheckPending);
    EXPECT_TRUE(rig.renderer->independentStatisticsCheckPending);
}

// A view that keeps the regions it is asked to repaint.
class RegionView : public QGraphicsView
{
public:
    explicit RegionView(QGraphicsScene* scene) : QGraphicsView(scene)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    }
    QRegion repainted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        repainted += event->region();
        QGraphicsView::paintEvent(event);
    }
};

// The rig's renderer in a scene shown by a region-keeping view, drawing 20
// points; the renderer leaves the scene before the rig deletes it.
struct ShownRig
{
    explicit ShownRig(Rig& rig) : rig(rig), scene(0, 0, 1000, 100), view(&scene)
    {
        scene.addItem(rig.renderer.get());
        view.resize(1000, 100);
        rig.bundle.SetSeries(Line(20, 1.0));
        rig.renderer->StartIncrementalDrawing();
        view.show();
    }
    ~ShownRig() { scene.removeItem(rig.renderer.get()); }
    // Shown, settled, and the regions repainted so far forgotten.
    bool Settle(int ms)
    {
        const bool exposed = QTest::qWaitForWindowExposed(&view);
        QTest::qWait(ms);
        view.repainted = QRegion();
        return exposed;
    }

    Rig& rig;
    QGraphicsScene scene;
    RegionView view;
};

// Points appended while recording repaint the stretch from the last point
// drawn before them to the newest, not the whole data area; drawings whose
// new points change more (an area down to the axis) repaint everything.
TEST(ZTwoDimensionDataRenderDrawingTest, AppendedPointsRepaintOnlyWhereTheyGo)
{
    struct Case
    {
        const char* name;
        bool areaUnderCurve;
        bool wholeItem;
    } cases[] = {{"line", false, false}, {"area under the curve", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(100, 1000);
        rig.renderer->keepDataInView = false;
        rig.renderer->showAreaUnderCurve = c.areaUnderCurve;
        ShownRig shown(rig);
        ASSERT_TRUE(shown.Settle(50));
        rig.bundle.SetSeries(Line(60, 1.0));
        ZData::ZBundleDataChangedEventArgs appended(0, 59, 60, 1, 1, 1, false);
        rig.bundle.BundleDataChanged.Raise(rig.bundle, appended);
        QTest::qWait(50);
        const QRect repainted = shown.view.repainted.boundingRect();
        ASSERT_FALSE(repainted.isEmpty());
        // The newest point (x 59 → 590 px) and the join at the last point
        // drawn before (x 19 → 190 px) lie inside.
        EXPECT_TRUE(repainted.contains(QPoint(590, 50)));
        EXPECT_TRUE(repainted.contains(QPoint(190, 50)));
        EXPECT_EQ(repainted.left() <= 0, c.wholeItem) << repainted.left();
        if (!c.wholeItem) {
            EXPECT_LT(repainted.width(), 500);
        }
    }
}

// While data come, a curve that has drawn all it has waits for the next
// points instead of repainting itself whole on every tick of its drawing
// timer; once no more come, the next tick repaints it (the fading head of
// the data goes) and the drawing stops.
TEST(ZTwoDimensionDataRenderDrawingTest, ACaughtUpCurveRepaintsOnlyWhenItsDataEnd)
{
    Rig rig(100, 1000);
    rig.renderer->keepDataInView = false;
    rig.renderer->drawTimerIntervalMs = 20;
    rig.bundle.receiving = true;
    ShownRig shown(rig);
    ASSERT_TRUE(shown.Settle(100));
    RegionView& view = shown.view;
    QTest::qWait(200);
    EXPECT_TRUE(view.repainted.isEmpty()) << view.repainted.boundingRect().width();
    EXPECT_FALSE(rig.renderer->drawingStopped);
    rig.bundle.receiving = false;
    QTest::qWait(200);
    EXPECT_EQ(view.repainted.boundingRect().width(), 1000);
    EXPECT_TRUE(rig.renderer->drawingStopped);
}

TEST(ZTwoDimensionDataRenderDrawingTest, NoticeKindsDecideBetweenExtendingRestartingAndNothing)
{
    struct Case
    {
        int kind;
        int reason;
        uint32_t windowEnd; // after a notice for rows 0..59 over a window 0..19
        bool restarted;
    } cases[] = {{1, 1, 59, false}, {8, 1, 59, false}, {0, 1, 19, false}, {5, 1, 19, false},
                 {7, 1, 19, false}, {3, 1, 59, true},  {2, 6, 59, true},  {1, 3, 19, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 10 + c.reason);
        Rig rig(100, 1000);
        rig.renderer->keepDataInView = false;
        rig.bundle.SetSeries(Line(20, 1.0));
        rig.renderer->StartIncrementalDrawing();
        rig.Paint();
        rig.bundle.SetSeries(Line(60, 1.0));
        rig.bundle.pointReads.clear();
        ZData::ZBundleDataChangedEventArgs notice(0, 59, 60, c.kind, c.reason, 1, false);
        rig.bundle.BundleDataChanged.Raise(rig.bundle, notice);
        EXPECT_EQ(rig.renderer->windowEndIndex, c.windowEnd);
        // A restart begins the window again; extending keeps the cursor.
        EXPECT_EQ(rig.renderer->nextIndexToDraw == ZTwoDimensionDataRender::NoIndex, c.restarted);
        // With keepDataInView off no range is computed.
        EXPECT_EQ(std::count_if(rig.bundle.pointReads.begin(), rig.bundle.pointReads.end(),
                                [](uint32_t i) { return i > 1; }),
                  0);
    }
}
