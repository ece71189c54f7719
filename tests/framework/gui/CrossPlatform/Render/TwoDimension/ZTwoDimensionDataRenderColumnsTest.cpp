// Straight connecting lines drawn through each pixel column's first, lowest,
// highest and last point must cover the pixels the full curve covers: every
// curve is drawn once reduced and once with every segment, and the two
// images are compared pixel by pixel.
#include "Plot/ZLinearAxis.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/FakeRendererDataBundle.h"

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QPixmap>
#include <QRegion>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 160;
constexpr int kPoints = 20000;

struct CurveCase
{
    const char* name;
    // The dependent value of point i of kPoints (x runs 0..100).
    std::function<double(int, std::mt19937&)> value;
    // Attribute bits of point i (0 for none).
    std::function<uint32_t(int)> bits;
    // The visible x range.
    double xMinimum;
    double xMaximum;
    int thickness;
    bool antialiased;
    // Points per paint: more than kPoints draws directly in one paint, fewer
    // through the image in chunks.
    uint32_t chunk;
    // Points this close to the last drawn one are dropped.
    double spacing = 0.0;
    // The independent value of point i (x runs 0..100 without it).
    std::function<double(int)> independent;
    // Changes point i's values after they are made (flags, states).
    std::function<void(int, ZDataValue&, ZDataValue&)> edit;
    // Changes the renderer's line after it is set up (style, colour).
    std::function<void(ZTwoDimensionDataRender&)> line;
};

uint32_t NoBits(int)
{
    return 0;
}

struct Drawing
{
    explicit Drawing(const CurveCase& c, bool reduce)
        : x(nullptr, nullptr, nullptr, true, false), y(nullptr, nullptr, nullptr, false, false)
    {
        x.resize(kWidth, 20);
        x.SetUnitRange(c.xMinimum, c.xMaximum);
        y.resize(20, kHeight);
        y.SetUnitRange(-10, 110);
        std::mt19937 random(5);
        for (int i = 0; i < kPoints; ++i) {
            ZDataValue v(c.value(i, random));
            v.AddAttributes(c.bits(i));
            ZDataValue u(c.independent ? c.independent(i) : 100.0 * i / kPoints);
            if (c.edit)
                c.edit(i, u, v);
            bundle.xs.append(u);
            bundle.ys.append(v);
        }
        renderer = std::make_unique<ZTwoDimensionDataRender>(nullptr, &bundle, nullptr, &x, &y, nullptr);
        renderer->resize(kWidth, kHeight);
        renderer->SetClock(&clock);
        renderer->baseColor = QColor(Qt::black);
        renderer->showDataPoints = false;
        renderer->minPointSpacingPixels = c.spacing;
        renderer->lineThicknessSetting = c.thickness;
        renderer->antialiasedDrawing = c.antialiased;
        renderer->reduceToPixelColumns = reduce;
        renderer->SetDrawingPointCount(c.chunk);
        if (c.line)
            c.line(*renderer);
    }

    QImage PaintAll()
    {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        renderer->StartIncrementalDrawing();
        for (int i = 0; i < 1000 && !renderer->drawingStopped; ++i) {
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer->paint(&painter, nullptr, nullptr);
            paintedSegments.append(renderer->GetGeometry().curveSegments);
        }
        return image;
    }

    // The connecting segments after each paint.
    QVector<QVector<QLineF>> paintedSegments;

    FakeMonotonicClock clock;
    ZLinearAxis x;
    ZLinearAxis y;
    FakeRendererDataBundle bundle;
    std::unique_ptr<ZTwoDimensionDataRender> renderer;
};

// Pixels of one image at or above the alpha that have no pixel of the other
// image at all within one pixel.
int UnmatchedPixels(const QImage& image, const QImage& other, int alpha)
{
    int unmatched = 0;
    for (int py = 0; py < image.height(); ++py) {
        for (int px = 0; px < image.width(); ++px) {
            if (qAlpha(image.pixel(px, py)) < alpha)
                continue;
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy)
                for (int dx = -1; dx <= 1 && !matched; ++dx) {
                    const int qx = px + dx;
                    const int qy = py + dy;
                    matched = other.valid(qx, qy) && qAlpha(other.pixel(qx, qy)) > 0;
                }
            unmatched += matched ? 0 : 1;
        }
    }
    return unmatched;
}

// Writes the picture into the working folder when KINETRA_KEEP_TEST_IMAGES
// is set, to be looked at.
void KeepImage(const QImage& image, const std::string& name)
{
    if (qEnvironmentVariableIsSet("KINETRA_KEEP_TEST_IMAGES"))
        image.save(QString::fromStdString(name + ".png"));
}

int DrawnPixels(const QImage& image)
{
    int drawn = 0;
    for (int py = 0; py < image.height(); ++py)
        for (int px = 0; px < image.width(); ++px)
            drawn += qAlpha(image.pixel(px, py)) > 0 ? 1 : 0;
    return drawn;
}

// How many pixels of two images of one size differ.
int DifferentPixels(const QImage& a, const QImage& b)
{
    int different = 0;
    for (int py = 0; py < a.height(); ++py)
        for (int px = 0; px < a.width(); ++px)
            different += a.pixel(px, py) != b.pixel(px, py) ? 1 : 0;
    return different;
}

class ColumnReductionPixels : public ::testing::TestWithParam<CurveCase>
{
};

} // namespace

