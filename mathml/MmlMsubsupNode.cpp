/*
 * Shifts the base left by its width and starts both scripts at x = 0, at its bottom and top.
 */
#include "MmlMsubsupNode.h"

int MmlMsubsupNode::scriptlevel(const MmlNode* child) const
{
    const int level = MmlNode::scriptlevel();
    // The base, or no child at all, gets the node's own level.
    return child && (child == subscript() || child == superscript()) ? level + 1 : level;
}

void MmlMsubsupNode::layoutSymbol()
{
    MmlNode* baseNode = base();
    MmlNode* sub = subscript();
    MmlNode* sup = superscript();
    if (!baseNode || !sub || !sup)
        return;
    const QRect b = baseNode->ownRect();
    baseNode->setRelativeOrigin(QPoint(-b.width(), 0));
    sub->setRelativeOrigin(QPoint(0, b.bottom()));
    sup->setRelativeOrigin(QPoint(0, b.top()));
}
