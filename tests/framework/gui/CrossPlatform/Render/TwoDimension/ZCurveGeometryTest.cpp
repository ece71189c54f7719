#include "Render/TwoDimension/ZCurveGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

namespace {

ZCurveGeometry::Style StyleOf(int connectingLineStyle)
{
    ZCurveGeometry::Style style;
    style.connectingLineStyle = connectingLineStyle;
    return style;
}

ZCurveGeometry Build(int connectingLineStyle, const QVector<QPointF>& points)
{
    ZCurveGeometry geometry;
    for (const QPointF& p : points)
        geometry.AddCurvePoint(p, false, StyleOf(connectingLineStyle));
    return geometry;
}

struct StyleCase
{
    const char* name;
    int style;
    QVector<QPointF> points;
    QVector<QLineF> segments;
};

class ConnectingLineStyles : public ::testing::TestWithParam<StyleCase>
{
};

} // namespace

TEST_P(ConnectingLineStyles, AddTheSegmentsOfTheStyle)
{
    const StyleCase& c = GetParam();
    EXPECT_EQ(Build(c.style, c.points).curveSegments, c.segments);
}

INSTANTIATE_TEST_SUITE_P(
    ZCurveGeometryTest, ConnectingLineStyles,
    ::testing::Values(
        StyleCase{"StraightFirstPointAddsNothing", 0, {{10, 50}}, {}},
        StyleCase{"Straight", 0, {{10, 50}, {20, 30}}, {QLineF(10, 50, 20, 30)}},
        StyleCase{
            "StepVerticalFirst", 1, {{10, 50}, {20, 30}}, {QLineF(10, 50, 10, 30), QLineF(10, 30, 20, 30)}},
        StyleCase{
            "StepHorizontalFirst", 2, {{10, 50}, {20, 30}}, {QLineF(10, 50, 20, 50), QLineF(20, 50, 20, 30)}},
        StyleCase{"MidPointStepEndsHalfWay",
                  3,
                  {{0, 10}, {10, 20}, {20, 5}},
                  {QLineF(0, 10, 5, 10), QLineF(5, 10, 5, 20), QLineF(5, 20, 15, 20), QLineF(15, 20, 15, 5)}},
        StyleCase{"NoLines", 6, {{0, 10}, {10, 20}}, {}},
        StyleCase{"UnknownStyle", 9, {{0, 10}, {10, 20}}, {}}),
    [](const ::testing::TestParamInfo<StyleCase>& info) { return std::string(info.param.name); });

TEST(ZCurveGeometryTest, BarStyleAddsABarForTheFirstPointDownToTheBaseline)
{
    ZCurveGeometry geometry;
    geometry.baselinePoint = QPointF(0, 100);
    geometry.halfBarWidthPixels = 4;
    geometry.AddCurvePoint(QPointF(10, 40), false, StyleOf(5));
    ASSERT_EQ(geometry.bars.size(), 1);
    EXPECT_EQ(geometry.bars[0], QRectF(QPointF(6, 40), QPointF(14, 100)));
    EXPECT_EQ(geometry.curveSegments, (QVector<QLineF>{QLineF(6, 40, 14, 40), QLineF(14, 40, 14, 100),
                                                       QLineF(14, 100, 6, 100), QLineF(6, 100, 6, 40)}));
    // A value below zero hangs from the baseline.
    geometry.AddCurvePoint(QPointF(30, 120), false, StyleOf(5));
    EXPECT_EQ(geometry.bars[1], QRectF(QPointF(26, 100), QPointF(34, 120)));
}

TEST(ZCurveGeometryTest, DescenderStepAddsDescendersAndFilledRectangles)
{
    ZCurveGeometry geometry;
    geometry.baselinePoint = QPointF(0, 100);
    ZCurveGeometry::Style style = StyleOf(4);
    style.fillDescenderOrRectangle = true;
    geometry.AddCurvePoint(QPointF(0, 10), false, style);
    geometry.AddCurvePoint(QPointF(10, 20), false, style);
    EXPECT_EQ(geometry.curveSegments, (QVector<QLineF>{QLineF(0, 10, 5, 10), QLineF(0, 10, 0, 100),
                                                       QLineF(5, 10, 5, 100), QLineF(5, 10, 5, 20)}));
    EXPECT_EQ(geometry.bars, QVector<QRectF>{QRectF(QPointF(0, 10), QPointF(5, 100))});
}

