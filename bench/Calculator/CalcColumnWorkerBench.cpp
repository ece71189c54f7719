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
#include "Calculator/CalcSemanticCheck.h"
#include "Calculator/ICalcRowSource.h"
#include "Calculator/ZCalcExpression.h"
#include "Calculator/ZCalcLocalization.h"
#include "Calculator/ZCalcParser.h"
#include "DataBundles/ZDataBundlenD.h"
#include "DataSources/ICalculationThreadOwner.h"
#include "DataSources/ZCalculationThread.h"
#include "DataSources/ZDataMeasurementWithInterface.h"
#include "DataStore/Contracts/CalcPoint.h"
#include "DataStore/Contracts/CalcRowValues.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Storage/ZDataCache.h"
#include "Foundation/_ThreadWithMessageQueueQT.h"
#include "fakes/FakeCalcNameScopes.h"
#include "fakes/FakeCalcRowSource.h"
#include "fakes/ScopedStagingFolder.h"
#include "fakes/ScriptedCalculationExpression.h"

#include <benchmark/benchmark.h>
#include <muParser.h>
#include <omp.h>

#include <QCoreApplication>
#include <QThread>

#include <cmath>
#include <memory>
#include <vector>

namespace {

const char* const kScore = "Position Score=inrange(0,1,(1-avg(abs([Position 1 (m)]-[Position, Ch X2 (m)]))))*"
                           "(1-avg(abs([Position 1 (m)]-[Position, Ch X2 (m)])))*100";
const char* const kHypot = "sqrt([Position 1 (m)]^2+[Position, Ch X2 (m)]^2)";

struct Columns
{
    explicit Columns(int rows)
    {
        for (int i = 0; i < rows; ++i) {
            first.push_back(1.0 + 0.5 * std::sin(i * 0.01));
            second.push_back(first.back() + 0.2 * std::cos(i * 0.37));
        }
    }
    std::vector<double> first;
    std::vector<double> second;
};

double HandScore(const std::vector<double>& position, const std::vector<double>& target)
{
    double sum = 0.0;
    double score = 0.0;
    for (std::size_t i = 0; i < position.size(); ++i) {
        sum += std::fabs(position[i] - target[i]);
        const double remaining = 1.0 - sum / double(i + 1);
        const double inside = (remaining < -1e-9 || remaining > 1.0 + 1e-9) ? 0.0 : 1.0;
        score = inside * remaining * 100.0;
        benchmark::DoNotOptimize(score);
    }
    return score;
}

// The parsed expression as the worker sees a document line: the three
// evaluation calls forwarded to it.
class ParsedColumn : public ScriptedCalculationExpression
{
public:
    explicit ParsedColumn(const char* text)
    {
        m_scopes.Scope(1);
        for (const char* name : {"[Position 1]", "[Position, Ch X2]"}) {
            FakeCalcNameScopes::Source source;
            source.defaultUnit = 1280;
            source.units.insert("m", 1280);
            CalcSymbol* symbol = m_scopes.AddSource(name, CalcSymbolKind::SensorColumn, source);
            // Bound in the order of the bundle's inputs.
            m_binder.AddColumn(symbol, std::vector<double>());
        }
        m_parser.SetNameScopes(&m_scopes);
        m_parser.RegisterBuiltInFunctions(ZCalcLocalization());
        m_parser.SetCurrentScope(1);
        m_parser.Parse(QByteArray(text), false);
        m_expression.reset(m_parser.TakeCurrentExpression());
        if (!m_expression)
            return;
        // Checked for evaluation, as a line is when it binds: the expression
        // makes its evaluator.
        CalcSemanticCheck check(&m_scopes);
        check.SetAllowMeasurements(true);
        m_expression->Check(check, nullptr, nullptr, true);
        CalcBindingList bindings;
        m_ready = m_expression->GetCheckResult().status == 0 &&
                  m_binder.Bind(m_expression->GetMeasurements(), bindings);
        if (m_ready)
            m_expression->SetBindings(bindings);
    }
    bool IsReady() const { return m_ready; }

