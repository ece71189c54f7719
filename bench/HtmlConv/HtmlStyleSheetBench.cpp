// Style sheets while reading: a page of 5000 elements under a sheet of 500
// rules (element, class, id and ancestor selectors), read by TeskRead with
// the sheet and without it (the difference is the cost of parsing the sheet
// and matching its rules to every element), beside QTextDocument::setHtml
// of the page with the same sheet; and 10 000 rules over 10 000 elements.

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

constexpr int SheetRules = 500;
constexpr int PageElements = 5000;

QByteArray StyleSheet(int ruleCount)
{
    QByteArray sheet;
    for (int i = 0; i < ruleCount; ++i) {
        const QByteArray n = QByteArray::number(i);
        switch (i % 5) {
        case 0:
            sheet += "p.c" + n + " { color: #" + QByteArray::number(0x100000 + i * 97, 16) +
                     "; margin-left: " + QByteArray::number(i % 30) + "pt }\n";
            break;
        case 1:
            sheet += "div.box" + n + " p { font-weight: bold; text-align: center }\n";
            break;
        case 2:
            sheet += "ul li.c" + n + " a { text-decoration: underline; font-size: 1.2em }\n";
            break;
        case 3:
            sheet += "#id" + n + " { border: 1px solid red; padding: 2px }\n";
            break;
        default:
            sheet += "span.c" + n + ", em.c" + n + " { font-style: italic; letter-spacing: 1px }\n";
            break;
        }
    }
    return sheet;
}

// The page's body: groups of ten elements (div, p, span, em, ul, li, a and
// a second p, li and a) with classes and ids spread over the sheet's rules.
QByteArray StyledBody(int elements, int ruleCount)
{
    QByteArray body;
    for (int group = 0; group < elements / 10; ++group) {
        const QByteArray c = QByteArray::number(group % ruleCount);
        body += "<div class=box" + c + "><p class=c" + c + " id=id" + c + ">Text <span class=c" + c +
                ">of</span> the <em class=c" + c + ">run</em></p>\n<ul><li class=c" + c +
                "><a href=x.html>link</a></li><li>item <a href=y.html>two</a></li></ul><p>more</p></div>\n";
    }
    return body;
}

QByteArray Page(bool withSheet, int ruleCount = SheetRules, int elements = PageElements)
{
    return "<html><head><title>Styles</title>" +
           (withSheet ? "<style>\n" + StyleSheet(ruleCount) + "</style>" : QByteArray()) + "</head><body>\n" +
           StyledBody(elements, ruleCount) + "</body></html>\n";
}

void ReadPage(benchmark::State& state, bool withSheet, int ruleCount = SheetRules,
              int elements = PageElements)
{
    const QByteArray page = Page(withSheet, ruleCount, elements);
    ZKilnerDocumentModel model;
    model.SetRecording(false);
    ZHeadlessPrompt prompt;
    TeskLibrary& library = TeskLibrary::Instance();
    library.Attach(&model, &prompt);
    const TeskGlobalMemory::Handle block = TeskGlobalMemory::Alloc(page.size() + 1);
    std::memcpy(TeskGlobalMemory::Lock(block), page.constData(), size_t(page.size()));
    TeskGlobalMemory::Unlock(block);
    int rules = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const KilnerWnd wnd = model.CreateEditorWindow();
        TeskInitialize(wnd, 0);
        state.ResumeTiming();
        if (TeskRead(wnd, 1, nullptr, block, page.size(), nullptr) != 1)
            state.SkipWithError("the read failed");
        state.PauseTiming();
        rules = library.GetContext(wnd)->styleRuleCount;
        library.ReleaseContextData(library.GetContext(wnd));
        model.DestroyWindow(wnd);
        state.ResumeTiming();
    }
    state.counters["rules"] = rules;
    state.counters["elements"] = elements;
    TeskGlobalMemory::Free(block);
    library.Wep();
    library.Attach(nullptr, nullptr);
}

void BM_TeskReadWithSheet(benchmark::State& state)
{
    ReadPage(state, true);
}
BENCHMARK(BM_TeskReadWithSheet)->Unit(benchmark::kMillisecond);

void BM_TeskReadWithoutSheet(benchmark::State& state)
{
    ReadPage(state, false);
}
BENCHMARK(BM_TeskReadWithoutSheet)->Unit(benchmark::kMillisecond);

// A hostile page: 10 000 rules over 10 000 elements.
void BM_TeskReadLargeSheet(benchmark::State& state)
{
    ReadPage(state, true, 10000, 10000);
}
BENCHMARK(BM_TeskReadLargeSheet)->Unit(benchmark::kMillisecond);

// Reference: Qt's rich-text reader over the same page and sheet.
void BM_QTextDocumentSetHtmlWithSheet(benchmark::State& state)
{
    const QString page = QString::fromLatin1(Page(true));
    int blocks = 0;
    for (auto _ : state) {
        QTextDocument document;
        document.setHtml(page);
        blocks = document.blockCount();
        benchmark::DoNotOptimize(blocks);
    }
    state.counters["blocks"] = blocks;
}
BENCHMARK(BM_QTextDocumentSetHtmlWithSheet)->Unit(benchmark::kMillisecond);

} // namespace
