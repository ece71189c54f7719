/*
 * Paints one string in a layout item and measures it with the item's own font, alignment and
 * margin. Size and font can depend on each other in either direction: auto-fit alters the font to
 * suit the rectangle, while auto height and width alter the rectangle to suit the text. SetText
 * starts neither, so a caller that changes the text follows it with FitFontToText or
 * AdjustSizeIfAuto. The stored state is read afresh at each paint.
 */
#include "Plot/ZTextElement.h"

#include "Foundation/Numbers/ZNumberConventions.h"
#include "Foundation/Settings/ZLocaleSettings.h"

#include <QFontMetricsF>
#include <QGraphicsSceneResizeEvent>
#include <QPainter>

#include <cmath>

namespace {
const QChar kRightToLeftMark(0x200F);
}

ZTextElement::ZTextElement(const QString& text, QGraphicsItem* parent)
    : QGraphicsWidget(parent), m_text(text), m_fitter(this, 1, 500), m_sizeFitter(this, 3, 80)
{
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    m_textOption.setWrapMode(QTextOption::NoWrap);
    m_textOption.setAlignment(m_alignment);
    updateGeometry();
}

ZTextElement::~ZTextElement() = default;

void ZTextElement::SetAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void ZTextElement::SetText(const QString& text)
{
    QString shown = text;
    const ZLocaleSettings& locale = ZNumberConventions::GetNumberLocale();
    // The mark is a strong right-to-left character placed ahead of the minus. It becomes part of
    // m_text: GetText returns it and TextRangeRect counts it, so the digit at index 1 of the input
    // moves to index 2. Text read back and set again starts with the mark, not the minus, and gets
    // no second one.
    if (!locale.UsesAsciiDigits() && text.size() > 1 && text.at(0) == QLatin1Char('-') &&
        locale.GetNativeDigits().contains(text.at(1), Qt::CaseSensitive))
        shown.prepend(kRightToLeftMark);
    // A meter sets its text on every refresh: only a change costs a repaint.
    if (shown == m_text)
        return;
    m_text = shown;
    updateGeometry();
    update();
}

void ZTextElement::SetAutoFitFont(bool on)
{
    m_autoFit = on;
    if (on) {
        // Auto size takes the rectangle from the font while fitting takes the font from the
        // rectangle, so fitting replaces both. Switching it off does not bring the two flags back.
        m_autoHeight = false;
        m_autoWidth = false;
    }
}

void ZTextElement::FitFontToText()
{
    if (m_autoFit && !m_text.isEmpty())
        m_fitter.Fit(m_text, m_alignment);
}

QRectF ZTextElement::TextRangeRect(int start, int end) const
{
    if (end < start)
        return QRectF();
    // The piece is measured as if it were the whole text: the size is the piece's own, the
    // position is where it alone would be aligned.
    return TextBoundingRect(m_text.mid(start, end - start));
}

QRectF ZTextElement::TextBoundingRect(const QString& text) const
{
    const QRectF r = QFontMetricsF(font()).boundingRect(rect(), int(m_alignment), text);
    return r.adjusted(-m_margin, -m_margin, m_margin, m_margin);
}

void ZTextElement::SetColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ZTextElement::SetMargin(double margin)
{
    m_margin = margin;
    updateGeometry();
    update();
}

void ZTextElement::SetDrawFrame(bool on)
{
    m_frame = on;
    update();
}

void ZTextElement::SetUnderline(bool on)
{
    m_underline = on;
    update();
}

void ZTextElement::SetVertical(bool on)
{
    m_vertical = on;
    setRotation(on ? -90 : 0);
}

void ZTextElement::SetBold(bool on)
{
    m_bold = on;
    QFont f = font();
    f.setWeight(on ? 75 : 50);
    setFont(f);
}

void ZTextElement::SetPixelSize(int pixels)
{
    QFont f = font();
    // QFont accepts only pixel sizes above zero.
    f.setPixelSize(std::max(1, pixels));
    SetFont(f);
}

void ZTextElement::SetFont(const QFont& f)
{
    // Equal fonts can still differ in which attributes were set explicitly, and that decides what
    // is inherited from the parent.
    if (f == font() && f.resolve() == font().resolve())
        return;
    setFont(f);
    updateGeometry();
    update();
}

void ZTextElement::SetAutoHeight(bool on)
{
    m_autoHeight = on;
    if (on)
        AdjustSize(true);
}

void ZTextElement::SetAutoWidth(bool on)
{
    m_autoWidth = on;
    if (on)
        AdjustSize(true);
}

void ZTextElement::AdjustSizeIfAuto()
{
    if (m_autoHeight && m_autoWidth && !m_text.isEmpty())
        AdjustSize(true);
}

void ZTextElement::AdjustSize(bool constrain)
{
    // A font sized in points reports a pixel size of -1 and also ends here.
    if (font().pixelSize() < m_sizeFitter.GetMinimum())
        return;
    const QRectF textRect = TextRangeRect(0, m_text.size());
    const QPointF topLeft = geometry().topLeft();
    QRectF target(std::trunc(topLeft.x()), std::trunc(topLeft.y()), std::trunc(textRect.width()),
                  std::trunc(textRect.height()));
    if (constrain) {
        if (!m_autoWidth)
            target.setWidth(geometry().width());
        if (!m_autoHeight)
            target.setHeight(geometry().height());
    }
    const QRectF current = geometry();
    // qFuzzyCompare does not work against zero, so 1 is added to both sides; a position of 0 is
    // common.
    if (qFuzzyCompare(target.x() + 1, current.x() + 1) && qFuzzyCompare(target.y() + 1, current.y() + 1) &&
        qFuzzyCompare(target.width() + 1, current.width() + 1) &&
        qFuzzyCompare(target.height() + 1, current.height() + 1))
        return;
    setGeometry(target);
}

void ZTextElement::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    // A hidden element keeps its font; FitFontToText has no such test and can fit it later.
    if (m_autoFit && isVisible() && !m_text.isEmpty())
        m_fitter.Fit(m_text, m_alignment);
}

QSizeF ZTextElement::sizeHint(Qt::SizeHint which, const QSizeF&) const
{
    switch (which) {
    case Qt::PreferredSize: {
        int flags = int(m_alignment);
        if (m_textOption.wrapMode() != QTextOption::NoWrap)
            flags |= Qt::TextWordWrap;
        const QRectF r = QFontMetricsF(font()).boundingRect(QRectF(), flags, m_text);
        // A text of 30 by 14 with a margin of 2 asks for 34 by 18.
        return QSizeF(r.width() + 2 * m_margin, r.height() + 2 * m_margin);
    }
    case Qt::MaximumSize:
        return QSizeF(16777215, 16777215);
    default:
        return QSizeF(0, 0);
    }
}

void ZTextElement::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(m_color);
    painter->setFont(font());
    if (m_frame)
        painter->drawRect(rect());
    QRectF target = rect();
    target.setLeft(target.left() + m_margin);
    target.setTop(target.top() + m_margin);
    // SetAlignment changes m_alignment alone, so the option is brought up to date here.
    m_textOption.setAlignment(m_alignment);
    painter->drawText(target, m_text, m_textOption);
    if (m_underline) {
        const QRectF textRect = QFontMetricsF(font()).boundingRect(rect(), int(m_alignment), m_text);
        painter->drawLine(textRect.bottomLeft() + QPointF(0, 2), textRect.bottomRight() + QPointF(0, 2));
    }
    painter->restore();
}