TEST_P(ColumnReductionPixels, CoversThePixelsOfEverySegment)
{
    const CurveCase& c = GetParam();
    Drawing direct(c, false);
    Drawing reduced(c, true);
    const QImage all = direct.PaintAll();
    const QImage fewer = reduced.PaintAll();
    KeepImage(all, std::string("columns-") + c.name + "-all");
    KeepImage(fewer, std::string("columns-") + c.name + "-reduced");
    ASSERT_TRUE(direct.renderer->drawingStopped);
    ASSERT_TRUE(reduced.renderer->drawingStopped);
    const int drawn = DrawnPixels(all);
    ASSERT_GT(drawn, kWidth / 2) << "the curve must show";
    // Solid pixels of either drawing lie within a pixel of the other's; the
    // faint edges of antialiased lines may move by a pixel.
    const int solid = c.antialiased ? 160 : 1;
    EXPECT_EQ(UnmatchedPixels(all, fewer, solid), 0);
    EXPECT_EQ(UnmatchedPixels(fewer, all, solid), 0);
    // About the same amount of ink: a shallow slope drawn with one segment
    // per column instead of many may light one pixel fewer where it steps
    // down a row (a tenth of the pixels of a straight line).
    EXPECT_NEAR(DrawnPixels(fewer), drawn, drawn * 0.12);
}

// The reduced drawing puts out at most a few segments per column while the
// full one puts out one per point.
TEST(ZTwoDimensionDataRenderColumnsTest, DirectDrawingKeepsAFewSegmentsPerColumn)
{
    const CurveCase noisy{"Noisy",
                          [](int i, std::mt19937& r) {
                              return 50.0 + 40.0 * std::sin(i * 0.0005) +
                                     std::uniform_real_distribution<double>(-20, 20)(r);
                          },
                          NoBits,
                          0,
                          100,
                          1,
                          false,
                          100000};
    Drawing reduced(noisy, true);
    reduced.PaintAll();
    const ZCurveGeometry& geometry = reduced.renderer->GetGeometry();
    EXPECT_LE(geometry.curveSegments.size(), 4 * (kWidth + 1));
    // Every segment of the curve is drawn or stands reduced.
    EXPECT_EQ(uint32_t(geometry.curveSegments.size()) + geometry.reducedSegmentCount, uint32_t(kPoints - 1));

    Drawing direct(noisy, false);
    direct.PaintAll();
    EXPECT_EQ(direct.renderer->GetGeometry().curveSegments.size(), kPoints - 1);
}

namespace {

double NoisySine(int i, std::mt19937& r)
{
    return 50.0 + 40.0 * std::sin(i * 0.0005) + std::uniform_real_distribution<double>(-20, 20)(r);
}

struct SpanCase
{
    const char* name;
    int points; // of the run, x 0..100 over the view's 300 columns
    int thickness;
    bool antialiased;
    std::function<void(ZTwoDimensionDataRender&)> line;
    bool spans; // the dense columns become spans
};

class OnePixelSpans : public ::testing::TestWithParam<SpanCase>
{
};

} // namespace