TEST(ZCurveGeometryTest, SelectedPointsFormRunsAndALoneSelectedPointIsKept)
{
    const ZCurveGeometry::Style style = StyleOf(0);
    ZCurveGeometry lone;
    lone.AddCurvePoint(QPointF(0, 0), false, style);
    lone.AddCurvePoint(QPointF(10, 0), true, style);
    lone.AddCurvePoint(QPointF(20, 0), false, style);
    EXPECT_EQ(lone.loneSelectedPoints, QVector<QPointF>{QPointF(10, 0)});
    ASSERT_EQ(lone.selectedRuns.size(), 1);
    EXPECT_TRUE(lone.selectedRuns[0].isEmpty());

    ZCurveGeometry pair;
    pair.AddCurvePoint(QPointF(0, 0), false, style);
    pair.AddCurvePoint(QPointF(10, 0), true, style);
    pair.AddCurvePoint(QPointF(20, 5), true, style);
    pair.AddCurvePoint(QPointF(30, 0), false, style);
    EXPECT_TRUE(pair.loneSelectedPoints.isEmpty());
    ASSERT_EQ(pair.selectedRuns.size(), 1);
    EXPECT_EQ(pair.selectedRuns[0], QVector<QLineF>{QLineF(10, 0, 20, 5)});

    // A run still open at the end is closed by the caller.
    ZCurveGeometry open;
    open.AddCurvePoint(QPointF(0, 0), true, style);
    EXPECT_TRUE(open.loneSelectedPoints.isEmpty());
    open.CloseSelectedRun();
    EXPECT_EQ(open.loneSelectedPoints, QVector<QPointF>{QPointF(0, 0)});
}

TEST(ZCurveGeometryTest, UncertaintyArmsAndTicksFollowThePixelScale)
{
    // 2 units at 10 px per unit: a 20 px arm and ticks of 10 x 2 / 5 = 4 px.
    ZCurveGeometry::Arms arms = ZCurveGeometry::MakeArms(2.0, 2.0, 10.0);
    EXPECT_DOUBLE_EQ(arms.plus, 20.0);
    EXPECT_DOUBLE_EQ(arms.minus, 20.0);
    EXPECT_DOUBLE_EQ(arms.plusTick, 4.0);
    // At 100 px per unit the tick is limited to 15.
    EXPECT_DOUBLE_EQ(ZCurveGeometry::MakeArms(2.0, 2.0, 100.0).plusTick, 15.0);
    // One side 0: that side's tick is 0, the other uses the non-zero side.
    arms = ZCurveGeometry::MakeArms(0.0, 5.0, 10.0);
    EXPECT_DOUBLE_EQ(arms.minusTick, 0.0);
    EXPECT_DOUBLE_EQ(arms.plusTick, 10.0);
    // Garbage uncertainties count as 0.
    arms = ZCurveGeometry::MakeArms(std::nan(""), -3.0, 10.0);
    EXPECT_DOUBLE_EQ(arms.minus + arms.plus + arms.minusTick + arms.plusTick, 0.0);

    ZCurveGeometry geometry;
    geometry.AddDependentBar(QPointF(50, 50), ZCurveGeometry::MakeArms(1.0, 2.0, 10.0));
    EXPECT_EQ(geometry.dependentErrorStems, QVector<QLineF>{QLineF(50, 30, 50, 60)});
    EXPECT_EQ(geometry.dependentUpperTicks, QVector<QLineF>{QLineF(48, 30, 52, 30)});
    EXPECT_EQ(geometry.dependentLowerTicks, QVector<QLineF>{QLineF(48, 60, 52, 60)});
    // Zero uncertainty still keeps one entry per point: a point-sized stem.
    geometry.AddIndependentBar(QPointF(5, 5), ZCurveGeometry::MakeArms(0.0, 0.0, 10.0));
    EXPECT_EQ(geometry.independentErrorStems, QVector<QLineF>{QLineF(5, 5, 5, 5)});
    EXPECT_EQ(geometry.independentPlusTicks.size(), 1);
    EXPECT_EQ(geometry.independentMinusTicks.size(), 1);
}

