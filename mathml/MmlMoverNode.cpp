#include "MmlMoverNode.h"

int MmlMoverNode::scriptlevel(const MmlNode* child) const
{
    const int level = MmlNode::scriptlevel();
    return child && child == overscript() ? level + 1 : level;
}
