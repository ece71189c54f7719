/*
 * Places the index of a root and draws the radical sign with its bar. Layout, symbolRect and
 * painting all take the sign's width from tailWidth, and the base sits at the node's origin, so
 * the sign occupies negative x.
 */
#include "MmlRootBaseNode.h"

#include "MmlDocument.h"

#include <QPainter>

namespace {

const QChar kRadical(0x221A);

} // namespace

int MmlRootBaseNode::scriptlevel(const MmlNode* child) const
{
    const int level = MmlNode::scriptlevel();
    return child && child == index() ? level + 1 : level;
}

int MmlRootBaseNode::tailWidth() const
{
    return document()->fontMetrics(font()).boundingRect(kRadical).width();
}

void MmlRootBaseNode::layoutSymbol()
{
    if (MmlNode* b = base())
        b->setRelativeOrigin(QPoint(0, 0));
    if (MmlNode* i = index()) {
        const QRect r = i->ownRect();
        // With a tail of 10 and an index 6 wide whose bottom is 3, the origin is (-11, -7), which
        // puts the index's bottom at y = -4.
        i->setRelativeOrigin(QPoint(-(tailWidth() / 2) - r.width(), -r.bottom() - 4));
    }
}

QRect MmlRootBaseNode::symbolRect() const
{
    const MmlNode* b = base();
    // Without a base a rect of one pixel stands in, so the sign still has a height.
    const QRect r = b ? b->ownRect() : QRect(0, 0, 1, 1);
    // Truncated: a height of 25 gives a margin of 2, one below 10 gives none.
    const int margin = int(0.1 * r.height());
    const int tail = tailWidth();
    return QRect(-tail, r.top() - margin, tail, r.height() + 2 * margin);
}

void MmlRootBaseNode::paintSymbol(QPainter* painter) const
{
    const QFont radicalFont = font();
    const QRect symbol = symbolRect();
    // The sign keeps its natural size at the radical's corner; an index
    // that reaches further out does not move it.
    const QRect signRect(symbol.topLeft(),
                         document()->fontMetrics(radicalFont).boundingRect(kRadical).size());
    painter->save();
    painter->setFont(radicalFont);
    painter->drawText(signRect, 0, QString(kRadical));
    painter->restore();
    // The symbol rect ends at x = -1, so the bar starts right beside the base and runs to the
    // node's right edge.
    painter->drawLine(symbol.right(), symbol.top(), ownRect().right(), symbol.top());
}