// Drawing in chunks must give the same curve as drawing at once, with each
// point marked once.
TEST(ZCurveGeometryTest, ChunksContinueTheCurveWithoutRepeatingTheJoinPoint)
{
    const QVector<QPointF> points{{0, 10}, {10, 20}, {20, 5}, {30, 30}, {40, 0}, {50, 15}};
    for (int style : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(style);
        const ZCurveGeometry whole = Build(style, points);
        ZCurveGeometry chunked;
        QVector<QLineF> segments;
        QVector<QPointF> marks;
        for (int i = 0; i < points.size(); ++i) {
            if (i == 3) {
                segments += chunked.curveSegments;
                marks += chunked.markPoints;
                chunked.BeginChunk(StyleOf(style));
                EXPECT_TRUE(chunked.hasChunkJoin);
                EXPECT_EQ(chunked.chunkJoin, points[2]);
            }
            chunked.AddCurvePoint(points[i], false, StyleOf(style));
        }
        segments += chunked.curveSegments;
        marks += chunked.markPoints;
        EXPECT_EQ(segments, whole.curveSegments);
        EXPECT_EQ(marks, points);
    }
}

TEST(ZCurveGeometryTest, SelectedRunsCrossAChunkJoin)
{
    const ZCurveGeometry::Style style = StyleOf(0);
    // A run that ended in a segment goes on without a lone point.
    ZCurveGeometry run;
    run.AddCurvePoint(QPointF(0, 0), true, style);
    run.AddCurvePoint(QPointF(10, 0), true, style);
    run.BeginChunk(style);
    run.AddCurvePoint(QPointF(20, 0), true, style);
    run.AddCurvePoint(QPointF(30, 0), false, style);
    EXPECT_TRUE(run.loneSelectedPoints.isEmpty());
    ASSERT_EQ(run.selectedRuns.size(), 1);
    EXPECT_EQ(run.selectedRuns[0].last(), QLineF(10, 0, 20, 0));

    // A single selected point at the end of a chunk stays a lone point.
    ZCurveGeometry lone;
    lone.AddCurvePoint(QPointF(0, 0), false, style);
    lone.AddCurvePoint(QPointF(10, 0), true, style);
    lone.BeginChunk(style);
    lone.AddCurvePoint(QPointF(20, 0), false, style);
    EXPECT_EQ(lone.loneSelectedPoints, QVector<QPointF>{QPointF(10, 0)});
}

namespace {

struct ColumnCase
{
    const char* name;
    double scale;
    double offset;
    QVector<QPointF> points;
    QVector<QLineF> segments;
    uint32_t reduced;
};

class ColumnReduction : public ::testing::TestWithParam<ColumnCase>
{
};

} // namespace

TEST_P(ColumnReduction, JoinsEachColumnThroughItsFirstExtremesAndLast)
{
    const ColumnCase& c = GetParam();
    ZCurveGeometry geometry;
    // Visible device columns 0..99.
    geometry.SetPixelColumns(c.scale, c.offset, 0.0, 100.0);
    for (const QPointF& p : c.points)
        geometry.AddCurvePoint(p, false, StyleOf(0));
    geometry.FlushColumnRun();
    EXPECT_EQ(geometry.curveSegments, c.segments);
    EXPECT_EQ(geometry.reducedSegmentCount, c.reduced);
}

INSTANTIATE_TEST_SUITE_P(
    ZCurveGeometryTest, ColumnReduction,
    ::testing::Values(
        ColumnCase{"LowestBeforeHighest",
                   1,
                   0,
                   {{10.1, 50}, {10.3, 20}, {10.5, 80}, {10.7, 60}, {10.9, 40}},
                   {QLineF(10.1, 50, 10.3, 20), QLineF(10.3, 20, 10.5, 80), QLineF(10.5, 80, 10.9, 40)},
                   1},
        ColumnCase{"HighestBeforeLowest",
                   1,
                   0,
                   {{10.1, 50}, {10.2, 90}, {10.4, 10}, {10.6, 55}, {10.8, 52}},
                   {QLineF(10.1, 50, 10.2, 90), QLineF(10.2, 90, 10.4, 10), QLineF(10.4, 10, 10.8, 52)},
                   1},
        ColumnCase{"FirstIsAnExtreme",
                   1,
                   0,
                   {{10.1, 10}, {10.2, 50}, {10.4, 90}, {10.6, 30}},
                   {QLineF(10.1, 10, 10.4, 90), QLineF(10.4, 90, 10.6, 30)},
                   1},
        ColumnCase{"NextColumnJoinsFromTheLastPoint",
                   1,
                   0,
                   {{10.2, 50}, {10.6, 70}, {11.3, 30}},
                   {QLineF(10.2, 50, 10.6, 70), QLineF(10.6, 70, 11.3, 30)},
                   0},
        ColumnCase{"PointsBesideTheViewAreNotJoined",
                   1,
                   0,
                   {{-50, 10}, {-40, 90}, {-30, 10}, {50, 50}, {150, 20}, {160, 80}},
                   {QLineF(-30, 10, 50, 50), QLineF(50, 50, 150, 20)},
                   3},
        // Device x = 2x + 0.5: 10.0 and 10.2 share column 20, the rest are in
        // 21 (in unscaled columns all seven would share column 10).
        ColumnCase{"ScaleAndOffsetPickTheColumn",
                   2,
                   0.5,
                   {{10.0, 50}, {10.2, 60}, {10.26, 40}, {10.3, 70}, {10.35, 20}, {10.4, 55}, {10.45, 50}},
                   {QLineF(10.0, 50, 10.2, 60), QLineF(10.2, 60, 10.26, 40), QLineF(10.26, 40, 10.3, 70),
                    QLineF(10.3, 70, 10.35, 20), QLineF(10.35, 20, 10.45, 50)},
                   1}),
    [](const ::testing::TestParamInfo<ColumnCase>& info) { return std::string(info.param.name); });

// A chunk that starts inside a column goes on from the join point; what the
// previous chunk drew of that column stays drawn.
TEST(ZCurveGeometryTest, ColumnRunRestartsAtAChunkJoin)
{
    ZCurveGeometry geometry;
    geometry.SetPixelColumns(1, 0, 0, 100);
    for (const QPointF& p : {QPointF(10.1, 50), QPointF(10.2, 10), QPointF(10.3, 30)})
        geometry.AddCurvePoint(p, false, StyleOf(0));
    geometry.FlushColumnRun();
    EXPECT_EQ(geometry.curveSegments,
              (QVector<QLineF>{QLineF(10.1, 50, 10.2, 10), QLineF(10.2, 10, 10.3, 30)}));
    geometry.BeginChunk(StyleOf(0));
    EXPECT_EQ(geometry.reducedSegmentCount, 0u);
    for (const QPointF& p : {QPointF(10.5, 90), QPointF(10.7, 60), QPointF(10.8, 40)})
        geometry.AddCurvePoint(p, false, StyleOf(0));
    geometry.FlushColumnRun();
    EXPECT_EQ(geometry.curveSegments,
              (QVector<QLineF>{QLineF(10.3, 30, 10.5, 90), QLineF(10.5, 90, 10.8, 40)}));
    EXPECT_EQ(geometry.reducedSegmentCount, 1u);
}

