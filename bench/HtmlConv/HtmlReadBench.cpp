// The HTML reader: TeskRead of a generated 1 MB page (paragraphs, headers,
// nested lists, inline formats, a small table) into the in-memory editor,
// beside QTextDocument::setHtml of the same page. Each run reports the peak
// resident memory its iterations reached (peak_rss_mb, the process's high
// water mark reset before the run; Linux).

#include "HtmlBenchPage.h"
#include "TeskGlobalMemory.h"
#include "TeskLibrary.h"
#include "ZHeadlessPrompt.h"
#include "ZKilnerDocumentModel.h"
#include "tesk.h"

#include <QByteArray>
#include <QFile>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Resets the process's peak resident size to its present size.
void ResetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

double PeakMemoryMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void BM_TeskReadIntoModel(benchmark::State& state)
{
    const QByteArray& page = HtmlBenchPage();
    ZKilnerDocumentModel model;
    ZHeadlessPrompt prompt;
    TeskLibrary& library = TeskLibrary::Instance();
    library.Attach(&model, &prompt);
    const TeskGlobalMemory::Handle block = TeskGlobalMemory::Alloc(page.size() + 1);
    std::memcpy(TeskGlobalMemory::Lock(block), page.constData(), size_t(page.size()));
    TeskGlobalMemory::Unlock(block);
    ResetPeakMemory();
    long lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const KilnerWnd wnd = model.CreateEditorWindow();
        TeskInitialize(wnd, 0);
        state.ResumeTiming();
        if (TeskRead(wnd, 1, nullptr, block, page.size(), nullptr) != 1)
            state.SkipWithError("the read failed");
        state.PauseTiming();
        lines = model.LineCount(wnd);
        library.ReleaseContextData(library.GetContext(wnd));
        model.DestroyWindow(wnd);
        model.ClearCalls();
        state.ResumeTiming();
    }
    state.counters["peak_rss_mb"] = PeakMemoryMb();
    state.counters["lines"] = double(lines);
    TeskGlobalMemory::Free(block);
    library.Wep();
    library.Attach(nullptr, nullptr);
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_TeskReadIntoModel)->Unit(benchmark::kMillisecond);

// Reference: Qt's own rich-text reader over the same page.
void BM_QTextDocumentSetHtml(benchmark::State& state)
{
    const QString page = QString::fromLatin1(HtmlBenchPage());
    ResetPeakMemory();
    int blocks = 0;
    for (auto _ : state) {
        QTextDocument document;
        document.setHtml(page);
        blocks = document.blockCount();
        benchmark::DoNotOptimize(blocks);
    }
    state.counters["peak_rss_mb"] = PeakMemoryMb();
    state.counters["blocks"] = blocks;
    state.SetBytesProcessed(state.iterations() * HtmlBenchPage().size());
}
BENCHMARK(BM_QTextDocumentSetHtml)->Unit(benchmark::kMillisecond);

} // namespace
