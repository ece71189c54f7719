// The renderer's column pass alone: 10^6 points mapped to pixels a block of
// 4096 at a time and joined to the pixel column runs of a 1000-column image,
// the points the pass leaves taken one by one as the renderer takes them.
// Two curves: a noisy signal (most points far apart, as in the renderer's
// million-point drawing) and a smooth one with a small ripple (most points
// near the one before, as in the render set's runs).
#include "DataStore/Values/ZDataValue.h"
#include "Render/TwoDimension/ZCurveGeometry.h"
#include "Render/TwoDimension/ZPixelBlock.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kCount = 1000000;
constexpr int kBlock = 4096;
constexpr double kSpacing = 3.0;

struct Run
{
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<uint32_t> flags;
};

Run NoisyRun()
{
    Run run;
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 0.2);
    for (int i = 0; i < kCount; ++i) {
        const double t = i / 1000.0;
        run.xs.push_back(t);
        run.ys.push_back(5.0 * std::sin(t / 40.0) + noise(random));
    }
    run.flags.assign(kCount, ZDataValue::Real);
    return run;
}

Run RippleRun()
{
    Run run;
    for (int i = 0; i < kCount; ++i) {
        const double t = 1000.0 * i / kCount;
        run.xs.push_back(t);
        run.ys.push_back(5.0 * std::sin(t * 6.0 / 1000.0) + 0.1 * std::sin(i * 0.7));
    }
    run.flags.assign(kCount, ZDataValue::Real);
    return run;
}

void JoinRun(benchmark::State& state, const Run& run)
{
    ZPixelBlock::Axis x;
    x.scale = 1.0;
    x.lowest = -1e6;
    x.highest = 1e6;
    ZPixelBlock::Axis y;
    y.origin = 600.0;
    y.minimum = -7.0;
    y.scale = -600.0 / 14.0;
    y.lowest = -1e6;
    y.highest = 1e6;
    const ZCurveGeometry::Style style{true, 0, false, false};
    ZPixelBlock block;
    size_t segments = 0;
    for (auto _ : state) {
        ZCurveGeometry geometry;
        geometry.SetPixelColumns(1.0, 0.0, -3.0, 1003.0);
        uint32_t skipped = 0;
        for (int base = 0; base < kCount; base += kBlock) {
            const int n = std::min(kBlock, kCount - base);
            block.Map(run.xs.data() + base, run.flags.data() + base, run.ys.data() + base,
                      run.flags.data() + base, n, x, y, kSpacing);
            for (int i = 0; i < n;) {
                i += geometry.JoinColumnRunSpaced(block, i, skipped);
                if (i >= n)
                    break;
                const QPointF p(block.Xs()[i], block.Ys()[i]);
                const QPointF& last = geometry.lastAcceptedPixel;
                if (geometry.hasLastPixel &&
                    std::abs(p.x() - last.x()) + std::abs(p.y() - last.y()) <= kSpacing)
                    ++skipped;
                else if (!geometry.JoinColumnRun(p, false))
                    geometry.AddCurvePoint(p, false, style);
                ++i;
            }
        }
        geometry.FlushColumnRun();
        segments = size_t(geometry.curveSegments.size());
        benchmark::DoNotOptimize(skipped);
    }
    state.counters["segments"] = double(segments);
}

void BM_Kinetra_ColumnPassNoisyMillion(benchmark::State& state)
{
    const Run run = NoisyRun();
    JoinRun(state, run);
}
BENCHMARK(BM_Kinetra_ColumnPassNoisyMillion)->Unit(benchmark::kMillisecond);

void BM_Kinetra_ColumnPassRippleMillion(benchmark::State& state)
{
    const Run run = RippleRun();
    JoinRun(state, run);
}
BENCHMARK(BM_Kinetra_ColumnPassRippleMillion)->Unit(benchmark::kMillisecond);

} // namespace
