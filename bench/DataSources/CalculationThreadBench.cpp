// The calculated column's worker: rows per second through the worker, with
// its job copies and the hand-back to the creating thread, beside a plain
// loop that computes the same function over the same data set and writes it
// with one block write; the time from the last queued row to the output's
// calculation-pending flag going clear; and a burst of one-row appends,
// which the queue merges into one job. And the game's score column over the
// program's own many-input bundle (two columns of a run in the repository),
// its parsed expression's block program and the write-back into the output
// data set, beside a hand-written score loop over the same arrays.
#include "Calculator/Evaluation/ICalcRowSource.h"
#include "DataSources/Calculated/ICalculationThreadOwner.h"
#include "DataSources/Calculated/ZCalculationThread.h"
#include "DataStore/Contracts/CalcPoint.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "fakes/FakeDataBundlenD.h"
#include "fakes/ScopedStagingFolder.h"
#include "fakes/ScriptedCalculationExpression.h"
#include "Shared/ScoreColumnRun.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Twice column 0, straight through (no gate).
class DoublingExpression : public ScriptedCalculationExpression
{
public:
    int EvaluateAt(const QUuid&, int row, const ICalcRowSource* rows, bool, CalcPoint& point) override
    {
        ZDataValue value;
        if (!rows || rows->GetValue(0, row, value) != 0)
            return 1;
        point.x = ZDataValue(double(row));
        point.y = ZDataValue(2.0 * value.ToDouble());
        return 0;
    }
};

class CountingOwner : public ICalculationThreadOwner
{
public:
    bool OnCalculatedRowsApplied(ZDataSet*, uint32_t, uint32_t) override
    {
        ++jobs;
        return false;
    }
    int jobs = 0;
};

