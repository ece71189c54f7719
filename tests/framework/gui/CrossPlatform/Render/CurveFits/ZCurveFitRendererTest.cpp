/*
 * Drives the curve renderers through a rig of two axes, a fake bundle that supplies the curve, and
 * an item that can be painted into an image. The tests follow one path: the axis range and pixel
 * width give a step, NextPoint turns steps into samples, painting turns samples into points and
 * segments, and the timer runs until the range is done. Sampling position is state of the
 * renderer, so samples taken by hand are gone for a later paint unless sampling is restarted. The
 * last test measures text and uses no renderer.
 */
#include "CurveFitTestSupport.h"

#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataBundles/ZInputDataSetDeletedEventArgs.h"
#include "Render/PlotArea/TextBoundingRect.h"

#include <QFont>
#include <QGraphicsScene>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Ignores x, so neighbouring samples never differ in height and nothing gives the renderer a
// reason to refine its step.
ZDataValue Flat(double)
{
    return ZDataValue(5.0);
}

// Pulls samples until the renderer reports something other than SampleMade, which uses up its
// current pass. The cap of 1000000 makes a renderer that never finishes fail the count rather than
// hang the run. Values are appended to xs, which is not cleared first.
int CountOfSamples(ZCurveFitRenderer& renderer, QVector<double>* xs = nullptr)
{
    int count = 0;
    ZDataValue x;
    ZDataValue y;
    while (renderer.NextPoint(x, y) == ZContinuousDataRenderer::SampleMade && count < 1000000) {
        if (xs)
            xs->append(x.GetRawValue());
        ++count;
    }
    return count;
}

// Looks only at the red channel and at a non-zero alpha, so an opaque white pixel would match too.
// The result tells curve from background only when the background is transparent or low in red.
bool HasRed(const QImage& image)
{
    for (int row = 0; row < image.height(); ++row)
        for (int column = 0; column < image.width(); ++column)
            if (qRed(image.pixel(column, row)) > 150 && qAlpha(image.pixel(column, row)) > 0)
                return true;
    return false;
}

} // namespace

// ---- sampling ----------------------------------------------------------------------------------

TEST(ZCurveFitRendererTest, PointsPerPaintAreFiveAPixelButNeverBelowTheFloor)
{
    // Five points a pixel with a floor of 2000: 300 px would give 1500 and is raised, 400 px meets
    // the floor exactly, and 401 px is the first width above it, with 2005.
    struct Case
    {
        int width;
        unsigned points;
    } cases[] = {{1000, 5000}, {300, 2000}, {400, 2000}, {401, 2005}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        CurveRig rig({0, 10, c.width}, {0, 10, 100}, 13);
        EXPECT_EQ(rig.renderer->GetPointsPerPaint(), c.points);
    }
}

// The count follows from the range: 16 units hold 512 steps of 1/32, one extra step at each end
// makes 514, and both end points are sampled, giving 515. Exact comparison is possible only
// because 1/32 adds up without rounding.
TEST(ZCurveFitRendererTest, AFlatCurveIsSampledEveryHalfPixelFromHalfAPixelBeyondEachEnd)
{
    // 0..16 over 256 pixels: half a pixel is 1/32, exact in binary.
    CurveRig rig({0, 16, 256}, {0, 10, 100}, 13);
    rig.bundle.curve = Flat;
    QVector<double> xs;
    const int count = CountOfSamples(*rig.renderer, &xs);
    EXPECT_EQ(count, 515);
    ASSERT_GE(xs.size(), 3);
    EXPECT_EQ(xs[0], -1.0 / 32);
    EXPECT_EQ(xs[1], 0.0);
    EXPECT_EQ(xs[2], 1.0 / 32);
    EXPECT_EQ(xs.last(), 16.0 + 1.0 / 32);
    EXPECT_EQ(rig.renderer->GetStep(), 1.0 / 32);
}