// A dense solid antialiased one-pixel straight line is filled column by
// column, each column solid from its line's top row to its bottom row; any
// other line (or a run sparser than its columns) keeps its stroke.
TEST_P(OnePixelSpans, FillADenseOnePixelLineColumnByColumn)
{
    const SpanCase& c = GetParam();
    const CurveCase curve{
        c.name,      NoisySine,     NoBits, 0,   100,
        c.thickness, c.antialiased, 100000, 0.0, [&c](int i) { return 100.0 * i / c.points; },
        nullptr,     c.line};
    Drawing drawing(curve, true);
    drawing.bundle.xs.resize(c.points);
    drawing.bundle.ys.resize(c.points);
    const QImage image = drawing.PaintAll();
    ASSERT_TRUE(drawing.renderer->drawingStopped);
    const ZCurveGeometry& geometry = drawing.renderer->GetGeometry();
    // Every segment between the points (two a step) is drawn or stands
    // reduced.
    const uint32_t perPoint = drawing.renderer->connectingLineStyle == 3 ? 2 : 1;
    EXPECT_EQ(uint32_t(geometry.curveSegments.size()) + geometry.reducedSegmentCount,
              perPoint * uint32_t(c.points - 1));
    if (!c.spans) {
        EXPECT_TRUE(geometry.columnSpans.isEmpty());
        return;
    }
    // Each of the view's columns is one span, and no segment is left.
    ASSERT_EQ(geometry.columnSpans.size(), kWidth);
    EXPECT_TRUE(geometry.curveSegments.isEmpty());
    for (const ZCurveGeometry::ColumnSpan& span : geometry.columnSpans) {
        const int x = int(span.left);
        const int top = int(std::floor(span.top));
        const int bottom = int(std::ceil(span.bottom)) - 1;
        ASSERT_GT(bottom - top, 2) << "a noisy column spans many rows";
        for (int py = 0; py < kHeight; ++py) {
            const int alpha = qAlpha(image.pixel(x, py));
            if (py < top || py > bottom)
                EXPECT_EQ(alpha, 0) << "column " << x << " row " << py;
            else if (py > top && py < bottom)
                EXPECT_EQ(alpha, 255) << "column " << x << " row " << py;
            else
                EXPECT_GT(alpha, 0) << "column " << x << " row " << py;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ZTwoDimensionDataRenderColumnsTest, OnePixelSpans,
    ::testing::Values(SpanCase{"Dense", kPoints, 1, true, nullptr, true},
                      SpanCase{"Aliased", kPoints, 1, false, nullptr, false},
                      SpanCase{"TwoPixels", kPoints, 2, true, nullptr, false},
                      SpanCase{"Dashed", kPoints, 1, true,
                               [](ZTwoDimensionDataRender& r) {
                                   r.useSolidLine = false;
                                   r.lineStyle = int(Qt::DashLine);
                               },
                               false},
                      SpanCase{"Steps", kPoints, 1, true,
                               [](ZTwoDimensionDataRender& r) { r.connectingLineStyle = 3; }, false},
                      // A game's run: fewer points than columns.
                      SpanCase{"Sparse", 200, 1, true, nullptr, false}),
    [](const ::testing::TestParamInfo<SpanCase>& info) { return std::string(info.param.name); });

// Where the pixels cannot be blended in place (a pixmap, a clip of many
// rectangles) the painter fills the spans: the picture is the one blended
// into an image, to a step of rounding.
TEST(ZTwoDimensionDataRenderColumnsTest, OnePixelSpansFilledByThePainterMatchTheBlendedOnes)
{
    const CurveCase noisy{"Noisy", NoisySine, NoBits, 0, 100, 1, true, 100000, 3.0};
    Drawing drawing(noisy, true);
    const QImage blended = drawing.PaintAll();
    ASSERT_FALSE(drawing.renderer->GetGeometry().columnSpans.isEmpty());
    QImage regions(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    regions.fill(Qt::transparent);
    {
        QPainter painter(&regions);
        // The whole picture but one corner pixel the curve does not reach:
        // a region of more than one rectangle.
        painter.setClipRegion(QRegion(0, 0, kWidth, kHeight) - QRegion(kWidth - 1, 0, 1, 1));
        drawing.renderer->StartIncrementalDrawing();
        drawing.renderer->paint(&painter, nullptr, nullptr);
    }
    QPixmap pixmap(kWidth, kHeight);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        drawing.renderer->StartIncrementalDrawing();
        drawing.renderer->paint(&painter, nullptr, nullptr);
    }
    for (const QImage& filled :
         {regions, pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied)}) {
        int largest = 0;
        for (int py = 0; py < kHeight; ++py)
            for (int px = 0; px < kWidth; ++px)
                largest =
                    std::max(largest, std::abs(qAlpha(filled.pixel(px, py)) - qAlpha(blended.pixel(px, py))));
        EXPECT_LE(largest, 1);
        EXPECT_EQ(DrawnPixels(filled), DrawnPixels(blended));
    }
}

// A step line reduced to columns keeps a few segments a column, and the
// reduced ones are counted, as a straight line's are.
TEST(ZTwoDimensionDataRenderColumnsTest, StepLineKeepsAFewSegmentsPerColumn)
{
    const CurveCase noisy{"NoisySteps",
                          [](int i, std::mt19937& r) {
                              return 50.0 + 40.0 * std::sin(i * 0.0005) +
                                     std::uniform_real_distribution<double>(-20, 20)(r);
                          },
                          NoBits,
                          0,
                          100,
                          1,
                          false,
                          100000};
    Drawing reduced(noisy, true);
    reduced.renderer->connectingLineStyle = 3;
    reduced.PaintAll();
    const ZCurveGeometry& geometry = reduced.renderer->GetGeometry();
    EXPECT_LE(geometry.curveSegments.size(), 4 * (kWidth + 2));
    // Two segments a step, every step drawn or standing reduced.
    EXPECT_EQ(uint32_t(geometry.curveSegments.size()) + geometry.reducedSegmentCount,
              uint32_t(2 * (kPoints - 1)));

    Drawing direct(noisy, false);
    direct.renderer->connectingLineStyle = 3;
    direct.PaintAll();
    EXPECT_EQ(direct.renderer->GetGeometry().curveSegments.size(), 2 * (kPoints - 1));
}

INSTANTIATE_TEST_SUITE_P(
    ZTwoDimensionDataRenderColumnsTest, ColumnReductionPixels,
    ::testing::Values(
        CurveCase{"Monotonic", [](int i, std::mt19937&) { return 100.0 * i / kPoints; }, NoBits, 0, 100, 1,
                  false, 100000},
        CurveCase{"Noisy",
                  [](int i, std::mt19937& r) {
                      return 50.0 + 40.0 * std::sin(i * 0.0005) +
                             std::uniform_real_distribution<double>(-20, 20)(r);
                  },
                  NoBits, 0, 100, 1, false, 100000},
        CurveCase{"NoisyAntialiased",
                  [](int i, std::mt19937& r) {
                      return 50.0 + 40.0 * std::sin(i * 0.0005) +
                             std::uniform_real_distribution<double>(-20, 20)(r);
                  },
                  NoBits, 0, 100, 1, true, 100000},
        CurveCase{"NoisyAntialiasedInChunks",
                  [](int i, std::mt19937& r) {
                      return 50.0 + 40.0 * std::sin(i * 0.0005) +
                             std::uniform_real_distribution<double>(-20, 20)(r);
                  },
                  NoBits, 0, 100, 1, true, 1500, 3.0},
        CurveCase{"NoisyThickInChunks",
                  [](int i, std::mt19937& r) {
                      return 50.0 + 30.0 * std::sin(i * 0.002) +
                             std::uniform_real_distribution<double>(-5, 5)(r);
                  },
                  NoBits, 0, 100, 3, false, 1500},
        CurveCase{"GapsAndNaN",
                  [](int i, std::mt19937& r) {
                      if (i % 37 == 0 || (i > 8000 && i < 9000))
                          return std::numeric_limits<double>::quiet_NaN();
                      return 50.0 + std::uniform_real_distribution<double>(-30, 30)(r);
                  },
                  NoBits, 0, 100, 1, false, 100000},
        CurveCase{"ExcludedPoints",
                  [](int i, std::mt19937& r) {
                      return 50.0 + 20.0 * std::cos(i * 0.001) +
                             std::uniform_real_distribution<double>(-10, 10)(r);
                  },
                  [](int i) { return i % 5 == 0 || (i > 12000 && i < 12500) ? ZDataValue::ExcludedBit : 0u; },
                  0, 100, 1, false, 100000},
        // Most points lie left or right of the view; the steep segments that
        // enter it must still be drawn.
        CurveCase{"ZoomedIn",
                  [](int i, std::mt19937& r) {
                      return (i / 50) % 2 == 0 ? 5.0 + std::uniform_real_distribution<double>(0, 3)(r)
                                               : 95.0 - std::uniform_real_distribution<double>(0, 3)(r);
                  },
                  NoBits, 40.3, 41.1, 1, false, 100000},
        CurveCase{"ZoomedInChunks",
                  [](int i, std::mt19937& r) {
                      return 50.0 + 45.0 * std::sin(i * 0.05) +
                             std::uniform_real_distribution<double>(-2, 2)(r);
                  },
                  NoBits, 60.2, 62.9, 2, true, 2500},
        // Step lines: the staircase through the corners, reduced as a line.
        CurveCase{"NoisySteps",
                  [](int i, std::mt19937& r) {
                      return 50.0 + 40.0 * std::sin(i * 0.0005) +
                             std::uniform_real_distribution<double>(-20, 20)(r);
                  },
                  NoBits, 0, 100, 1, false, 100000, 0.0, nullptr, nullptr,
                  [](ZTwoDimensionDataRender& renderer) { renderer.connectingLineStyle = 3; }},
        CurveCase{"NoisyStepsAntialiasedInChunks",
                  [](int i, std::mt19937& r) {
                      return 50.0 + 30.0 * std::sin(i * 0.002) +
                             std::uniform_real_distribution<double>(-5, 5)(r);
                  },
                  NoBits, 0, 100, 2, true, 1500, 3.0, nullptr, nullptr,
                  [](ZTwoDimensionDataRender& renderer) { renderer.connectingLineStyle = 3; }},
        CurveCase{"StepsWithGapsAndSelections",
                  [](int i, std::mt19937& r) {
                      if (i % 37 == 0 || (i > 8000 && i < 9000))
                          return std::numeric_limits<double>::quiet_NaN();
                      return 50.0 + std::uniform_real_distribution<double>(-30, 30)(r);
                  },
                  [](int i) { return (i > 3000 && i < 3400) ? ZDataValue::SelectedBit : 0u; }, 0, 100, 1,
                  false, 2500, 0.0, nullptr, nullptr,
                  [](ZTwoDimensionDataRender& renderer) { renderer.connectingLineStyle = 3; }},
        // Few points a column: the steps are wider than a pixel.
        CurveCase{"ZoomedInSteps",
                  [](int i, std::mt19937& r) {
                      return 50.0 + 45.0 * std::sin(i * 0.05) +
                             std::uniform_real_distribution<double>(-2, 2)(r);
                  },
                  NoBits, 60.2, 62.9, 1, false, 2500, 0.0, nullptr, nullptr,
                  [](ZTwoDimensionDataRender& renderer) { renderer.connectingLineStyle = 3; }}),
    [](const ::testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.name); });

