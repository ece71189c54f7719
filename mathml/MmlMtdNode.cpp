#include "MmlMtdNode.h"

int MmlMtdNode::scriptlevel(const MmlNode* child) const
{
    const int level = MmlNode::scriptlevel();
    return child && child == firstChild() ? level + m_scriptlevelAdjust : level;
}
