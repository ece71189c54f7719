/*
 * Supplies the plot library with fixed, mostly empty drawing attributes, so tests do not depend on
 * an application theme. The constructor registers the object, after which plot code can reach it
 * through the base class. Only the font scale and the legacy font flag are stored and can vary; a
 * printer-friendly change is passed on as a signal and not remembered.
 */
#pragma once

#include "Plot/IGUIAppearance.h"

// An appearance object for plot-library tests: registers itself like the
// application's, with a font scale factor the test chooses.
class FakeGUIAppearance : public IGUIAppearance
{
public:
    // The scale is stored before Register runs, so it is already in place when the object becomes
    // reachable.
    explicit FakeGUIAppearance(double fontScale = 1.0) : m_fontScale(fontScale) { Register(this); }
    QBrush GetBackgroundBrush() const override { return QBrush(Qt::white); }
    QPen GetPen1() const override { return QPen(Qt::NoPen); }
    QPen GetPen2() const override { return QPen(Qt::NoPen); }
    QBrush GetBrush1() const override { return QBrush(); }
    QBrush GetBrush2() const override { return QBrush(); }
    QPen GetPen3() const override { return QPen(Qt::NoPen); }
    QPen GetPen4() const override { return QPen(Qt::NoPen); }
    QBrush GetBrush3() const override { return QBrush(); }
    QPen GetPen5() const override { return QPen(Qt::NoPen); }
    QFont GetFont1() const override { return QFont(); }
    QFont GetFont2() const override { return QFont(); }
    QFont GetFont3() const override { return QFont(); }
    QPen GetHighlightPen() const override { return QPen(Qt::black); }
    QLinearGradient GetNormalGradient() const override { return QLinearGradient(); }
    QLinearGradient GetHoverGradient() const override { return QLinearGradient(); }
    QLinearGradient GetGradient3() const override { return QLinearGradient(); }
    // The one font with a named family and size; the others are default-constructed and so follow
    // the application's default font.
    QFont GetDisplayFont() const override { return QFont(QStringLiteral("DejaVu Sans"), 12); }
    QFont GetFont4() const override { return QFont(); }
    QFont GetFont5() const override { return QFont(); }
    QFont GetFont6() const override { return QFont(); }
    QFont GetFont7() const override { return QFont(); }
    void SetReservedPair(int, int) override {}
    bool IsUsingLegacyFonts() const override { return m_legacyFonts; }
    void SetUsingLegacyFonts(bool legacy) { m_legacyFonts = legacy; }
    void SetReservedValue(int) override {}
    int GetReservedValue() const override { return 0; }
    bool IsHighDpi() const override { return false; }
    double GetFontScaleFactor() const override { return m_fontScale; }
    int GetScaleFactor() const override { return 1; }
    void SetPrinterFriendly(bool isPrinterFriendly) override
    {
        // Emitted on each call, even when the value repeats, so listeners may be told the same
        // state twice.
        emit UpdateColorAppearance(isPrinterFriendly);
    }

private:
    double m_fontScale;
    bool m_legacyFonts = false;
};
