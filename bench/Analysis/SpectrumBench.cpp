// The amplitude spectrum of 2^16 samples beside FFTW's real-to-complex
// transform (planned once with FFTW_MEASURE, amplitudes computed from its
// output). The spectrum also reports the largest difference of its
// amplitudes from FFTW's, relative to the peak (maxDiffOfPeak).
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

// FFTW's amplitudes of the samples: |X0| / N, then 2 |Xk| / N.
class FftwAmplitudes
{
public:
    FftwAmplitudes()
        : m_in(fftw_alloc_real(kN)), m_out(fftw_alloc_complex(kN / 2 + 1)),
          m_plan(fftw_plan_dft_r2c_1d(kN, m_in, m_out, FFTW_MEASURE)), amplitudes(kN / 2 + 1)
    {
    }
    ~FftwAmplitudes()
    {
        fftw_destroy_plan(m_plan);
        fftw_free(m_out);
        fftw_free(m_in);
    }
    FftwAmplitudes(const FftwAmplitudes&) = delete;
    FftwAmplitudes& operator=(const FftwAmplitudes&) = delete;

    void Run()
    {
        std::copy(Samples().begin(), Samples().end(), m_in);
        fftw_execute(m_plan);
        amplitudes[0] = std::fabs(m_out[0][0]) / kN;
        for (int k = 1; k <= kN / 2; ++k)
            amplitudes[size_t(k)] = 2.0 * std::hypot(m_out[k][0], m_out[k][1]) / kN;
    }

private:
    double* m_in;
    fftw_complex* m_out;
    fftw_plan m_plan;

public:
    std::vector<double> amplitudes;
};

void BM_ComputeAmplitudeSpectrum(benchmark::State& state)
{
    std::vector<double> buffer(kN + 1);
    for (auto _ : state) {
        std::copy(Samples().begin(), Samples().end(), buffer.begin() + 1);
        ComputeAmplitudeSpectrum(buffer.data(), kN);
        benchmark::DoNotOptimize(buffer[0]);
    }
    // The amplitudes land in elements 1 .. N/2 + 1 (bin 0 first).
    std::copy(Samples().begin(), Samples().end(), buffer.begin() + 1);
    ComputeAmplitudeSpectrum(buffer.data(), kN);
    FftwAmplitudes reference;
    reference.Run();
    double peak = 0.0, worst = 0.0;
    for (int k = 0; k <= kN / 2; ++k) {
        peak = std::max(peak, reference.amplitudes[size_t(k)]);
        worst = std::max(worst, std::fabs(buffer[size_t(k) + 1] - reference.amplitudes[size_t(k)]));
    }
    state.counters["maxDiffOfPeak"] = worst / peak;
}
BENCHMARK(BM_ComputeAmplitudeSpectrum)->Unit(benchmark::kMicrosecond);

void BM_ReferenceFftwR2c(benchmark::State& state)
{
    FftwAmplitudes reference;
    for (auto _ : state) {
        reference.Run();
        benchmark::DoNotOptimize(reference.amplitudes.data());
    }
}
BENCHMARK(BM_ReferenceFftwR2c)->Unit(benchmark::kMicrosecond);

} // namespace
