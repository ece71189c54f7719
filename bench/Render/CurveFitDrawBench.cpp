// A fitted sine drawn across a 1000-pixel-wide curve-fit renderer from a
// curve-fit bundle holding the fit's result, paint after paint until the
// curve is complete, beside QCustomPlot drawing the same function sampled at
// 5 points per pixel into an image of the same size.
#include "Analysis/CreateCurveFitFunction.h"
#include "DataBundles/ZDataBundleCurveFit.h"
#include "DataStore/Contracts/IDataBundleOwner.h"
#include "Plot/ZLinearAxis.h"
#include "Render/CurveFits/ZCurveFitRenderer.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 600;
constexpr double kSeconds = 20.0;
// y = A sin(B x - C) + D with A 5, B 2, C 0.5, D 0.3.
constexpr double kA = 5.0;
constexpr double kB = 2.0;
constexpr double kC = 0.5;
constexpr double kD = 0.3;

class BenchOwner : public ZData::IDataBundleOwner
{
public:
    QString GetOwnerDescription() const override { return QStringLiteral("bench"); }
    bool UsesSnapshotZeroOffset() const override { return false; }
    bool AcceptsSourceReplacement() const override { return true; }
};

// The fitted parameters in the sine model's order: D, then A, B and the
// phase per term (the model adds its phase).
QVector<ZData::CurveFit::Params> FittedSine()
{
    QVector<ZData::CurveFit::Params> params(4);
    params[0].value = kD;
    params[1].value = kA;
    params[2].value = kB;
    params[3].value = -kC;
    return params;
}

struct FitDrawing
{
    FitDrawing()
        : x(nullptr, nullptr, nullptr, true, false), y(nullptr, nullptr, nullptr, false, false),
          bundle(&owner), model(CreateCurveFitFunction(ZData::SINE))
    {
        x.resize(kWidth, 20);
        x.SetUnitRange(0, kSeconds);
        y.resize(20, kHeight);
        y.SetUnitRange(-7, 7);
        model->SetTermCount(1);
        bundle.SetFunction(model.get());
        bundle.SetFitResult(FittedSine(), 0);
        renderer = std::make_unique<ZCurveFitRenderer>(nullptr, nullptr, &bundle, 1, nullptr, &y);
        renderer->SetIndependentAxis(&x);
        renderer->resize(kWidth, kHeight);
        renderer->SetFitDisplayType(13);
        renderer->baseColor = QColor(Qt::red);
    }
    ZLinearAxis x;
    ZLinearAxis y;
    BenchOwner owner;
    ZDataBundleCurveFit bundle;
    std::unique_ptr<ZData::IDataCurveFitFunction> model;
    std::unique_ptr<ZCurveFitRenderer> renderer;
};

void BM_Kinetra_SineFitToCompletion(benchmark::State& state)
{
    FitDrawing drawing;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    int paints = 0;
    int points = 0;
    for (auto _ : state) {
        drawing.renderer->ResumeSampling();
        while (drawing.renderer->IsTimerRunning()) {
            image.fill(Qt::white);
            QPainter painter(&image);
            drawing.renderer->paint(&painter, nullptr, nullptr);
            ++paints;
        }
        points += drawing.renderer->GetPoints().size();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
    state.counters["points"] = benchmark::Counter(points, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Kinetra_SineFitToCompletion)->Unit(benchmark::kMillisecond);

void BM_Reference_QCustomPlotSineFunction(benchmark::State& state)
{
    QCustomPlot plot;
    plot.resize(kWidth, kHeight);
    QCPGraph* graph = plot.addGraph();
    graph->setPen(QPen(Qt::red));
    plot.xAxis->setRange(0, kSeconds);
    plot.yAxis->setRange(-7, 7);
    const int count = 5 * kWidth;
    QVector<double> t(count);
    QVector<double> v(count);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            t[i] = kSeconds * i / (count - 1);
            v[i] = kA * std::sin(kB * t[i] - kC) + kD;
        }
        graph->setData(t, v, true);
        image.fill(Qt::white);
        QCPPainter painter(&image);
        plot.toPainter(&painter, kWidth, kHeight);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Reference_QCustomPlotSineFunction)->Unit(benchmark::kMillisecond);

} // namespace
