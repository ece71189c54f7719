// Rows per second of the game's score expression over one game (200 rows) and
// over 10^6 rows, all rows at once (into arrays of values, as a calculated
// column keeps them, and into result records) and one row per call, beside a
// hand-written loop computing the same score (the floor) and muParser's bulk
// evaluation on one thread of the per-row part of the score (the running mean of the
// distance, which muParser has no function for, is computed beside it in the
// timed loop). And rows per second of the period of a flat signal, whose
// cycles never complete, at 10^3 to 10^5 rows. And smooth() over 10^6 rows,
// over blocks and one row per call.
//
// The columns are read from a source that holds them as arrays of doubles and
// flags words and answers a read of many rows with a copy of the doubles and
// a look at every flags word (copied too when one is not plain): the same
// bytes as the data store's own block reads (one copy of the stored records),
// and none of the test double's per-value splitting. It takes the hint to
// bring the next rows in ahead.
#include "Calculator/Evaluation/ICalcRowSource.h"
#include "Calculator/Evaluation/ZCalcEvalContext.h"
#include "Calculator/Evaluation/ZCalcEvaluator.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Tree/ZCalcLocalization.h"
#include "DataStore/Contracts/CalcRowValues.h"
#include "Foundation/Numerics/ZSmoothingFilter.h"
#include "fakes/FakeCalcNameScopes.h"
#include "fakes/FakeCalcRowSource.h"

#include <benchmark/benchmark.h>

#include <muParser.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const char* const kScore = "Position Score=inrange(0,1,(1-avg(abs([Position 1 (m)]-[Position, Ch X2 (m)]))))*"
                           "(1-avg(abs([Position 1 (m)]-[Position, Ch X2 (m)])))*100";

// Two position columns a player and a target drew, 0.2 m apart on average.
struct Columns
{
    explicit Columns(int rows)
    {
        for (int i = 0; i < rows; ++i) {
            target.push_back(1.0 + 0.5 * std::sin(i * 0.01));
            position.push_back(target.back() + 0.2 * std::cos(i * 0.37));
        }
    }
    std::vector<double> position;
    std::vector<double> target;
};

// Columns held as arrays of values and of flags words.
class ColumnRows : public ICalcRowSource
{
public:
    void AddColumn(const std::vector<double>& values)
    {
        m_values.push_back(values);
        m_flags.emplace_back(values.size(), uint32_t(ZDataValue::Real));
    }
    int GetValue(int column, int row, ZDataValue& value) const override
    {
        if (!Has(column) || row < 0 || std::size_t(row) >= m_values[std::size_t(column)].size())
            return 1;
        value = ZDataValue::FromRaw(m_flags[std::size_t(column)][std::size_t(row)],
                                    m_values[std::size_t(column)][std::size_t(row)]);
        return 0;
    }
    int GetValues(int column, int firstRow, int count, double* values, uint32_t* flags) const override
    {
        const int read = Readable(column, firstRow, count);
        if (read == 0)
            return 0;
        std::memcpy(values, m_values[std::size_t(column)].data() + firstRow,
                    std::size_t(read) * sizeof(double));
        std::memcpy(flags, m_flags[std::size_t(column)].data() + firstRow,
                    std::size_t(read) * sizeof(uint32_t));
        return read;
    }
    // The values, and the flags words only when one is not plain: the same
    // bytes read as GetValues.
    int GetPlainValues(int column, int firstRow, int count, double* values, uint32_t* flags,
                       bool& plain) const override
    {
        plain = false;
        const int read = Readable(column, firstRow, count);
        if (read == 0)
            return 0;
        std::memcpy(values, m_values[std::size_t(column)].data() + firstRow,
                    std::size_t(read) * sizeof(double));
        const uint32_t* heldFlags = m_flags[std::size_t(column)].data() + firstRow;
        uint32_t other = 0;
        for (int i = 0; i < read; ++i)
            other |= heldFlags[i] ^ uint32_t(ZDataValue::Real);
        plain = other == 0;
        if (!plain)
            std::memcpy(flags, heldFlags, std::size_t(read) * sizeof(uint32_t));
        return read;
    }
    // Asks for the lines of the rows to come, values and flags words.
    bool ReadAhead(int column, int firstRow, int count) const override
    {
        if (!Has(column) || firstRow < 0 || count <= 0)
            return false;
        const std::vector<double>& held = m_values[std::size_t(column)];
        if (std::size_t(firstRow) >= held.size())
            return false;
        const std::size_t end = std::min(held.size(), std::size_t(firstRow) + std::size_t(count));
        const uint32_t* heldFlags = m_flags[std::size_t(column)].data();
        for (std::size_t i = std::size_t(firstRow); i < end; i += 64 / sizeof(double))
            __builtin_prefetch(held.data() + i);
        for (std::size_t i = std::size_t(firstRow); i < end; i += 64 / sizeof(uint32_t))
            __builtin_prefetch(heldFlags + i);
        return true;
    }
    int GetRowCount() const override { return m_values.empty() ? 0 : int(m_values.front().size()); }

private:
    bool Has(int column) const { return column >= 0 && std::size_t(column) < m_values.size(); }
    // How many of count rows from firstRow the column holds.
    int Readable(int column, int firstRow, int count) const
    {
        if (!Has(column) || firstRow < 0 || count <= 0)
            return 0;
        const int held = int(m_values[std::size_t(column)].size());
        return firstRow < held ? std::min(count, held - firstRow) : 0;
    }
    std::vector<std::vector<double>> m_values;
    std::vector<std::vector<uint32_t>> m_flags;
};

