// Straight connecting lines drawn through each pixel column's first, lowest,
// highest and last point must cover the pixels the full curve covers: every
// curve is drawn once reduced and once with every segment, and the two
// images are compared pixel by pixel.
#include "Plot/ZLinearAxis.h"
#include "Render/ZTwoDimensionDataRender.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/FakeRendererDataBundle.h"

#include <QImage>
#include <QPainter>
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
            bundle.xs.append(ZDataValue(100.0 * i / kPoints));
            bundle.ys.append(v);
        }
        renderer = std::make_unique<ZTwoDimensionDataRender>(nullptr, &bundle, nullptr, &x, &y, nullptr);
        renderer->resize(kWidth, kHeight);
        renderer->SetClock(&clock);
        renderer->baseColor = QColor(Qt::black);
        renderer->showDataPoints = false;
        renderer->minPointSpacingPixels = 0.0;
        renderer->lineThicknessSetting = c.thickness;
        renderer->antialiasedDrawing = c.antialiased;
        renderer->reduceToPixelColumns = reduce;
        renderer->SetDrawingPointCount(c.chunk);
    }

    QImage PaintAll()
    {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        renderer->StartIncrementalDrawing();
        for (int i = 0; i < 1000 && !renderer->drawingStopped; ++i) {
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer->paint(&painter, nullptr, nullptr);
        }
        return image;
    }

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

int DrawnPixels(const QImage& image)
{
    int drawn = 0;
    for (int py = 0; py < image.height(); ++py)
        for (int px = 0; px < image.width(); ++px)
            drawn += qAlpha(image.pixel(px, py)) > 0 ? 1 : 0;
    return drawn;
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
                  NoBits, 60.2, 62.9, 2, true, 2500}),
    [](const ::testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.name); });
