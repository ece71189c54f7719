#include "MmlMunderoverNode.h"

int MmlMunderoverNode::scriptlevel(const MmlNode* child) const
{
    const int level = MmlNode::scriptlevel();
    return child && (child == underscript() || child == overscript()) ? level + 1 : level;
}