// A parsed, checked and bound expression over columns of the row source.
class Calculation
{
public:
    static constexpr int kPiece = 4096;

    Calculation(const char* text,
                const std::vector<std::pair<QByteArray, const std::vector<double>*>>& columns)
    {
        m_scopes.Scope(1);
        for (const auto& column : columns) {
            FakeCalcNameScopes::Source source;
            source.defaultUnit = 1280;
            source.units.insert("m", 1280);
            CalcSymbol* symbol = m_scopes.AddSource(column.first, CalcSymbolKind::SensorColumn, source);
            // The test double binds the references; the columns are read
            // from the arrays, at the same column numbers.
            m_rows.AddColumn(symbol, *column.second);
            m_columns.AddColumn(*column.second);
        }
        m_parser.SetNameScopes(&m_scopes);
        m_parser.RegisterBuiltInFunctions(ZCalcLocalization());
        m_parser.SetCurrentScope(1);
        m_parser.Parse(QByteArray(text), false);
        m_expression.reset(m_parser.TakeCurrentExpression());
        m_ready = m_expression && m_expression->GetCheckResult().status == 0 &&
                  m_rows.Bind(m_expression->GetMeasurements(), m_bindings);
    }
    bool IsReady() const { return m_ready; }
    // Every row in order, asked for many at a time as a calculation job asks
    // for them (pieces of kPiece rows into one set of arrays, x as well); the
    // last row's result.
    ZCalcEvalResult Column()
    {
        const int rows = m_columns.GetRowCount();
        m_status.resize(std::size_t(kPiece));
        m_y.resize(std::size_t(kPiece));
        m_yFlags.resize(std::size_t(kPiece));
        m_x.resize(std::size_t(kPiece));
        m_xFlags.resize(std::size_t(kPiece));
        const CalcRowValues values{m_status.data(), m_y.data(), m_yFlags.data(), m_x.data(), m_xFlags.data()};
        CalcNode* root = m_expression->GetRoot();
        int piece = 0;
        for (int row = 0; row < rows; row += piece) {
            piece = std::min(kPiece, rows - row);
            if (m_evaluator.EvaluateRows(root, m_run, row, piece, -1, &m_bindings, &m_columns, values) !=
                piece)
                return ZCalcEvalResult{CalcEvalStatus::PrerequisiteFailed, {}, {}};
        }
        const std::size_t last = std::size_t(piece - 1);
        return ZCalcEvalResult{m_status[last], ZDataValue::FromRaw(m_xFlags[last], m_x[last]),
                               ZDataValue::FromRaw(m_yFlags[last], m_y[last])};
    }
    // The same into a result record per row.
    ZCalcEvalResult ColumnRecords()
    {
        const int rows = m_columns.GetRowCount();
        m_results.resize(std::size_t(kPiece));
        CalcNode* root = m_expression->GetRoot();
        int piece = 0;
        for (int row = 0; row < rows; row += piece) {
            piece = std::min(kPiece, rows - row);
            if (m_evaluator.EvaluateRows(root, m_run, row, piece, -1, &m_bindings, &m_columns,
                                         m_results.data()) != piece)
                return ZCalcEvalResult{CalcEvalStatus::PrerequisiteFailed, {}, {}};
        }
        return m_results[std::size_t(piece - 1)];
    }
    // The same rows asked for one at a time.
    ZCalcEvalResult ColumnRowByRow()
    {
        ZCalcEvalResult result;
        const int rows = m_columns.GetRowCount();
        CalcNode* root = m_expression->GetRoot();
        for (int row = 0; row < rows; ++row)
            result = m_evaluator.EvaluateAtRow(root, m_run, row, -1, &m_bindings, &m_columns);
        return result;
    }

private:
    FakeCalcNameScopes m_scopes;
    ZCalcParser m_parser;
    std::unique_ptr<ZCalcExpression> m_expression;
    FakeCalcRowSource m_rows;
    ColumnRows m_columns;
    CalcBindingList m_bindings;
    ZCalcEvaluator m_evaluator;
    QUuid m_run = QUuid::createUuid();
    std::vector<ZCalcEvalResult> m_results;
    std::vector<quint8> m_status;
    std::vector<double> m_y;
    std::vector<uint32_t> m_yFlags;
    std::vector<double> m_x;
    std::vector<uint32_t> m_xFlags;
    bool m_ready = false;
};

