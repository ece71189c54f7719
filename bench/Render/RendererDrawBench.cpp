// The two-dimensional renderer drawing a noisy run of 10^6 points to
// completion, chunk by chunk through its off-screen image, beside QCustomPlot
// drawing the same points into an image of the same size; and one paint of a
// live run of 10^5 points that adds one 50 ms poll's new points (50 at 1 kHz).
#include "Plot/ZLinearAxis.h"
#include "Render/ZTwoDimensionDataRender.h"
#include "fakes/FakeRendererDataBundle.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 600;

// t = i / 1000 s, a sine with noise.
void NoisySignal(int count, QVector<double>& t, QVector<double>& v)
{
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 0.2);
    t.resize(count);
    v.resize(count);
    for (int i = 0; i < count; ++i) {
        t[i] = i / 1000.0;
        v[i] = 5.0 * std::sin(t[i] / 40.0) + noise(random);
    }
}

struct Drawing
{
    explicit Drawing(const QVector<double>& t, const QVector<double>& v, double seconds)
        : x(nullptr, nullptr, nullptr, true, false), y(nullptr, nullptr, nullptr, false, false)
    {
        x.resize(kWidth, 20);
        x.SetUnitRange(0, seconds);
        y.resize(20, kHeight);
        y.SetUnitRange(-7, 7);
        bundle.xs.reserve(t.size());
        bundle.ys.reserve(v.size());
        for (int i = 0; i < t.size(); ++i) {
            bundle.xs.append(ZDataValue(t[i]));
            bundle.ys.append(ZDataValue(v[i]));
        }
        renderer = std::make_unique<ZTwoDimensionDataRender>(nullptr, &bundle, nullptr, &x, &y, nullptr);
        renderer->resize(kWidth, kHeight);
        renderer->baseColor = QColor(Qt::red);
        renderer->showDataPoints = false;
    }
    ZLinearAxis x;
    ZLinearAxis y;
    FakeRendererDataBundle bundle;
    std::unique_ptr<ZTwoDimensionDataRender> renderer;
};

void BM_Kinetra_DrawMillionPointsToCompletion(benchmark::State& state)
{
    QVector<double> t;
    QVector<double> v;
    NoisySignal(1000000, t, v);
    Drawing drawing(t, v, 1000.0);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    int paints = 0;
    for (auto _ : state) {
        drawing.renderer->StartIncrementalDrawing();
        while (!drawing.renderer->drawingStopped) {
            image.fill(Qt::white);
            QPainter painter(&image);
            drawing.renderer->paint(&painter, nullptr, nullptr);
            ++paints;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Kinetra_DrawMillionPointsToCompletion)->Unit(benchmark::kMillisecond);

void BM_Reference_QCustomPlotDrawMillionPoints(benchmark::State& state)
{
    QVector<double> t;
    QVector<double> v;
    NoisySignal(1000000, t, v);
    QCustomPlot plot;
    plot.resize(kWidth, kHeight);
    QCPGraph* graph = plot.addGraph();
    graph->setData(t, v, true);
    graph->setPen(QPen(Qt::red));
    plot.xAxis->setRange(0, 1000.0);
    plot.yAxis->setRange(-7, 7);
    plot.replot();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QCPPainter painter(&image);
        plot.toPainter(&painter, kWidth, kHeight);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Reference_QCustomPlotDrawMillionPoints)->Unit(benchmark::kMillisecond);

void BM_Kinetra_PaintOnePollOnALiveRun(benchmark::State& state)
{
    QVector<double> t;
    QVector<double> v;
    NoisySignal(100000 + 50 * 4000, t, v);
    Drawing drawing(t.mid(0, 100000), v.mid(0, 100000), 400.0);
    drawing.bundle.receiving = true;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    drawing.renderer->StartIncrementalDrawing();
    for (int i = 0; i < 200 && drawing.renderer->nextIndexToDraw < 100000; ++i) {
        QPainter painter(&image);
        drawing.renderer->paint(&painter, nullptr, nullptr);
    }
    int next = 100000;
    for (auto _ : state) {
        state.PauseTiming();
        if (next + 50 > t.size())
            next = 100000;
        for (int i = next; i < next + 50; ++i) {
            drawing.bundle.xs.append(ZDataValue(t[i]));
            drawing.bundle.ys.append(ZDataValue(v[i]));
        }
        next += 50;
        state.ResumeTiming();
        drawing.renderer->OnDataAppended(uint32_t(drawing.bundle.xs.size() - 1));
        QPainter painter(&image);
        drawing.renderer->paint(&painter, nullptr, nullptr);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Kinetra_PaintOnePollOnALiveRun)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace
