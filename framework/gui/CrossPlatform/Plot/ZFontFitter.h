#pragma once

#include <Qt>

class QFont;
class QRectF;
class QString;
class ZTextElement;

// Finds the largest whole pixel size, within its bounds, at which an
// element's text fits the element's rectangle, and gives the element that
// font. A text already within 0.4 % of a perfect fit is left alone.
class ZFontFitter
{
public:
    ZFontFitter(ZTextElement* element, int minimum, int maximum)
        : m_element(element), m_minimum(minimum), m_maximum(maximum)
    {
    }

    void SetMinimum(int minimum) { m_minimum = minimum; }
    void SetMaximum(int maximum) { m_maximum = maximum; }
    int GetMinimum() const { return m_minimum; }
    int GetMaximum() const { return m_maximum; }

    void Fit(const QString& text, Qt::Alignment alignment) const;
    // How many times the last Fit measured the text (0 when it had nothing
    // to fit).
    int GetMeasurementCount() const { return m_measurements; }

private:
    int Clamp(int size) const;
    QRectF Measure(const QFont& font, const QRectF& area, Qt::Alignment alignment, const QString& text) const;

    ZTextElement* m_element;
    int m_minimum;
    int m_maximum;
    mutable int m_measurements = 0;
};
