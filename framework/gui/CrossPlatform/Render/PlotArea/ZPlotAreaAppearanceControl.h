#pragma once

#include <QFont>

// The appearance of a plot as a whole: its font and whether its independent
// axis shows. The plot area overrides the setters to pass them on.
class ZPlotAreaAppearanceControl
{
public:
    virtual ~ZPlotAreaAppearanceControl() = default;

    virtual void SetShowIndependentAxis(bool show) { m_showIndependentAxis = show; }
    virtual bool GetShowIndependentAxis() const { return m_showIndependentAxis; }
    virtual void SetFont(const QFont& font)
    {
        m_font = font;
        ApplyFont();
    }
    virtual void ApplyFont() {}
    QFont GetFont() const { return m_font; }

protected:
    QFont m_font;
    bool m_showIndependentAxis = true;
};
