// A run drawn through a render set: the set lists the measurement's run,
// prepares its bundle and builds its renderer against the plot's axes, and
// the renderer draws every point to completion into an off-screen image;
// beside QCustomPlot drawing the same points into an image of the same size.
// Three sizes: a game run (10 s at 20 Hz, 200 points), 10^5 and 10^6 points.
// The set draws a new run 2 pixels wide: beside the one-pixel reference each
// run is also drawn by QCustomPlot with a pen as wide, the same picture.
// The run's bundle is a fake sharing the points (the repository's bundles
// and their adapter are timed by the renderer's own benchmarks).
#include "DataStore/Repository/ZDataRepository.h"
#include "Plot/ZLinearAxis.h"
#include "Render/ZPlotArea.h"
#include "Render/ZRenderSet.h"
#include "Render/ZTwoDimensionDataRender.h"
#include "fakes/FakeRenderSetBundle.h"
#include "fakes/FakeRunMeasurement.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <cmath>
#include <memory>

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

// The set's bundle shares the run's values (as the repository's bundles read
// the store's columns), so no copy of the run is timed.
class PointsRenderSet : public ZRenderSet
{
public:
    PointsRenderSet(ZPlotArea* plotArea, const QVector<ZDataValue>& xs, const QVector<ZDataValue>& ys)
        : ZRenderSet(plotArea, nullptr), m_xs(xs), m_ys(ys)
    {
    }

protected:
    std::unique_ptr<IRenderSetBundle> NewDataBundle() override
    {
        auto bundle = std::make_unique<FakeRenderSetBundle>();
        bundle->inner.xs = m_xs;
        bundle->inner.ys = m_ys;
        return bundle;
    }

private:
    const QVector<ZDataValue>& m_xs;
    const QVector<ZDataValue>& m_ys;
};

class AcceptingPlotArea : public ZPlotArea
{
public:
    AcceptingPlotArea() : ZPlotArea(nullptr, nullptr) {}
    bool AcceptsNewDataSets(ZRenderSet*) override { return true; }
};

void DrawThroughSet(benchmark::State& state, int count, double seconds)
{
    QVector<double> t;
    QVector<double> v;
    Signal(count, seconds, t, v);
    QVector<ZDataValue> xs;
    QVector<ZDataValue> ys;
    xs.reserve(count);
    ys.reserve(count);
    for (int i = 0; i < count; ++i) {
        xs.append(ZDataValue(t[i]));
        ys.append(ZDataValue(v[i]));
    }
    ZDataRepository::CreateInstance();
    auto measurement = std::make_unique<FakeRunMeasurement>(1000, QStringLiteral("Position"));
    measurement->AddRun(QStringLiteral("Run 1"));
    const ZDataToken token = measurement->GetDataToken();
    ZDataRepository::Instance()->AddDataSource(std::move(measurement));
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    int paints = 0;
    {
        AcceptingPlotArea plot;
        plot.resize(kWidth + 100, kHeight + 60);
        plot.SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowLatestOnly);
        plot.GetIndependentAxis()->SetUnitRange(0, seconds);
        auto* axis = new ZLinearAxis(&plot, &plot, &plot, false, true);
        plot.AddDependentAxis(axis, ZAxisUsage(&plot, ZAxisUsage::LeftDependent, -1));
        axis->SetUnitRange(-7, 7);
        for (auto _ : state) {
            auto* set = new PointsRenderSet(&plot, xs, ys);
            set->SetDependentAxis(axis);
            plot.AddRenderSet(set);
            set->AddDataTokenSimple(token, true);
            ZTwoDimensionDataRender* renderer = set->GetActiveRenderers().value(0);
            if (!renderer) {
                state.SkipWithError("no renderer");
                break;
            }
            renderer->resize(kWidth, kHeight);
            renderer->StartIncrementalDrawing();
            while (!renderer->drawingStopped) {
                image.fill(Qt::white);
                QPainter painter(&image);
                renderer->paint(&painter, nullptr, nullptr);
                ++paints;
            }
            benchmark::DoNotOptimize(image.constBits());
            plot.RemoveRenderSet(set);
            delete set;
        }
    }
    ZDataRepository::DestroyInstance();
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
