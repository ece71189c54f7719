// The plot's undo machinery at work: five wheel events over three dependent
// axes pushed on the switched-on stack (they merge into one step), undone
// and redone, beside the same axis changes as plain commands on a bare
// QUndoStack; and the plot's data range over eight render sets.
#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoStack.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "Render/UndoCommands/ZUndoPlotAreaMouseWheelZoom.h"

#include <QGraphicsScene>
#include <QUndoCommand>
#include <QUndoStack>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kEvents = 5;

// A render set whose renderers answered the range it is given.
class AnsweredRenderSet : public ZRenderSet
{
public:
    explicit AnsweredRenderSet(ZPlotArea* plotArea) : ZRenderSet(plotArea, nullptr) {}
    QList<ZPhysicalQuantity> GetAnsweredRange(bool independent) const override
    {
        return independent ? independentRange : dependentRange;
    }
    QList<ZPhysicalQuantity> independentRange;
    QList<ZPhysicalQuantity> dependentRange;
};

class BenchPlotArea : public ZPlotArea
{
public:
    BenchPlotArea() : ZPlotArea(nullptr, nullptr) {}
    ZRenderSet* CreateRenderSet() override { return new AnsweredRenderSet(this); }
};

// A plot of 600 x 400 with the given number of dependent axes, each with its
// render set, every range 0..10.
struct BenchPlot
{
    explicit BenchPlot(int dependentAxes)
    {
        plot = new BenchPlotArea;
        scene.addItem(plot);
        plot->resize(600, 400);
        for (int i = 0; i < dependentAxes; ++i)
            plot->AddDependentAxisOnEmptierSide();
        plot->GetDependentAxes(axes);
        axes.append(plot->GetIndependentAxis());
        Reset();
    }
    void Reset()
    {
        for (ZLinearAxis* axis : axes)
            axis->SetUnitRange(0.0, 10.0);
    }
    QGraphicsScene scene;
    BenchPlotArea* plot = nullptr;
    QList<ZLinearAxis*> axes;
};

void BM_Kinetra_WheelZoomFiveEventsPushedUndoneRedone(benchmark::State& state)
{
    ZUndoStack::Initialize(true);
    ZUndoStack* stack = ZUndoStack::Instance();
    BenchPlot bench(3);
    const QPointF anchor = bench.plot->GetDataArea()->geometry().center();
    for (auto _ : state) {
        for (int i = 0; i < kEvents; ++i)
            stack->Push(new ZUndoPlotAreaMouseWheelZoom(bench.plot, true, true, 1.1, anchor));
        stack->Undo();
        stack->Redo();
        stack->Clear();
    }
    benchmark::DoNotOptimize(bench.axes.first()->GetMaximum());
    ZUndoStack::DestroyInstance();
}
BENCHMARK(BM_Kinetra_WheelZoomFiveEventsPushedUndoneRedone)->Unit(benchmark::kMicrosecond);

// The same zoom of every axis as a plain command that keeps the states
// before and after, one per event, with no merging.
class PlainZoom : public QUndoCommand
{
public:
    PlainZoom(const QList<ZLinearAxis*>& axes, double factor, const QPointF& anchor) : m_axes(axes)
    {
        for (ZLinearAxis* axis : m_axes) {
            m_before.push_back(axis->GetScaleState());
            const double value = axis->PositionToValue(axis->IsHorizontal() ? anchor.x() : anchor.y());
            axis->ZoomAbout(factor, value, true);
            m_after.push_back(axis->GetScaleState());
        }
    }
    void redo() override
    {
        if (!m_undone)
            return;
        for (int i = 0; i < m_axes.size(); ++i)
            m_axes[i]->SetScaleState(m_after[size_t(i)]);
    }
    void undo() override
    {
        m_undone = true;
        for (int i = 0; i < m_axes.size(); ++i)
            m_axes[i]->SetScaleState(m_before[size_t(i)]);
    }

private:
    QList<ZLinearAxis*> m_axes;
    std::vector<ZScaleState> m_before;
    std::vector<ZScaleState> m_after;
    bool m_undone = false;
};

void BM_Reference_PlainAxisCommandsOnBareUndoStack(benchmark::State& state)
{
    QUndoStack stack;
    BenchPlot bench(3);
    const QPointF anchor = bench.plot->GetDataArea()->geometry().center();
    for (auto _ : state) {
        for (int i = 0; i < kEvents; ++i)
            stack.push(new PlainZoom(bench.axes, 1.1, anchor));
        for (int i = 0; i < kEvents; ++i)
            stack.undo();
        for (int i = 0; i < kEvents; ++i)
            stack.redo();
        stack.clear();
    }
    benchmark::DoNotOptimize(bench.axes.first()->GetMaximum());
}
BENCHMARK(BM_Reference_PlainAxisCommandsOnBareUndoStack)->Unit(benchmark::kMicrosecond);

void BM_Kinetra_GetDataRangeOverEightRenderSets(benchmark::State& state)
{
    BenchPlot bench(8);
    int i = 0;
    for (ZRenderSet* set : bench.plot->GetRenderSets()) {
        auto* answered = static_cast<AnsweredRenderSet*>(set);
        answered->independentRange = {ZPhysicalQuantity(0.0, ZData::UnitType(0)),
                                      ZPhysicalQuantity(10.0 + i, ZData::UnitType(0))};
        answered->dependentRange = {ZPhysicalQuantity(-1.0 - i, ZData::UnitType(0)),
                                    ZPhysicalQuantity(5.0 + i, ZData::UnitType(0))};
        ++i;
    }
    double minimum[2];
    double maximum[2];
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench.plot->GetDataRange(minimum, maximum));
        benchmark::DoNotOptimize(minimum[1]);
    }
}
BENCHMARK(BM_Kinetra_GetDataRangeOverEightRenderSets)->Unit(benchmark::kMicrosecond);

} // namespace
