// The clock column's accuracy and cost. A 10 s run is ticked on a hand-moved
// clock at the timer's interval with uneven delays and a stall; the column's
// sample count is compared with the exact round(10 / period) + 1 ("error" in
// samples: 0 is exact). Beside it, one tick of a running clock (reading the
// monotonic time and appending the due periods), one tick with nothing due,
// and bare reads of QElapsedTimer and of our monotonic clock.
#include "DataSources/Timers/ZClockTimerMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "Platform/ZMonotonicClock.h"
#include "fakes/FakeMonotonicClock.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <cfloat>
#include <cmath>

namespace {

constexpr int32_t kRunGroup = 1;
constexpr int32_t kContinuous = 1;

std::unique_ptr<ZClockTimerMeasurement> StartedClock(double period, const IMonotonicClock* clock)
{
    auto clockTimer = std::make_unique<ZClockTimerMeasurement>(QUuid::createUuid(), true, false);
    clockTimer->SetTimeSource(clock);
    clockTimer->SetPeriod(period);
    clockTimer->SetClockEnabled(false);
    clockTimer->BeginRecording(QUuid::createUuid(), kRunGroup, 1, kContinuous, 0.0, false, DBL_MAX, true);
    return clockTimer;
}

// args: period in milliseconds.
void BM_TenSecondRunSampleError(benchmark::State& state)
{
    const double period = double(state.range(0)) / 1000.0;
    const int interval = ZClockTimerBase::IntervalForPeriod(period);
    double error = 0.0;
    for (auto _ : state) {
        FakeMonotonicClock clock;
        auto clockTimer = StartedClock(period, &clock);
        double elapsed = 0.0;
        unsigned seed = 12345;
        while (elapsed < 10000.0) {
            // Late by 0-30 ms, now and then early, and one stall of 1.7 s.
            seed = seed * 1103515245u + 12345u;
            double step = interval + double((seed >> 16) % 31) - ((seed >> 8) % 7 == 0 ? 9.0 : 0.0);
            if (elapsed > 4000.0 && elapsed < 4000.0 + interval * 2)
                step += 1700.0;
            step = std::min(step, 10000.0 - elapsed);
            clock.AdvanceMs(step);
            elapsed += step;
            clockTimer->OnTick(clockTimer->GetNowMs());
        }
        const double exact = std::round(10.0 / period) + 1.0;
        error = double(clockTimer->GetRecordingDataSet()->GetDataCount()) - exact;
        benchmark::DoNotOptimize(error);
    }
    state.counters["error_samples"] = error;
}
BENCHMARK(BM_TenSecondRunSampleError)->Arg(50)->Arg(100)->Arg(20)->Arg(30)->Unit(benchmark::kMicrosecond);

// One tick that appends one period (the clock moved on by hand): the cost of
// the tick arithmetic and the append.
void BM_TickAppendingOnePeriod(benchmark::State& state)
{
    FakeMonotonicClock clock;
    auto clockTimer = StartedClock(0.05, &clock);
    for (auto _ : state) {
        clock.AdvanceMs(50);
        clockTimer->OnTick(clockTimer->GetNowMs());
    }
    benchmark::DoNotOptimize(clockTimer->GetRecordingDataSet()->GetDataCount());
}
BENCHMARK(BM_TickAppendingOnePeriod);

// A tick with nothing due on the real monotonic clock: the read and the test.
void BM_TickWithNothingDue(benchmark::State& state)
{
    auto clockTimer = StartedClock(1000.0, nullptr);
    clockTimer->OnTick(clockTimer->GetNowMs());
    for (auto _ : state)
        clockTimer->OnTick(clockTimer->GetNowMs());
    benchmark::DoNotOptimize(clockTimer->GetRecordingDataSet()->GetDataCount());
}
BENCHMARK(BM_TickWithNothingDue);

void BM_QElapsedTimerRead(benchmark::State& state)
{
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(timer.elapsed());
}
BENCHMARK(BM_QElapsedTimerRead);

void BM_MonotonicClockRead(benchmark::State& state)
{
    ZClockTimerMeasurement clockTimer(QUuid::createUuid(), true, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(clockTimer.GetNowMs());
}
BENCHMARK(BM_MonotonicClockRead);

} // namespace