// Dense columns of a one-pixel line are kept as spans: two dense columns
// side by side take the join between them into their spans (up to where it
// crosses from one into the other); a sparse column after them keeps its
// segments and its join. Every segment is drawn or stands reduced.
TEST(ZCurveGeometryTest, DenseColumnsSideBySideBecomeSpansWithTheirJoin)
{
    ZCurveGeometry geometry;
    geometry.SetPixelColumns(1, 0, 0, 100, true);
    QVector<QPointF> points;
    const int dense = ZCurveGeometry::kDenseColumnPoints;
    for (int i = 0; i < dense; ++i)
        points.append(QPointF(5.0 + 0.9 * i / dense, i % 2 == 0 ? 10.0 : 30.0));
    // The last point of column 5 lies at y 30 and x 5.84375 .. the first of
    // column 6 at (6.15625, 40): the join crosses x = 6 at y 35.
    for (int i = 0; i < dense; ++i)
        points.append(QPointF(6.15625 + 0.8 * i / dense, i % 2 == 0 ? 40.0 : 60.0));
    points.append(QPointF(7.5, 20.0));
    points.append(QPointF(7.6, 25.0));
    for (const QPointF& p : points)
        geometry.AddCurvePoint(p, false, StyleOf(0));
    geometry.FlushColumnRun();
    ASSERT_EQ(geometry.columnSpans.size(), 2);
    const double lastX = 5.0 + 0.9 * (dense - 1) / dense;
    const double crossing = 30.0 + (6.0 - lastX) / (6.15625 - lastX) * 10.0;
    EXPECT_EQ(geometry.columnSpans.at(0).left, 5.0);
    EXPECT_EQ(geometry.columnSpans.at(0).top, 10.0);
    EXPECT_DOUBLE_EQ(geometry.columnSpans.at(0).bottom, crossing);
    EXPECT_EQ(geometry.columnSpans.at(1).left, 6.0);
    EXPECT_DOUBLE_EQ(geometry.columnSpans.at(1).top, crossing);
    EXPECT_EQ(geometry.columnSpans.at(1).bottom, 60.0);
    const QPointF lastOfSix = points.at(2 * dense - 1);
    EXPECT_EQ(geometry.curveSegments,
              (QVector<QLineF>{QLineF(lastOfSix, QPointF(7.5, 20.0)), QLineF(7.5, 20.0, 7.6, 25.0)}));
    EXPECT_EQ(uint32_t(geometry.curveSegments.size()) + geometry.reducedSegmentCount,
              uint32_t(points.size() - 1));
}

// A run that stays below the dense count, a column off the view, columns
// that are not whole pixels and geometry without spans keep segments.
TEST(ZCurveGeometryTest, OnlyDenseVisibleWholePixelColumnsBecomeSpans)
{
    const int dense = ZCurveGeometry::kDenseColumnPoints;
    const auto spansOf = [&](double scale, double offset, bool spans, int count, double x0) {
        ZCurveGeometry geometry;
        geometry.SetPixelColumns(scale, offset, 0, 100, spans);
        for (int i = 0; i < count; ++i)
            geometry.AddCurvePoint(QPointF(x0 + 0.5 * i / count / scale, i % 2 == 0 ? 10.0 : 30.0), false,
                                   StyleOf(0));
        geometry.FlushColumnRun();
        return geometry.columnSpans.size();
    };
    EXPECT_EQ(spansOf(1.0, 0.0, true, dense, 5.0), 1);
    EXPECT_EQ(spansOf(1.0, 0.0, true, dense - 1, 5.0), 0);
    EXPECT_EQ(spansOf(1.0, 0.0, true, dense, 150.0), 0);
    EXPECT_EQ(spansOf(2.0, 0.0, true, dense, 5.0), 0);
    EXPECT_EQ(spansOf(1.0, 0.5, true, dense, 5.0), 0);
    EXPECT_EQ(spansOf(1.0, 0.0, false, dense, 5.0), 0);
}

namespace {

struct SpacedCase
{
    const char* name;
    double scale;
    double offset;
    double spacing;
    // Point i of count.
    std::function<QPointF(int, std::mt19937&)> point;
    int count;
    // A chunk starts before this point (none when negative).
    int chunkAt;
    // The one pass must take at least this many points itself.
    int minimumTaken;
};

// The spacing rule and the column runs point by point, as the renderer takes
// a point that the one pass leaves.
void AddSpaced(ZCurveGeometry& geometry, const QPointF& p, double spacing, uint32_t& skipped)
{
    const QPointF& last = geometry.lastAcceptedPixel;
    if (geometry.hasLastPixel && std::abs(p.x() - last.x()) + std::abs(p.y() - last.y()) <= spacing) {
        ++skipped;
        return;
    }
    if (!geometry.JoinColumnRun(p, false))
        geometry.AddCurvePoint(p, false, StyleOf(0));
}

void ExpectSameLines(const QVector<QLineF>& actual, const QVector<QLineF>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        // Bit for bit: the one pass must pick the very same points.
        EXPECT_TRUE(actual[i].p1().x() == expected[i].p1().x() &&
                    actual[i].p1().y() == expected[i].p1().y() &&
                    actual[i].p2().x() == expected[i].p2().x() && actual[i].p2().y() == expected[i].p2().y())
            << "segment " << i;
    }
}

