#pragma once

#include <QBrush>
#include <QFont>
#include <QLinearGradient>
#include <QObject>
#include <QPen>

// The colours, pens, gradients and fonts of the plot's scene items, supplied
// by the application's one appearance object, which registers itself when it
// is built. Every user asks Instance() each time and keeps its own defaults
// while it is null. GUI thread only.
class IGUIAppearance : public QObject
{
    Q_OBJECT

public:
    ~IGUIAppearance() override;

    // The registered appearance object, or null.
    static IGUIAppearance* Instance();

    virtual QBrush GetBackgroundBrush() const = 0;
    virtual QPen GetPen1() const = 0;
    virtual QPen GetPen2() const = 0;
    virtual QBrush GetBrush1() const = 0;
    virtual QBrush GetBrush2() const = 0;
    virtual QPen GetPen3() const = 0;
    virtual QPen GetPen4() const = 0;
    virtual QBrush GetBrush3() const = 0;
    virtual QPen GetPen5() const = 0;
    virtual QFont GetFont1() const = 0;
    virtual QFont GetFont2() const = 0;
    virtual QFont GetFont3() const = 0;
    virtual QPen GetHighlightPen() const = 0;
    virtual QLinearGradient GetNormalGradient() const = 0;
    virtual QLinearGradient GetHoverGradient() const = 0;
    virtual QLinearGradient GetGradient3() const = 0;
    virtual QFont GetDisplayFont() const = 0;
    virtual QFont GetFont4() const = 0;
    virtual QFont GetFont5() const = 0;
    virtual QFont GetFont6() const = 0;
    virtual QFont GetFont7() const = 0;
    virtual void SetReservedPair(int first, int second) = 0;
    virtual bool IsUsingLegacyFonts() const = 0;
    virtual void SetReservedValue(int value) = 0;
    virtual int GetReservedValue() const = 0;
    virtual bool IsHighDpi() const = 0;
    virtual double GetFontScaleFactor() const = 0;
    virtual int GetScaleFactor() const = 0;
    // Switches between the screen and the printer-friendly colours, then
    // emits UpdateColorAppearance with the flag, changed or not.
    virtual void SetPrinterFriendly(bool isPrinterFriendly) = 0;

signals:
    void UpdateColorAppearance(bool isPrinterFriendly);
    void UpdateFontAppearance();
    void UpdateLegacyFonts(bool isUsingLegacyFonts, bool isRecoverable);

protected:
    // Implementations register themselves from their constructor; the
    // registration ends with the registered object.
    IGUIAppearance() = default;
    static void Register(IGUIAppearance* appearance);

private:
    static IGUIAppearance* s_instance;
};
