// Log lines per second through the message output (one locked write and flush
// per line) beside an unflushed fwrite of the same bytes, the upper bound.
#include "Foundation/Process/ZMessageOutput.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

const QString& MessageText()
{
    static const QString text = QStringLiteral("ZDataSet::AppendSamples(int, const ZDataValue*) line 412: "
                                               "appended 64 samples to run 3 of column Position");
    return text;
}

// One file shared by all threads of a run, like the one standard error stream.
FILE* g_stream = nullptr;

void OpenStream(const benchmark::State& state)
{
    if (state.thread_index() == 0)
        g_stream = std::tmpfile();
}

void CloseStream(const benchmark::State& state)
{
    if (state.thread_index() == 0 && g_stream) {
        std::fclose(g_stream);
        g_stream = nullptr;
    }
}

void BM_MessageOutputLine(benchmark::State& state)
{
    for (auto _ : state)
        ZMessageOutput::WriteMessage(g_stream, QtDebugMsg, MessageText());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageOutputLine)
    ->Setup(OpenStream)
    ->Teardown(CloseStream)
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();

void BM_UnflushedFwriteLine(benchmark::State& state)
{
    const QByteArray line = ZMessageOutput::FormatLine(QtDebugMsg, MessageText());
    for (auto _ : state)
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), g_stream);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnflushedFwriteLine)
    ->Setup(OpenStream)
    ->Teardown(CloseStream)
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();

} // namespace