namespace {

bool SameBits(const QLineF& a, const QLineF& b)
{
    return a.p1().x() == b.p1().x() && a.p1().y() == b.p1().y() && a.p2().x() == b.p2().x() &&
           a.p2().y() == b.p2().y();
}

bool SameBits(const QPointF& a, const QPointF& b)
{
    return a.x() == b.x() && a.y() == b.y();
}

// A curve with marks collected goes point by point; without, its plain points
// go through the one column pass. Both must collect the very same curve.
class ColumnPassGeometry : public ::testing::TestWithParam<CurveCase>
{
};

} // namespace

TEST_P(ColumnPassGeometry, CollectsTheSegmentsOfThePointByPointWay)
{
    const CurveCase& c = GetParam();
    Drawing pass(c, true);
    Drawing single(c, true);
    single.renderer->showDataPoints = true;
    single.renderer->dataPointAppearance = 3; // collected, not drawn
    // A bundle without a split read of its own: the pass reads through its
    // ReadPoints.
    Drawing throughRecords(c, true);
    throughRecords.bundle.splitThroughReadPoints = true;
    pass.PaintAll();
    single.PaintAll();
    throughRecords.PaintAll();
    ASSERT_TRUE(pass.renderer->drawingStopped);
    ASSERT_EQ(pass.paintedSegments.size(), single.paintedSegments.size());
    ASSERT_EQ(throughRecords.paintedSegments, pass.paintedSegments);
    int segments = 0;
    for (int p = 0; p < pass.paintedSegments.size(); ++p) {
        const QVector<QLineF>& a = pass.paintedSegments[p];
        const QVector<QLineF>& b = single.paintedSegments[p];
        ASSERT_EQ(a.size(), b.size()) << "paint " << p;
        for (int i = 0; i < a.size(); ++i)
            ASSERT_TRUE(SameBits(a[i], b[i])) << "paint " << p << " segment " << i;
        segments += a.size();
    }
    EXPECT_GT(segments, kWidth / 2);
    const ZCurveGeometry& a = pass.renderer->GetGeometry();
    const ZCurveGeometry& b = single.renderer->GetGeometry();
    EXPECT_EQ(pass.renderer->skippedPointCount, single.renderer->skippedPointCount);
    EXPECT_EQ(pass.renderer->unmappablePointCount, single.renderer->unmappablePointCount);
    EXPECT_EQ(a.reducedSegmentCount, b.reducedSegmentCount);
    ASSERT_EQ(a.excludedPoints.size(), b.excludedPoints.size());
    for (int i = 0; i < a.excludedPoints.size(); ++i)
        EXPECT_TRUE(SameBits(a.excludedPoints[i], b.excludedPoints[i]));
    ASSERT_EQ(a.loneSelectedPoints.size(), b.loneSelectedPoints.size());
    for (int i = 0; i < a.loneSelectedPoints.size(); ++i)
        EXPECT_TRUE(SameBits(a.loneSelectedPoints[i], b.loneSelectedPoints[i]));
    ASSERT_EQ(a.selectedRuns.size(), b.selectedRuns.size());
    EXPECT_TRUE(SameBits(a.lastAcceptedPixel, b.lastAcceptedPixel));
}

