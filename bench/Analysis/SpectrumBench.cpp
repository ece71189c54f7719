// The amplitude spectrum of 2^16 samples beside FFTW's real-to-complex
// transform (plan made once, amplitudes computed from its output).
#include "Analysis/ComputeAmplitudeSpectrum.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kN = 1 << 16;

const std::vector<double>& Samples()
{
    static const std::vector<double> samples = [] {
        std::vector<double> s(kN);
        std::mt19937_64 random(56);
        std::uniform_real_distribution<double> uniform(-1, 1);
        for (double& v : s)
            v = uniform(random);
        return s;
    }();
    return samples;
}

void BM_ComputeAmplitudeSpectrum(benchmark::State& state)
{
    std::vector<double> buffer(kN + 1);
    for (auto _ : state) {
        std::copy(Samples().begin(), Samples().end(), buffer.begin() + 1);
        ComputeAmplitudeSpectrum(buffer.data(), kN);
        benchmark::DoNotOptimize(buffer[0]);
    }
}
BENCHMARK(BM_ComputeAmplitudeSpectrum)->Unit(benchmark::kMicrosecond);

void BM_ReferenceFftwR2c(benchmark::State& state)
{
    double* in = fftw_alloc_real(kN);
    fftw_complex* out = fftw_alloc_complex(kN / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(kN, in, out, FFTW_ESTIMATE);
    std::vector<double> amplitudes(kN / 2 + 1);
    for (auto _ : state) {
        std::copy(Samples().begin(), Samples().end(), in);
        fftw_execute(plan);
        amplitudes[0] = std::fabs(out[0][0]) / kN;
        for (int k = 1; k <= kN / 2; ++k)
            amplitudes[size_t(k)] = 2.0 * std::hypot(out[k][0], out[k][1]) / kN;
        benchmark::DoNotOptimize(amplitudes.data());
    }
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
}
BENCHMARK(BM_ReferenceFftwR2c)->Unit(benchmark::kMicrosecond);

} // namespace
