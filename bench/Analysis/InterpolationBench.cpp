// Interpolation beside hand-written loops on plain doubles:
// - InterpolateLinear over 4096 neighbour pairs of sample values into an
//   array of values, beside the same formula on the doubles into an array of
//   doubles, vectorised by the compiler and one pair at a time;
// - the interpolation worker's scan of an x and a y data set of 10^6 samples
//   for every crossing of an x value (the x column swings back and forth,
//   about 3,200 crossings), from its request to its report, beside a loop
//   over the doubles that finds the same crossings with the same tolerance
//   and interpolates them. The worker runs on its own thread, so the pair is
//   timed on the wall clock, and the worker's CPU column is the process's
//   processor time (on a loaded machine the ratio of the two processor
//   times holds better); the count of crossings found is checked alike.
#include "Analysis/InterpolateValues.h"
#include "Analysis/ZInterpolationWorker.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Storage/ZDataCache.h"
#include "Foundation/Settings/ZApplicationPaths.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QSemaphore>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kPairs = 4096;
constexpr uint32_t kSamples = 1000000;
constexpr double kTarget = 0.3;

struct PairColumns
{
    std::vector<double> x, x0, x1, y0, y1;
};

const PairColumns& Pairs()
{
    static const PairColumns pairs = [] {
        PairColumns p;
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int i = 0; i < kPairs; ++i) {
            const double start = i + u(random) * 0.1;
            p.x0.push_back(start);
            p.x1.push_back(start + 0.5 + u(random));
            p.x.push_back(start + 0.25 + u(random) * 0.2);
            p.y0.push_back(u(random) * 100.0);
            p.y1.push_back(u(random) * 100.0);
        }
        return p;
    }();
    return pairs;
}

void BM_InterpolateLinear(benchmark::State& state)
{
    const PairColumns& p = Pairs();
    std::vector<ZDataValue> x, x0, x1, y0, y1;
    for (int i = 0; i < kPairs; ++i) {
        x.emplace_back(p.x[i]);
        x0.emplace_back(p.x0[i]);
        x1.emplace_back(p.x1[i]);
        y0.emplace_back(p.y0[i]);
        y1.emplace_back(p.y1[i]);
    }
    std::vector<ZDataValue> out(kPairs);
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i)
            out[i] = InterpolateLinear(x[i], x0[i], x1[i], y0[i], y1[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_InterpolateLinear);

void BM_ReferenceLinearFormula(benchmark::State& state)
{
    const PairColumns& p = Pairs();
    std::vector<double> out(kPairs);
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i)
            out[i] = p.y0[i] + (p.x[i] - p.x0[i]) * ((p.y1[i] - p.y0[i]) / (p.x1[i] - p.x0[i]));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_ReferenceLinearFormula);

// The same formula on the doubles, one pair at a time as a function of one
// value must take them (the compiler may not run the divisions two at a
// time): what the division alone costs per value.
__attribute__((optimize("no-tree-vectorize"))) void
BM_ReferenceLinearFormulaOneAtATime(benchmark::State& state)
{
    const PairColumns& p = Pairs();
    std::vector<double> out(kPairs);
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i)
            out[i] = p.y0[i] + (p.x[i] - p.x0[i]) * ((p.y1[i] - p.y0[i]) / (p.x1[i] - p.x0[i]));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_ReferenceLinearFormulaOneAtATime);

std::vector<double> SwingingX()
{
    std::vector<double> xs(kSamples);
    for (uint32_t i = 0; i < kSamples; ++i)
        xs[i] = std::sin(double(i) * 0.01);
    return xs;
}

std::vector<double> RisingY()
{
    std::vector<double> ys(kSamples);
    for (uint32_t i = 0; i < kSamples; ++i)
        ys[i] = 0.5 * double(i);
    return ys;
}

std::unique_ptr<ZDataCache> Store(const std::vector<double>& values)
{
    auto store = std::make_unique<ZDataCache>();
    store->Reserve(uint32_t(values.size()));
    store->AppendDoubles(values.data(), values.data() + values.size(), uint32_t(values.size()), 1, 0);
    return store;
}

std::unique_ptr<ZDataSet> DataSetOf(const std::vector<double>& values)
{
    std::vector<double> index(values.size());
    for (size_t i = 0; i < index.size(); ++i)
        index[i] = double(i);
    return std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, 0, Store(index), Store(values),
                                      nullptr);
}

// Receives the worker's report on the worker's thread (the benchmark's
// thread runs no message queue) and wakes the waiting benchmark.
struct ReportReceiver
{
    void OnDone(InterpolationThreadCompletionArgs args)
    {
        crossings = args.values.size();
        done.release();
    }
    QSemaphore done;
    int crossings = 0;
};

void BM_InterpolationWorkerScan(benchmark::State& state)
{
    QTemporaryDir staging;
    SetExperimentStagingPath(QDir(staging.path()));
    const std::unique_ptr<ZDataSet> xs = DataSetOf(SwingingX());
    const std::unique_ptr<ZDataSet> ys = DataSetOf(RisingY());
    ReportReceiver receiver;
    ZInterpolationWorker worker;
    worker.SetCompletionCallback(std::make_unique<ZThreadCompletionCallback<InterpolationThreadCompletionArgs>>(
        &receiver, &ReportReceiver::OnDone));
    worker.start();
    InterpolationParameters request;
    request.type = 1;
    request.x = xs.get();
    request.y = ys.get();
    request.xValue = ZDataValue(kTarget);
    request.xIsDataSet = true;
    request.yIsDataSet = true;
    for (auto _ : state) {
        worker.Post(request);
        receiver.done.acquire();
    }
    worker.Quit();
    worker.wait();
    state.counters["crossings"] = receiver.crossings;
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_InterpolationWorkerScan)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_ReferenceCrossingLoop(benchmark::State& state)
{
    const std::vector<double> xs = SwingingX();
    const std::vector<double> ys = RisingY();
    std::vector<double> values;
    for (auto _ : state) {
        values.clear();
        bool havePrevious = false;
        double px = 0.0, py = 0.0;
        int previousSide = 0;
        for (uint32_t i = 0; i < kSamples; ++i) {
            const double x = xs[i];
            const double y = ys[i];
            const int side = std::fabs(kTarget - x) < kInterpolationTolerance ? 0 : (x < kTarget ? -1 : 1);
            if (side == 0) {
                values.push_back(y);
                havePrevious = false;
                continue;
            }
            if (havePrevious && previousSide != side)
                values.push_back(py + (kTarget - px) * ((y - py) / (x - px)));
            px = x;
            py = y;
            previousSide = side;
            havePrevious = true;
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["crossings"] = double(values.size());
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_ReferenceCrossingLoop)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
