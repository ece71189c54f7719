// One resize of a plot area (data-area geometry, axis placement, grid) and
// one offscreen render of its axes and grid, beside QCustomPlot drawing the
// same two left axes, bottom axis and grid at the same size.
#include "Plot/ZLinearAxis.h"
#include "Render/PlotArea/ZAxisUsage.h"
#include "Render/PlotArea/ZPlotArea.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 400;

// A plot area with two left axes on -10..10 and the bottom axis on -2..8.
struct KinetraPlot
{
    KinetraPlot()
    {
        plot = new ZPlotArea(nullptr, nullptr);
        scene.addItem(plot);
        plot->resize(kWidth, kHeight);
        for (int i = 0; i < 2; ++i) {
            ZLinearAxis* axis = plot->CreateLinearAxis(0);
            plot->AddDependentAxis(axis, ZAxisUsage(plot, ZAxisUsage::LeftDependent, -1));
            axis->SetUnitRange(-10.0, 10.0);
        }
        plot->SetPrimaryDependentAxis(plot->GetLeftAxes().first());
        plot->GetIndependentAxis()->SetUnitRange(-2.0, 8.0);
        plot->GetDataArea()->RecomputeGridlines();
    }
    QGraphicsScene scene;
    ZPlotArea* plot = nullptr;
};

void BM_Kinetra_PlotAreaResize(benchmark::State& state)
{
    KinetraPlot k;
    int64_t i = 0;
    for (auto _ : state) {
        // Alternate sizes, so every resize changes the geometry.
        const double width = kWidth - double(i++ % 2) * 17.0;
        k.plot->resize(width, kHeight);
        k.plot->GetDataArea()->RecomputeGridlines();
        benchmark::DoNotOptimize(k.plot->GetDataArea()->GetMajorLines().size());
    }
}
BENCHMARK(BM_Kinetra_PlotAreaResize)->Unit(benchmark::kMicrosecond);

void BM_Kinetra_PlotAreaRender(benchmark::State& state)
{
    KinetraPlot k;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        k.scene.render(&painter, QRectF(0, 0, kWidth, kHeight), QRectF(0, 0, kWidth, kHeight));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Kinetra_PlotAreaRender)->Unit(benchmark::kMicrosecond);

void BM_Reference_QCustomPlotRender(benchmark::State& state)
{
    QCustomPlot plot;
    plot.resize(kWidth, kHeight);
    QCPAxis* second = plot.axisRect()->addAxis(QCPAxis::atLeft);
    plot.yAxis->setRange(-10.0, 10.0);
    second->setRange(-10.0, 10.0);
    plot.xAxis->setRange(-2.0, 8.0);
    plot.xAxis->grid()->setSubGridVisible(true);
    plot.yAxis->grid()->setSubGridVisible(true);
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
BENCHMARK(BM_Reference_QCustomPlotRender)->Unit(benchmark::kMicrosecond);

} // namespace
