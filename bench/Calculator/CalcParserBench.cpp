// Parses per second of a 20-token and a 2 kB expression, from text to a
// checked tree with its white space measured (and the diagnosis of a failed
// text), beside muParser turning the same texts into its byte code. muParser
// only stores the text in SetExpr and parses it at the first Eval, so its
// figure is SetExpr followed by one Eval.
#include "CalcTexts.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Tree/ZCalcLocalization.h"

#include <benchmark/benchmark.h>

#include <muParser.h>

#include <deque>
#include <string>

namespace {

void ParseWithCalculator(benchmark::State& state, const QByteArray& text)
{
    ZCalcParser parser;
    parser.RegisterBuiltInFunctions(ZCalcLocalization());
    for (auto _ : state) {
        parser.Reset();
        parser.Parse(text, false);
        // Names are not defined: the check accepts the text with status 1.
        if (parser.GetStatus() != 1) {
            state.SkipWithError("the calculator refused the text");
            break;
        }
        benchmark::DoNotOptimize(parser.GetCurrentExpression());
    }
    state.counters["parses/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Variables of any name, made when muParser first meets them.
double* MakeVariable(const char* name, void* storage)
{
    (void)name;
    auto* values = static_cast<std::deque<double>*>(storage);
    values->push_back(1.5);
    return &values->back();
}

void ParseWithMuParser(benchmark::State& state, const QByteArray& text)
{
    std::deque<double> variables;
    mu::Parser parser;
    parser.SetVarFactory(MakeVariable, &variables);
    const std::string expression = text.toStdString();
    try {
        for (auto _ : state) {
            parser.SetExpr(expression);
            benchmark::DoNotOptimize(parser.Eval());
        }
    } catch (const mu::Parser::exception_type& error) {
        state.SkipWithError(error.GetMsg().c_str());
    }
    state.counters["parses/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CalcParseShort(benchmark::State& state)
{
    ParseWithCalculator(state, calcbench::ShortExpression());
}
BENCHMARK(BM_CalcParseShort)->Unit(benchmark::kMicrosecond);

void BM_MuParserShortReference(benchmark::State& state)
{
    ParseWithMuParser(state, calcbench::ShortExpression());
}
BENCHMARK(BM_MuParserShortReference)->Unit(benchmark::kMicrosecond);

void BM_CalcParseLong(benchmark::State& state)
{
    ParseWithCalculator(state, calcbench::LongExpression());
}
BENCHMARK(BM_CalcParseLong)->Unit(benchmark::kMicrosecond);

void BM_MuParserLongReference(benchmark::State& state)
{
    ParseWithMuParser(state, calcbench::LongExpression());
}
BENCHMARK(BM_MuParserLongReference)->Unit(benchmark::kMicrosecond);

// A text that fails: the parse, the tokenize pass and the diagnosis together.
void BM_CalcParseLongFailed(benchmark::State& state)
{
    const QByteArray text = calcbench::LongExpression() + "*";
    ZCalcParser parser;
    parser.RegisterBuiltInFunctions(ZCalcLocalization());
    for (auto _ : state) {
        parser.Reset();
        parser.Parse(text, false);
        benchmark::DoNotOptimize(parser.GetStatus());
    }
    state.counters["parses/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CalcParseLongFailed)->Unit(benchmark::kMicrosecond);

} // namespace
