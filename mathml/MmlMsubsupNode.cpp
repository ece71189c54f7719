#include "MmlMsubsupNode.h"

int MmlMsubsupNode::scriptlevel(const MmlNode* child) const
{
    const int level = MmlNode::scriptlevel();
    return child && (child == subscript() || child == superscript()) ? level + 1 : level;
}