// An input of n rows on computed stores (no files), and an output on sample files.
struct Fixture
{
    explicit Fixture(uint32_t rows)
    {
        queue.reset(_ThreadWithMessageQueueQT::Create());
        queue->AttachToThread(QThread::currentThread());
        std::unique_ptr<IDataStorage> times = ZDataStorageFactory::CreateIntervalCache(0.1);
        std::unique_ptr<IDataStorage> values = ZDataStorageFactory::CreateIntervalCache(0.5);
        times->SetCount(rows);
        values->SetCount(rows);
        input = std::make_unique<ZDataSet>(QUuid::createUuid(), 1, 1, false, ZDataSet::TimeVariable,
                                           std::move(times), std::move(values), nullptr);
        bundle.AddInputDataSet(input.get());
    }
    std::unique_ptr<ZDataSet> NewOutput() const
    {
        return std::make_unique<ZDataSet>(QUuid::createUuid(), 1, 1, true, ZDataSet::TimeVariable,
                                          std::make_unique<ZDataCache>(true),
                                          std::make_unique<ZDataCache>(true), nullptr);
    }
    static void WaitUntilSettled(const ZDataSet& output)
    {
        while (output.IsCalculationPending())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // As the program's event loop waits: asleep until a hand-back arrives,
    // leaving the processor to the worker.
    static void WaitForHandBacks(const ZDataSet& output)
    {
        while (output.IsCalculationPending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    ScopedStagingFolder staging;
    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
    std::unique_ptr<ZDataSet> input;
    FakeDataBundlenD bundle;
    DoublingExpression expression;
};

void BM_RowsThroughTheWorker(benchmark::State& state)
{
    const uint32_t rows = uint32_t(state.range(0));
    Fixture fixture(rows);
    if (fixture.input->GetDataCount() != rows) {
        state.SkipWithError("input not filled");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ZDataSet> output = fixture.NewOutput();
        CountingOwner owner;
        ZCalculationThread worker(false, &owner);
        state.ResumeTiming();
        worker.Start(&fixture.expression, &fixture.bundle, output.get());
        worker.QueueJobInChunks(AppendRows, 0, rows - 1, false, false);
        Fixture::WaitUntilSettled(*output);
        state.PauseTiming();
        if (output->GetDataCount() != rows)
            state.SkipWithError("rows missing");
        worker.Stop();
        output.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_RowsThroughTheWorker)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same function in a loop over the same data set, the
// results written with one block write.
void BM_PlainLoopSameFunction(benchmark::State& state)
{
    const uint32_t rows = uint32_t(state.range(0));
    Fixture fixture(rows);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ZDataSet> output = fixture.NewOutput();
        state.ResumeTiming();
        QVector<ZDataValue> x, y;
        x.reserve(int(rows));
        y.reserve(int(rows));
        const ICalcRowSource* source = fixture.bundle.GetRowSource();
        for (uint32_t row = 0; row < rows; ++row) {
            ZDataValue value;
            if (source->GetValue(0, int(row), value) != 0)
                continue;
            x.append(ZDataValue(double(row)));
            y.append(ZDataValue(2.0 * value.ToDouble()));
        }
        output->WriteBlock(0, x, y, true, true);
        state.PauseTiming();
        if (output->GetDataCount() != rows)
            state.SkipWithError("rows missing");
        output.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_PlainLoopSameFunction)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// From queueing the last row to calculation-pending clear on the creating thread.
void BM_LastAppendToPendingClear(benchmark::State& state)
{
    Fixture fixture(2000);
    std::unique_ptr<ZDataSet> output = fixture.NewOutput();
    CountingOwner owner;
    ZCalculationThread worker(false, &owner);
    worker.Start(&fixture.expression, &fixture.bundle, output.get());
    uint32_t row = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        worker.AddJob(AppendRows, row, row, false, false);
        Fixture::WaitUntilSettled(*output);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        row = (row + 1) % 2000;
    }
}
BENCHMARK(BM_LastAppendToPendingClear)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

// 10,000 one-row appends queued behind a busy job: how many jobs reach the
// data set besides the busy one.
void BM_BurstOfOneRowAppends(benchmark::State& state)
{
    Fixture fixture(10001);
    ScriptedCalculationExpression gated;
    int jobs = 0;
    for (auto _ : state) {
        std::unique_ptr<ZDataSet> output = fixture.NewOutput();
        CountingOwner owner;
        ZCalculationThread worker(false, &owner);
        gated.CloseGate();
        worker.Start(&gated, &fixture.bundle, output.get());
        worker.AddJob(AppendRows, 0, 0, false, false);
        gated.WaitForEvaluation();
        for (uint32_t row = 1; row <= 10000; ++row)
            worker.AddJob(AppendRows, row, row, false, false);
        gated.OpenGate();
        Fixture::WaitUntilSettled(*output);
        jobs = owner.jobs - 1;
    }
    state.counters["burstJobs"] = jobs;
}
BENCHMARK(BM_BurstOfOneRowAppends)->Unit(benchmark::kMillisecond)->Iterations(5);

// An output data set on the stores a calculated column's output gets.
std::unique_ptr<ZDataSet> NewScoreOutput()
{
    return std::make_unique<ZDataSet>(QUuid::createUuid(), 1, 1, true, ZDataSet::TimeVariable,
                                      ZDataStorageFactory::CreateDataCache(1, 0, 1e-9, true, true),
                                      ZDataStorageFactory::CreateDataCache(1, 0, 1e-9, true, true), nullptr);
}

// The score column's production path over 10^6 rows: the worker takes the
// job, the parsed score expression reads the run bundle's rows in blocks, and
// the creating thread writes them into the output data set; timed from
// queueing the job to calculation-pending going clear.
void BM_ScoreColumnOverTheRunBundle(benchmark::State& state)
{
    const int rows = int(state.range(0));
    ScopedStagingFolder staging;
    std::unique_ptr<_ThreadWithMessageQueueQT> queue(_ThreadWithMessageQueueQT::Create());
    queue->AttachToThread(QThread::currentThread());
    const scorebench::Columns columns(rows);
    std::vector<double> scores;
    scorebench::HandScore(columns.first, columns.second, scores);
    scorebench::ScoreRun run(columns);
    scorebench::ParsedColumn expression(scorebench::kScore);
    if (!expression.IsReady()) {
        state.SkipWithError("the score did not parse");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ZDataSet> output = NewScoreOutput();
        CountingOwner owner;
        ZCalculationThread worker(false, &owner);
        state.ResumeTiming();
        worker.Start(&expression, run.bundle.get(), output.get());
        worker.QueueJobInChunks(AppendRows, 0, uint32_t(rows - 1), false, false);
        Fixture::WaitForHandBacks(*output);
        state.PauseTiming();
        // Every row, each equal to the hand loop's.
        bool same = output->GetDataCount() == uint32_t(rows);
        for (int row = 0; same && row < rows; row += 9973) {
            ZDataValue value;
            same = output->GetDataAtIndex(uint32_t(row), value) == ZData::DataError::NoError &&
                   std::fabs(value.ToDouble() - scores[std::size_t(row)]) <= 1e-9;
        }
        if (!same)
            state.SkipWithError("the score column differs from the hand loop's");
        worker.Stop();
        output.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ScoreColumnOverTheRunBundle)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The reference: the same score written by hand over the same arrays.
void BM_HandScoreLoop(benchmark::State& state)
{
    const scorebench::Columns columns(int(state.range(0)));
    std::vector<double> scores;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scorebench::HandScore(columns.first, columns.second, scores));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HandScoreLoop)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the output's stores take: the hand loop's scores, as the worker hands
// them over (row numbers and values), appended to a fresh output data set
// with one block write.
void BM_HandScoreLoopWrittenBack(benchmark::State& state)
{
    const int rows = int(state.range(0));
    ScopedStagingFolder staging;
    const scorebench::Columns columns(rows);
    std::vector<double> scores;
    QVector<ZDataValue> x(rows), y(rows);
    // Warm, as the worker's kept arrays are: the scores' memory written once
    // before the timing.
    scorebench::HandScore(columns.first, columns.second, scores);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ZDataSet> output = NewScoreOutput();
        state.ResumeTiming();
        scorebench::HandScore(columns.first, columns.second, scores);
        for (int i = 0; i < rows; ++i) {
            x[i] = ZDataValue(double(i));
            y[i] = ZDataValue(scores[std::size_t(i)]);
        }
        output->AppendValueArrays(x.constData(), y.constData(), uint32_t(rows), true);
        state.PauseTiming();
        if (output->GetDataCount() != uint32_t(rows))
            state.SkipWithError("rows missing");
        output.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_HandScoreLoopWrittenBack)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The output stores' block write alone: the hand loop's scores, made into
// the values the worker hands over before the timing, appended to a fresh
// output data set. What any path that keeps the column's records pays
// beside the hand loop's arithmetic.
void BM_ScoreOutputBlockWriteAlone(benchmark::State& state)
{
    const int rows = int(state.range(0));
    ScopedStagingFolder staging;
    const scorebench::Columns columns(rows);
    std::vector<double> scores;
    scorebench::HandScore(columns.first, columns.second, scores);
    QVector<ZDataValue> x(rows), y(rows);
    for (int i = 0; i < rows; ++i) {
        x[i] = ZDataValue(double(i));
        y[i] = ZDataValue(scores[std::size_t(i)]);
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ZDataSet> output = NewScoreOutput();
        state.ResumeTiming();
        output->AppendValueArrays(x.constData(), y.constData(), uint32_t(rows), true);
        state.PauseTiming();
        if (output->GetDataCount() != uint32_t(rows))
            state.SkipWithError("rows missing");
        output.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ScoreOutputBlockWriteAlone)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace
