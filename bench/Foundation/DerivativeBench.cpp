// The derivative engine over a million points beside a sliding-sum loop that
// computes the same averaged slope with running sums.
#include "Foundation/Numerics/ZDerivativeEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// One fixed signal of a million points is run through the engine point by point, and through a
// loop that holds two running sums. Both add up the slopes they produce so that the work cannot be
// optimised away, and both are timed for windows of 3, 7 and 13 points.
const int kPoints = 1000000;

const std::vector<DerivativePoint>& Signal()
{
    static const std::vector<DerivativePoint> points = [] {
        std::vector<DerivativePoint> p(kPoints);
        // A slow sine with a small ripple that repeats every 7 points, on an even x step of 0.01.
        for (int i = 0; i < kPoints; ++i)
            p[size_t(i)] = {i * 0.01, std::sin(i * 0.001) + 0.001 * (i % 7)};
        return p;
    }();
    return points;
}

void BM_DerivativeEngineAveraging(benchmark::State& state)
{
    const int span = int(state.range(0));
    const std::vector<DerivativePoint>& points = Signal();
    for (auto _ : state) {
        // A new engine for each pass, so that no points of the previous pass remain in its window.
        ZDerivativeEngine engine;
        engine.SetSpan(span);
        double sum = 0.0;
        DerivativePoint out;
        for (const DerivativePoint& p : points)
            if (engine.Compute(p, out))
                sum += out.y;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_DerivativeEngineAveraging)->Arg(3)->Arg(7)->Arg(13)->Unit(benchmark::kMillisecond);

// Reference: the upper and lower halves of the window kept as running sums.
void BM_SlidingSumReference(benchmark::State& state)
{
    const int span = int(state.range(0));
    const int h = span / 2;
    // Each half has m points and their centres lie h steps apart. For span 7, h = 3 and m = 4, so
    // the halves share the middle point.
    const int m = (span + 1) / 2;
    const std::vector<DerivativePoint>& points = Signal();
    for (auto _ : state) {
        double sum = 0.0;
        double upper = 0.0;
        double lower = 0.0;
        for (int i = 0; i < kPoints; ++i) {
            upper += points[size_t(i)].y;
            if (i - m >= 0)
                upper -= points[size_t(i - m)].y;
            // For span 7 the lower sum gains point i - 3 and loses point i - 7, which leaves i - 6
            // to i - 3.
            if (i - span + m >= 0)
                lower += points[size_t(i - span + m)].y;
            if (i - span >= 0)
                lower -= points[size_t(i - span)].y;
            const int first = i - span + 1;
            // No slope until the window is full: for span 7 the first comes at i = 6.
            if (first < 0)
                continue;
            // Mean x step times h, the distance between the centres of the halves: 0.06 / 6 * 3 =
            // 0.03 for span 7.
            const double delta = (points[size_t(i)].x - points[size_t(first)].x) / (span - 1) * h;
            sum += (upper / m - lower / m) / delta;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_SlidingSumReference)->Arg(3)->Arg(7)->Arg(13)->Unit(benchmark::kMillisecond);

} // namespace
