#pragma once

#include "Plot/IGUIAppearance.h"

// The game's appearance object: the colours, pens, brushes and fonts that the
// plot library and the game view ask for, switched between the screen colours
// and a printer-friendly set (white backgrounds, black frames). The main
// window builds one; from then on it is the process-wide appearance. GUI
// thread only.
class KNAppearance : public IGUIAppearance
{
    Q_OBJECT

public:
    // Registers itself and applies the screen colours.
    KNAppearance();
    KNAppearance(const KNAppearance&) = delete;
    KNAppearance& operator=(const KNAppearance&) = delete;

    QBrush GetBackgroundBrush() const override { return m_backgroundBrush; }
    QPen GetPen1() const override { return QPen(Qt::NoPen); }
    QPen GetPen2() const override { return QPen(Qt::NoPen); }
    QBrush GetBrush1() const override { return QBrush(Qt::NoBrush); }
    QBrush GetBrush2() const override { return QBrush(Qt::NoBrush); }
    QPen GetPen3() const override { return QPen(Qt::NoPen); }
    QPen GetPen4() const override { return QPen(Qt::NoPen); }
    QBrush GetBrush3() const override { return QBrush(Qt::NoBrush); }
    QPen GetPen5() const override { return QPen(Qt::NoPen); }
    QFont GetFont1() const override;
    QFont GetFont2() const override;
    QFont GetFont3() const override;
    QPen GetHighlightPen() const override { return QPen(Qt::NoPen); }
    QLinearGradient GetNormalGradient() const override { return QLinearGradient(); }
    QLinearGradient GetHoverGradient() const override { return QLinearGradient(); }
    QLinearGradient GetGradient3() const override { return QLinearGradient(); }
    // "Arial" at 14 points times the font scale, truncated.
    QFont GetDisplayFont() const override { return m_gameFont; }
    QFont GetFont4() const override;
    QFont GetFont5() const override;
    QFont GetFont6() const override;
    QFont GetFont7() const override;
    void SetReservedPair(int, int) override {}
    bool IsUsingLegacyFonts() const override { return false; }
    void SetReservedValue(int) override {}
    int GetReservedValue() const override { return m_reservedValue; }
    bool IsHighDpi() const override { return GetScaleFactor() >= 2; }
    // 1.2 for the languages whose glyphs need it (Arabic, Chinese, Thai,
    // Japanese), else 1.0.
    double GetFontScaleFactor() const override;
    // The application object's "displayScale" property; 1 without an
    // application object or property.
    int GetScaleFactor() const override;
    void SetPrinterFriendly(bool isPrinterFriendly) override;

    // The digit displays' background and frame.
    QBrush GetBrushB() const { return m_brushB; }
    QPen GetPenB() const { return m_penB; }
    bool IsPrinterFriendly() const { return m_printerFriendly; }

    // The font scale for a user-interface language abbreviation ("enu", "jpn").
    static double FontScaleForLanguage(const QString& abbreviation);

private:
    QBrush m_backgroundBrush;
    QBrush m_brushB;
    QPen m_penB;
    QFont m_gameFont;
    int m_reservedValue = 0;
    bool m_printerFriendly = false;
};
