#include "MmlMunderNode.h"

int MmlMunderNode::scriptlevel(const MmlNode* child) const
{
    const int level = MmlNode::scriptlevel();
    return child && child == underscript() ? level + 1 : level;
}
