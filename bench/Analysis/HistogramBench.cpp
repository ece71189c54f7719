// A histogram rebuild of 10^6 values beside GSL's histogram increment over
// the same bins.
#include "Analysis/ZHistogramBins.h"

#include <benchmark/benchmark.h>
#include <gsl/gsl_histogram.h>

#include <QVector>

#include <random>

namespace {

// Times a full ZHistogramBins rebuild against GSL filling a histogram from the same values. Both
// benchmarks draw on Values(), a list built once from a fixed seed, so each run bins identical
// data. The GSL side takes its bin count and range from a rebuild done before its timed loop.
constexpr int kValues = 1000000;

const QVector<ZDataValue>& Values()
{
    static const QVector<ZDataValue> values = [] {
        QVector<ZDataValue> v;
        v.reserve(kValues);
        std::mt19937_64 random(60);
        std::normal_distribution<double> normal(50.0, 12.0);
        for (int i = 0; i < kValues; ++i)
            v.append(ZDataValue(normal(random)));
        return v;
    }();
    return values;
}

void BM_HistogramRebuild(benchmark::State& state)
{
    for (auto _ : state) {
        ZHistogramBins bins;
        bins.Rebuild(Values());
        benchmark::DoNotOptimize(bins.GetLargestCount());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_HistogramRebuild)->Unit(benchmark::kMillisecond);

void BM_ReferenceGslHistogram(benchmark::State& state)
{
    ZHistogramBins layout;
    layout.Rebuild(Values());
    const size_t binCount = size_t(layout.GetBinCount());
    std::vector<double> plain;
    // The raw doubles are copied out beforehand, so that the timed loop pays only for GSL's
    // increments and not for reading ZDataValue.
    for (const ZDataValue& v : Values())
        plain.push_back(v.GetRawValue());
    for (auto _ : state) {
        // Allocated and freed in every iteration, as BM_HistogramRebuild constructs its bins
        // afresh each time.
        gsl_histogram* h = gsl_histogram_alloc(binCount);
        gsl_histogram_set_ranges_uniform(h, layout.GetMinimumBinValue(), layout.GetEndOfBins());
        for (double v : plain)
            gsl_histogram_increment(h, v);
        benchmark::DoNotOptimize(gsl_histogram_max_val(h));
        gsl_histogram_free(h);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ReferenceGslHistogram)->Unit(benchmark::kMillisecond);

} // namespace
