#pragma once

#include "Plot/ZFontFitter.h"

#include <QColor>
#include <QGraphicsWidget>
#include <QTextOption>

// A light, non-editable text item for graphics layouts: one string painted
// in its rectangle with its alignment, optionally fitting its font (always
// sized in pixels) to the rectangle whenever it is resized or asked to.
// Meters show their value and unit with it. GUI thread only.
class ZTextElement : public QGraphicsWidget
{
public:
    ZTextElement(const QString& text, QGraphicsItem* parent);
    ~ZTextElement() override;

    void SetAlignment(Qt::Alignment alignment);
    Qt::Alignment GetAlignment() const { return m_alignment; }
    // Stores the text (with a right-to-left mark before a minus sign that
    // starts a number in a language's own digits) and asks for new geometry.
    void SetText(const QString& text);
    QString GetText() const { return m_text; }
    void SetAutoFitFont(bool on);
    bool IsAutoFitFont() const { return m_autoFit; }
    // Refits the font now (auto-fit on, text not empty).
    void FitFontToText();

    // The rectangle the characters [start, end) take, grown by the margin;
    // empty when end < start.
    QRectF TextRangeRect(int start, int end) const;
    // The rectangle the string takes in the element's rectangle with its
    // alignment and font, grown by the margin.
    QRectF TextBoundingRect(const QString& text) const;

    void SetColor(const QColor& color);
    QColor GetColor() const { return m_color; }
    double GetMargin() const { return m_margin; }
    void SetMargin(double margin);
    void SetDrawFrame(bool on);
    bool GetDrawFrame() const { return m_frame; }
    void SetUnderline(bool on);
    bool GetUnderline() const { return m_underline; }
    void SetVertical(bool on);
    bool GetVertical() const { return m_vertical; }
    void SetBold(bool on);
    bool GetBold() const { return m_bold; }
    void SetPixelSize(int pixels);
    void SetFont(const QFont& font);
    void SetAutoHeight(bool on);
    bool GetAutoHeight() const { return m_autoHeight; }
    void SetAutoWidth(bool on);
    bool GetAutoWidth() const { return m_autoWidth; }
    void AdjustSizeIfAuto();
    // Takes the text's size (keeping the width or height whose auto flag is
    // off when constrained).
    void AdjustSize(bool constrain);

    ZFontFitter& GetFitter() { return m_fitter; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint = QSizeF()) const override;

private:
    bool m_autoFit = false;
    double m_margin = 2.0;
    Qt::Alignment m_alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    QString m_text;
    ZFontFitter m_fitter;
    ZFontFitter m_sizeFitter;
    QColor m_color = Qt::black;
    QTextOption m_textOption;
    bool m_frame = false;
    bool m_vertical = false;
    bool m_underline = false;
    bool m_bold = false;
    bool m_autoHeight = true;
    bool m_autoWidth = true;
};
