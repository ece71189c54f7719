// The nearest-point scan of 10^6 points (no pause between blocks) beside a
// plain argmin loop over the same points.
#include "Analysis/ZNearestDataPoint.h"
#include "fakes/FakeNearestPointSource.h"

#include <benchmark/benchmark.h>

#include <QThread>

#include <atomic>
#include <cfloat>
#include <cmath>

namespace {

// Times ZNearestDataPoint searching a shared point source against a bare loop over equal
// coordinates. Each search is started by FindNearestPoint and reports through the
// NearestPointFound event; Signal catches it and releases the benchmark, which waits before
// starting the next.
constexpr int kPoints = 1000000;

class Signal : public ZEventHandlerHost
{
public:
    void OnFound(INearestPointSource&, ZData::ZFindNearestPointEventArgs& args)
    {
        // The index is stored before the flag, so whoever sees done set also reads the index of
        // that search.
        index.store(args.PointIndex);
        done.store(true);
    }
    std::atomic<bool> done{false};
    std::atomic<int> index{-1};
};

FakeNearestPointSource& Source()
{
    static FakeNearestPointSource source;
    static bool filled = false;
    if (!filled) {
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i < kPoints; ++i)
            points.emplace_back(i * 0.001, std::sin(i * 0.01));
        source.SetPlainPoints(points);
        filled = true;
    }
    return source;
}

void BM_NearestPointScan(benchmark::State& state)
{
    FakeNearestPointSource& source = Source();
    // Declared before the finder so that it is destroyed after it and the handler's target
    // outlives the finder.
    Signal signal;
    ZNearestDataPoint finder;
    finder.SetPauseFunction([](int) {});
    finder.SetSource(&source);
    finder.NearestPointFound.AddHandler(MakeDelegate(&signal, &Signal::OnFound));
    for (auto _ : state) {
        // Cleared before the search starts; clearing it afterwards could wipe out a report that
        // had already arrived and leave the loop below waiting forever.
        signal.done.store(false);
        finder.FindNearestPoint(700.0, 0.5, 1.0, 1.0, false);
        while (!signal.done.load())
            QThread::yieldCurrentThread();
    }
    benchmark::DoNotOptimize(signal.index.load());
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_NearestPointScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceArgminLoop(benchmark::State& state)
{
    std::vector<double> xs, ys;
    for (int i = 0; i < kPoints; ++i) {
        xs.push_back(i * 0.001);
        ys.push_back(std::sin(i * 0.01));
    }
    for (auto _ : state) {
        double best = DBL_MAX;
        int index = -1;
        for (int i = 0; i < kPoints; ++i) {
            const double dx = 700.0 - xs[size_t(i)];
            const double dy = 0.5 - ys[size_t(i)];
            const double d = dx * dx + dy * dy;
            // The strict comparison keeps the lowest index on a tie. Here point 699999 wins: dx is
            // 0.001 and dy about 0.0018, so d is about 4.1e-6, against 4.7e-5 for point 700000.
            if (d < best) {
                best = d;
                index = i;
            }
        }
        benchmark::DoNotOptimize(index);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReferenceArgminLoop)->Unit(benchmark::kMillisecond);

} // namespace
