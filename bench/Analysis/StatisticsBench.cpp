// The statistics pass over a column beside hand-written loops: a two-pass
// loop over the same records (each record judged as the pass judges it: a
// finite real number without the excluded mark; min, max and mean, then the
// squared deviations) and a single Welford pass over plain doubles: a full
// pass of 10^6 values and an incremental pass of 10^4 appended values.
#include "Analysis/ZStatsAccumulator.h"

#include <benchmark/benchmark.h>

#include <QVector>

#include <cmath>
#include <random>

namespace {

constexpr int kValues = 1000000;
constexpr int kAppended = 10000;
constexpr int kBlock = 10000;

const QVector<ZDataValue>& Column()
{
    static const QVector<ZDataValue> column = [] {
        QVector<ZDataValue> values;
        values.reserve(kValues + kAppended);
        std::mt19937_64 random(55);
        std::normal_distribution<double> noise(1e9, 3.0);
        for (int i = 0; i < kValues + kAppended; ++i)
            values.append(ZDataValue(noise(random)));
        return values;
    }();
    return column;
}

const std::vector<double>& Plain()
{
    static const std::vector<double> plain = [] {
        std::vector<double> values;
        for (const ZDataValue& v : Column())
            values.push_back(v.GetRawValue());
        return values;
    }();
    return plain;
}

// The accumulator over the column in the blocks the worker reads, as the
// worker's pass feeds it.
void Pass(ZStatsAccumulator& stats, int from, int to)
{
    const ZStatsAccumulator::Rules rules;
    const QVector<ZDataValue>& column = Column();
    for (int block = from; block < to; block += kBlock)
        stats.AddBlock(column.constData() + block, nullptr, std::min(to, block + kBlock) - block, rules);
}

void BM_StatisticsFullPass(benchmark::State& state)
{
    for (auto _ : state) {
        ZStatsAccumulator stats;
        Pass(stats, 0, kValues);
        ZDataStatsList list = ZDataStatsResult::FreshList();
        stats.FillList(list);
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_StatisticsFullPass)->Unit(benchmark::kMillisecond);

void BM_StatisticsIncrementalPass(benchmark::State& state)
{
    ZStatsAccumulator base;
    Pass(base, 0, kValues);
    for (auto _ : state) {
        ZStatsAccumulator stats = base;
        Pass(stats, kValues, kValues + kAppended);
        benchmark::DoNotOptimize(stats.GetStdDev());
    }
    state.SetItemsProcessed(state.iterations() * kAppended);
}
BENCHMARK(BM_StatisticsIncrementalPass)->Unit(benchmark::kMicrosecond);

// Reference: two passes over the records themselves.
void BM_ReferenceTwoPassRecords(benchmark::State& state)
{
    const QVector<ZDataValue>& column = Column();
    auto counts = [](const ZDataValue& v) {
        return v.IsRealNumber() && !v.HasAttributes(ZStatsAccumulator::ExcludedMark) &&
               !v.HasAttributes(ZStatsAccumulator::PreviewMark) && std::isfinite(v.GetRawValue());
    };
    for (auto _ : state) {
        double n = 0, sum = 0, low = 1e308, high = -1e308;
        for (int i = 0; i < kValues; ++i) {
            const ZDataValue& v = column[i];
            if (!counts(v))
                continue;
            const double x = v.GetRawValue();
            n += 1;
            sum += x;
            low = std::min(low, x);
            high = std::max(high, x);
        }
        const double mean = sum / n;
        double squares = 0;
        for (int i = 0; i < kValues; ++i) {
            const ZDataValue& v = column[i];
            if (!counts(v))
                continue;
            const double d = v.GetRawValue() - mean;
            squares += d * d;
        }
        benchmark::DoNotOptimize(low);
        benchmark::DoNotOptimize(high);
        benchmark::DoNotOptimize(std::sqrt(squares / (n - 1)));
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ReferenceTwoPassRecords)->Unit(benchmark::kMillisecond);

// Reference: min, max, mean and the sum of squared deviations in one loop.
struct Welford
{
    double n = 0, mean = 0, m2 = 0, low = 1e308, high = -1e308;
    void Add(double x)
    {
        n += 1;
        low = std::min(low, x);
        high = std::max(high, x);
        const double d = x - mean;
        mean += d / n;
        m2 += d * (x - mean);
    }
};

void BM_ReferenceWelfordFull(benchmark::State& state)
{
    const std::vector<double>& plain = Plain();
    for (auto _ : state) {
        Welford w;
        for (int i = 0; i < kValues; ++i)
            w.Add(plain[size_t(i)]);
        benchmark::DoNotOptimize(std::sqrt(w.m2 / (w.n - 1)));
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ReferenceWelfordFull)->Unit(benchmark::kMillisecond);

void BM_ReferenceWelfordIncremental(benchmark::State& state)
{
    const std::vector<double>& plain = Plain();
    Welford base;
    for (int i = 0; i < kValues; ++i)
        base.Add(plain[size_t(i)]);
    for (auto _ : state) {
        Welford w = base;
        for (int i = kValues; i < kValues + kAppended; ++i)
            w.Add(plain[size_t(i)]);
        benchmark::DoNotOptimize(std::sqrt(w.m2 / (w.n - 1)));
    }
    state.SetItemsProcessed(state.iterations() * kAppended);
}
BENCHMARK(BM_ReferenceWelfordIncremental)->Unit(benchmark::kMicrosecond);

} // namespace
