/*
 * Holds a marker's shape and colour and hands out default symbols by stepping one shared symbol
 * through the shapes and the palette. Shape and colour wrap independently, so with nine shapes and
 * 51 colours a pair comes back after 153 steps. Each symbol keeps its own copy of the colour, so
 * replacing the palette leaves existing symbols as they are.
 */
#include "Foundation/Process/ZDataSymbol.h"

#include <QDomDocument>
#include <QDomElement>

#include <algorithm>
#include <iterator>

namespace {

const int kDefaultShape = 6;
const int kShapeCount = 9;

const quint32 kFallbackColors[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x0000FFFF, 0x00FF00FF, 0x00FFFF00};

const quint32 kDefaultColors[] = {
    0xFF7F00FF, 0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFF00FF, 0xFFFF7F00, 0xFFC84242,
    0xFF4242C8, 0xFF42C842, 0xFFC842C8, 0xFF42C8C8, 0xFFC88542, 0xFF4285C8, 0xFFC84285, 0xFF42C885,
    0xFF8542C8, 0xFF85C842, 0xFFC80000, 0xFF0000C8, 0xFF00C800, 0xFFC800C8, 0xFF00C8C8, 0xFFC86400,
    0xFF0064C8, 0xFFC80064, 0xFF00C864, 0xFF6400C8, 0xFF64C800, 0xFFB43C3C, 0xFF3C3CB4, 0xFF3CB43C,
    0xFFB43CB4, 0xFF3CB4B4, 0xFFB4783C, 0xFF3C78B4, 0xFFB43C78, 0xFF3CB478, 0xFF783CB4, 0xFF78B43C,
    0xFFB40000, 0xFF0000B4, 0xFF00B400, 0xFFB400B4, 0xFF00B4B4, 0xFFB45A00, 0xFF005AB4, 0xFFB4005A,
    0xFF00B45A, 0xFF5A00B4, 0xFF5AB400};

// Called before the last or next entry is taken, because at() on an empty list is out of range. A
// palette that already has entries is left alone.
void EnsurePalette()
{
    QVector<quint32>& palette = DataColorPalette();
    if (palette.isEmpty())
        for (quint32 color : kFallbackColors)
            palette.append(color);
}

// A colour component of a "Color" element: an integer clamped to 0..255,
// 0 when absent or not a number.
quint32 ReadComponent(const QDomElement& color, const QString& name)
{
    bool ok = false;
    // Parsed as 64 bits so that numbers too big for an int are still clamped: 5000000000 gives 255
    // and -5 gives 0.
    const qlonglong value = color.attribute(name).trimmed().toLongLong(&ok);
    if (!ok)
        return 0;
    return quint32(std::clamp<qlonglong>(value, 0, 255));
}

} // namespace

ZDataSymbol::ZDataSymbol() : ZDataSymbol(kDefaultShape) {}

ZDataSymbol::ZDataSymbol(int shape) : m_shape(shape)
{
    EnsurePalette();
    const QVector<quint32>& palette = DataColorPalette();
    // Starting on the last entry makes the first step of the default sequence wrap round to entry
    // 0.
    m_paletteIndex = palette.size() - 1;
    m_color = palette.at(m_paletteIndex);
}

bool ZDataSymbol::operator==(const ZDataSymbol& other) const
{
    return m_shape == other.m_shape && m_color == other.m_color;
}

void ZDataSymbol::SetShape(int shape)
{
    if (shape == m_shape)
        return;
    m_shape = shape;
    m_paletteIndex = -1;
}

void ZDataSymbol::SetColor(quint32 argb)
{
    // Setting the same colour again keeps the palette index. A different one drops it to -1, and
    // on the shared default symbol the next colour step then starts at entry 0.
    if (argb == m_color)
        return;
    m_color = argb;
    m_paletteIndex = -1;
}

ZDataSymbol ZDataSymbol::NextDefaultSymbol()
{
    NextDefaultDataShape();
    NextDefaultDataColor();
    // Returned by value, so later steps of the shared symbol do not change symbols already handed
    // out.
    return DefaultDataSymbol();
}

void ZDataSymbol::Save(QDomElement& element)
{
    element.setAttribute(QStringLiteral("Shape"), QString::number(m_shape));
    // Written as an unsigned decimal number: 0xFFFF0000 becomes 4294901760, which needs the
    // unsigned read in Load.
    element.setAttribute(QStringLiteral("RGBColor"), QString::number(m_color));
}

void ZDataSymbol::Load(const QDomElement& element)
{
    if (element.hasAttribute(QStringLiteral("Shape")))
        m_shape = element.attribute(QStringLiteral("Shape")).trimmed().toInt();
    const QDomElement color = element.firstChildElement(QStringLiteral("Color"));
    if (!color.isNull()) {
        // A=255, R=127, G=0, B=255 gives 0xFF7F00FF. A component missing from the child counts as
        // 0, so without A the alpha is 0.
        m_color = (ReadComponent(color, QStringLiteral("A")) << 24) |
                  (ReadComponent(color, QStringLiteral("R")) << 16) |
                  (ReadComponent(color, QStringLiteral("G")) << 8) |
                  ReadComponent(color, QStringLiteral("B"));
    } else if (element.hasAttribute(QStringLiteral("RGBColor"))) {
        m_color = element.attribute(QStringLiteral("RGBColor")).trimmed().toUInt();
    }
}

QVector<quint32>& DataColorPalette()
{
    static QVector<quint32> palette;
    return palette;
}

ZDataSymbol& DefaultDataSymbol()
{
    static ZDataSymbol symbol;
    return symbol;
}

const ZDataSymbol& NoDataSymbol()
{
    // Made as at process start, whatever the palette holds by now: the last
    // fallback colour.
    static const ZDataSymbol symbol = [] {
        // The constructor takes index and colour from the current palette; the next two lines
        // replace them with entry 5 of the fallback colours.
        ZDataSymbol none(-1);
        none.m_paletteIndex = int(std::size(kFallbackColors)) - 1;
        none.m_color = kFallbackColors[none.m_paletteIndex];
        return none;
    }();
    return symbol;
}

quint32 NextDefaultDataColor()
{
    EnsurePalette();
    const QVector<quint32>& palette = DataColorPalette();
    ZDataSymbol& symbol = DefaultDataSymbol();
    int index = symbol.m_paletteIndex + 1;
    // The index runs past the end after the last entry, or when the palette has become shorter
    // since the last step.
    if (index < 0 || index >= palette.size())
        index = 0;
    symbol.m_paletteIndex = index;
    symbol.m_color = palette.at(index);
    return symbol.m_color;
}

int NextDefaultDataShape()
{
    ZDataSymbol& symbol = DefaultDataSymbol();
    // Shape 8 wraps to 0, and so does the 9 left by a reset; -1 also moves on to 0.
    symbol.m_shape = symbol.m_shape >= kShapeCount - 1 ? 0 : symbol.m_shape + 1;
    return symbol.m_shape;
}

void ResetDefaultDataSymbols()
{
    EnsurePalette();
    ZDataSymbol& symbol = DefaultDataSymbol();
    // Shape and index are parked at the end of their cycles, so the next step brings both to 0.
    // The colour itself changes only with that step.
    symbol.m_shape = kShapeCount;
    symbol.m_paletteIndex = DataColorPalette().size() - 1;
}

int BuildDefaultDataColorPalette()
{
    DefaultDataSymbol(); // exists before the palette is replaced, as at start-up
    QVector<quint32>& palette = DataColorPalette();
    palette.clear();
    for (quint32 color : kDefaultColors)
        palette.append(color);
    ResetDefaultDataSymbols();
    return palette.size() - 1;
}
