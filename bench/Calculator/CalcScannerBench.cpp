// Tokens per second of the calculator's scanner over a 2 kB expression, beside
// splitting the same text on blanks with QString.
#include "CalcTexts.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Parsing/ZCalcScanner.h"
#include "Calculator/Tree/ZCalcLocalization.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

namespace {

// The long text with a blank between its terms, so that splitting on blanks
// has pieces to make.
QByteArray SpacedText()
{
    QByteArray text = calcbench::LongExpression();
    text.replace('+', " + ");
    return text + '\n';
}

void BM_CalcScannerTokens(benchmark::State& state)
{
    const QByteArray text = SpacedText();
    ZCalcParser parser;
    parser.RegisterBuiltInFunctions(ZCalcLocalization());
    qint64 tokens = 0;
    for (auto _ : state) {
        parser.Reset();
        ZCalcScanner scanner(text, parser);
        CalcTokenValue value;
        CalcLocation location;
        while (scanner.Next(value, location) != 0)
            ++tokens;
        benchmark::DoNotOptimize(value);
    }
    state.counters["tokens/s"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_CalcScannerTokens)->Unit(benchmark::kMicrosecond);

void BM_QStringSplitOnBlanksReference(benchmark::State& state)
{
    const QByteArray text = SpacedText();
    qint64 pieces = 0;
    for (auto _ : state) {
        const QStringList parts = QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        pieces += parts.size();
        benchmark::DoNotOptimize(parts.constFirst());
    }
    state.counters["pieces/s"] = benchmark::Counter(double(pieces), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_QStringSplitOnBlanksReference)->Unit(benchmark::kMicrosecond);

} // namespace
