// Tables in and out: TeskRead of a 100 × 20 table and of ten tables nested
// 19 deep into the in-memory editor, and their write through the table
// writer (with a plain text walk of the lines), beside QTextDocument's
// setHtml and toHtml of the same markup.

#include "HtmlWriteState.h"
#include "TeskContext.h"
#include "TeskGlobalMemory.h"
#include "TeskHtmlSink.h"
#include "TeskLibrary.h"
#include "TeskTableWriter.h"
#include "ZHeadlessPrompt.h"
#include "ZKilnerDocumentModel.h"
#include "tesk.h"

#include <QByteArray>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

// Makes 100 rows of 20 cells, 2000 in all, whose texts run from r0c0 to r99c19.
QByteArray WideTable()
{
    QByteArray html = "<table border=1 cellpadding=2>";
    for (int r = 0; r < 100; ++r) {
        html += "<tr>";
        for (int c = 0; c < 20; ++c)
            html += "<td>r" + QByteArray::number(r) + "c" + QByteArray::number(c) + "</td>";
        html += "</tr>\n";
    }
    return html + "</table>";
}

QByteArray DeepTables()
{
    QByteArray html;
    for (int t = 0; t < 10; ++t) {
        // Each level leaves its cell open, so the next table starts inside it; the innermost text
        // is "level 18", and the second loop then closes all 19 from the inside out.
        for (int i = 0; i < 19; ++i)
            html += "<table><tr><td>level " + QByteArray::number(i) + " ";
        for (int i = 0; i < 19; ++i)
            html += "</td></tr></table>";
        html += "\n";
    }
    return html;
}

const QByteArray& Markup(int which)
{
    // Both texts are built on the first call, whichever is asked for, and stay in place
    // afterwards, so callers may hold the reference through their timed loops.
    static const QByteArray wide = WideTable();
    static const QByteArray deep = DeepTables();
    return which == 0 ? wide : deep;
}

// A window of the in-memory editor holding the read markup.
class TableBenchWindow
{
public:
    TableBenchWindow()
    {
        TeskLibrary::Instance().Attach(&model, &prompt);
        model.SetRecording(false);
    }
    // Members are destroyed only after this body has run, so the library is detached while the
    // model and prompt still exist.
    ~TableBenchWindow()
    {
        TeskLibrary::Instance().Wep();
        TeskLibrary::Instance().Attach(nullptr, nullptr);
    }
    // Copies the markup into a global memory block that lives only for the read; the caller owns
    // the returned window and gives it back through Close.
    KilnerWnd Read(const QByteArray& html)
    {
        const KilnerWnd wnd = model.CreateEditorWindow();
        TeskInitialize(wnd, 0);
        const TeskGlobalMemory::Handle block = TeskGlobalMemory::Alloc(html.size() + 1);
        std::memcpy(TeskGlobalMemory::Lock(block), html.constData(), size_t(html.size()));
        TeskGlobalMemory::Unlock(block);
        TeskRead(wnd, 1, nullptr, block, html.size(), nullptr);
        TeskGlobalMemory::Free(block);
        return wnd;
    }
    void Close(KilnerWnd wnd)
    {
        TeskLibrary& library = TeskLibrary::Instance();
        // The context is looked up by its window, so its data is released before the window is
        // destroyed.
        library.ReleaseContextData(library.GetContext(wnd));
        model.DestroyWindow(wnd);
    }
    // The lines written with their tables; the output's length.
    int Write(KilnerWnd wnd)
    {
        TeskContext* context = TeskLibrary::Instance().GetContext(wnd);
        auto state = std::make_unique<HtmlWriteState>();
        std::memset(state.get(), 0, sizeof(HtmlWriteState));
        state->outCharset = -1;
        TeskHtmlSink::BeginMemoryOutput(context, *state);
        for (int line = 0; line < model.LineCount(wnd); ++line) {
            // Lines without text are entered too, so the table writer is told the cell of every
            // line, even one that puts out nothing.
            TeskTableWriter::EnterLine(context, *state, line, model.LineCellId(wnd, line));
            QByteArray text;
            // Bytes below 32 are dropped. The cast matters where char is signed: 0xE9 would
            // compare as -23 and be lost, but as 233 it is kept.
            for (char c : model.LineTextOf(wnd, line))
                if (static_cast<unsigned char>(c) >= 32)
                    text += c;
            if (!text.isEmpty()) {
                TeskHtmlSink::PutHtmlText(context, *state, text.constData(), true);
                TeskTableWriter::MarkContent(*state);
            }
        }
        // No further line follows to end the tables still open after the last one, so they are
        // left here; the flush comes next, and the length is read after both.
        TeskTableWriter::LeaveTables(context, *state);
        TeskHtmlSink::FlushHtmlLine(context, *state);
        const int length = state->memLength;
        TeskGlobalMemory::Free(state->memHandle);
        return length;
    }

    ZKilnerDocumentModel model;
    ZHeadlessPrompt prompt;
};

void BM_TableRead(benchmark::State& state)
{
    const QByteArray& html = Markup(int(state.range(0)));
    TableBenchWindow window;
    for (auto _ : state) {
        // The timed part is the whole of Read, with the window's creation and the copy of the
        // markup; only Close is left out.
        const KilnerWnd wnd = window.Read(html);
        state.PauseTiming();
        window.Close(wnd);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * html.size());
}
BENCHMARK(BM_TableRead)->Arg(0)->Arg(1)->ArgNames({"deep"})->Unit(benchmark::kMillisecond);

void BM_TableWrite(benchmark::State& state)
{
    const QByteArray& html = Markup(int(state.range(0)));
    TableBenchWindow window;
    const KilnerWnd wnd = window.Read(html);
    int length = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(length = window.Write(wnd));
    state.counters["bytes_out"] = length;
    window.Close(wnd);
}
BENCHMARK(BM_TableWrite)->Arg(0)->Arg(1)->ArgNames({"deep"})->Unit(benchmark::kMillisecond);

// References: Qt's rich-text document over the same markup.
void BM_QTextDocumentSetHtmlTables(benchmark::State& state)
{
    const QString html = QString::fromLatin1(Markup(int(state.range(0))));
    for (auto _ : state) {
        // Building and destroying the document are both timed here, whereas BM_TableRead pauses
        // the timer for its Close.
        QTextDocument document;
        document.setHtml(html);
        benchmark::DoNotOptimize(document.blockCount());
    }
}
BENCHMARK(BM_QTextDocumentSetHtmlTables)->Arg(0)->Arg(1)->ArgNames({"deep"})->Unit(benchmark::kMillisecond);

void BM_QTextDocumentToHtmlTables(benchmark::State& state)
{
    QTextDocument document;
    document.setHtml(QString::fromLatin1(Markup(int(state.range(0)))));
    int length = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(length = document.toHtml().size());
    // toHtml returns a QString, so this counts UTF-16 units and is not directly comparable with
    // bytes_out.
    state.counters["chars_out"] = length;
}
BENCHMARK(BM_QTextDocumentToHtmlTables)->Arg(0)->Arg(1)->ArgNames({"deep"})->Unit(benchmark::kMillisecond);

} // namespace
