// A nearest-point search over 8 renderers of 10^5 points each, fanned out by
// a render set's renderer aggregator and counted back, beside a brute-force
// scan of the same points by the same distance. Each renderer's bundle
// answers at once with the same scan (the bundle stands in for the real
// two-dimensional bundle), so the ratio is what the fan-out, the records and
// the counting add to the scan.
#include "Render/Contracts/ITwoDimensionDataRenderAggregatorOwner.h"
#include "Render/Contracts/ITwoDimensionDataRenderAggregatorUser.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderAggregator.h"
#include "fakes/FakeRendererDataBundle.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kRenderers = 8;
constexpr int kPoints = 100000;

class Collector : public ITwoDimensionDataRenderAggregatorOwner, public ITwoDimensionDataRenderAggregatorUser
{
public:
    void RegisterRendererAggregator(ZTwoDimensionDataRenderAggregator* aggregator) override
    {
        aggregator->SetUser(this);
    }
    void UnregisterRendererAggregator(ZTwoDimensionDataRenderAggregator*) override {}
    void OnNearestPointFound(ZTwoDimensionDataRender*, const ZData::ZFindNearestPointEventArgs& answer,
                             int found) override
    {
        distance = found;
        index = answer.PointIndex;
        ++reports;
    }
    void OnDataRangesFound(const QList<ZPhysicalQuantity>&, const QList<ZPhysicalQuantity>&, int) override {}
    int distance = 0;
    int index = 0;
    int reports = 0;
};

std::vector<QVector<QPointF>> MakeRuns()
{
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    std::vector<QVector<QPointF>> runs(kRenderers);
    for (int r = 0; r < kRenderers; ++r) {
        runs[size_t(r)].reserve(kPoints);
        for (int i = 0; i < kPoints; ++i)
            runs[size_t(r)].append(QPointF(i * 0.01, std::sin(i * 0.001 + r) * 100 + noise(generator)));
    }
    return runs;
}

const QPointF kQuery(512.3, 40.0);

void BM_Kinetra_NearestPointFanOut8x1e5(benchmark::State& state)
{
    const std::vector<QVector<QPointF>> runs = MakeRuns();
    Collector collector;
    ZTwoDimensionDataRenderAggregator aggregator(&collector, nullptr);
    std::vector<std::unique_ptr<FakeRendererDataBundle>> bundles;
    std::vector<std::unique_ptr<ZTwoDimensionDataRender>> renderers;
    for (const QVector<QPointF>& run : runs) {
        bundles.push_back(std::make_unique<FakeRendererDataBundle>());
        bundles.back()->SetPoints(run);
        renderers.push_back(std::make_unique<ZTwoDimensionDataRender>(nullptr, bundles.back().get(), nullptr,
                                                                      nullptr, nullptr, &aggregator));
    }
    for (auto _ : state) {
        aggregator.FindNearestPointAt(kQuery, nullptr);
        benchmark::DoNotOptimize(collector.distance);
    }
    if (collector.reports != int(state.iterations()))
        state.SkipWithError("the search did not report once per request");
    renderers.clear();
}
BENCHMARK(BM_Kinetra_NearestPointFanOut8x1e5)->Unit(benchmark::kMillisecond);

void BM_Reference_BruteForceScan8x1e5(benchmark::State& state)
{
    const std::vector<QVector<QPointF>> runs = MakeRuns();
    // The weights the renderers pass (1 without axes), read at run time.
    volatile double weightSource = 1.0;
    const double wx = weightSource;
    const double wy = weightSource;
    for (auto _ : state) {
        double best = std::numeric_limits<double>::infinity();
        int bestIndex = 0;
        for (const QVector<QPointF>& run : runs) {
            const QPointF* point = run.constData();
            for (int i = 0; i < run.size(); ++i) {
                const double d =
                    std::abs(point[i].x() - kQuery.x()) * wx + std::abs(point[i].y() - kQuery.y()) * wy;
                if (d < best) {
                    best = d;
                    bestIndex = i;
                }
            }
        }
        benchmark::DoNotOptimize(best);
        benchmark::DoNotOptimize(bestIndex);
    }
}
BENCHMARK(BM_Reference_BruteForceScan8x1e5)->Unit(benchmark::kMillisecond);

} // namespace
