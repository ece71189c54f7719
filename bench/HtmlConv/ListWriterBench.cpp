// The list writer's search for an outer list's start value: a document of
// list items at level 1 whose level 0 never has an item of its own, each
// line's lists opened from body text and closed again, so every opening
// searches the rest of the document. 1000 lines beside 10 000 shows how the
// search grows.

#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskGlobalMemory.h"
#include "TeskHtmlSink.h"
#include "TeskLibrary.h"
#include "TeskListWriter.h"
#include "ZKilnerDocumentModel.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void BM_OpenNestedListsOfEveryLine(benchmark::State& state)
{
    const int lines = int(state.range(0));
    ZKilnerDocumentModel model;
    model.SetRecording(false);
    const KilnerWnd wnd = model.CreateEditorWindow();
    ZKilnerLineFacts* facts = model.LineFacts(wnd);
    for (int line = 0; line < lines; ++line) {
        model.KilnerAppendText(wnd, "item\x15", 0, 0, 0, 0, 0, 0, 0);
        facts->SetLineParam(line, 9, 7);
        facts->SetLineParam(line, 10, 1);
        facts->SetLineParam(line, 4, line + 1);
    }
    TeskLibrary& library = TeskLibrary::Instance();
    library.ProcessStart();
    library.Attach(&model, nullptr);
    auto* context = static_cast<TeskContext*>(std::calloc(1, sizeof(TeskContext)));
    context->flags = TeskLibrary::DefaultFlags;
    context->editorWnd = wnd;
    auto writeState = std::make_unique<HtmlWriteState>();
    KilnerEditState record;
    model.KilnerGetEditState(wnd, record.Data());
    const char* tags[HtmlWriteState::ListLevels] = {};

    for (auto _ : state) {
        std::memset(writeState.get(), 0, sizeof(HtmlWriteState));
        writeState->outCharset = -1;
        if (!TeskHtmlSink::BeginMemoryOutput(context, *writeState)) {
            state.SkipWithError("no memory block");
            break;
        }
        for (int line = 0; line < lines; ++line) {
            model.KilnerGetLineInfo(wnd, record.Data(), line);
            record.SetInt(KilnerEditState::CaretLine, line);
            int opened = 0;
            TeskListWriter::OpenLists(context, *writeState, 0, 1, 0, 1, tags, &opened, line, 0, 1, 0, 7,
                                      record.Data());
            TeskListWriter::CloseLists(context, *writeState, 1, 0, 1, 0, tags, 1, 0, 7, 0);
        }
        TeskHtmlSink::FlushHtmlLine(context, *writeState);
        benchmark::DoNotOptimize(writeState->memLength);
        TeskGlobalMemory::Free(writeState->memHandle);
    }
    state.counters["lines"] = lines;
    library.Attach(nullptr, nullptr);
    library.ProcessStart();
    std::free(context);
}
BENCHMARK(BM_OpenNestedListsOfEveryLine)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
