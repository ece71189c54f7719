// A run drawn through a render set: the set lists the measurement's run,
// prepares its bundle and builds its renderer against the plot's axes, and
// the renderer draws every point to completion into an off-screen image;
// beside QCustomPlot drawing the same points into an image of the same size.
// Three sizes: a game run (10 s at 20 Hz, 200 points), 10^5 and 10^6 points.
// The set draws a new run 2 pixels wide: beside the one-pixel reference each
// run is also drawn by QCustomPlot with a pen as wide, the same picture.
// The run is read as the program reads a recorded run: a sensor's column in
// the repository holds it, the repository's time column follows it, and the
// set makes its own bundle of the repository over the two and the adapter
// its renderer reads. The timing covers making the set, adding the column's
// token (the bundle, its binding and the alignment of its rows) and the
// drawing to completion; the run is recorded before it.
#include "DataAdapters/ZDataAdapter.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataSources/Independent/ZTimeMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "Plot/ZAxisDataBundle.h"
#include "Plot/ZLinearAxis.h"
#include "Render/Contracts/IRendererDataBundle.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "Render/TwoDimension/ZRendererBundleAdapter.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "Shared/BenchSensorColumn.h"
#include "fakes/ScopedStagingFolder.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 600;

void Signal(int count, double seconds, QVector<double>& t, QVector<double>& v)
{
    t.resize(count);
    v.resize(count);
    for (int i = 0; i < count; ++i) {
        t[i] = seconds * i / count;
        v[i] = 5.0 * std::sin(t[i] * 6.0 / seconds) + 0.1 * std::sin(i * 0.7);
    }
}

class AcceptingPlotArea : public ZPlotArea
{
public:
    AcceptingPlotArea() : ZPlotArea(nullptr, nullptr) {}
    bool AcceptsNewDataSets(ZRenderSet*) override { return true; }
};

// Whether anything but the white background is in the image.
bool HasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] != 0xFFFFFFFFu)
                return true;
        }
    }
    return false;
}

// The run as the program holds it after recording: a sensor's column in the
// repository with the run as a data set on file-backed stores, which the
// repository's time column follows with a data set of the run's times. The
// plot's time axis names the time column through a bundle of the plot's
// owner, as the game's plot does. The repository goes last.
struct RecordedRun
{
    RecordedRun(const QVector<double>& v, double period)
    {
        // The data sets take their colours from the palette the program
        // builds at start.
        BuildDefaultDataColorPalette();
        ZTimeMeasurement::Register();
        ZDataRepository::CreateInstance();
        ZDataBundle2D::Register();
        const QUuid run = QUuid::createUuid();
        values = AddRecordedRunColumn(run, v.constData(), std::size_t(v.size()), period);
        axisOwner = std::make_unique<ZDataBundle2D>(nullptr);
        axisBundle = std::make_unique<ZAxisDataBundle>(axisOwner.get());
    }
    ~RecordedRun()
    {
        axisBundle.reset();
        axisOwner.reset();
        ZDataRepository::DestroyInstance();
        ZDataSourceFactory::Unregister(1002);
    }
    RecordedRun(const RecordedRun&) = delete;
    RecordedRun& operator=(const RecordedRun&) = delete;

    ScopedStagingFolder staging;
    ZDataToken values;
    std::unique_ptr<ZDataBundle2D> axisOwner;
    std::unique_ptr<ZAxisDataBundle> axisBundle;
};