namespace {

double Noise(int i, std::mt19937& r)
{
    return 50.0 + 40.0 * std::sin(i * 0.0005) + std::uniform_real_distribution<double>(-20, 20)(r);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    ZTwoDimensionDataRenderColumnsTest, ColumnPassGeometry,
    ::testing::Values(
        CurveCase{"Spaced", Noise, NoBits, 0, 100, 1, false, 100000, 3.0},
        CurveCase{"SpacedInChunks", Noise, NoBits, 0, 100, 1, false, 1500, 3.0},
        CurveCase{"Unspaced", Noise, NoBits, 0, 100, 1, false, 100000, 0.0},
        // Most points dropped, long runs of them across column edges.
        CurveCase{"WideSpacing", Noise, NoBits, 0, 100, 1, false, 1500, 14.0},
        CurveCase{"GapsAndNaN",
                  [](int i, std::mt19937& r) {
                      if (i % 37 == 0 || (i > 8000 && i < 9000))
                          return std::numeric_limits<double>::quiet_NaN();
                      return Noise(i, r);
                  },
                  NoBits, 0, 100, 1, false, 1500, 3.0},
        CurveCase{"Infinities",
                  [](int i, std::mt19937& r) {
                      if (i % 101 == 0)
                          return i % 202 == 0 ? std::numeric_limits<double>::infinity()
                                              : -std::numeric_limits<double>::infinity();
                      return Noise(i, r);
                  },
                  NoBits, 0, 100, 1, false, 100000, 3.0},
        CurveCase{"ExcludedPoints", Noise,
                  [](int i) { return i % 5 == 0 || (i > 12000 && i < 12500) ? ZDataValue::ExcludedBit : 0u; },
                  0, 100, 1, false, 1500, 3.0},
        CurveCase{"SelectedRuns", Noise,
                  [](int i) { return (i > 3000 && i < 3400) || i % 997 == 0 ? ZDataValue::SelectedBit : 0u; },
                  0, 100, 1, false, 1500, 3.0},
        CurveCase{"BesideTheView", Noise, NoBits, 40.3, 41.1, 1, false, 2500, 3.0},
        // Fewer points than columns: most columns hold one point.
        CurveCase{"OnePointPerColumn", Noise, NoBits, 0, 100, 1, false, 100000, 3.0,
                  [](int i) { return 100.0 * i / kPoints * 100.0; }},
        // Back and forth over the view.
        CurveCase{"BackAndForth", Noise, NoBits, 0, 100, 1, false, 1500, 3.0,
                  [](int i) { return 50.0 + 49.0 * std::sin(i * 0.003); }}),
    [](const ::testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.name); });

namespace {

// Values that are not plain real numbers here and there, in stretches that
// cross the bundle's read blocks (4096 points) too.
void NotPlainValues(int i, ZDataValue& x, ZDataValue& y)
{
    if (i % 53 == 0 || (i >= 5000 && i < 5100))
        y.SetFlags(ZDataValue::Imaginary);
    else if (i % 59 == 0 || (i >= 4090 && i < 4100))
        y.SetFlags(ZDataValue::Empty);
    else if (i % 61 == 0)
        x.SetFlags(ZDataValue::Real | 0x10000000u);
    else if (i % 67 == 0)
        x = ZDataValue(std::numeric_limits<double>::quiet_NaN());
    else if (i % 71 == 0)
        y.AddAttributes(ZDataValue::ProvisionalBit); // drawn, but not a plain value
    else if (i % 73 == 0)
        y = ZDataValue(i % 146 == 0 ? std::numeric_limits<double>::infinity() : -1e300);
    else if (i % 79 == 0)
        y = ZDataValue(-0.0);
}

// Plateaus a step of 4 pixels apart.
double Plateaus(int i, std::mt19937&)
{
    return 50.0 + 3.0 * ((i / 40) % 2) + 0.001 * (i % 7);
}

double Steep(int i, std::mt19937&)
{
    return i % 2 == 0 ? 0.0 : 100.0;
}

// Noise a few pixels high: points near and far from the one before mixed.
double FineNoise(int i, std::mt19937& r)
{
    return 50.0 + 10.0 * std::sin(i * 0.001) + std::uniform_real_distribution<double>(-2, 2)(r);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Values, ColumnPassGeometry,
    ::testing::Values(CurveCase{"NotPlainValues", Noise, NoBits, 0, 100, 1, false, 1500, 3.0, nullptr,
                                NotPlainValues},
                      CurveCase{"NotPlainValuesAtOnce", Noise, NoBits, 0, 100, 1, false, 100000, 3.0, nullptr,
                                NotPlainValues},
                      // Nearly every point within the spacing of the last one drawn.
                      CurveCase{"Flat", Plateaus, NoBits, 0, 100, 1, false, 1500, 3.0},
                      // Every point far from the one before.
                      CurveCase{"Steep", Steep, NoBits, 0, 100, 1, false, 1500, 3.0},
                      CurveCase{"FineNoise", FineNoise, NoBits, 0, 100, 1, false, 100000, 3.0},
                      // Chunks a little longer than a read block.
                      CurveCase{"ChunksAcrossReadBlocks", FineNoise, NoBits, 0, 100, 1, false, 4100, 3.0}),
    [](const ::testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.name); });

namespace {

// Wide lines drawn into the renderer's image band by band and whole must
// give the same image, bit for bit.
class WideLineBands : public ::testing::TestWithParam<CurveCase>
{
};

} // namespace

TEST_P(WideLineBands, DrawTheSamePixelsAsWholeLines)
{
    const CurveCase& c = GetParam();
    Drawing banded(c, true);
    Drawing whole(c, true);
    whole.renderer->strokeInBands = false;
    banded.renderer->baseColor = whole.renderer->baseColor = QColor(20, 120, 200, 150);
    const QImage a = banded.PaintAll();
    const QImage b = whole.PaintAll();
    ASSERT_TRUE(banded.renderer->drawingStopped);
    ASSERT_GT(DrawnPixels(b), kWidth / 2) << "the curve must show";
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(DifferentPixels(a, b), 0);
}

