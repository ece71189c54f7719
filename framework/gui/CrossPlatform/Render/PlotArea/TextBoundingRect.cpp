/*
 * Measures text with font metrics built from the font alone, with no paint device involved; the
 * substring form turns its two positions into a length and delegates.
 */
#include "Render/PlotArea/TextBoundingRect.h"

#include <QFontMetricsF>

QRectF TextBoundingRect(const QFont& font, const QString& text, int flags, const QRectF& rectangle)
{
    return QFontMetricsF(font).boundingRect(rectangle, flags, text, 0, nullptr);
}

QRectF TextSubstringBoundingRect(const QFont& font, const QString& text, int start, int end, int flags,
                                 const QRectF& rectangle)
{
    if (end < start)
        return QRectF();
    return TextBoundingRect(font, text.mid(start, end - start), flags, rectangle);
}
