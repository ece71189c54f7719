// Finding a font (KilnerSetFontEntry with index -1, the call every style-font
// lookup of the HTML library ends in) and a paragraph format
// (KilnerCreateParaId) in the in-memory editor, with 10 and with 5000 entries
// in the window; beside each, the reference of a linear scan over the same
// values, as an editor without an index would do.

#include "ZKilnerDocumentModel.h"

#include <QVector>
#include <benchmark/benchmark.h>

namespace {

struct FontValues
{
    QByteArray face;
    int points;
    int style;
    KilnerColor color;
};

FontValues FontNumber(int i)
{
    return {QByteArray(i % 2 ? "Arial" : "Courier New"), 6 + i % 40, (i / 40) % 8, KilnerColor(i)};
}

KilnerParaAttributes ParaNumber(int i)
{
    KilnerParaAttributes a;
    a.leftIndent = 360 * (i % 50);
    a.spaceBefore = i;
    a.paraFlags = i % 7;
    return a;
}

KilnerWnd FilledWindow(ZKilnerDocumentModel& model, int entries)
{
    const KilnerWnd wnd = model.CreateEditorWindow();
    for (int i = 0; i < entries; ++i) {
        const FontValues f = FontNumber(i);
        model.KilnerSetFontEntry(wnd, -1, 1, f.face.constData(), f.points, f.style, f.color, 0xFFFFFF, 0, 1,
                                 1, 0, 0, 0);
        model.KilnerCreateParaId(wnd, -1, 1, ParaNumber(i), 0, 0xFFFFFF);
    }
    model.ClearCalls();
    return wnd;
}

void BM_HtmlFont_FindInModel(benchmark::State& state)
{
    const int entries = int(state.range(0));
    ZKilnerDocumentModel model;
    const KilnerWnd wnd = FilledWindow(model, entries);
    int i = 0;
    for (auto _ : state) {
        const FontValues f = FontNumber(i++ % entries);
        benchmark::DoNotOptimize(model.KilnerSetFontEntry(wnd, -1, 1, f.face.constData(), f.points, f.style,
                                                          f.color, 0xFFFFFF, 0, 1, 1, 0, 0, 0));
        if (model.Calls().size() > 100000)
            model.ClearCalls();
    }
}
BENCHMARK(BM_HtmlFont_FindInModel)->Arg(10)->Arg(5000);

// Reference: a linear scan for the same values over a plain array.
void BM_HtmlFont_LinearScan(benchmark::State& state)
{
    const int entries = int(state.range(0));
    QVector<ZKilnerFontTable::Font> fonts;
    for (int i = 0; i < entries; ++i) {
        const FontValues f = FontNumber(i);
        ZKilnerFontTable::Font font;
        font.typeface = f.face;
        font.points = f.points;
        font.style = f.style;
        font.text = f.color;
        font.auxiliaryId = 1;
        font.scalable = 1;
        fonts.append(font);
    }
    int i = 0;
    for (auto _ : state) {
        const ZKilnerFontTable::Font& wanted = fonts[i++ % entries];
        int found = -1;
        for (int k = 0; k < fonts.size() && found < 0; ++k)
            found = fonts[k] == wanted ? k : -1;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_HtmlFont_LinearScan)->Arg(10)->Arg(5000);

void BM_HtmlPara_CreateParaIdInModel(benchmark::State& state)
{
    const int entries = int(state.range(0));
    ZKilnerDocumentModel model;
    const KilnerWnd wnd = FilledWindow(model, entries);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            model.KilnerCreateParaId(wnd, -1, 1, ParaNumber(i++ % entries), 0, 0xFFFFFF));
        if (model.Calls().size() > 100000)
            model.ClearCalls();
    }
}
BENCHMARK(BM_HtmlPara_CreateParaIdInModel)->Arg(10)->Arg(5000);

// Reference: a linear scan for the same format over a plain array.
void BM_HtmlPara_LinearScan(benchmark::State& state)
{
    const int entries = int(state.range(0));
    QVector<ZKilnerParaTable::Format> formats;
    for (int i = 0; i < entries; ++i) {
        ZKilnerParaTable::Format format;
        format.attributes = ParaNumber(i);
        formats.append(format);
    }
    int i = 0;
    for (auto _ : state) {
        const ZKilnerParaTable::Format& wanted = formats[i++ % entries];
        int found = -1;
        for (int k = 0; k < formats.size() && found < 0; ++k)
            found = formats[k] == wanted ? k : -1;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_HtmlPara_LinearScan)->Arg(10)->Arg(5000);

} // namespace
