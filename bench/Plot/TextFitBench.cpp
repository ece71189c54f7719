// The text element's font fit of a 200-character text into 50 box sizes, as a
// resize runs it, beside a binary search over QFontMetricsF for the largest
// fitting pixel size in the same bounds; each reports its measurements per
// fit. And painting a text element beside a QGraphicsSimpleTextItem with the
// same text and font into the same image.
#include "Plot/ZTextElement.h"

#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

const Qt::Alignment kAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
const int kMinimumPixels = 1;
const int kMaximumPixels = 500;

QString Text200()
{
    const QString sentence = QStringLiteral("Move so that the live graph follows the target line. ");
    QString text;
    while (text.size() < 200)
        text += sentence;
    text.truncate(200);
    return text;
}

QFont DejaVu(int pixels)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    return font;
}

// Widths and heights that make some boxes limit the text by width and
// others by height, in an order that jumps up and down as a layout does.
std::vector<QSizeF> BoxSizes()
{
    std::vector<QSizeF> sizes;
    for (int i = 0; i < 50; ++i)
        sizes.emplace_back(150 + (i * 733) % 1850, 8 + (i * 13) % 40);
    return sizes;
}

bool Fits(const QRectF& text, const QRectF& area)
{
    return text.width() <= area.width() && text.height() <= area.height();
}

// The largest pixel size in the bounds at which the text fits the box (the
// smallest when none does), by bisection over the whole range.
int BinarySearchFit(const QString& text, const QSizeF& box, int* measurements)
{
    const QRectF area(QPointF(0, 0), box);
    int low = kMinimumPixels; // the answer is at least this
    int high = kMaximumPixels;
    QFont font = DejaVu(low);
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        font.setPixelSize(middle);
        ++*measurements;
        if (Fits(QFontMetricsF(font).boundingRect(area, int(kAlignment), text), area))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

void BM_Kinetra_FontFitter200Chars50Boxes(benchmark::State& state)
{
    const QString text = Text200();
    const std::vector<QSizeF> boxes = BoxSizes();
    ZTextElement element(text, nullptr);
    element.SetFont(DejaVu(12));
    element.SetAutoFitFont(true);

    // Both ways must agree on every box before their times mean anything.
    int disagreements = 0;
    for (const QSizeF& box : boxes) {
        element.resize(box);
        int unused = 0;
        disagreements += element.font().pixelSize() == BinarySearchFit(text, box, &unused) ? 0 : 1;
    }

    long long measurements = 0;
    long long fits = 0;
    for (auto _ : state) {
        for (const QSizeF& box : boxes) {
            element.resize(box);
            measurements += element.GetFitter().GetMeasurementCount();
            ++fits;
        }
    }
    state.counters["measurements_per_fit"] = double(measurements) / double(fits);
    state.counters["disagreements"] = disagreements;
}
BENCHMARK(BM_Kinetra_FontFitter200Chars50Boxes)->Unit(benchmark::kMillisecond);

void BM_Reference_BinarySearchFit200Chars50Boxes(benchmark::State& state)
{
    const QString text = Text200();
    const std::vector<QSizeF> boxes = BoxSizes();
    long long measurements = 0;
    long long fits = 0;
    for (auto _ : state) {
        for (const QSizeF& box : boxes) {
            int measured = 0;
            benchmark::DoNotOptimize(BinarySearchFit(text, box, &measured));
            measurements += measured;
            ++fits;
        }
    }
    state.counters["measurements_per_fit"] = double(measurements) / double(fits);
}
BENCHMARK(BM_Reference_BinarySearchFit200Chars50Boxes)->Unit(benchmark::kMillisecond);

// Argument 0: a meter's value at 60 px in 300 by 90; 1: the 200-character
// text at 12 px in 1300 by 24.
struct PaintCase
{
    QString text;
    int pixels;
    QSize size;
};

PaintCase PaintCaseOf(int which)
{
    if (which == 0)
        return {QStringLiteral("-12.47 m/s"), 60, QSize(300, 90)};
    return {Text200(), 12, QSize(1300, 24)};
}

// Paints the item into an image of the size, as the scene would, again and
// again.
void PaintRepeatedly(benchmark::State& state, QGraphicsItem& item, const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QStyleOptionGraphicsItem option;
    for (auto _ : state)
        item.paint(&painter, &option, nullptr);
}

void BM_Kinetra_TextElementPaint(benchmark::State& state)
{
    const PaintCase c = PaintCaseOf(int(state.range(0)));
    ZTextElement element(c.text, nullptr);
    element.SetFont(DejaVu(c.pixels));
    element.setGeometry(QRectF(QPointF(0, 0), c.size));
    PaintRepeatedly(state, element, c.size);
}
BENCHMARK(BM_Kinetra_TextElementPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Reference_SimpleTextItemPaint(benchmark::State& state)
{
    const PaintCase c = PaintCaseOf(int(state.range(0)));
    QGraphicsSimpleTextItem item(c.text);
    item.setFont(DejaVu(c.pixels));
    PaintRepeatedly(state, item, c.size);
}
BENCHMARK(BM_Reference_SimpleTextItemPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
