/*
 * Centres base and scripts on x = 0 and sets each script one gap away from the base, raising only
 * the scripts' level. Unless all three children exist, layoutSymbol() places nothing.
 */
#include "MmlMunderoverNode.h"

int MmlMunderoverNode::scriptlevel(const MmlNode* child) const
{
    const int level = MmlNode::scriptlevel();
    return child && (child == underscript() || child == overscript()) ? level + 1 : level;
}

void MmlMunderoverNode::layoutSymbol()
{
    MmlNode* baseNode = base();
    MmlNode* under = underscript();
    MmlNode* over = overscript();
    if (!baseNode || !under || !over)
        return;
    const QRect b = baseNode->ownRect();
    const QRect u = under->ownRect();
    const QRect o = over->ownRect();
    // Heights of 20, 10 and 10 give a gap of 4, used above and below alike.
    const int spacing = int(0.1 * (qint64(b.height()) + u.height() + o.height()));
    baseNode->setRelativeOrigin(QPoint(-(b.width() / 2), 0));
    under->setRelativeOrigin(QPoint(-(u.width() / 2), b.bottom() + spacing - u.top()));
    over->setRelativeOrigin(QPoint(-(o.width() / 2), b.top() - spacing - o.bottom()));
}