    int EvaluateAt(const QUuid& run, int row, const ICalcRowSource* rows, bool useRowNumber,
                   CalcPoint& point) override
    {
        return m_expression->EvaluateAt(run, row, rows, useRowNumber, point);
    }
    int EvaluateRows(const QUuid& run, int firstRow, int count, const ICalcRowSource* rows, bool useRowNumber,
                     int* codes, CalcPoint* points) override
    {
        return m_expression->EvaluateRows(run, firstRow, count, rows, useRowNumber, codes, points);
    }
    int EvaluateRowValues(const QUuid& run, int firstRow, int count, const ICalcRowSource* rows,
                          bool useRowNumber, const CalcRowValues& values) override
    {
        return m_expression->EvaluateRowValues(run, firstRow, count, rows, useRowNumber, values);
    }

private:
    FakeCalcNameScopes m_scopes;
    FakeCalcRowSource m_binder;
    ZCalcParser m_parser;
    std::unique_ptr<ZCalcExpression> m_expression;
    bool m_ready = false;
};

class SilentOwner : public ICalculationThreadOwner
{
public:
    bool OnCalculatedRowsApplied(ZDataSet*, uint32_t, uint32_t) override { return false; }
};

class PositionColumn : public ZDataMeasurementWithInterface<ZData::IDataMeasurement>
{
public:
    PositionColumn() : ZDataMeasurementWithInterface(QUuid::createUuid()) {}
    ~PositionColumn() override { AnnounceDestruction(); }
    int32_t GetDataSourceType() const override { return 1000; }
    int32_t GetSourceClass() const override { return 1; }
    int32_t GetSourceState() const override { return 1; }
    bool CanSetCustomUnit() const override { return false; }
    bool CanSetGenericType() const override { return false; }
    bool CanSetUnit() const override { return false; }
    bool GetDataSetsTrackRuns() const override { return true; }
    bool IsCalculated() const override { return false; }
    int32_t GetMeasurementDataType() const override { return 1; }
};

// A column of the repository holding the values as the run; its token.
ZDataToken AddColumn(const QUuid& run, const std::vector<double>& values)
{
    auto column = std::make_unique<PositionColumn>();
    auto times = std::make_unique<ZDataCache>(true);
    auto samples = std::make_unique<ZDataCache>(true);
    times->Reserve(uint32_t(values.size()));
    samples->Reserve(uint32_t(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        times->AppendValue(ZDataValue(double(i) / 10.0));
        samples->AppendValue(ZDataValue(values[i]));
    }
    column->AddDataSet(std::make_unique<ZDataSet>(run, 1, 1, false, ZDataSet::TimeVariable, std::move(times),
                                                  std::move(samples), column.get()));
    const QUuid euid = column->GetEUID();
    ZDataRepository::Instance()->AddDataSource(std::move(column));
    return ZDataRepository::Instance()->MakeToken(euid, run);
}

// The column's rows through the worker into a fresh output data set; the
// output's last value, or NaN when rows are missing.
void ColumnThroughTheWorker(benchmark::State& state, const char* text, double expectedLast)
{
    const int rows = int(state.range(0));
    ScopedStagingFolder staging;
    std::unique_ptr<_ThreadWithMessageQueueQT> queue(_ThreadWithMessageQueueQT::Create());
    queue->AttachToThread(QThread::currentThread());
    const Columns columns(rows);
    // The repository goes after the bundle that reads its columns.
    struct RepositoryScope
    {
        RepositoryScope() { ZDataRepository::CreateInstance(); }
        ~RepositoryScope() { ZDataRepository::DestroyInstance(); }
    } repository;
    const QUuid run = QUuid::createUuid();
    const ZDataToken first = AddColumn(run, columns.first);
    const ZDataToken second = AddColumn(run, columns.second);
    ZDataBundlenD bundle(nullptr);
    bundle.StopUpdates();
    bundle.AddInput(first);
    bundle.AddInput(second);
    bundle.SetAlignmentMode(1);
    bundle.EndInputs();
    bundle.FlushAlignment();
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
        while (output->IsCalculationPending())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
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
    ColumnThroughTheWorker(state, kScore, HandScore(columns.first, columns.second));
}
BENCHMARK(BM_CalcColumnScoreThroughTheWorker)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CalcColumnHypotThroughTheWorker(benchmark::State& state)
{
    const Columns columns(int(state.range(0)));
    ColumnThroughTheWorker(state, kHypot,
                           std::sqrt(columns.first.back() * columns.first.back() +
                                     columns.second.back() * columns.second.back()));
}
BENCHMARK(BM_CalcColumnHypotThroughTheWorker)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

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