class SpacedColumnPass : public ::testing::TestWithParam<SpacedCase>
{
};

} // namespace

TEST_P(SpacedColumnPass, JoinsAsPointByPoint)
{
    const SpacedCase& c = GetParam();
    std::mt19937 random(17);
    QVector<double> xs;
    QVector<double> ys;
    for (int i = 0; i < c.count; ++i) {
        const QPointF p = c.point(i, random);
        xs.append(p.x());
        ys.append(p.y());
    }
    ZCurveGeometry single;
    ZCurveGeometry pass;
    single.SetPixelColumns(c.scale, c.offset, 0.0, 100.0);
    pass.SetPixelColumns(c.scale, c.offset, 0.0, 100.0);
    uint32_t singleSkipped = 0;
    uint32_t passSkipped = 0;
    int taken = 0;
    auto feed = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            AddSpaced(single, QPointF(xs[i], ys[i]), c.spacing, singleSkipped);
        for (int i = from; i < to;) {
            const int n = pass.JoinColumnRunSpaced(xs.constData() + i, ys.constData() + i, to - i, c.spacing,
                                                   passSkipped);
            taken += n;
            i += n;
            if (i < to) {
                AddSpaced(pass, QPointF(xs[i], ys[i]), c.spacing, passSkipped);
                ++i;
            }
        }
    };
    if (c.chunkAt >= 0) {
        // What the first chunk drew, then the second on its own.
        feed(0, c.chunkAt);
        single.FlushColumnRun();
        pass.FlushColumnRun();
        ExpectSameLines(pass.curveSegments, single.curveSegments);
        single.BeginChunk(StyleOf(0));
        pass.BeginChunk(StyleOf(0));
        feed(c.chunkAt, c.count);
    } else {
        feed(0, c.count);
    }
    single.FlushColumnRun();
    pass.FlushColumnRun();
    ExpectSameLines(pass.curveSegments, single.curveSegments);
    EXPECT_EQ(pass.reducedSegmentCount, single.reducedSegmentCount);
    EXPECT_EQ(passSkipped, singleSkipped);
    EXPECT_EQ(pass.lastAcceptedPixel.x(), single.lastAcceptedPixel.x());
    EXPECT_EQ(pass.lastAcceptedPixel.y(), single.lastAcceptedPixel.y());
    EXPECT_EQ(pass.currentPixel.x(), single.currentPixel.x());
    EXPECT_EQ(pass.currentPixel.y(), single.currentPixel.y());
    EXPECT_GE(taken, c.minimumTaken);
}

