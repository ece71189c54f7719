/*
 * Centres base and script on x = 0, with the script above.
 */
#include "MmlMoverNode.h"

int MmlMoverNode::scriptlevel(const MmlNode* child) const
{
    const int level = MmlNode::scriptlevel();
    return child && child == overscript() ? level + 1 : level;
}

void MmlMoverNode::layoutSymbol()
{
    MmlNode* baseNode = base();
    MmlNode* over = overscript();
    if (!baseNode || !over)
        return;
    const QRect b = baseNode->ownRect();
    const QRect o = over->ownRect();
    const int spacing = int(0.1 * (qint64(o.height()) + b.height()));
    baseNode->setRelativeOrigin(QPoint(-(b.width() / 2), 0));
    // The script's bottom edge lands above the base's top by a tenth of both heights: 25 and 10
    // leave 3.
    over->setRelativeOrigin(QPoint(-(o.width() / 2), b.top() - spacing - o.bottom()));
}
