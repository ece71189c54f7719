// A calculated column's whole path over 10^6 rows: the worker thread takes
// the job, asks the parsed expression for the rows in pieces (the evaluator's
// blocks), reads the two input data sets through the bundle's row source
// (their block reads), hands the values back to the creating thread and
// writes them into the output data set; timed from queueing the job to the
// output's calculation-pending flag going clear. Beside it, in the same run:
// a hand-written loop over the same arrays, and muParser's bulk evaluation on
// one thread (its OpenMP loop otherwise runs on every core while the
// benchmark counts the main thread only). For the game's score and for
// sqrt(x^2+y^2).
//
// The run bundle is the program's many-input bundle over two columns of the
// repository, lined up by index; the expression reaches the worker through a
// forwarder of the three evaluation calls, as a document line
// (ZCalcScopedExpression) forwards them to its parsed expression.
#include "Calculator/Checks/CalcSemanticCheck.h"
#include "Calculator/Evaluation/ICalcRowSource.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Tree/ZCalcLocalization.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "DataBundles/ZDataBundlenD.h"
#include "DataSources/Calculated/ICalculationThreadOwner.h"
#include "DataSources/Calculated/ZCalculationThread.h"
#include "DataSources/Bases/ZDataMeasurementWithInterface.h"
#include "DataStore/Contracts/CalcPoint.h"
#include "DataStore/Contracts/CalcRowValues.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Storage/ZDataCache.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "fakes/FakeCalcNameScopes.h"
#include "fakes/FakeCalcRowSource.h"
#include "fakes/ScopedStagingFolder.h"
#include "fakes/ScriptedCalculationExpression.h"
#include "Shared/ScoreColumnRun.h"

#include <benchmark/benchmark.h>
#include <muParser.h>
#include <omp.h>

#include <QCoreApplication>
#include <QThread>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using scorebench::Columns;
using scorebench::ParsedColumn;

const char* const kHypot = "sqrt([Position 1 (m)]^2+[Position, Ch X2 (m)]^2)";

class SilentOwner : public ICalculationThreadOwner
{
public:
    bool OnCalculatedRowsApplied(ZDataSet*, uint32_t, uint32_t) override { return false; }
};

// The column's rows through the worker into a fresh output data set; the
// output's last value, or NaN when rows are missing.
void ColumnThroughTheWorker(benchmark::State& state, const char* text, double expectedLast)
{
    const int rows = int(state.range(0));
    ScopedStagingFolder staging;
    std::unique_ptr<_ThreadWithMessageQueueQT> queue(_ThreadWithMessageQueueQT::Create());
    queue->AttachToThread(QThread::currentThread());
    const Columns columns(rows);
    scorebench::ScoreRun run(columns);
    ZDataBundlenD& bundle = *run.bundle;
    ParsedColumn expression(text);
    if (!expression.IsReady()) {
        state.SkipWithError("the expression did not parse");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto output = std::make_unique<ZDataSet>(QUuid::createUuid(), 1, 1, true, ZDataSet::TimeVariable,
                                                 std::make_unique<ZDataCache>(true),
                                                 std::make_unique<ZDataCache>(true), nullptr);
        SilentOwner owner;
        ZCalculationThread worker(false, &owner);
        state.ResumeTiming();
        worker.Start(&expression, &bundle, output.get());
        worker.QueueJobInChunks(AppendRows, 0, uint32_t(rows - 1), false, false);
        // Asleep until a hand-back arrives, as the program's event loop waits.
        while (output->IsCalculationPending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        ZDataValue last;
        if (output->GetDataCount() != uint32_t(rows) ||
            output->GetLastData(last) != ZData::DataError::NoError ||
            std::fabs(last.ToDouble() - expectedLast) > 1e-9 * std::max(1.0, std::fabs(expectedLast)))
            state.SkipWithError("the column's values differ from the hand loop's");
        worker.Stop();
        output.reset();
        state.ResumeTiming();
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(state.iterations()) * double(rows), benchmark::Counter::kIsRate);
}

void BM_CalcColumnScoreThroughTheWorker(benchmark::State& state)
{
    const Columns columns(int(state.range(0)));
    std::vector<double> scores;
    ColumnThroughTheWorker(state, scorebench::kScore, scorebench::HandScore(columns.first, columns.second, scores));
}
BENCHMARK(BM_CalcColumnScoreThroughTheWorker)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_CalcColumnHypotThroughTheWorker(benchmark::State& state)
{
    const Columns columns(int(state.range(0)));
    ColumnThroughTheWorker(state, kHypot,
                           std::sqrt(columns.first.back() * columns.first.back() +
                                     columns.second.back() * columns.second.back()));
}
BENCHMARK(BM_CalcColumnHypotThroughTheWorker)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_HandHypotFloor(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const Columns columns(rows);
    std::vector<double> out(std::size_t(rows), 0.0);
    for (auto _ : state) {
        for (int i = 0; i < rows; ++i) {
            const double a = columns.first[std::size_t(i)];
            const double b = columns.second[std::size_t(i)];
            out[std::size_t(i)] = std::sqrt(a * a + b * b);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(state.iterations()) * double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HandHypotFloor)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_MuParserBulkHypotReference(benchmark::State& state)
{
    const int rows = int(state.range(0));
    Columns columns(rows);
    std::vector<double> results(std::size_t(rows), 0.0);
    // One thread, as the calculator computes one column.
    omp_set_num_threads(1);
    mu::Parser parser;
    try {
        parser.DefineVar("a", columns.first.data());
        parser.DefineVar("b", columns.second.data());
        parser.SetExpr("sqrt(a^2+b^2)");
        for (auto _ : state) {
            parser.Eval(results.data(), rows);
            benchmark::DoNotOptimize(results.data());
        }
    } catch (const mu::Parser::exception_type& error) {
        state.SkipWithError(error.GetMsg().c_str());
        return;
    }
    const double a = columns.first.back();
    const double b = columns.second.back();
    if (std::fabs(results.back() - std::sqrt(a * a + b * b)) > 1e-12)
        state.SkipWithError("muParser's value differs from the hand loop's");
    state.counters["rows/s"] =
        benchmark::Counter(double(state.iterations()) * double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MuParserBulkHypotReference)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace
