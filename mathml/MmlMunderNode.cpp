/*
 * Centres base and script on x = 0, with the script's top one gap below the base's bottom; only
 * the script's level is raised.
 */
#include "MmlMunderNode.h"

int MmlMunderNode::scriptlevel(const MmlNode* child) const
{
    const int level = MmlNode::scriptlevel();
    return child && child == underscript() ? level + 1 : level;
}

void MmlMunderNode::layoutSymbol()
{
    MmlNode* baseNode = base();
    MmlNode* under = underscript();
    if (!baseNode || !under)
        return;
    const QRect b = baseNode->ownRect();
    const QRect u = under->ownRect();
    // Heights of 20 and 10 give a gap of 3.
    const int spacing = int(0.1 * (qint64(u.height()) + b.height()));
    baseNode->setRelativeOrigin(QPoint(-(b.width() / 2), 0));
    under->setRelativeOrigin(QPoint(-(u.width() / 2), b.bottom() + spacing - u.top()));
}