TEST(ZCurveFitRendererTest, AJumpHalvesTheStepAtMostTwentyFiveTimesThenTheStepGrowsBack)
{
    // 0..16 over 256 pixels: half a pixel is 1/32, so a sample falls on 2
    // exactly and every x beyond it is 100 px higher, inside the rectangle.
    CurveRig rig({0, 16, 256}, {0, 200, 200}, 13);
    rig.bundle.curve = [](double x) { return ZDataValue(x > 2.0 ? 100.0 : 0.0); };
    const double half = 1.0 / 32.0;
    ZDataValue x;
    ZDataValue y;
    int calls = 0;
    // Stops once the next x to be sampled lies beyond 2, so the last sample returned is the one at
    // 2 and the jump is still ahead. The limit of 1000 calls keeps a stuck renderer from looping
    // forever.
    while (rig.renderer->GetSampleX() <= 2.0 && calls < 1000) {
        ASSERT_EQ(rig.renderer->NextPoint(x, y), ZContinuousDataRenderer::SampleMade);
        ++calls;
    }
    EXPECT_DOUBLE_EQ(x.GetRawValue(), 2.0);
    EXPECT_DOUBLE_EQ(rig.renderer->GetStep(), half);

    // One evaluation at the full step and one after each of the 25 halvings make 26. The curve is
    // still 100 px higher however close x comes to 2, so only the limit on halvings ends the
    // search.
    const int before = rig.bundle.evaluations;
    ASSERT_EQ(rig.renderer->NextPoint(x, y), ZContinuousDataRenderer::SampleMade);
    EXPECT_EQ(rig.bundle.evaluations - before, 26);
    EXPECT_DOUBLE_EQ(rig.renderer->GetStep(), half / (1 << 25));
    // The refined x is returned; the next sample goes on from the unrefined one.
    EXPECT_DOUBLE_EQ(x.GetRawValue(), 2.0 + half / (1 << 25));
    EXPECT_DOUBLE_EQ(y.GetRawValue(), 100.0);

    // On the flat top the step doubles back to half a pixel within a call.
    ASSERT_EQ(rig.renderer->NextPoint(x, y), ZContinuousDataRenderer::SampleMade);
    EXPECT_DOUBLE_EQ(rig.renderer->GetStep(), half);
}

TEST(ZCurveFitRendererTest, ValuesWithoutAFiniteDoubleRunToTheEdgeOfThePlotAndEmptyOnesAreSkipped)
{
    // With y from 0 to 100 the replacements lie one full extent outside the range: 100 + 100 = 200
    // for plus infinity, and 0 - 100 = -100 for minus infinity, NaN and imaginary values. A
    // flagged or empty value still counts as a sample made, but its y is not a real number.
    struct Case
    {
        const char* name;
        ZDataValue value;
        bool valid;
        double replaced;
    } cases[] = {
        {"plus infinity", ZDataValue(std::numeric_limits<double>::infinity()), true, 200.0},
        {"minus infinity", ZDataValue(-std::numeric_limits<double>::infinity()), true, -100.0},
        {"NaN", ZDataValue(std::nan("")), true, -100.0},
        {"imaginary", ZDataValue::MakeImaginary(2.0), true, -100.0},
        {"flagged", ZDataValue::FromRaw(ZDataValue::Real | 0x10000000u, 4.0), false, 0.0},
        {"empty", ZDataValue(), false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // y from 0 to 100.
        CurveRig rig({0, 10, 200}, {0, 100, 100}, 13);
        const ZDataValue value = c.value;
        rig.bundle.curve = [value](double) { return value; };
        ZDataValue x;
        ZDataValue y;
        ASSERT_EQ(rig.renderer->NextPoint(x, y), ZContinuousDataRenderer::SampleMade);
        EXPECT_EQ(y.IsRealNumber(), c.valid);
        if (c.valid) {
            EXPECT_DOUBLE_EQ(y.GetRawValue(), c.replaced);
        }
        rig.PaintAll();
        // An invalid sample must leave no point behind, which also guards the call to first()
        // below against an empty list.
        EXPECT_EQ(rig.renderer->GetPoints().isEmpty(), !c.valid);
        if (c.valid) {
            // Drawn beyond the top or the bottom edge of the plot.
            const double row = rig.renderer->GetPoints().first().y();
            if (c.replaced > 0)
                EXPECT_LE(row, 0.0);
            else
                EXPECT_GE(row, 100.0);
        }
    }
}

TEST(ZCurveFitRendererTest, LogarithmsAndInversesAreNotJoinedAcrossTheirPole)
{
    // A NaN start stands for having no usable previous x, and the answer is then to join. Types 5
    // and 7 break at 3, the value of their third parameter, and type 7 shows that an interval
    // starting exactly on the pole is not joined either. Type 6 has the same third parameter yet
    // joins across 0, while types 9, 11 and 23 break there.
    const double nan = std::nan("");
    struct Case
    {
        int type;
        QVector<double> parameters;
        double x0;
        double x1;
        bool joined;
    } cases[] = {
        {9, {}, -0.1, 0.1, false},          {11, {}, -0.1, 0.0, false},      {9, {}, 0.1, 0.2, true},
        {11, {}, nan, 0.1, true},           {5, {1, 1, 3}, 2.9, 3.1, false}, {6, {1, 1, 3}, -0.1, 0.1, true},
        {7, {1, 1, 3, 2}, 3.0, 3.5, false}, {23, {1, 1}, -0.1, 0.1, false},  {24, {}, 0.5, 0.6, true},
        {1, {}, -0.1, 0.1, true},           {13, {0, 1, 0, 0}, -1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CurveRig rig({-1, 10, 200}, {0, 10, 100}, c.type);
        QVector<ZData::CurveFit::Params> params;
        for (double value : c.parameters) {
            ZData::CurveFit::Params p;
            p.value = value;
            params.append(p);
        }
        // The parameters go to the bundle after the rig is built, so ConnectsPoints has to work
        // from the bundle's current values.
        rig.bundle.SetParameters(params);
        EXPECT_EQ(rig.renderer->ConnectsPoints(c.x0, c.x1), c.joined);
    }
}

TEST(ZCurveFitRendererTest, ALogarithmCurveIsDrawnInTwoPiecesAroundZero)
{
    // Both halves, at -5 and 5, lie inside the y range, so a segment wrongly joining them would be
    // in view and not clipped away.
    CurveRig rig({-5, 5, 200}, {-10, 10, 100}, 9);
    rig.bundle.curve = [](double x) { return ZDataValue(x < 0 ? -5.0 : 5.0); };
    rig.PaintAll();
    for (const QLineF& segment : rig.renderer->GetSegments()) {
        // No segment spans x = 0 (pixel 100).
        EXPECT_FALSE(segment.x1() < 100.0 && segment.x2() > 100.0) << segment.x1() << " " << segment.x2();
    }
    EXPECT_FALSE(rig.renderer->GetSegments().isEmpty());
}

// ---- the fit in progress, the timer -------------------------------------------------------------

TEST(ZCurveFitRendererTest, WhileAFitRunsNothingIsDrawnAndTheLabelAnchorIsTheCentre)
{
    CurveRig rig({0, 10, 200}, {0, 10, 100}, 13);
    rig.bundle.curve = Flat;
    rig.bundle.SetRunning(true);
    EXPECT_FALSE(HasRed(rig.Paint()));
    EXPECT_TRUE(rig.renderer->GetSegments().isEmpty());
    // The centre of a plot of 200 by 100 px; with no points drawn there is no curve to anchor the
    // label to.
    EXPECT_EQ(rig.renderer->GetLabelAnchor(), QPointF(100, 50));

    rig.bundle.SetRunning(false);
    EXPECT_TRUE(HasRed(rig.PaintAll()));
    // The flat curve y = 5 crosses the middle; the point nearest the centre
    // is on it.
    const QPointF anchor = rig.renderer->GetLabelAnchor();
    // One pixel of tolerance in x allows for where the samples fall, while y is fixed by the
    // curve: 5 of 10 units on 100 px is row 50.
    EXPECT_NEAR(anchor.x(), 100.0, 1.0);
    EXPECT_NEAR(anchor.y(), 50.0, 1e-9);
}

TEST(ZCurveFitRendererTest, TheTimerStopsWhenTheCurveIsCompleteAndAxisChangesStartItAgain)
{
    CurveRig rig({0, 10, 200}, {0, 10, 100}, 13);
    rig.bundle.curve = Flat;
    EXPECT_TRUE(rig.renderer->IsTimerRunning());
    rig.PaintAll();
    EXPECT_FALSE(rig.renderer->IsTimerRunning());
    // 200 px at two samples a pixel give 400 steps, plus the half pixel beyond each end. The bound
    // is 402, not an exact count, because the step of 0.025 is not exact in binary.
    EXPECT_GE(rig.renderer->GetPoints().size(), 402);

    // A new range makes the collected points useless, so they must be dropped and the step worked
    // out again: 20 units / 200 px / 2 = 0.05, before any further paint.
    rig.x.SetUnitRange(0, 20);
    EXPECT_TRUE(rig.renderer->IsTimerRunning());
    EXPECT_TRUE(rig.renderer->GetPoints().isEmpty());
    EXPECT_DOUBLE_EQ(rig.renderer->GetStep(), 0.05);
}

TEST(ZCurveFitRendererTest, AnAxisWithoutExtentGivesNoSamplesAndStopsTheTimer)
{
    // A width of 0 px leaves no pixel size to derive a step from. Both renderers must report the
    // end at once, since a timer left running would repaint without ever completing.
    for (bool linear : {false, true}) {
        SCOPED_TRACE(linear);
        CurveRig rig({0, 10, 0}, {0, 10, 100}, linear ? 1 : 13, linear);
        rig.bundle.curve = Flat;
        ZDataValue x;
        ZDataValue y;
        EXPECT_EQ(rig.renderer->NextPoint(x, y), ZContinuousDataRenderer::RangeDone);
        rig.Paint();
        EXPECT_FALSE(rig.renderer->IsTimerRunning());
        EXPECT_TRUE(rig.renderer->GetPoints().isEmpty());
    }
}

TEST(ZCurveFitRendererTest, ADeletedBundleIsForgottenAndNothingMoreIsSampled)
{
    // The bundle is on the heap so that it can be destroyed while the renderer still lives. The
    // axes are declared before the renderer and therefore outlive it.
    auto bundle = std::make_unique<FakeCurveFitBundle>();
    ZLinearAxis x(nullptr, nullptr, nullptr, true, false);
    ZLinearAxis y(nullptr, nullptr, nullptr, false, false);
    x.resize(200, 20);
    x.SetUnitRange(0, 10);
    y.resize(20, 100);
    y.SetUnitRange(0, 10);
    ZCurveFitRenderer renderer(nullptr, nullptr, bundle.get(), 1, nullptr, &y);
    renderer.SetIndependentAxis(&x);
    renderer.RestartSampling();
    bundle.reset();
    EXPECT_EQ(renderer.GetCurveFitBundle(), nullptr);
    ZDataValue xv;
    ZDataValue yv;
    EXPECT_EQ(renderer.NextPoint(xv, yv), ZContinuousDataRenderer::RangeDone);
}

TEST(ZCurveFitRendererTest, TheCurveHidesWhenItsDataSetGoesAndShowsWhenTheInputReadsOneAgain)
{
    FakeCurveFitBundle bundle;
    QGraphicsScene scene;
    auto* renderer = new ZCurveFitRenderer(nullptr, nullptr, &bundle, 1, nullptr, nullptr);
    scene.addItem(renderer);
    ASSERT_TRUE(renderer->showRenderer);

    ZData::ZInputDataSetDeletedEventArgs deleted(1, QUuid::createUuid(), nullptr, true);
    bundle.InputDataSetDeleted.Raise(bundle, deleted);
    EXPECT_FALSE(renderer->showRenderer);

    ZData::ZInputDataSetChangedEventArgs changed(1, QUuid::createUuid(), nullptr, nullptr);
    bundle.InputDataSetChanged.Raise(bundle, changed);
    EXPECT_TRUE(renderer->showRenderer);
    // Deleting a graphics item takes it out of its scene, so the scene does not delete it a second
    // time. If the assertion above returns early, the scene deletes it instead.
    delete renderer;
}

TEST(ZCurveFitRendererTest, WithoutABundleTheOwnerNameReportsTheFailure)
{
    ZCurveFitRenderer renderer(nullptr, nullptr, nullptr, 1, nullptr, nullptr);
    EXPECT_EQ(renderer.GetOwnerDescription(), QStringLiteral("CurveFit Bundle Failure"));
    ZDataValue x;
    ZDataValue y;
    EXPECT_EQ(renderer.NextPoint(x, y), ZContinuousDataRenderer::RangeDone);
}

// ---- the linear renderer -----------------------------------------------------------------------

TEST(ZLinearCurveFitRendererTest, ALineIsSampledHalfAPixelBeyondBothEndsAndDrawnAsOneSegment)
{
    // Half a pixel is 10 / 200 / 2 = 0.025. Two samples describe a line completely, so the third
    // call already ends the range.
    CurveRig rig({0, 10, 200}, {0, 20, 100}, 1, true);
    rig.bundle.curve = [](double x) { return ZDataValue(x + 5.0); };
    ZDataValue x;
    ZDataValue y;
    ASSERT_EQ(rig.renderer->NextPoint(x, y), ZContinuousDataRenderer::SampleMade);
    EXPECT_DOUBLE_EQ(x.GetRawValue(), -0.025);
    ASSERT_EQ(rig.renderer->NextPoint(x, y), ZContinuousDataRenderer::SampleMade);
    EXPECT_DOUBLE_EQ(x.GetRawValue(), 10.025);
    EXPECT_EQ(rig.renderer->NextPoint(x, y), ZContinuousDataRenderer::RangeDone);

    // The calls above used up both samples; without a restart, painting would have none left to
    // draw.
    rig.renderer->RestartSampling();
    rig.Paint();
    ASSERT_EQ(rig.renderer->GetSegments().size(), 1);
    EXPECT_FALSE(rig.renderer->IsTimerRunning());
    const QLineF segment = rig.renderer->GetSegments().first();
    // y = x + 5 over 0..20 on 100 px: 5 px per unit, so x = -0.025 is at
    // pixel row 100 - 5 * 4.975.
    EXPECT_NEAR(segment.y1(), 100.0 - 5.0 * 4.975, 1e-9);
    EXPECT_NEAR(segment.y2(), 100.0 - 5.0 * 15.025, 1e-9);
}

// ---- text measurement --------------------------------------------------------------------------

TEST(TextBoundingRectTest, ASubstringIsMeasuredFromStartUpToEndAndAReversedRangeIsNull)
{
    const QFont font(QStringLiteral("DejaVu Sans"), 12);
    const QRectF area(0, 0, 400, 100);
    const QString text = QStringLiteral("Linear fit");
    // A reversed range gives a null rectangle, but an empty one (3 to 3) must equal the
    // measurement of an empty string. The end index is exclusive: 0 to 6 covers the six letters of
    // "Linear".
    EXPECT_TRUE(TextSubstringBoundingRect(font, text, 5, 4, 0, area).isNull());
    EXPECT_EQ(TextSubstringBoundingRect(font, text, 3, 3, 0, area),
              TextBoundingRect(font, QString(), 0, area));
    EXPECT_EQ(TextSubstringBoundingRect(font, text, 0, 6, 0, area),
              TextBoundingRect(font, QStringLiteral("Linear"), 0, area));
    EXPECT_LT(TextSubstringBoundingRect(font, text, 0, 6, 0, area).width(),
              TextBoundingRect(font, text, 0, area).width());
}
