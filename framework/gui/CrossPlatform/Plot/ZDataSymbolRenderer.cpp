/*
 * Draws data symbols as SVG text, keeps that text in a process-wide hash and renders it into icons
 * and pixmaps. The first call to GetRenderer or Refresh, or the next one after MarkStale, runs
 * Generate, which looks up the symbol's key, builds the SVG only if the key is new and loads it
 * into the object's own QSvgRenderer. GetIcon rasterises through that renderer, and GetPixmap
 * picks from the icon. Renderers with equal symbols thus share the SVG bytes but not the renderer.
 */
#include "Plot/ZDataSymbolRenderer.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QPainter>
#include <QPolygon>
#include <QSvgGenerator>
#include <QSvgRenderer>

namespace {

// The pictures made so far in this process, by key.
QHash<QString, QByteArray>& Pictures()
{
    // Entries are added by Generate and never removed, so the hash grows with the number of
    // distinct symbols, not with the number of renderers. No lock guards it.
    static QHash<QString, QByteArray> pictures;
    return pictures;
}

const int kIconSizes[] = {16, 24, 32, 48, 64};

QPolygon Points(std::initializer_list<QPoint> points)
{
    return QPolygon(QVector<QPoint>(points));
}

} // namespace

ZDataSymbolRenderer::ZDataSymbolRenderer() : ZDataSymbolRenderer(ZDataSymbol()) {}

// The picture is read on first use: every renderer of a plot holds one, and
// few of them ever draw their symbol.
ZDataSymbolRenderer::ZDataSymbolRenderer(const ZDataSymbol& symbol) : m_symbol(symbol) {}

// A QObject cannot be copied, so the base starts afresh without a parent and only the symbol is
// taken over.
ZDataSymbolRenderer::ZDataSymbolRenderer(const ZDataSymbolRenderer& other) : QObject(nullptr)
{
    Assign(other);
}

ZDataSymbolRenderer::~ZDataSymbolRenderer() = default;

void ZDataSymbolRenderer::Assign(const ZDataSymbolRenderer& other)
{
    // Only the symbol is copied. Dropping the renderer makes the next use generate again, which is
    // why the stale flag can be cleared. A pointer obtained earlier from GetRenderer is no longer
    // valid after this.
    m_symbol = other.m_symbol;
    m_key.clear();
    m_renderer.reset();
    m_stale = false;
}

QString ZDataSymbolRenderer::PictureKey(const ZDataSymbol& symbol)
{
    // Alpha is left out of the key. Shape 2, palette index 5 and colour 0xff8000 give
    // "DataSymbol-2-5-255-128-0".
    const QColor color = QColor::fromRgb(symbol.GetColor());
    return QStringLiteral("DataSymbol-%1-%2-%3-%4-%5")
        .arg(symbol.GetShape())
        .arg(symbol.GetPaletteIndex())
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue());
}

QByteArray ZDataSymbolRenderer::BuildSvg(const ZDataSymbol& symbol)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(64, 64));
    generator.setViewBox(QRect(0, 0, 64, 64));
    generator.setTitle(QStringLiteral("Data Symbol"));
    generator.setDescription(QStringLiteral("An SVG drawing created to be a data symbol."));
    QPainter painter(&generator);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    painter.setPen(Qt::NoPen);
    // The fill is opaque whatever alpha the colour carries. This agrees with the key, where
    // colours differing only in alpha share one picture.
    painter.setBrush(QColor::fromRgb(symbol.GetColor() | 0xff000000u));
    switch (symbol.GetShape()) {
    case 0:
        painter.drawPolygon(Points({{32, 1}, {33, 1}, {63, 54}, {1, 54}}), Qt::OddEvenFill);
        break;
    case 1:
        painter.drawRect(QRect(1, 1, 63, 63));
        break;
    case 2:
        painter.drawEllipse(QRect(0, 0, 64, 64));
        break;
    case 3:
        painter.drawPolygon(
            Points({{32, 1}, {33, 1}, {63, 32}, {63, 33}, {33, 63}, {32, 63}, {1, 33}, {1, 32}}),
            Qt::OddEvenFill);
        break;
    case 4:
        // Two wedges, left and right, meet in a waist one unit wide at the centre. Case 6 does the
        // same with a top and a bottom wedge.
        painter.drawPolygon(
            Points({{1, 1}, {1, 63}, {32, 33}, {33, 33}, {63, 63}, {63, 1}, {33, 32}, {32, 32}}),
            Qt::OddEvenFill);
        break;
    case 5:
        painter.drawPolygon(Points({{1, 10}, {63, 10}, {33, 63}, {32, 63}}), Qt::OddEvenFill);
        break;
    case 6:
        painter.drawPolygon(
            Points({{1, 1}, {63, 1}, {33, 32}, {33, 33}, {63, 63}, {1, 63}, {32, 33}, {32, 32}}),
            Qt::OddEvenFill);
        break;
    case 7:
        painter.drawPolygon(Points({{10, 1}, {64, 32}, {64, 33}, {10, 63}}), Qt::OddEvenFill);
        break;
    case 8:
        painter.drawPolygon(Points({{54, 1}, {1, 32}, {1, 33}, {54, 63}}), Qt::OddEvenFill);
        break;
    // An unknown shape still produces an SVG document, just with nothing drawn in it.
    default:
        break;
    }
    // QSvgGenerator writes its document when painting ends, so this must happen before the bytes
    // are returned.
    painter.end();
    return bytes;
}

void ZDataSymbolRenderer::Generate()
{
    // An existing renderer is reused, so a pointer from GetRenderer stays valid when a stale
    // picture is loaded again.
    if (!m_renderer)
        m_renderer = std::make_unique<QSvgRenderer>();
    m_key = PictureKey(m_symbol);
    auto found = Pictures().find(m_key);
    if (found == Pictures().end())
        found = Pictures().insert(m_key, BuildSvg(m_symbol));
    m_renderer->load(found.value());
    m_stale = false;
}

QSvgRenderer* ZDataSymbolRenderer::GetRenderer()
{
    if (!m_renderer || m_stale)
        Generate();
    return m_renderer.get();
}

bool ZDataSymbolRenderer::Refresh()
{
    if (!m_renderer || m_stale)
        Generate();
    return m_renderer && m_renderer->isValid();
}

QIcon ZDataSymbolRenderer::GetIcon()
{
    QSvgRenderer* renderer = GetRenderer();
    // A picture that failed to load gives a null icon, which GetPixmap in turn answers with a null
    // pixmap.
    if (m_key.isEmpty() || !renderer->isValid())
        return QIcon();
    QIcon icon;
    for (int side : kIconSizes) {
        QPixmap pixmap(side, side);
        // A new pixmap has undefined content, and the symbol does not cover all of it, so it is
        // cleared to transparent first.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer->render(&painter, QRectF(0, 0, side, side));
        // The painter has to let go of the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPixmap ZDataSymbolRenderer::GetPixmap(const QSize& size)
{
    const QIcon icon = GetIcon();
    // QIcon would otherwise return a smaller pixmap for a size it does not hold. A request for 40
    // x 40 is therefore refused, not answered with 32 x 32.
    if (icon.isNull() || !icon.availableSizes().contains(size))
        return QPixmap();
    return icon.pixmap(size, QIcon::Normal, QIcon::Off);
}

void ZDataSymbolRenderer::Initialize()
{
    BuildDefaultDataColorPalette();
}
