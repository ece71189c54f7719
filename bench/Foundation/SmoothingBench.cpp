// The smoothing filter over a column beside a plain convolution with fixed
// weights (the centred 7-point weights, ends left unsmoothed).
#include "Foundation/Numerics/ZSmoothingFilter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Times three ways of smoothing one 100000-sample column, each with windows of 7 and 25 samples:
// the filter's whole-column call, its per-sample calls, and a hand-written convolution. They read
// the same input and write into an output sized before the timed loop, so their items per second
// compare directly.
const int kSamples = 100000;

const std::vector<double>& Column()
{
    // Built on the first call, which comes before a timed loop, so filling it enters no figure.
    static const std::vector<double> data = [] {
        std::vector<double> d(kSamples);
        // The ripple steps by 2 modulo 13, so it repeats every 13 samples between 0 and 0.6. The
        // product i * 7919 stays within int up to about 271000 samples.
        for (int i = 0; i < kSamples; ++i)
            d[size_t(i)] = std::sin(i * 0.01) + 0.05 * ((i * 7919) % 13);
        return d;
    }();
    return data;
}

void BM_SmoothingFilterColumn(benchmark::State& state)
{
    const int length = int(state.range(0));
    const std::vector<double>& data = Column();
    std::vector<double> out(data.size());
    ZSmoothingFilter filter;
    filter.SetLengthAndMode(length, 1);
    for (auto _ : state) {
        filter.SmoothColumn(data.data(), kSamples, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_SmoothingFilterColumn)->Arg(7)->Arg(25)->Unit(benchmark::kMicrosecond);

// Sample by sample, as the owners that smooth sample values call it.
void BM_SmoothingFilterBySample(benchmark::State& state)
{
    const int length = int(state.range(0));
    const std::vector<double>& data = Column();
    std::vector<double> out(data.size());
    ZSmoothingFilter filter;
    filter.SetLengthAndMode(length, 1);
    for (auto _ : state) {
        filter.FitToDataLength(kSamples);
        for (int i = 0; i < kSamples; ++i) {
            int left = 0, right = 0;
            filter.WindowBounds(i, kSamples, left, right);
            // The pointer is to the window's first sample: with left = right = 3 at i = 10 it is
            // sample 7, and 7 samples are passed.
            out[size_t(i)] = filter.Apply(left, right, data.data() + i - left, left + right + 1);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_SmoothingFilterBySample)->Arg(7)->Arg(25)->Unit(benchmark::kMicrosecond);

void BM_FixedWeightConvolutionReference(benchmark::State& state)
{
    const int length = int(state.range(0));
    // An odd length splits evenly about the centre: 7 is 3 + 1 + 3.
    const int half = length / 2;
    ZSmoothingFilter weightsSource;
    weightsSource.SetLengthAndMode(length, 1);
    const double* c = weightsSource.GetCoefficients(half, half);
    const std::vector<double> weights(c, c + length);
    const std::vector<double>& data = Column();
    std::vector<double> out(data.size());
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i) {
            // For length 7 this copies samples 0 to 2 and 99997 to 99999, where the window would
            // leave the data.
            if (i < half || i >= kSamples - half) {
                out[size_t(i)] = data[size_t(i)];
                continue;
            }
            double sum = 0.0;
            for (int k = 0; k < length; ++k)
                sum += weights[size_t(k)] * data[size_t(i - half + k)];
            out[size_t(i)] = sum;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_FixedWeightConvolutionReference)->Arg(7)->Arg(25)->Unit(benchmark::kMicrosecond);

} // namespace
