#include "MmlRootBaseNode.h"

int MmlRootBaseNode::scriptlevel(const MmlNode* child) const
{
    const int level = MmlNode::scriptlevel();
    return child && child == index() ? level + 1 : level;
}