void DrawThroughSet(benchmark::State& state, int count, double seconds)
{
    QVector<double> t;
    QVector<double> v;
    Signal(count, seconds, t, v);
    RecordedRun recorded(v, seconds / count);
    const ZDataToken column = recorded.values.SourceOnly();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    int paints = 0;
    {
        AcceptingPlotArea plot;
        plot.resize(kWidth + 100, kHeight + 60);
        plot.SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowLatestOnly);
        plot.GetIndependentAxis()->SetDataBundle(recorded.axisBundle.get());
        plot.SetIndependentMeasurement(ZDataRepository::Instance()->GetMasterTimeToken());
        plot.GetIndependentAxis()->SetUnitRange(0, seconds);
        auto* axis = new ZLinearAxis(&plot, &plot, &plot, false, true);
        plot.AddDependentAxis(axis, ZAxisUsage(&plot, ZAxisUsage::LeftDependent, -1));
        axis->SetUnitRange(-7, 7);
        for (auto _ : state) {
            auto* set = new ZRenderSet(&plot, nullptr);
            set->SetDependentAxis(axis);
            plot.AddRenderSet(set);
            set->AddDataTokenSimple(column, true);
            ZTwoDimensionDataRender* renderer = set->GetActiveRenderers().value(0);
            if (!renderer || !renderer->GetDataBundle()) {
                state.SkipWithError("the set made no renderer over a bundle");
                break;
            }
            // In the program the bundle's timer aligns the run's rows on the
            // next turns of the event loop; there is no loop here, so the
            // same steps are taken at once.
            auto* adapter = dynamic_cast<ZRendererBundleAdapter*>(renderer->GetDataBundle());
            if (auto* bundle = adapter ? dynamic_cast<ZDataBundle*>(adapter->GetBundle()) : nullptr)
                bundle->FlushAlignment();
            renderer->resize(kWidth, kHeight);
            renderer->StartIncrementalDrawing();
            while (!renderer->drawingStopped) {
                image.fill(Qt::white);
                QPainter painter(&image);
                renderer->paint(&painter, nullptr, nullptr);
                ++paints;
            }
            benchmark::DoNotOptimize(image.constBits());
            const uint32_t drawn = renderer->GetDataBundle()->GetPointCount();
            const uint32_t last = renderer->nextIndexToDraw;
            plot.RemoveRenderSet(set);
            delete set;
            // The set's bundle and the bundle's own time column go on the
            // repository's deletion timer in the program; without a loop they
            // would pile up, each still listening to the run's columns.
            ZDataRepository::Instance()->FlushPendingDeletions();
            if (drawn != uint32_t(count) || last != uint32_t(count)) {
                state.SkipWithError(("the set drew " + std::to_string(last) + " of " + std::to_string(drawn) +
                                     " points, not the run's " + std::to_string(count))
                                        .c_str());
                break;
            }
        }
        plot.GetIndependentAxis()->SetDataBundle(nullptr);
    }
    if (!state.error_occurred() && !HasInk(image))
        state.SkipWithError("the set drew the run's points without a visible pixel");
    state.counters["paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}

// penWidth 2 draws the line as wide as the set draws a new run.
void DrawWithQCustomPlot(benchmark::State& state, int count, double seconds, double penWidth = 1.0)
{
    QVector<double> t;
    QVector<double> v;
    Signal(count, seconds, t, v);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QCustomPlot plot;
        plot.resize(kWidth, kHeight);
        QCPGraph* graph = plot.addGraph();
        graph->setData(t, v, true);
        graph->setPen(QPen(QBrush(Qt::red), penWidth));
        plot.xAxis->setRange(0, seconds);
        plot.yAxis->setRange(-7, 7);
        image.fill(Qt::white);
        QCPPainter painter(&image);
        plot.toPainter(&painter, kWidth, kHeight);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_Kinetra_RenderSetDrawGameRun200(benchmark::State& state)
{
    DrawThroughSet(state, 200, 10.0);
}
void BM_Reference_QCustomPlotGameRun200(benchmark::State& state)
{
    DrawWithQCustomPlot(state, 200, 10.0);
}
void BM_Reference_QCustomPlotGameRun200SamePen(benchmark::State& state)
{
    DrawWithQCustomPlot(state, 200, 10.0, 2.0);
}
void BM_Kinetra_RenderSetDraw100k(benchmark::State& state)
{
    DrawThroughSet(state, 100000, 100.0);
}
void BM_Reference_QCustomPlot100k(benchmark::State& state)
{
    DrawWithQCustomPlot(state, 100000, 100.0);
}
void BM_Reference_QCustomPlot100kSamePen(benchmark::State& state)
{
    DrawWithQCustomPlot(state, 100000, 100.0, 2.0);
}
void BM_Kinetra_RenderSetDrawMillion(benchmark::State& state)
{
    DrawThroughSet(state, 1000000, 1000.0);
}
void BM_Reference_QCustomPlotMillion(benchmark::State& state)
{
    DrawWithQCustomPlot(state, 1000000, 1000.0);
}
void BM_Reference_QCustomPlotMillionSamePen(benchmark::State& state)
{
    DrawWithQCustomPlot(state, 1000000, 1000.0, 2.0);
}
BENCHMARK(BM_Kinetra_RenderSetDrawGameRun200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference_QCustomPlotGameRun200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference_QCustomPlotGameRun200SamePen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kinetra_RenderSetDraw100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_QCustomPlot100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_QCustomPlot100kSamePen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kinetra_RenderSetDrawMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_QCustomPlotMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_QCustomPlotMillionSamePen)->Unit(benchmark::kMillisecond);

} // namespace