// The score of the last row, by hand.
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

enum class Asked
{
    Values,
    Records,
    RowByRow
};

template <Asked kAsked> void CalcScore(benchmark::State& state)
{
    const Columns columns(int(state.range(0)));
    Calculation calculation(kScore,
                            {{"[Position 1]", &columns.position}, {"[Position, Ch X2]", &columns.target}});
    if (!calculation.IsReady()) {
        state.SkipWithError("the score did not parse");
        return;
    }
    const double expected = HandScore(columns.position, columns.target);
    for (auto _ : state) {
        const ZCalcEvalResult result = kAsked == Asked::Values    ? calculation.Column()
                                       : kAsked == Asked::Records ? calculation.ColumnRecords()
                                                                  : calculation.ColumnRowByRow();
        if (result.status != 0 || std::fabs(result.y.GetRawValue() - expected) > 1e-9) {
            state.SkipWithError("the score differs from the hand loop's");
            break;
        }
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(state.iterations()) * double(state.range(0)), benchmark::Counter::kIsRate);
}

// The score's column as a calculated column computes it: all rows at once,
// into arrays of values.
void BM_CalcScore(benchmark::State& state)
{
    CalcScore<Asked::Values>(state);
}
BENCHMARK(BM_CalcScore)->Arg(200)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The same rows into a result record per row.
void BM_CalcScoreRecords(benchmark::State& state)
{
    CalcScore<Asked::Records>(state);
}
BENCHMARK(BM_CalcScoreRecords)->Arg(200)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The same column one row per call, walking the tree for each row.
void BM_CalcScoreRowByRow(benchmark::State& state)
{
    CalcScore<Asked::RowByRow>(state);
}
BENCHMARK(BM_CalcScoreRowByRow)->Arg(200)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_HandScoreFloor(benchmark::State& state)
{
    const Columns columns(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(HandScore(columns.position, columns.target));
    state.counters["rows/s"] =
        benchmark::Counter(double(state.iterations()) * double(state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HandScoreFloor)->Arg(200)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_MuParserBulkScoreReference(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const Columns columns(rows);
    std::vector<double> mean(std::size_t(rows), 0.0);
    std::vector<double> results(std::size_t(rows), 0.0);
    // One thread: muParser's bulk loop runs on OpenMP threads, which the
    // benchmark's timer of the main thread would not count.
    omp_set_num_threads(1);
    mu::Parser parser;
    try {
        parser.DefineVar("m", mean.data());
        parser.SetExpr("((1-m)>=0 && (1-m)<=1)*(1-m)*100");
        for (auto _ : state) {
            double sum = 0.0;
            for (int i = 0; i < rows; ++i) {
                sum += std::fabs(columns.position[std::size_t(i)] - columns.target[std::size_t(i)]);
                mean[std::size_t(i)] = sum / double(i + 1);
            }
            parser.Eval(results.data(), rows);
            benchmark::DoNotOptimize(results.data());
        }
    } catch (const mu::Parser::exception_type& error) {
        state.SkipWithError(error.GetMsg().c_str());
        return;
    }
    if (std::fabs(results.back() - HandScore(columns.position, columns.target)) > 1e-9)
        state.SkipWithError("muParser's score differs from the hand loop's");
    state.counters["rows/s"] =
        benchmark::Counter(double(state.iterations()) * double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MuParserBulkScoreReference)->Arg(200)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// A flat signal: no cycle ever completes, so every row is held and looked at.
void BM_CalcPeriodOfFlatRows(benchmark::State& state)
{
    const std::vector<double> flat(std::size_t(state.range(0)), 1.0);
    Calculation calculation("period(10, 10, 0, [Signal])", {{"[Signal]", &flat}});
    if (!calculation.IsReady()) {
        state.SkipWithError("the period did not parse");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(calculation.Column());
    state.counters["rows/s"] =
        benchmark::Counter(double(state.iterations()) * double(state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CalcPeriodOfFlatRows)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A steady wave for comparison: its cycles complete and are measured.
void BM_CalcPeriodOfAWave(benchmark::State& state)
{
    std::vector<double> wave;
    for (int i = 0; i < state.range(0); ++i)
        wave.push_back(std::sin(2.0 * M_PI * (i + 0.3) / 50.0));
    Calculation calculation("period(10, 10, 0, [Signal])", {{"[Signal]", &wave}});
    if (!calculation.IsReady()) {
        state.SkipWithError("the period did not parse");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(calculation.Column());
    state.counters["rows/s"] =
        benchmark::Counter(double(state.iterations()) * double(state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CalcPeriodOfAWave)->Arg(100000)->Unit(benchmark::kMillisecond);

// sqrt(x^2+y^2) over the same arrays: squares multiply, the rest runs in the
// block loops.
void BM_CalcHypot(benchmark::State& state)
{
    const Columns columns(int(state.range(0)));
    Calculation calculation("sqrt([Position 1 (m)]^2+[Position, Ch X2 (m)]^2)",
                            {{"[Position 1]", &columns.position}, {"[Position, Ch X2]", &columns.target}});
    if (!calculation.IsReady()) {
        state.SkipWithError("the expression did not parse");
        return;
    }
    const double a = columns.position.back();
    const double b = columns.target.back();
    const double expected = std::sqrt(a * a + b * b);
    for (auto _ : state) {
        const ZCalcEvalResult result = calculation.Column();
        if (result.status != 0 || result.y.GetRawValue() != expected) {
            state.SkipWithError("the value differs from the hand loop's");
            break;
        }
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(state.iterations()) * double(state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CalcHypot)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// smooth(w, x) over blocks of rows: the block reads the column and computes
// the argument, the smoothing walks only the rows its windows reach beyond
// each block; beside it the same rows one per call, as the evaluation ran
// them before smoothing took blocks. Both are checked against the filter
// smoothing the whole column.
template <bool kBlocks> void CalcSmooth(benchmark::State& state)
{
    const int window = int(state.range(1));
    const Columns columns(int(state.range(0)));
    const QByteArray text = "smooth(" + QByteArray::number(window) + ", [Position 1 (m)])";
    Calculation calculation(text.constData(), {{"[Position 1]", &columns.position}});
    if (!calculation.IsReady()) {
        state.SkipWithError("the expression did not parse");
        return;
    }
    ZSmoothingFilter filter;
    filter.SetLengthAndMode(window | 1, 1);
    std::vector<double> smoothed(columns.position.size());
    filter.SmoothColumn(columns.position.data(), int(columns.position.size()), smoothed.data());
    for (auto _ : state) {
        const ZCalcEvalResult result = kBlocks ? calculation.Column() : calculation.ColumnRowByRow();
        if (result.status != 0 || std::fabs(result.y.GetRawValue() - smoothed.back()) > 1e-9) {
            state.SkipWithError("the smoothed value differs from the filter's");
            break;
        }
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(state.iterations()) * double(state.range(0)), benchmark::Counter::kIsRate);
}

void BM_CalcSmooth(benchmark::State& state)
{
    CalcSmooth<true>(state);
}
BENCHMARK(BM_CalcSmooth)->Args({1000000, 5})->Args({1000000, 51})->Unit(benchmark::kMillisecond);

void BM_CalcSmoothRowByRow(benchmark::State& state)
{
    CalcSmooth<false>(state);
}
BENCHMARK(BM_CalcSmoothRowByRow)->Args({1000000, 5})->Args({1000000, 51})->Unit(benchmark::kMillisecond);

} // namespace
