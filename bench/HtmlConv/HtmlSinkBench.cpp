// The XHTML writer's character escaping and line output over 10 MB of
// document text into a memory block, beside Qt's escaping of the same text
// and its UTF-8 encoding.

#include "TeskContext.h"
#include "TeskGlobalMemory.h"
#include "TeskHtmlSink.h"
#include "TeskLibrary.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Words, blanks in ones and twos, markup characters and a few bytes of the
// Windows code page (curly quotes, accented letters, the degree sign).
const QByteArray& DocumentText()
{
    static const QByteArray bytes = [] {
        const QByteArray piece = "Walk slowly away from the sensor,  then stop & turn: the graph <rises> "
                                 "\"as expected\" \x93" "d\xe9j\xe0 vu\x94 at 20\xb0" "C. ";
        QByteArray all;
        all.reserve(10 * 1024 * 1024 + piece.size());
        while (all.size() < 10 * 1024 * 1024)
            all.append(piece);
        return all;
    }();
    return bytes;
}

void BM_SinkEscapedText(benchmark::State& state)
{
    const QByteArray& text = DocumentText();
    auto* context = static_cast<TeskContext*>(std::calloc(1, sizeof(TeskContext)));
    context->flags = TeskLibrary::DefaultFlags;
    auto writeState = std::make_unique<HtmlWriteState>();
    qint64 produced = 0;
    for (auto _ : state) {
        std::memset(writeState.get(), 0, sizeof(HtmlWriteState));
        writeState->outCharset = -1;
        if (!TeskHtmlSink::BeginMemoryOutput(context, *writeState)) {
            state.SkipWithError("no memory block");
            break;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.constData());
        const int size = text.size();
        for (int i = 0; i < size; ++i) {
            const unsigned char next = i + 1 < size ? bytes[i + 1] : 0;
            TeskHtmlSink::PutHtmlEscapedChar(context, *writeState, bytes[i], 0, next, 0, 0, 0, 0, i);
        }
        TeskHtmlSink::FlushHtmlLine(context, *writeState);
        produced = writeState->memLength;
        TeskGlobalMemory::Free(writeState->memHandle);
    }
    std::free(context);
    state.counters["output_MB"] = double(produced) / (1024 * 1024);
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_SinkEscapedText)->Unit(benchmark::kMillisecond);

// Reference: the same text, decoded from its code page outside the timing,
// escaped by Qt and encoded as UTF-8.
void BM_QtToHtmlEscapedUtf8(benchmark::State& state)
{
    const QString text = QTextCodec::codecForName("windows-1252")->toUnicode(DocumentText());
    qint64 produced = 0;
    for (auto _ : state) {
        const QByteArray out = text.toHtmlEscaped().toUtf8();
        produced = out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.counters["output_MB"] = double(produced) / (1024 * 1024);
    state.SetBytesProcessed(state.iterations() * DocumentText().size());
}
BENCHMARK(BM_QtToHtmlEscapedUtf8)->Unit(benchmark::kMillisecond);

} // namespace
