// A render set adding a measurement of 50 runs with every run shown (one
// bundle prepared, one renderer built, registered and shown per run, through
// the repository's listing of the runs), beside creating 50 bare graphics
// items under the same data area and deleting them. The set's bundles are
// fakes (the renderer bundle over the repository's bundles is not used here);
// everything else is the program's own code.
#include "DataStore/Repository/ZDataRepository.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "fakes/FakeRenderSetBundle.h"
#include "fakes/FakeRunMeasurement.h"

#include <QGraphicsRectItem>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kRuns = 50;

class BenchRenderSet : public ZRenderSet
{
public:
    explicit BenchRenderSet(ZPlotArea* plotArea) : ZRenderSet(plotArea, nullptr) {}

protected:
    std::unique_ptr<IRenderSetBundle> NewDataBundle() override
    {
        return std::make_unique<FakeRenderSetBundle>();
    }
};

class AcceptingPlotArea : public ZPlotArea
{
public:
    AcceptingPlotArea() : ZPlotArea(nullptr, nullptr) {}
    bool AcceptsNewDataSets(ZRenderSet*) override { return true; }
};

void BM_Kinetra_RenderSetAddAndShow50Runs(benchmark::State& state)
{
    ZDataRepository::CreateInstance();
    auto measurement = std::make_unique<FakeRunMeasurement>(1000, QStringLiteral("Position"));
    for (int i = 0; i < kRuns; ++i)
        measurement->AddRun(QStringLiteral("Run %1").arg(i + 1));
    const ZDataToken token = measurement->GetDataToken();
    ZDataRepository::Instance()->AddDataSource(std::move(measurement));
    {
        AcceptingPlotArea plot;
        plot.resize(600, 400);
        plot.SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
        for (auto _ : state) {
            auto* set = new BenchRenderSet(&plot);
            plot.AddRenderSet(set);
            set->AddDataTokenSimple(token, true);
            if (set->CountShownRenderers() != kRuns)
                state.SkipWithError("not every run was shown");
            plot.RemoveRenderSet(set);
            delete set;
        }
    }
    ZDataRepository::DestroyInstance();
}
BENCHMARK(BM_Kinetra_RenderSetAddAndShow50Runs)->Unit(benchmark::kMicrosecond);

void BM_Reference_Create50BareGraphicsItems(benchmark::State& state)
{
    AcceptingPlotArea plot;
    plot.resize(600, 400);
    for (auto _ : state) {
        std::vector<QGraphicsRectItem*> items;
        items.reserve(kRuns);
        for (int i = 0; i < kRuns; ++i) {
            auto* item = new QGraphicsRectItem(plot.GetDataArea());
            item->setVisible(true);
            items.push_back(item);
        }
        benchmark::DoNotOptimize(items.data());
        for (QGraphicsRectItem* item : items)
            delete item;
    }
}
BENCHMARK(BM_Reference_Create50BareGraphicsItems)->Unit(benchmark::kMicrosecond);

} // namespace
