/*
 * Fits a text element's font to its rectangle by estimating a size and then correcting it in steps
 * of one pixel. Fit measures the text in the current font, scales the pixel size by the tighter of
 * the two ratios and walks up or down from there, with Clamp holding the bounds. The element is
 * touched only at the end, and not at all when there is nothing to do.
 */
#include "Plot/ZFontFitter.h"

#include "Plot/ZTextElement.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

bool Fits(const QRectF& textRect, const QRectF& area)
{
    return textRect.width() <= area.width() && textRect.height() <= area.height();
}

} // namespace

int ZFontFitter::Clamp(int size) const
{
    // Should the bounds cross, the minimum wins.
    return std::max(m_minimum, std::min(m_maximum, size));
}

QRectF ZFontFitter::Measure(const QFont& font, const QRectF& area, Qt::Alignment alignment,
                            const QString& text) const
{
    ++m_measurements;
    return QFontMetricsF(font).boundingRect(area, int(alignment), text);
}

void ZFontFitter::Fit(const QString& text, Qt::Alignment alignment) const
{
    m_measurements = 0;
    if (!m_element || text.isEmpty())
        return;
    const QRectF area = m_element->rect();
    const QFont current = m_element->font();
    const QRectF textRect = Measure(current, area, alignment, text);
    if (textRect.width() <= 0 || textRect.height() <= 0)
        return;
    // The tighter direction decides: text of 100 x 20 in an area of 200 x 30 gives min(2, 1.5) =
    // 1.5, so 12 pixels become an estimate of 18.
    const float ratio =
        std::min(float(area.width() / textRect.width()), float(area.height() / textRect.height()));
    if (ratio - 0.004f < 1.0f && ratio + 0.004f > 1.0f)
        return;

    QFont font = current;
    // A font sized in points (set from outside) is estimated from the pixel
    // size it resolves to, not from 1.
    const int pixels = current.pixelSize() > 0 ? current.pixelSize() : QFontInfo(current).pixelSize();
    double estimate = std::max(1, pixels) * double(ratio);
    if (!std::isfinite(estimate))
        estimate = m_maximum;
    estimate = std::max<double>(m_minimum, std::min<double>(m_maximum, estimate));
    int size = int(estimate);
    font.setPixelSize(std::max(1, size));
    size = font.pixelSize();

    if (Fits(Measure(font, area, alignment, text), area)) {
        for (;;) {
            const int next = Clamp(size + 1);
            // Clamp returns the same size once the maximum is reached, which ends the climb.
            if (next == size)
                break;
            font.setPixelSize(next);
            if (!Fits(Measure(font, area, alignment, text), area))
                break;
            size = next;
        }
    } else {
        for (;;) {
            const int next = Clamp(size - 1);
            if (next == size)
                break;
            // The smaller size is kept before it is tested, so at the minimum the text gets that
            // size even if it still does not fit.
            size = next;
            font.setPixelSize(size);
            if (Fits(Measure(font, area, alignment, text), area))
                break;
        }
    }
    // After a climb the font may still hold the size that was too large, so the last good one is
    // set again.
    font.setPixelSize(std::max(1, size));
    m_element->SetFont(font);
}
