/*
 * Puts a ZRendererBundleAdapter over a real ZDataBundle2D and checks that a renderer sees through
 * it what the bundle, its inputs and their data sets hold. Fixture runs go in as input 0 (x) and
 * input 1 (y); the adapter is then asked directly or handed to a ZTwoDimensionDataRender, which in
 * two tests paints into a QImage. Tests that read or draw points set alignment mode 1 first and
 * flush the alignment once both sources are in place. Some tests delete the bundle before the
 * adapter, which must then go on answering as if it had no data.
 */
#include "Render/TwoDimension/ZRendererBundleAdapter.h"

#include "Analysis/ZDataStatsResult.h"
#include "DataAdapters/ZAdapterOffset.h"
#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataBundles/ZDataInput.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Selections/ZSelection.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionResult.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "Plot/ZLinearAxis.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "fakes/FakeMonotonicClock.h"
#include "framework/base/CrossPlatform/DataBundles/BundleFixture.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Two measurements with one run each (time i / 10, value 100 + i), read
// point by point through a real two-dimensional bundle.
class RendererBundleAdapterTest : public BundleTest
{
protected:
    // Hides the longer BundleTest::AddSeries, so a test that brings its own times and values has
    // to name the base class in the call.
    QUuid AddSeries(TestMeasurementKind* measurement, int n) { return AddRun(measurement, 1, n); }
};

} // namespace

TEST_F(RendererBundleAdapterTest, ReadsTheBundlesPointsAndTokens)
{
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    ZDataBundle2D bundle(nullptr);
    bundle.SetAlignmentMode(1);
    // The runs differ in length on purpose: with 10 points in x and 8 in y, the two x points
    // without a partner must not be counted, which leaves 8.
    const QUuid xRun = AddSeries(x, 10);
    const QUuid yRun = AddSeries(y, 8);
    bundle.SetInputSource(0, x, xRun, true, false, false, false);
    bundle.SetInputSource(1, y, yRun, true, false, false, false);
    bundle.FlushAlignment();

    ZRendererBundleAdapter adapter(&bundle);
    EXPECT_EQ(&adapter.GetBundleEvents(), static_cast<ZData::IDataBundle*>(&bundle));
    EXPECT_EQ(adapter.GetResolvedInputToken(1), bundle.GetInputToken(1));
    EXPECT_EQ(adapter.GetResolvedInputToken(1).GetDataSetID(), yRun);
    // Input 2 was given no source, and asking for it yields the default token instead of failing.
    EXPECT_EQ(adapter.GetResolvedInputToken(2), ZDataToken::DefaultToken());
    EXPECT_TRUE(adapter.AreAllInputsValid());
    EXPECT_FALSE(adapter.IsReceivingData());
    ASSERT_EQ(adapter.GetPointCount(), 8u);

    ZDataValue px;
    ZDataValue py;
    ASSERT_TRUE(adapter.ReadPoint(3, px, py));
    // Value i of a run is 100 + i, so index 3 reads 103 from both inputs.
    EXPECT_DOUBLE_EQ(px.ToDouble(), 103.0);
    EXPECT_DOUBLE_EQ(py.ToDouble(), 103.0);
    // The valid indices are 0 to 7; 8 is the first one past the end and is refused by the return
    // value.
    EXPECT_FALSE(adapter.ReadPoint(8, px, py));

    QVector<ZDataValue> xs;
    QVector<ZDataValue> ys;
    // Ten points are asked for from index 5, but just 5, 6 and 7 remain. The call shortens the
    // request to 3, and the last value is that of point 7, 107.
    EXPECT_EQ(adapter.ReadPoints(5, 10, xs, ys), 3u);
    ASSERT_EQ(xs.size(), 3);
    EXPECT_EQ(ys.size(), 3);
    EXPECT_DOUBLE_EQ(ys[2].ToDouble(), 107.0);
    // The vectors still hold three values from the call before, so finding xs empty shows that a
    // read past the end clears old contents too.
    EXPECT_EQ(adapter.ReadPoints(8, 10, xs, ys), 0u);
    EXPECT_TRUE(xs.isEmpty());
    // The split read writes plain numbers and their kinds into separate arrays of the caller. Each
    // row has room for the 10 points requested, although 3 get filled.
    double values[2][10] = {};
    uint32_t flags[2][10] = {};
    EXPECT_EQ(adapter.ReadSplitPoints(5, 10, values[0], flags[0], values[1], flags[1]), 3u);
    EXPECT_EQ(values[1][2], 107.0);
    EXPECT_EQ(flags[1][2], uint32_t(ZDataValue::Real));
    EXPECT_EQ(adapter.ReadSplitPoints(8, 10, values[0], flags[0], values[1], flags[1]), 0u);

    // The error options of an input are the bundle input's.
    adapter.SetShowUncertainty(1, true);
    EXPECT_TRUE(bundle.GetDataInput(1)->GetShowErrors());
    EXPECT_TRUE(adapter.GetShowUncertainty(1));
    EXPECT_FALSE(adapter.GetShowUncertainty(0));
    EXPECT_EQ(adapter.GetUncertainty(5, 0, 0), 0.0);

    // The error mode and bounds are the bundle input's accuracy settings; a
    // reset takes the source's again.
    adapter.SetErrorMode(1, 2);
    // Bound 0 is read back through the bundle and bound 1 through the adapter, so that both ways
    // to the same setting are covered. Different numbers would show up swapped bounds.
    adapter.SetErrorValue(1, 0, 5.0);
    adapter.SetErrorValue(1, 1, 7.0);
    EXPECT_EQ(bundle.GetDataInput(1)->GetAccuracyType(), 2);
    EXPECT_DOUBLE_EQ(bundle.GetDataInput(1)->GetAccuracy(0), 5.0);
    EXPECT_DOUBLE_EQ(adapter.GetErrorValue(1, 1), 7.0);
    EXPECT_EQ(adapter.GetDefaultErrorMode(1), int(y->GetAccuracyType()));
    adapter.ResetErrorOptions(1);
    EXPECT_EQ(adapter.GetErrorMode(1), int(y->GetAccuracyType()));
    EXPECT_EQ(adapter.GetErrorToken(1, 0), bundle.GetDataInput(1)->GetErrorToken(0));
}

// Follows one run from its data set through the adapter into the renderer's geometry and on to
// painted pixels.
TEST_F(RendererBundleAdapterTest, ARendererDrawsARealRunThroughTheAdapter)
{
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    ZDataBundle2D bundle(nullptr);
    bundle.SetAlignmentMode(1);
    bundle.SetInputSource(0, x, AddSeries(x, 20), true, false, false, false);
    bundle.SetInputSource(1, y, AddSeries(y, 20), true, false, false, false);
    bundle.FlushAlignment();
    ZRendererBundleAdapter adapter(&bundle);

    // Both axes run from 100 to 120 and so contain all 20 values, 100 to 119. Across, 400 pixels
    // give 20 per unit, so 110 lies at 200; down, 200 pixels give 10 per unit, so 110 lies at 100.
    ZLinearAxis xAxis(nullptr, nullptr, nullptr, true, false);
    xAxis.resize(400, 20);
    xAxis.SetUnitRange(100, 120);
    ZLinearAxis yAxis(nullptr, nullptr, nullptr, false, false);
    yAxis.resize(20, 200);
    yAxis.SetUnitRange(100, 120);
    // The renderer receives the clock, the axes and the adapter as pointers. They are declared
    // before it and are therefore destroyed after it.
    FakeMonotonicClock clock;
    ZTwoDimensionDataRender renderer(nullptr, &adapter, nullptr, &xAxis, &yAxis, nullptr);
    renderer.SetClock(&clock);
    renderer.resize(400, 200);
    renderer.baseColor = QColor(Qt::red);
    // Begins a drawing pass before the single paint call, which is expected to get through the
    // whole run: drawingStopped is checked at the end.
    renderer.StartIncrementalDrawing();
    QImage image(400, 200, QImage::Format_ARGB32);
    // A new QImage has undefined contents. Without this fill the alpha test below could pass on
    // leftover memory.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.paint(&painter, nullptr, nullptr);
    painter.end();
    EXPECT_EQ(renderer.GetGeometry().markPoints.size(), 20);
    // The point (110, 110) lies at (200, 100).
    EXPECT_GT(qAlpha(image.pixel(200, 100)), 0);
    EXPECT_TRUE(renderer.drawingStopped);
}

// Draws 6000 points onto 300 pixel columns, about 20 points to a column, once by each way of
// reading, and requires the same lines and the same number of skipped points.
TEST_F(RendererBundleAdapterTest, ADenseRunDrawsTheSameCurveInColumnsAsPointByPoint)
{
    // A noisy run with gaps (NaN) and infinities: the column pass reads it
    // split from the data sets' stores, the point-by-point way as records.
    std::vector<double> times;
    std::vector<double> values;
    for (int i = 0; i < 6000; ++i) {
        times.push_back(i / 10.0);
        // A slow sine between 10 and 90 plus a whole-number jitter from -20 to 20. Finite values
        // therefore stay within -10 to 110, the range of the vertical axis, and the jitter is the
        // same on every run of the test.
        double v = 50.0 + 40.0 * std::sin(i * 0.003) + ((i * 7919) % 41 - 20);
        // Multiples of 97 become NaN, index 0 among them, so the run starts with a gap. Other
        // multiples of 131 become infinite with changing sign: 131 is negative, 262 positive, 393
        // negative.
        if (i % 97 == 0)
            v = std::numeric_limits<double>::quiet_NaN();
        else if (i % 131 == 0)
            v = i % 262 == 0 ? std::numeric_limits<double>::infinity()
                             : -std::numeric_limits<double>::infinity();
        values.push_back(v);
    }
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    ZDataBundle2D bundle(nullptr);
    bundle.SetAlignmentMode(1);
    // The x run uses its times as values as well, so point i has x = i / 10, from 0 to 599.9. Both
    // runs share the same times, which lets alignment pair every point.
    bundle.SetInputSource(0, x, BundleTest::AddSeries(x, 1, times, times), true, false, false, false);
    bundle.SetInputSource(1, y, BundleTest::AddSeries(y, 1, times, values), true, false, false, false);
    bundle.FlushAlignment();
    ZRendererBundleAdapter adapter(&bundle);
    // Points that are NaN or infinite still count; leaving them out is a matter for the drawing,
    // not for the adapter.
    ASSERT_EQ(adapter.GetPointCount(), 6000u);

    ZLinearAxis xAxis(nullptr, nullptr, nullptr, true, false);
    xAxis.resize(300, 20);
    xAxis.SetUnitRange(0, 600);
    ZLinearAxis yAxis(nullptr, nullptr, nullptr, false, false);
    yAxis.resize(20, 160);
    yAxis.SetUnitRange(-10, 110);
    FakeMonotonicClock clock;
    // Each call builds a new renderer over the same adapter and axes, so no state of the first
    // pass can reach the second. The result holds the lines, the number of skipped points and the
    // number of column spans.
    const auto draw = [&](bool pointByPoint) {
        ZTwoDimensionDataRender renderer(nullptr, &adapter, nullptr, &xAxis, &yAxis, nullptr);
        renderer.SetClock(&clock);
        renderer.resize(300, 160);
        // Switching the data points on is what makes this pass go point by point; everything else
        // is set the same for both.
        renderer.showDataPoints = pointByPoint;
        renderer.dataPointAppearance = 3; // collected, not drawn
        renderer.minPointSpacingPixels = 3.0;
        renderer.reduceToPixelColumns = true;
        // Well above the 6000 points, so that the limit does not cut the run short within the one
        // paint call.
        renderer.SetDrawingPointCount(100000);
        renderer.StartIncrementalDrawing();
        QImage image(300, 160, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.paint(&painter, nullptr, nullptr);
        painter.end();
        EXPECT_TRUE(renderer.drawingStopped);
        // The dense columns of the one-pixel line are kept as spans, the
        // rest as segments: both must agree.
        QVector<QLineF> lines = renderer.GetGeometry().curveSegments;
        // A span is a vertical stroke and turns into a line from top to bottom at its left edge.
        // Spans are appended after the segments, and the comparison of the two vectors further
        // down depends on that order.
        for (const ZCurveGeometry::ColumnSpan& span : renderer.GetGeometry().columnSpans)
            lines.append(QLineF(span.left, span.top, span.left, span.bottom));
        return std::make_tuple(lines, renderer.skippedPointCount, renderer.GetGeometry().columnSpans.size());
    };
    const auto columns = draw(false);
    const auto single = draw(true);
    EXPECT_GE(std::get<0>(columns).size(), 300);
    // Makes sure that the dense way was really taken. If no spans came out, the two results could
    // agree without the column pass being tested at all.
    EXPECT_GT(std::get<2>(columns), 100);
    EXPECT_EQ(std::get<0>(columns), std::get<0>(single));
    EXPECT_EQ(std::get<1>(columns), std::get<1>(single));
}

// A renderer draws its run in the run's symbol, asked of the bundle: shape
// and colour as the data set has them, and again after the run's symbol
// changes. An input that reads no data set has no symbol.
TEST_F(RendererBundleAdapterTest, ARunsSymbolAndColourComeThroughTheBundle)
{
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    ZDataBundle2D bundle(nullptr);
    const QUuid yRun = AddSeries(y, 8);
    bundle.SetInputSource(0, x, AddSeries(x, 8), true, false, false, false);
    bundle.SetInputSource(1, y, yRun, true, false, false, false);
    ZDataSet* run = y->GetDataSet(yRun);
    ASSERT_NE(run, nullptr);
    ZDataSymbol look(3);
    // Colours are in Qt's 0xAARRGGBB form: here full alpha, red 0x20, green 0x80 and blue 0xC0.
    look.SetColor(0xFF2080C0u);
    run->SetSymbol(look);

    ZRendererBundleAdapter adapter(&bundle);
    ZDataSymbol symbol;
    ASSERT_TRUE(adapter.GetInputDataSymbol(1, symbol));
    EXPECT_EQ(symbol.GetShape(), 3);
    EXPECT_EQ(symbol.GetColor(), 0xFF2080C0u);
    // The symbol was set before the renderer existed, so the renderer has to fetch the colour
    // while it is being constructed; nothing is painted here.
    ZTwoDimensionDataRender renderer(nullptr, &adapter, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(renderer.baseColor, QColor::fromRgba(0xFF2080C0u));

    ZDataSymbol changed(5);
    changed.SetColor(0xFF00A000u);
    // Nothing is called on the renderer between this change and the check of its baseColor, so the
    // new colour has to reach it by notification.
    run->SetSymbol(changed);
    ASSERT_TRUE(adapter.GetInputDataSymbol(1, symbol));
    EXPECT_EQ(symbol.GetShape(), 5);
    EXPECT_EQ(symbol.GetColor(), 0xFF00A000u);
    EXPECT_EQ(renderer.baseColor, QColor::fromRgba(0xFF00A000u));

    // Shape 7 serves as a marker: a failed lookup must return false and leave the caller's symbol
    // as it was. This is tried on an input that never had a source and on one that was cleared.
    ZDataSymbol untouched(7);
    EXPECT_FALSE(adapter.GetInputDataSymbol(2, untouched));
    bundle.ClearInput(1);
    EXPECT_FALSE(adapter.GetInputDataSymbol(1, untouched));
    EXPECT_EQ(untouched.GetShape(), 7);
}

TEST_F(RendererBundleAdapterTest, ForgetsADeletedBundleAndAnswersAsAnEmptyOne)
{
    // Held by pointer so that the bundle can be destroyed while the adapter and a renderer
    // attached to it are still alive.
    auto bundle = std::make_unique<ZDataBundle2D>(nullptr);
    ZRendererBundleAdapter adapter(bundle.get());
    ZTwoDimensionDataRender renderer(nullptr, &adapter, nullptr, nullptr, nullptr, nullptr);
    bundle.reset();
    EXPECT_EQ(adapter.GetBundle(), nullptr);
    EXPECT_EQ(renderer.GetDataBundle(), nullptr);
    EXPECT_NE(&adapter.GetBundleEvents(), nullptr);
    EXPECT_EQ(adapter.GetPointCount(), 0u);
    EXPECT_FALSE(adapter.AreAllInputsValid());
    ZDataValue px;
    ZDataValue py;
    EXPECT_FALSE(adapter.ReadPoint(0, px, py));
    double values[2] = {};
    uint32_t flags[2] = {};
    // Asks for a single point, with one slot each for the x and y values and their flags. The
    // count of 0 tells the caller that none of them was filled.
    EXPECT_EQ(adapter.ReadSplitPoints(0, 1, &values[0], &flags[0], &values[1], &flags[1]), 0u);
    EXPECT_FALSE(adapter.GetInputStatistics(1).complete);
    EXPECT_EQ(adapter.GetResolvedInputToken(1), ZDataToken::DefaultToken());
}

TEST_F(RendererBundleAdapterTest, ARenderersSmoothingRequestChangesTheBundlesChain)
{
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    auto bundle = std::make_unique<ZDataBundle2D>(nullptr);
    bundle->SetInputSource(0, x, AddSeries(x, 10), true, false, false, false);
    bundle->SetInputSource(1, y, AddSeries(y, 10), true, false, false, false);
    ZRendererBundleAdapter adapter(bundle.get());
    adapter.ApplyAdapterDescriptor(1, ZDataAdapterDescriptor::MakeSmoothingAdapterDescriptor(7));
    ZDataAdapterDescriptor descriptor;
    // A smoothing request is found in the input's chain under type 1010, with its 7 in parameter1.
    // Input 0 must stay without one.
    ASSERT_TRUE(bundle->GetAdapterDescriptor(1, 1010, descriptor));
    EXPECT_EQ(7u, descriptor.parameter1.toUInt());
    EXPECT_FALSE(bundle->GetAdapterDescriptor(0, 1010, descriptor));
    // A descriptor made from the type alone carries no smoothing parameter and works as a request
    // for removal: afterwards the chain has no entry of type 1010.
    adapter.ApplyAdapterDescriptor(1, ZDataAdapterDescriptor::MakeAdapterDescriptorForType(1010));
    EXPECT_FALSE(bundle->GetAdapterDescriptor(1, 1010, descriptor));
    // Once the bundle is gone a request reaches nothing.
    bundle.reset();
    adapter.ApplyAdapterDescriptor(1, ZDataAdapterDescriptor::MakeSmoothingAdapterDescriptor(7));
}

TEST_F(RendererBundleAdapterTest, TheInputOffsetIsTheStartDateTimeAClockTimeInputAdds)
{
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    ZDataBundle2D bundle(nullptr);
    bundle.SetAlignmentMode(1);
    bundle.SetInputSource(0, x, AddSeries(x, 10), true, false, false, false);
    bundle.SetInputSource(1, y, AddSeries(y, 10), true, false, false, false);
    bundle.FlushAlignment();
    ZRendererBundleAdapter adapter(&bundle);
    EXPECT_DOUBLE_EQ(adapter.GetInputOffset(0), 0.0);
    // The date-time offset of a clock-time column; the user's own offset
    // (type 1007) is read through and takes no part.
    bundle.GetDataInput(0)->AddUpstreamAdapter(new ZAdapterOffset(ZAdapterOffset::DateOffsetType, 1.7e9));
    // If this offset were counted, input 1 would answer 5 below instead of 0.
    bundle.GetDataInput(1)->AddUpstreamAdapter(new ZAdapterOffset(ZAdapterOffset::OffsetType, 5.0));
    EXPECT_DOUBLE_EQ(adapter.GetInputOffset(0), 1.7e9);
    EXPECT_DOUBLE_EQ(adapter.GetInputOffset(1), 0.0);
    EXPECT_DOUBLE_EQ(adapter.GetInputOffset(2), 0.0);
}

TEST_F(RendererBundleAdapterTest, TheSelectionRangeSpansEveryValueSelectionOfTheInput)
{
    const QUuid scope = QUuid::createUuid();
    // The manager is one shared instance, so the test works in a scope with a fresh id and removes
    // the scopes at the end. Otherwise its selections would outlive it.
    ZSelectionManager& manager = ZSelectionManager::Instance();
    manager.AddScope(scope);
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    auto bundle = std::make_unique<ZDataBundle2D>(nullptr);
    bundle->SetAlignmentMode(1);
    bundle->SetInputSource(0, x, AddSeries(x, 10), true, false, false, false);
    bundle->SetInputSource(1, y, AddSeries(y, 10), true, false, false, false);
    bundle->FlushAlignment();
    bundle->SetSelectionScope(scope);
    ZRendererBundleAdapter adapter(bundle.get());
    EXPECT_EQ(adapter.GetFitSource(), bundle.get());

    double start = -1.0;
    double end = -1.0;
    EXPECT_FALSE(adapter.GetSelectionRange(0, start, end));
    EXPECT_FALSE(adapter.HasSelections(0));
    // Creates a selection on the input's token, sets the range on the local object looked up by id
    // and hands that back to the manager. The qualified call names the GetInputToken of
    // ZDataBundle explicitly.
    const auto select = [&](int input, double begin, double finish) {
        const QUuid id = manager.CreateSelection(bundle->ZDataBundle::GetInputToken(input), scope);
        ZSelection selection = manager.FindSelection(id);
        selection.SetValueRange(ZDataValue(begin), ZDataValue(finish));
        manager.UpdateOrAddSelection(selection, true, false, ZSelectionResult());
    };
    select(0, 102.0, 104.0);
    // Given backwards on purpose. The combined range takes the lowest and highest of all ends, 102
    // and 107.5, whichever end they were stored as, and includes the unselected gap between 104
    // and 106.
    select(0, 107.5, 106.0);
    ASSERT_TRUE(adapter.GetSelectionRange(0, start, end));
    EXPECT_DOUBLE_EQ(start, 102.0);
    EXPECT_DOUBLE_EQ(end, 107.5);
    EXPECT_FALSE(adapter.GetSelectionRange(1, start, end));
    EXPECT_FALSE(adapter.GetSelectionRange(2, start, end));
    // Only the input whose column holds the selections has any.
    EXPECT_TRUE(adapter.HasSelections(0));
    EXPECT_FALSE(adapter.HasSelections(1));
    EXPECT_FALSE(adapter.HasSelections(2));
    // An index below zero is answered like an input without selections.
    EXPECT_FALSE(adapter.HasSelections(-1));
    bundle.reset();
    EXPECT_FALSE(adapter.HasSelections(0));
    manager.RemoveAllScopes();
}