INSTANTIATE_TEST_SUITE_P(
    ZCurveGeometryTest, SpacedColumnPass,
    ::testing::Values(
        SpacedCase{"NoisyDenseColumns", 1, 0, 3.0,
                   [](int i, std::mt19937& r) {
                       return QPointF(i * 0.02, 50 + 30 * std::sin(i * 0.001) +
                                                    std::uniform_real_distribution<double>(-8, 8)(r));
                   },
                   5000, -1, 2500},
        // A smooth curve with a ripple of a few pixels: most points fall
        // near the last accepted one for a few points after each, so the
        // pass follows many of them one by one.
        SpacedCase{"RippledCurve", 1, 0, 3.0,
                   [](int i, std::mt19937&) {
                       return QPointF(i * 0.001, 50 + 20 * std::sin(i * 0.0005) + 4.3 * std::sin(i * 0.7));
                   },
                   20000, -1, 10000},
        // The same ripple changing its depth and period, into and out of
        // the words where most points are dropped, across a chunk.
        SpacedCase{"RippleComingAndGoing", 1, 0, 3.0,
                   [](int i, std::mt19937& r) {
                       const double depth = 6.0 * std::abs(std::sin(i * 0.002));
                       return QPointF(i * 0.004, 50 + depth * std::sin(i * (0.5 + 0.3 * std::sin(i * 0.01))) +
                                                     std::uniform_real_distribution<double>(-0.5, 0.5)(r));
                   },
                   20000, 7003, 10000},
        SpacedCase{"NoSpacing", 1, 0, 0.0,
                   [](int i, std::mt19937& r) {
                       return QPointF(i * 0.02, std::uniform_real_distribution<double>(0, 100)(r));
                   },
                   5000, -1, 2500},
        // Repeats of the lowest and highest value keep the first of them;
        // equal neighbours fall to the spacing rule.
        SpacedCase{"RepeatedValues", 1, 0, 0.0,
                   [](int i, std::mt19937& r) {
                       return QPointF(i * 0.01, 10.0 * std::uniform_int_distribution<int>(0, 4)(r));
                   },
                   5000, -1, 2500},
        SpacedCase{"WideSpacing", 1, 0, 25.0,
                   [](int i, std::mt19937& r) {
                       return QPointF(i * 0.02, std::uniform_real_distribution<double>(0, 100)(r));
                   },
                   5000, -1, 2500},
        SpacedCase{"NegativeSpacingTakesEveryPoint", 1, 0, -1.0,
                   [](int i, std::mt19937& r) {
                       return QPointF(i * 0.02, std::uniform_real_distribution<double>(0, 100)(r));
                   },
                   5000, -1, 2500},
        // Runs left and right of the visible columns, entered and left.
        SpacedCase{"BesideTheView", 1, 0, 3.0,
                   [](int i, std::mt19937& r) {
                       const double x =
                           (i / 400) % 3 == 0 ? -20.0 + i * 0.001 : ((i / 400) % 3 == 1 ? 50.0 : 130.0);
                       return QPointF(x + i * 0.0001, std::uniform_real_distribution<double>(0, 100)(r));
                   },
                   5000, -1, 2500},
        SpacedCase{"ScaledColumns", 2, 0.5, 3.0,
                   [](int i, std::mt19937& r) {
                       return QPointF(i * 0.01, 50 + std::uniform_real_distribution<double>(-20, 20)(r));
                   },
                   5000, -1, 2500},
        // A column holding one point each: every point leaves the run.
        SpacedCase{"OnePointPerColumn", 1, 0, 3.0,
                   [](int i, std::mt19937& r) {
                       return QPointF(i * 1.0 + 0.5, std::uniform_real_distribution<double>(0, 100)(r));
                   },
                   100, -1, 0},
        SpacedCase{"AcrossAChunk", 1, 0, 3.0,
                   [](int i, std::mt19937& r) {
                       return QPointF(i * 0.02, 50 + std::uniform_real_distribution<double>(-20, 20)(r));
                   },
                   5000, 2510, 2500},
        // Saw teeth climbing 0.4 to 1.3 pixels a point: after each accepted
        // point runs of 1 to 7 dropped points, each next point tested
        // against the last accepted one, one to three steps back and beyond.
        SpacedCase{"DroppedRunsOfEveryLength", 1, 0, 3.0,
                   [](int i, std::mt19937& r) {
                       const double rise = 0.4 + 0.1 * ((i / 200) % 10);
                       return QPointF(i * 0.005, 20 + rise * (i % 50) +
                                                     std::uniform_real_distribution<double>(-0.3, 0.3)(r));
                   },
                   9000, 4441, 4500},
        // A ripple a little deeper than the spacing over columns of three
        // points: accepted points leave the column in the middle of the
        // chain's steps.
        SpacedCase{"RippleAcrossNarrowColumns", 1, 0, 3.0,
                   [](int i, std::mt19937& r) {
                       return QPointF(i * 0.3, 50 + 4.3 * std::sin(i * 0.7) +
                                                   std::uniform_real_distribution<double>(-0.3, 0.3)(r));
                   },
                   330, 151, 50}),
    [](const ::testing::TestParamInfo<SpacedCase>& info) { return std::string(info.param.name); });

namespace {

struct PolylineCase
{
    const char* name;
    QVector<QPointF> points;
    double scale;
    double offset;
    QVector<QPointF> expected;
};

class PolylineColumns : public ::testing::TestWithParam<PolylineCase>
{
};

} // namespace

