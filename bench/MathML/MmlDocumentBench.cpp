// What a text item does with a formula, end to end: setContent (parse,
// build, lay out) and paint, beside QTextDocument taking the same characters
// as rich text and drawing them in the same font; and toMathML beside
// QDomDocument::toString of the same formula. A 200-term row, a 20 x 20
// table and fractions nested 30 deep.

#include "MmlBenchFormulas.h"

#include "MmlDocument.h"
#include "QtMmlDocument.h"

#include <QDomDocument>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

const char* const kFamily = "DejaVu Serif";

QString formula(int which)
{
    switch (which) {
    case 0:
        return mmlbench::sumFormula(200);
    case 1:
        return mmlbench::tableFormula(20, 20);
    default:
        return mmlbench::nestedFractions(30);
    }
}

QString richText(int which)
{
    switch (which) {
    case 0:
        return mmlbench::sumRichText(200);
    case 1:
        return mmlbench::tableRichText(20, 20);
    default:
        return mmlbench::nestedFractionsRichText(30);
    }
}

const char* label(int which)
{
    return which == 0 ? "200-term row" : which == 1 ? "20x20 table" : "30-deep fractions";
}

void BM_Mml_SetContentLayoutPaint(benchmark::State& state)
{
    const QString text = formula(int(state.range(0)));
    QImage image(4000, 1200, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QtMmlDocument document;
        for (int role = 0; role < Mml::FontRoleCount; ++role)
            document.setFontName(Mml::FontRole(role), QLatin1String(kFamily));
        document.setContent(text);
        QPainter painter(&image);
        document.paint(&painter, QPoint(0, 0));
    }
    state.SetLabel(label(int(state.range(0))));
}
BENCHMARK(BM_Mml_SetContentLayoutPaint)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Reference: QTextDocument taking the rich text, laying it out and drawing it.
void BM_Mml_TextDocumentSetHtmlPaint(benchmark::State& state)
{
    const QString text = richText(int(state.range(0)));
    QFont font{QLatin1String(kFamily)};
    font.setPixelSize(22);
    QImage image(4000, 1200, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QTextDocument document;
        document.setDefaultFont(font);
        document.setHtml(text);
        QPainter painter(&image);
        document.drawContents(&painter);
    }
    state.SetLabel(label(int(state.range(0))));
}
BENCHMARK(BM_Mml_TextDocumentSetHtmlPaint)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_Mml_ToMathML(benchmark::State& state)
{
    QtMmlDocument document;
    document.setContent(formula(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(document.toMathML());
    state.SetLabel(label(int(state.range(0))));
}
BENCHMARK(BM_Mml_ToMathML)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Reference: Qt's DOM writing the same formula back out.
void BM_Mml_DomToString(benchmark::State& state)
{
    QDomDocument dom;
    dom.setContent(formula(int(state.range(0))), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(dom.toString(-1));
    state.SetLabel(label(int(state.range(0))));
}
BENCHMARK(BM_Mml_DomToString)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace
