// The HTML writer: TeskWrite of the 1 MB page of the reader's benchmark,
// read once into the in-memory editor, to a memory block, beside
// QTextDocument::toHtml of the same page; and the second pass of a round
// trip (the writer's own output read and written again) beside the first.

#include "HtmlBenchPage.h"
#include "TeskGlobalMemory.h"
#include "TeskLibrary.h"
#include "ZHeadlessPrompt.h"
#include "ZKilnerDocumentModel.h"
#include "tesk.h"

#include <QByteArray>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// A library over an in-memory editor with one window read from html.
struct WriteBenchWindow
{
    explicit WriteBenchWindow(const QByteArray& html)
    {
        model.SetRecording(false);
        TeskLibrary::Instance().Attach(&model, &prompt);
        wnd = model.CreateEditorWindow();
        TeskInitialize(wnd, 0);
        const TeskGlobalMemory::Handle block = TeskGlobalMemory::Alloc(html.size() + 1);
        std::memcpy(TeskGlobalMemory::Lock(block), html.constData(), size_t(html.size()));
        TeskGlobalMemory::Unlock(block);
        read = TeskRead(wnd, 1, nullptr, block, html.size(), nullptr) == 1;
        TeskGlobalMemory::Free(block);
    }
    ~WriteBenchWindow()
    {
        TeskLibrary& library = TeskLibrary::Instance();
        library.ReleaseContextData(library.GetContext(wnd));
        model.DestroyWindow(wnd);
        library.Wep();
        library.Attach(nullptr, nullptr);
    }
    // The window's document as HTML; empty when the write failed.
    QByteArray Write() const
    {
        std::uintptr_t block = 0;
        int size = 0;
        if (TeskWrite(wnd, 1, nullptr, &block, &size, 0) != 1)
            return QByteArray();
        QByteArray html(TeskGlobalMemory::Lock(block), size);
        TeskGlobalMemory::Free(block);
        return html;
    }

    ZKilnerDocumentModel model;
    ZHeadlessPrompt prompt;
    KilnerWnd wnd = 0;
    bool read = false;
};

void WriteBenchRun(benchmark::State& state, const QByteArray& input)
{
    WriteBenchWindow window(input);
    if (!window.read) {
        state.SkipWithError("the read failed");
        return;
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray html = window.Write();
        if (html.isEmpty())
            state.SkipWithError("the write failed");
        bytes = html.size();
        benchmark::DoNotOptimize(html.constData());
    }
    state.counters["output_mb"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["lines"] = window.model.LineCount(window.wnd);
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_TeskWriteFromModel(benchmark::State& state)
{
    WriteBenchRun(state, HtmlBenchPage());
}
BENCHMARK(BM_TeskWriteFromModel)->Unit(benchmark::kMillisecond);

// The second pass of a round trip: the first pass's output read and written.
void BM_TeskWriteSecondPass(benchmark::State& state)
{
    QByteArray first;
    {
        WriteBenchWindow window(HtmlBenchPage());
        first = window.Write();
    }
    WriteBenchRun(state, first);
}
BENCHMARK(BM_TeskWriteSecondPass)->Unit(benchmark::kMillisecond);

// Reference: Qt's own rich-text writer over the same page.
void BM_QTextDocumentToHtml(benchmark::State& state)
{
    QTextDocument document;
    document.setHtml(QString::fromLatin1(HtmlBenchPage()));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QString html = document.toHtml();
        bytes = html.size();
        benchmark::DoNotOptimize(html.constData());
    }
    state.counters["output_mb"] = double(bytes) / (1024.0 * 1024.0);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_QTextDocumentToHtml)->Unit(benchmark::kMillisecond);

} // namespace