INSTANTIATE_TEST_SUITE_P(
    ZTwoDimensionDataRenderColumnsTest, WideLineBands,
    ::testing::Values(
        CurveCase{"Noisy", Noise, NoBits, 0, 100, 2, true, 5000, 3.0},
        CurveCase{"NoisyThickAliased", Noise, NoBits, 0, 100, 3, false, 5000, 3.0},
        CurveCase{"Unreduced", Noise, NoBits, 0, 100, 2, true, 5000, 0.0},
        CurveCase{"GapsAndNaN",
                  [](int i, std::mt19937& r) {
                      if (i % 37 == 0 || (i > 8000 && i < 9000))
                          return std::numeric_limits<double>::quiet_NaN();
                      return Noise(i, r);
                  },
                  NoBits, 0, 100, 2, true, 5000, 0.0},
        // Long steep segments that cross many bands and points far beside
        // the view.
        CurveCase{"ZoomedIn",
                  [](int i, std::mt19937& r) {
                      return (i / 50) % 2 == 0 ? 5.0 + std::uniform_real_distribution<double>(0, 3)(r)
                                               : 95.0 - std::uniform_real_distribution<double>(0, 3)(r);
                  },
                  NoBits, 40.3, 41.1, 5, true, 5000, 0.0},
        CurveCase{"BackAndForth", Noise, NoBits, 0, 100, 2, true, 5000, 0.0,
                  [](int i) { return 50.0 + 49.0 * std::sin(i * 0.003); }},
        CurveCase{"Smooth", [](int i, std::mt19937&) { return 50.0 + 45.0 * std::sin(i * 0.0004); }, NoBits,
                  0, 100, 2, true, 5000, 3.0},
        CurveCase{"NoisyWide", Noise, NoBits, 0, 100, 4, true, 5000, 3.0},
        // Selected points leave the column runs and get their own wide line
        // beneath the curve.
        CurveCase{"SelectedPoints", Noise,
                  [](int i) { return (i > 3000 && i < 3400) || i % 997 == 0 ? ZDataValue::SelectedBit : 0u; },
                  0, 100, 2, true, 5000, 3.0},
        // A dashed line is stroked whole either way: its pattern runs from
        // the line's start.
        CurveCase{"Dashed", Noise, NoBits, 0, 100, 2, true, 5000, 3.0, nullptr, nullptr,
                  [](ZTwoDimensionDataRender& renderer) {
                      renderer.useSolidLine = false;
                      renderer.lineStyle = int(Qt::DashLine);
                  }}),
    [](const ::testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.name); });

namespace {

// A curve repainted under a clip (a recording repaints a few pixels a poll)
// must draw inside the clip exactly what the whole curve draws there.
class ClippedRepaint : public ::testing::TestWithParam<CurveCase>
{
};

double Smooth(int i, std::mt19937&)
{
    return 50.0 + 45.0 * std::sin(i * 0.0004);
}

} // namespace

TEST_P(ClippedRepaint, DrawsInsideTheClipWhatTheWholeCurveDraws)
{
    const CurveCase& c = GetParam();
    Drawing drawing(c, true);
    if (std::string(c.name) == "Dashed") {
        drawing.renderer->useSolidLine = false;
        drawing.renderer->lineStyle = int(Qt::DashLine);
    }
    const QImage whole = drawing.PaintAll();
    ASSERT_TRUE(drawing.renderer->drawingStopped);
    ASSERT_GT(DrawnPixels(whole), kWidth / 2) << "the curve must show";
    const QRect clips[] = {QRect(140, 60, 12, 10), QRect(0, 0, 6, kHeight), QRect(kWidth - 9, 20, 9, 30),
                           QRect(50, 0, 1, kHeight), QRect(0, 0, kWidth, kHeight)};
    for (const QRect& clip : clips) {
        QImage part(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        part.fill(Qt::transparent);
        QPainter painter(&part);
        painter.setClipRect(clip);
        drawing.renderer->paint(&painter, nullptr, nullptr);
        painter.end();
        EXPECT_EQ(DifferentPixels(part.copy(clip), whole.copy(clip)), 0)
            << clip.x() << "," << clip.y() << " " << clip.width() << "x" << clip.height();
    }
}

INSTANTIATE_TEST_SUITE_P(
    ZTwoDimensionDataRenderColumnsTest, ClippedRepaint,
    ::testing::Values(CurveCase{"NoisyThick", Noise, NoBits, 0, 100, 3, true, 100000, 3.0},
                      // Filled column by column.
                      CurveCase{"NoisyOnePixel", Noise, NoBits, 0, 100, 1, true, 100000, 3.0},
                      CurveCase{"SmoothWide", Smooth, NoBits, 0, 100, 4, true, 100000, 3.0},
                      CurveCase{"ZoomedAliased", Noise, NoBits, 40.3, 41.1, 5, false, 100000, 0.0},
                      CurveCase{"Dashed", Smooth, NoBits, 0, 100, 2, true, 100000, 3.0},
                      // A line that comes back over itself inside the clip.
                      CurveCase{"BackAndForth",
                                [](int i, std::mt19937&) { return 50.0 + 30.0 * std::sin(i * 0.0011); },
                                NoBits, 0, 100, 2, true, 100000, 0.0,
                                [](int i) { return 50.0 + 49.0 * std::sin(i * 0.003); }}),
    [](const ::testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.name); });

namespace {

// A short run painted straight onto an image, as a game's run of a few
// hundred points is: its wide line is stroked in wide bands and must give the
// pixels of the line stroked whole, whatever gaps its values leave.
struct ShortRunCase
{
    const char* name;
    int points;
    // Changes point i's values after they are made.
    std::function<void(int, ZDataValue&, ZDataValue&)> edit;
    // Points per paint: fewer than the run draws it through the image.
    uint32_t chunk = 1000;
};

class ShortRunBands : public ::testing::TestWithParam<ShortRunCase>
{
protected:
    static constexpr int kRunWidth = 1000;
    static constexpr int kRunHeight = 240;

