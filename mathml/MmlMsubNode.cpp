/*
 * Shifts the base left by its width and starts the script at x = 0, level with the base's bottom.
 */
#include "MmlMsubNode.h"

void MmlMsubNode::layoutSymbol()
{
    MmlNode* baseNode = base();
    MmlNode* script = sscript();
    if (!baseNode || !script)
        return;
    const QRect b = baseNode->ownRect();
    baseNode->setRelativeOrigin(QPoint(-b.width(), 0));
    script->setRelativeOrigin(QPoint(0, b.bottom()));
}
