// One resize of a plot's axis: the tick model's work (range and division
// choice), then the whole layout step (divisions for the label size, tick
// lines, label boxes), beside QCustomPlot doing the same for the same range
// and size; and the slide of a recording axis per new block of data.
#include "PlotBenchSupport.h"

#include "Plot/IScaleValueControllerOwner.h"
#include "Plot/ZAxisTickLayout.h"
#include "Plot/ZLinearAxis.h"
#include "Plot/ZLinearScaleValues.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Stands in for an axis as the tick model's owner, so the model can be timed alone: a horizontal
// scale with 4 to 15 major divisions.
class CountLimits : public IScaleValueControllerOwner
{
public:
    double GetMinimumMajorDivisionCount() const override { return 4; }
    double GetMaximumMajorDivisionCount() const override { return 15; }
    bool IsHorizontal() const override { return true; }
};

// The ranges an axis passes through while a user resizes and zooms.
double RangeEnd(int64_t i)
{
    // Runs from 7.3 (i = 0) to 138.82 (i = 96), then repeats, so successive calls give different
    // ranges.
    return 7.3 + double(i % 97) * 1.37;
}

void BM_Kinetra_ScaleValuesResizeTicks(benchmark::State& state)
{
    // Declared before the values, which are handed its address, so that it is destroyed after
    // them.
    CountLimits limits;
    ZLinearScaleValues values;
    values.SetOwner(&limits);
    int64_t i = 0;
    for (auto _ : state) {
        values.SetUnitRange(-1.25, RangeEnd(i++));
        values.ChooseMajorDivisionSize(8);
        benchmark::DoNotOptimize(values.GetMajorDivisionSize());
    }
}
BENCHMARK(BM_Kinetra_ScaleValuesResizeTicks);

void BM_Reference_QCPAxisTickerGenerate(benchmark::State& state)
{
    QCPAxisTicker ticker;
    // The same 8 divisions that the tick model is asked for above.
    ticker.setTickCount(8);
    QVector<double> ticks;
    QVector<double> subTicks;
    QVector<QString> labels;
    const QLocale locale = QLocale::c();
    int64_t i = 0;
    for (auto _ : state) {
        // Passing the sub-tick and label vectors makes the ticker fill these too, besides the
        // major ticks.
        ticker.generate(QCPRange(-1.25, RangeEnd(i++)), locale, QLatin1Char('g'), 6, ticks, &subTicks,
                        &labels);
        benchmark::DoNotOptimize(ticks.data());
    }
}
BENCHMARK(BM_Reference_QCPAxisTickerGenerate);

void BM_Kinetra_AxisResizeLayout(benchmark::State& state)
{
    ZLinearAxis axis(nullptr, nullptr, nullptr, true, true);
    axis.SetFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    axis.SetUnitRange(-1.25, 23.5);
    QList<QLineF> major;
    QList<QLineF> minor;
    int64_t i = 0;
    for (auto _ : state) {
        // Widths step from 400 to 599 and start over, so each pass lays out a size other than the
        // last.
        axis.resize(400 + double(i++ % 200), 40);
        axis.ChooseDivisionsForLabels();
        axis.ComputeTickLines(major, minor);
        // Needs the major lines that ComputeTickLines has just filled in, for the divisions chosen
        // at this width.
        const QList<ZAxisTickLayout::Label> labels = ZAxisTickLayout::LayoutLabels(axis, major);
        benchmark::DoNotOptimize(labels.size());
    }
}
BENCHMARK(BM_Kinetra_AxisResizeLayout);

void BM_Reference_QCPAxisResizeLayout(benchmark::State& state)
{
    QCustomPlot plot;
    plot.resize(640, 480);
    auto* axis = new ReferenceAxis(plot.axisRect(), QCPAxis::atBottom);
    axis->setTickLabelFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    axis->setRange(-1.25, 23.5);
    int64_t i = 0;
    for (auto _ : state) {
        plot.axisRect()->setOuterRect(QRect(0, 0, 400 + int(i++ % 200), 300));
        // Has to come before Margin, which measures the label texts set up here.
        axis->SetUpTicks();
        benchmark::DoNotOptimize(axis->Margin());
    }
    // The axis was made directly rather than through the axis rect's addAxis, so the rect does not
    // delete it. It must go while the plot still exists, because its destructor takes it off the
    // plot's layer.
    delete axis;
}
BENCHMARK(BM_Reference_QCPAxisResizeLayout);

void BM_Kinetra_AutoScaleSlidePerBlock(benchmark::State& state)
{
    // Outlives the axis, which is given its address.
    AllowingAxisOwner owner;
    auto axis = std::make_unique<ZLinearAxis>(nullptr, nullptr, &owner, true, true);
    axis->SetFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    axis->resize(500, 40);
    axis->InitializeDataSelector();
    axis->SetAutomaticScalingMechanism(IAxisBehaviorControl::Slide);
    axis->SetUnitRange(0, 10);
    // Starts at the upper end of the 0 to 10 range, so the first block, 10.00 to 10.05, already
    // reaches past it.
    double newest = 10.0;
    for (auto _ : state) {
        newest += 0.05; // one 50 ms block of a time axis
        benchmark::DoNotOptimize(axis->AutoScaleToIncludeRange(newest - 0.05, newest));
    }
}
BENCHMARK(BM_Kinetra_AutoScaleSlidePerBlock);

void BM_Reference_QCPAxisSlidePerBlock(benchmark::State& state)
{
    QCustomPlot plot;
    plot.resize(500, 300);
    auto* axis = new ReferenceAxis(plot.axisRect(), QCPAxis::atBottom);
    axis->setTickLabelFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    double newest = 10.0;
    for (auto _ : state) {
        newest += 0.05;
        // Right alignment makes the newest value the upper end of a range 10 wide: 10.05 gives
        // 0.05 to 10.05.
        axis->setRange(newest, 10.0, Qt::AlignRight);
        axis->SetUpTicks();
        benchmark::DoNotOptimize(axis->range().lower);
    }
    delete axis;
}
BENCHMARK(BM_Reference_QCPAxisSlidePerBlock);

} // namespace