    // The image after the last paint, each paint onto a white image.
    static QImage Paint(const ShortRunCase& c, bool bands, int* paints)
    {
        ZLinearAxis x(nullptr, nullptr, nullptr, true, false);
        ZLinearAxis y(nullptr, nullptr, nullptr, false, false);
        x.resize(kRunWidth, 20);
        x.SetUnitRange(0, 10);
        y.resize(20, kRunHeight);
        y.SetUnitRange(-7, 7);
        FakeRendererDataBundle bundle;
        for (int i = 0; i < c.points; ++i) {
            const double t = 10.0 * i / c.points;
            ZDataValue u(t);
            ZDataValue v(5.0 * std::sin(t * 0.6) + 0.3 * std::sin(i * 0.7));
            if (c.edit)
                c.edit(i, u, v);
            bundle.xs.append(u);
            bundle.ys.append(v);
        }
        FakeMonotonicClock clock;
        ZTwoDimensionDataRender renderer(nullptr, &bundle, nullptr, &x, &y, nullptr);
        renderer.resize(kRunWidth, kRunHeight);
        renderer.SetClock(&clock);
        renderer.baseColor = QColor(20, 120, 200, 150);
        renderer.showDataPoints = false;
        renderer.lineThicknessSetting = 2;
        renderer.antialiasedDrawing = true;
        renderer.reduceToPixelColumns = true;
        renderer.strokeInBands = bands;
        renderer.SetDrawingPointCount(c.chunk);
        QImage image(kRunWidth, kRunHeight, QImage::Format_ARGB32_Premultiplied);
        renderer.StartIncrementalDrawing();
        *paints = 0;
        while (*paints < 100 && !renderer.drawingStopped) {
            image.fill(Qt::white);
            QPainter painter(&image);
            renderer.paint(&painter, nullptr, nullptr);
            ++*paints;
        }
        return image;
    }
};

} // namespace

TEST_P(ShortRunBands, DrawTheSamePixelsAsWholeLines)
{
    const ShortRunCase& c = GetParam();
    int bandedPaints = 0;
    int wholePaints = 0;
    const QImage banded = Paint(c, true, &bandedPaints);
    const QImage whole = Paint(c, false, &wholePaints);
    ASSERT_LT(bandedPaints, 100) << "the run must be drawn to its end";
    EXPECT_EQ(bandedPaints, wholePaints);
    if (c.points > 1) {
        int drawn = 0;
        for (int py = 0; py < kRunHeight; ++py)
            for (int px = 0; px < kRunWidth; ++px)
                drawn += whole.pixel(px, py) != qRgb(255, 255, 255) ? 1 : 0;
        ASSERT_GT(drawn, kRunWidth / 4) << "the curve must show";
    }
    ASSERT_EQ(banded.size(), whole.size());
    EXPECT_EQ(DifferentPixels(banded, whole), 0);
}

INSTANTIATE_TEST_SUITE_P(
    ZTwoDimensionDataRenderColumnsTest, ShortRunBands,
    ::testing::Values(ShortRunCase{"GameRun", 200, nullptr, 1000},
                      ShortRunCase{"NaNAndInfinities", 200,
                                   [](int i, ZDataValue&, ZDataValue& y) {
                                       if (i % 17 == 0)
                                           y = ZDataValue(std::numeric_limits<double>::quiet_NaN());
                                       else if (i % 23 == 0)
                                           y = ZDataValue(std::numeric_limits<double>::infinity());
                                       else if (i % 29 == 0)
                                           y = ZDataValue(-std::numeric_limits<double>::infinity());
                                   },
                                   1000},
                      ShortRunCase{"EmptyImaginaryAndUnusable", 200,
                                   [](int i, ZDataValue& x, ZDataValue& y) {
                                       if (i % 13 == 0)
                                           y.SetFlags(ZDataValue::Empty);
                                       else if (i % 19 == 0)
                                           y.SetFlags(ZDataValue::Imaginary);
                                       else if (i % 31 == 0)
                                           x.SetFlags(ZDataValue::Real | 0x10000000u);
                                   },
                                   1000},
                      ShortRunCase{"SelectedAndExcluded", 200,
                                   [](int i, ZDataValue&, ZDataValue& y) {
                                       if (i >= 60 && i < 90)
                                           y.AddAttributes(ZDataValue::SelectedBit);
                                       else if (i % 11 == 0)
                                           y.AddAttributes(ZDataValue::ExcludedBit);
                                   },
                                   1000},
                      ShortRunCase{"OnePoint", 1, nullptr, 1000},
                      // Just above and below the fewest points stroked in bands.
                      ShortRunCase{"FortyPoints", 40, nullptr, 1000},
                      ShortRunCase{"TwentyPoints", 20, nullptr, 1000},
                      // Through the image in two chunks.
                      ShortRunCase{"LongerThanAPass", 1500, nullptr, 1000}),
    [](const ::testing::TestParamInfo<ShortRunCase>& info) { return std::string(info.param.name); });

namespace {

// The marks and the area under a dense curve drawn reduced and unreduced.
struct FillCase
{
    const char* name;
    bool marks; // round marks, else the area under the curve
    bool antialiased;
    uint32_t chunk;
    double spacing;
    int markSize;
    // The noise's half-width in values (a pixel is 0.75).
    double noise;
    // The marks' appearance: 0 round, 2 crosses.
    int appearance = 0;
};

class ColumnReductionFills : public ::testing::TestWithParam<FillCase>
{
};

CurveCase FillCurve(const FillCase& f)
{
    return CurveCase{f.name,
                     [f](int i, std::mt19937& r) {
                         // Crosses zero, so that the area lies on both sides of
                         // the axis; a gap of no values in the middle.
                         if (i > 9000 && i < 9400)
                             return std::numeric_limits<double>::quiet_NaN();
                         return 20.0 + 50.0 * std::sin(i * 0.0004) +
                                std::uniform_real_distribution<double>(-f.noise, f.noise)(r);
                     },
                     NoBits,
                     0,
                     100,
                     1,
                     f.antialiased,
                     f.chunk,
                     f.spacing,
                     nullptr,
                     nullptr,
                     [f](ZTwoDimensionDataRender& renderer) {
                         renderer.showConnectingLines = false;
                         renderer.showDataPoints = f.marks;
                         renderer.dataPointAppearance = f.appearance;
                         renderer.dataPointSize = f.markSize;
                         renderer.showAreaUnderCurve = !f.marks;
                     }};
}

// The bytes of the drawing commands a direct paint of the whole curve gives.
int RecordedBytes(Drawing& drawing)
{
    QPicture picture;
    drawing.renderer->StartIncrementalDrawing();
    QPainter painter(&picture);
    painter.setClipRect(QRect(0, 0, kWidth, kHeight));
    drawing.renderer->paint(&painter, nullptr, nullptr);
    painter.end();
    return int(picture.size());
}

} // namespace

TEST_P(ColumnReductionFills, CoverThePixelsOfEveryPoint)
{
    const FillCase& f = GetParam();
    const CurveCase c = FillCurve(f);
    Drawing direct(c, false);
    Drawing reduced(c, true);
    const QImage all = direct.PaintAll();
    const QImage fewer = reduced.PaintAll();
    KeepImage(all, std::string("fills-") + f.name + "-all");
    KeepImage(fewer, std::string("fills-") + f.name + "-reduced");
    ASSERT_TRUE(reduced.renderer->drawingStopped);
    const int drawn = DrawnPixels(all);
    ASSERT_GT(drawn, kWidth * 10) << "the fill must show";
    int onlyOne = 0;
    int largestDifference = 0;
    int lighter = 0;
    for (int py = 0; py < kHeight; ++py) {
        for (int px = 0; px < kWidth; ++px) {
            const int a = qAlpha(all.pixel(px, py));
            const int b = qAlpha(fewer.pixel(px, py));
            onlyOne += (a == 0) != (b == 0) ? 1 : 0;
            largestDifference = std::max(largestDifference, std::abs(a - b));
            lighter += b < a ? 1 : 0;
        }
    }
    if (f.marks && f.appearance == 2) {
        // Each pixel of a column gets the cross of the first point centred
        // in it. Without antialiasing crosses a fraction of a pixel apart
        // cover the same pixels: the pictures are the same. With it, the
        // crosses left out shade a pixel's neighbours a little differently:
        // the reduced picture is only lighter, and its faint fringe may
        // miss a pixel here and there, always beside a drawn one.
        if (!f.antialiased) {
            EXPECT_EQ(DifferentPixels(all, fewer), 0);
        } else {
            EXPECT_EQ(DifferentPixels(all, fewer), lighter);
            EXPECT_EQ(UnmatchedPixels(all, fewer, 1), 0);
            EXPECT_EQ(UnmatchedPixels(fewer, all, 1), 0);
            EXPECT_LE(onlyOne, drawn / 12);
        }
    } else if (f.marks) {
        // The same marks on the same whole pixels, each drawn once: the very
        // pixels are drawn, and only the rims of marks drawn many times over
        // are darker in the full drawing.
        EXPECT_EQ(onlyOne, 0);
        EXPECT_EQ(DifferentPixels(all, fewer), lighter);
    } else if (!f.antialiased) {
        // A fill without antialiasing takes the pixels whose centres lie
        // inside: the outline crosses every centre where it did.
        EXPECT_EQ(DifferentPixels(all, fewer), 0);
    } else {
        // The outline through each column's extremes reaches where the
        // outline through every point reaches; the faint fill's share of a
        // pixel on the curve's band differs, never by more than its alpha.
        // A pixel a quarter covered (alpha 8) has a drawn pixel beside it in
        // the other picture; pixels of a trace of fill may come and go.
        EXPECT_EQ(UnmatchedPixels(all, fewer, 8), 0);
        EXPECT_EQ(UnmatchedPixels(fewer, all, 8), 0);
        EXPECT_LE(onlyOne, drawn * 3 / 100);
        EXPECT_LE(largestDifference, 32);
    }
}

TEST_P(ColumnReductionFills, DrawFarLessOnADenseRun)
{
    const FillCase& f = GetParam();
    if (f.chunk < uint32_t(kPoints))
        GTEST_SKIP() << "recorded from one direct paint";
    const CurveCase c = FillCurve(f);
    Drawing direct(c, false);
    Drawing reduced(c, true);
    const int all = RecordedBytes(direct);
    const int fewer = RecordedBytes(reduced);
    ASSERT_GT(all, 0);
    EXPECT_LT(fewer * 4, all) << all << " bytes against " << fewer;
}

INSTANTIATE_TEST_SUITE_P(ZTwoDimensionDataRenderColumnsTest, ColumnReductionFills,
                         ::testing::Values(FillCase{"Marks", true, false, 100000, 0.0, 5, 3.0},
                                           FillCase{"MarksAntialiased", true, true, 100000, 1.0, 4, 3.0},
                                           FillCase{"MarksInChunks", true, true, 1500, 0.0, 6, 15.0},
                                           FillCase{"Crosses", true, false, 100000, 0.0, 4, 3.0, 2},
                                           FillCase{"CrossesAntialiased", true, true, 100000, 1.0, 3, 3.0, 2},
                                           FillCase{"CrossesInChunks", true, true, 1500, 3.0, 5, 15.0, 2},
                                           FillCase{"Area", false, false, 100000, 0.0, 0, 15.0},
                                           FillCase{"AreaAntialiased", false, true, 100000, 3.0, 0, 15.0},
                                           FillCase{"AreaInChunks", false, true, 1500, 0.0, 0, 15.0}),
                         [](const ::testing::TestParamInfo<FillCase>& info) {
                             return std::string(info.param.name);
                         });
