// Undo and redo of a switch of a render set's dependent measurement between
// two measurements of 50 runs of 10^5 points each: the step hands the very
// renderers back, and each renderer shown after the step is painted until
// its drawing is complete (a renderer that kept its drawing paints once).
// Beside it, building the 50 renderers of one measurement anew in a fresh
// set and drawing each to completion. The set's bundles are fakes sharing
// the points; the step, the set and the renderers are the program's own.
#include "DataStore/Repository/ZDataRepository.h"
#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoStack.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "fakes/FakeRenderSetBundle.h"
#include "fakes/FakeRunMeasurement.h"

#include <QImage>
#include <QPainter>
#include <QUndoStack>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kRuns = 50;
constexpr int kPoints = 100000;
constexpr int kWidth = 1000;
constexpr int kHeight = 600;
// More paints than this for one renderer means it never finishes.
constexpr int kMaxPaints = 100000;

struct Points
{
    Points()
    {
        xs.reserve(kPoints);
        ys.reserve(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            const double t = 100.0 * i / kPoints;
            xs.append(ZDataValue(t));
            ys.append(ZDataValue(5.0 * std::sin(t * 0.06) + 0.1 * std::sin(i * 0.7)));
        }
    }
    QVector<ZDataValue> xs;
    QVector<ZDataValue> ys;
};

class PointsRenderSet : public ZRenderSet
{
public:
    PointsRenderSet(ZPlotArea* plotArea, const Points& points)
        : ZRenderSet(plotArea, nullptr), m_points(points)
    {
    }

protected:
    std::unique_ptr<IRenderSetBundle> NewDataBundle() override
    {
        auto bundle = std::make_unique<FakeRenderSetBundle>();
        bundle->inner.xs = m_points.xs;
        bundle->inner.ys = m_points.ys;
        return bundle;
    }

private:
    const Points& m_points;
};

class AcceptingPlotArea : public ZPlotArea
{
public:
    AcceptingPlotArea() : ZPlotArea(nullptr, nullptr) {}
    bool AcceptsNewDataSets(ZRenderSet*) override { return true; }
};

ZDataToken AddMeasurement(const QString& name)
{
    auto measurement = std::make_unique<FakeRunMeasurement>(1000, name);
    for (int i = 0; i < kRuns; ++i)
        measurement->AddRun(QStringLiteral("Run %1").arg(i + 1));
    const ZDataToken token = measurement->GetDataToken();
    ZDataRepository::Instance()->AddDataSource(std::move(measurement));
    return token;
}

// Paints every renderer of the set until its drawing is complete, adding the
// paints to the count; false when one never completes.
bool DrawShown(ZRenderSet& set, QImage& image, long& paints)
{
    for (ZTwoDimensionDataRender* renderer : set.GetActiveRenderers()) {
        int own = 0;
        do {
            QPainter painter(&image);
            renderer->paint(&painter, nullptr, nullptr);
            ++own;
        } while (!renderer->drawingStopped && own < kMaxPaints);
        paints += own;
        if (!renderer->drawingStopped)
            return false;
    }
    return true;
}

ZLinearAxis* MakePlot(AcceptingPlotArea& plot)
{
    plot.resize(kWidth + 100, kHeight + 60);
    plot.SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    plot.GetIndependentAxis()->SetUnitRange(0, 100.0);
    auto* axis = new ZLinearAxis(&plot, &plot, &plot, false, true);
    plot.AddDependentAxis(axis, ZAxisUsage(&plot, ZAxisUsage::LeftDependent, -1));
    axis->SetUnitRange(-7, 7);
    return axis;
}

// First renderers of a new set: sized, drawing started, drawn to completion.
bool StartAndDraw(ZRenderSet& set, QImage& image, long& paints)
{
    for (ZTwoDimensionDataRender* renderer : set.GetActiveRenderers()) {
        renderer->resize(kWidth, kHeight);
        renderer->StartIncrementalDrawing();
    }
    return DrawShown(set, image, paints);
}

void UndoAndRedo(benchmark::State& state, bool draw)
{
    const Points points;
    ZDataRepository::CreateInstance();
    ZUndoStack::Initialize(true);
    const ZDataToken position = AddMeasurement(QStringLiteral("Position"));
    const ZDataToken velocity = AddMeasurement(QStringLiteral("Velocity"));
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    {
        AcceptingPlotArea plot;
        ZLinearAxis* axis = MakePlot(plot);
        auto* set = new PointsRenderSet(&plot, points);
        set->SetDependentAxis(axis);
        plot.AddRenderSet(set);
        set->AddDataTokenSimple(position, true);
        long paints = 0;
        bool drawn = StartAndDraw(*set, image, paints);
        set->UserRequestDependentMeasurementChange(velocity, false);
        drawn = drawn && StartAndDraw(*set, image, paints);
        paints = 0;
        QUndoStack* stack = ZUndoStack::Instance()->GetMainStack();
        if (!drawn || stack->count() != 1 || set->GetActiveRenderers().size() != kRuns)
            state.SkipWithError("the change was not set up");
        for (auto _ : state) {
            stack->undo();
            drawn = !draw || DrawShown(*set, image, paints);
            stack->redo();
            drawn = (!draw || DrawShown(*set, image, paints)) && drawn;
            if (!drawn || set->GetActiveRenderers().size() != kRuns) {
                state.SkipWithError("a returned renderer did not finish drawing");
                break;
            }
        }
        // Paints of one renderer in one step (an undo or a redo).
        state.counters["paints_per_renderer_step"] =
            double(paints) / (2.0 * kRuns * std::max<benchmark::IterationCount>(state.iterations(), 1));
        benchmark::DoNotOptimize(image.constBits());
        ZUndoStack::Instance()->Clear();
    }
    ZUndoStack::DestroyInstance();
    ZDataRepository::DestroyInstance();
}
// The steps alone, without painting the renderers they return.
void BM_Kinetra_DependentChangeUndoAndRedo50RunsStepsOnly(benchmark::State& state)
{
    UndoAndRedo(state, false);
}
void BM_Kinetra_DependentChangeUndoAndRedo50Runs(benchmark::State& state)
{
    UndoAndRedo(state, true);
}
BENCHMARK(BM_Kinetra_DependentChangeUndoAndRedo50RunsStepsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kinetra_DependentChangeUndoAndRedo50Runs)->Unit(benchmark::kMillisecond);

void BM_Reference_Build50RenderersAnew(benchmark::State& state)
{
    const Points points;
    ZDataRepository::CreateInstance();
    const ZDataToken position = AddMeasurement(QStringLiteral("Position"));
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    {
        AcceptingPlotArea plot;
        ZLinearAxis* axis = MakePlot(plot);
        long paints = 0;
        for (auto _ : state) {
            auto* set = new PointsRenderSet(&plot, points);
            set->SetDependentAxis(axis);
            plot.AddRenderSet(set);
            set->AddDataTokenSimple(position, true);
            const bool drawn = StartAndDraw(*set, image, paints) && set->GetActiveRenderers().size() == kRuns;
            plot.RemoveRenderSet(set);
            delete set;
            if (!drawn) {
                state.SkipWithError("the renderers were not built and drawn");
                break;
            }
        }
        state.counters["paints_per_renderer_step"] =
            double(paints) / (double(kRuns) * std::max<benchmark::IterationCount>(state.iterations(), 1));
        benchmark::DoNotOptimize(image.constBits());
    }
    ZDataRepository::DestroyInstance();
}
BENCHMARK(BM_Reference_Build50RenderersAnew)->Unit(benchmark::kMillisecond);

} // namespace
