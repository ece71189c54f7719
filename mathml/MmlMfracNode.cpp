/*
 * Places the numerator and denominator on either side of the axis at y = 0 and draws the bar along
 * it. Layout only moves the two children; the bar's length comes from the node's rectangle when
 * painting.
 */
#include "MmlMfracNode.h"

#include <QPainter>

bool MmlMfracNode::isZeroThickness(const QString& thickness)
{
    if (thickness.isEmpty() || !thickness[0].isDigit())
        return false;
    // One nonzero digit anywhere means a bar: "0.05em" has one, "0.0em" has none.
    for (const QChar c : thickness) {
        if (c.isDigit() && c != QLatin1Char('0'))
            return false;
    }
    return true;
}

void MmlMfracNode::layoutSymbol()
{
    MmlNode* num = numerator();
    MmlNode* denom = denominator();
    if (!num || !denom)
        return;
    const QRect n = num->ownRect();
    const QRect d = denom->ownRect();
    // A tenth of both heights, summed in 64 bits against overflow: heights 20 and 15 leave 3
    // pixels on each side of the axis.
    const int spacing = int(0.1 * (qint64(n.height()) + d.height()));
    num->setRelativeOrigin(QPoint(-(n.width() / 2), -spacing - n.bottom()));
    denom->setRelativeOrigin(QPoint(-(d.width() / 2), spacing - d.top()));
}

QRect MmlMfracNode::symbolRect() const
{
    const MmlNode* num = numerator();
    const MmlNode* denom = denominator();
    if (!num || !denom)
        return QRect(0, 0, 0, 0);
    const int width = qMax(num->ownRect().width(), denom->ownRect().width()) + 4;
    return QRect(-(width / 2), 0, width, 1);
}

void MmlMfracNode::paintSymbol(QPainter* painter) const
{
    const QString thickness = inheritedAttribute(QStringLiteral("linethickness"), QStringLiteral("1"));
    if (isZeroThickness(thickness))
        return;
    // A pen is at most 32767 pixels wide.
    constexpr int kMaxPenWidth = 32767;
    bool ok = false;
    int width = qMin(interpretSpacing(thickness, &ok), kMaxPenWidth);
    // An unreadable thickness still draws a bar, one pixel wide.
    if (!ok)
        width = 1;
    painter->save();
    QPen pen = painter->pen();
    pen.setWidth(width);
    painter->setPen(pen);
    const int half = ownRect().width() / 2;
    painter->drawLine(-half, 0, half, 0);
    painter->restore();
}