TEST_P(PolylineColumns, KeepEachColumnsFirstExtremesAndLastInOrder)
{
    const PolylineCase& c = GetParam();
    EXPECT_EQ(ZCurveGeometry::ReducePolylineToColumns(c.points, c.scale, c.offset), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    ZCurveGeometryTest, PolylineColumns,
    ::testing::Values(
        PolylineCase{"Empty", {}, 1.0, 0.0, {}},
        PolylineCase{"OnePoint", {{3.5, 2.0}}, 1.0, 0.0, {{3.5, 2.0}}},
        PolylineCase{"OnePointPerColumn",
                     {{0.5, 1.0}, {1.5, 9.0}, {2.5, 4.0}},
                     1.0,
                     0.0,
                     {{0.5, 1.0}, {1.5, 9.0}, {2.5, 4.0}}},
        // Lowest before highest, the last point before the column's centre,
        // and the points between them dropped.
        PolylineCase{"Zigzag",
                     {{1.0, 5.0}, {1.1, 2.0}, {1.2, 3.0}, {1.3, 9.0}, {1.4, 4.0}, {1.9, 6.0}, {2.0, 1.0}},
                     1.0,
                     0.0,
                     {{1.0, 5.0}, {1.1, 2.0}, {1.3, 9.0}, {1.4, 4.0}, {1.9, 6.0}, {2.0, 1.0}}},
        PolylineCase{"AcrossTheCentre",
                     {{3.0, 5.0},
                      {3.1, 9.0},
                      {3.2, 1.0},
                      {3.3, 4.0},
                      {3.4, 6.0},
                      {3.6, 2.0},
                      {3.7, 3.0},
                      {3.8, 7.0},
                      {3.9, 5.5}},
                     1.0,
                     0.0,
                     {{3.0, 5.0}, {3.1, 9.0}, {3.2, 1.0}, {3.4, 6.0}, {3.6, 2.0}, {3.9, 5.5}}},
        // Highest first; an extreme that is also the last point comes once.
        PolylineCase{"HighestFirst",
                     {{4.0, 5.0}, {4.2, 8.0}, {4.3, 6.0}, {4.4, 6.5}, {4.9, 1.0}},
                     1.0,
                     0.0,
                     {{4.0, 5.0}, {4.2, 8.0}, {4.4, 6.5}, {4.9, 1.0}}},
        // Columns of the device: two pixels a device column, shifted by one.
        PolylineCase{"ScaledColumns",
                     {{0.0, 1.0}, {0.4, 7.0}, {0.6, 3.0}, {0.9, 2.0}, {1.1, 5.0}},
                     2.0,
                     1.0,
                     {{0.0, 1.0}, {0.4, 7.0}, {0.6, 3.0}, {0.9, 2.0}, {1.1, 5.0}}},
        PolylineCase{"HalfScale",
                     {{0.0, 1.0}, {0.4, 7.0}, {0.6, 3.0}, {0.9, 2.0}, {1.1, 5.0}, {2.5, 0.0}},
                     0.5,
                     0.0,
                     {{0.0, 1.0}, {0.4, 7.0}, {0.9, 2.0}, {1.1, 5.0}, {2.5, 0.0}}},
        // The same column again after leaving it is a run of its own.
        PolylineCase{"BackIntoAColumn",
                     {{1.1, 1.0}, {1.2, 2.0}, {1.3, 3.0}, {1.4, 4.0}, {2.5, 0.0}, {1.5, 5.0}, {1.6, 6.0}},
                     1.0,
                     0.0,
                     {{1.1, 1.0}, {1.4, 4.0}, {2.5, 0.0}, {1.5, 5.0}, {1.6, 6.0}}},
        PolylineCase{"NoScaleKeepsEverything",
                     {{1.0, 5.0}, {1.1, 2.0}, {1.2, 3.0}},
                     0.0,
                     0.0,
                     {{1.0, 5.0}, {1.1, 2.0}, {1.2, 3.0}}}),
    [](const ::testing::TestParamInfo<PolylineCase>& info) { return std::string(info.param.name); });
