// Arithmetic on sample values beside the same loop on plain doubles: the cost
// of carrying the state and attribute bits through every operation.
#include "DataStore/Values/ZDataValue.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr size_t kCount = 10'000'000;

// y = a * x + b over the whole column, as a unit conversion or a calibration does.
void BM_DataValueMultiplyAdd(benchmark::State& state)
{
    std::vector<ZDataValue> x(kCount);
    std::vector<ZDataValue> y(kCount);
    for (size_t i = 0; i < kCount; ++i)
        x[i] = ZDataValue(0x20000u, static_cast<double>(i) * 0.001);
    const ZDataValue a(2.5);
    const ZDataValue b(0x800u, -1.0);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i)
            y[i] = a * x[i] + b;
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_DataValueMultiplyAdd)->Unit(benchmark::kMillisecond);

void BM_DoubleMultiplyAdd(benchmark::State& state)
{
    std::vector<double> x(kCount);
    std::vector<double> y(kCount);
    for (size_t i = 0; i < kCount; ++i)
        x[i] = static_cast<double>(i) * 0.001;
    const double a = 2.5;
    const double b = -1.0;
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i)
            y[i] = a * x[i] + b;
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_DoubleMultiplyAdd)->Unit(benchmark::kMillisecond);

// Sum of a column with one empty gap in every 1000 values.
void BM_DataValueSum(benchmark::State& state)
{
    std::vector<ZDataValue> x(kCount);
    for (size_t i = 0; i < kCount; ++i) {
        if (i % 1000 != 999)
            x[i] = ZDataValue(static_cast<double>(i) * 0.001);
    }
    for (auto _ : state) {
        ZDataValue sum(0.0);
        for (size_t i = 0; i < kCount; ++i) {
            if (!x[i].IsEmpty())
                sum = sum + x[i];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_DataValueSum)->Unit(benchmark::kMillisecond);

void BM_DoubleSum(benchmark::State& state)
{
    std::vector<double> x(kCount);
    for (size_t i = 0; i < kCount; ++i)
        x[i] = static_cast<double>(i) * 0.001;
    for (auto _ : state) {
        double sum = 0.0;
        for (size_t i = 0; i < kCount; ++i) {
            if (i % 1000 != 999)
                sum = sum + x[i];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_DoubleSum)->Unit(benchmark::kMillisecond);

} // namespace
