// Layout and painting of formulas beside QTextDocument laying out and
// drawing rich text of the same characters in the same font: a 200-node
// formula (target: at most twice QTextDocument's layout time), a 20 x 20
// table and fractions nested 30 deep, whose paint times compare with a
// 16 ms frame.

#include "MmlBenchFormulas.h"

#include "MmlDocument.h"

#include <QAbstractTextDocumentLayout>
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
        return mmlbench::formula200();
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
        return mmlbench::sumRichText(20);
    case 1:
        return mmlbench::tableRichText(20, 20);
    default:
        return mmlbench::nestedFractionsRichText(30);
    }
}

const char* label(int which)
{
    return which == 0 ? "200 nodes" : which == 1 ? "20x20 table" : "30-deep fractions";
}

void pinFonts(MmlDocument& document)
{
    for (int role = 0; role < Mml::FontRoleCount; ++role)
        document.setFontName(Mml::FontRole(role), QLatin1String(kFamily));
}

QFont textFont()
{
    QFont font{QLatin1String(kFamily)};
    font.setPixelSize(22);
    return font;
}

void BM_Mml_Layout(benchmark::State& state)
{
    MmlDocument document;
    pinFonts(document);
    document.setContent(formula(int(state.range(0))));
    for (auto _ : state) {
        document.layout();
        benchmark::DoNotOptimize(document.size());
    }
    state.SetLabel(label(int(state.range(0))));
}
BENCHMARK(BM_Mml_Layout)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Reference: QTextDocument laying the rich text out afresh.
void BM_Mml_TextDocumentLayout(benchmark::State& state)
{
    QTextDocument text;
    text.setDefaultFont(textFont());
    text.setHtml(richText(int(state.range(0))));
    for (auto _ : state) {
        text.markContentsDirty(0, text.characterCount());
        benchmark::DoNotOptimize(text.size());
    }
    state.SetLabel(label(int(state.range(0))));
}
BENCHMARK(BM_Mml_TextDocumentLayout)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_Mml_Paint(benchmark::State& state)
{
    MmlDocument document;
    pinFonts(document);
    document.setContent(formula(int(state.range(0))));
    QImage image(document.size() + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        document.paint(&painter, QPoint(1, 1));
    }
    state.SetLabel(label(int(state.range(0))));
}
BENCHMARK(BM_Mml_Paint)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Reference: QTextDocument drawing the laid-out rich text.
void BM_Mml_TextDocumentPaint(benchmark::State& state)
{
    QTextDocument text;
    text.setDefaultFont(textFont());
    text.setHtml(richText(int(state.range(0))));
    QImage image(text.size().toSize() + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        text.drawContents(&painter);
    }
    state.SetLabel(label(int(state.range(0))));
}
BENCHMARK(BM_Mml_TextDocumentPaint)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace
