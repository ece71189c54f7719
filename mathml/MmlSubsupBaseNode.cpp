/*
 * Raises the script level by one for the script child alone; the base or a null child gets the
 * node's own level.
 */
#include "MmlSubsupBaseNode.h"

int MmlSubsupBaseNode::scriptlevel(const MmlNode* child) const
{
    const int level = MmlNode::scriptlevel();
    return child && child == sscript() ? level + 1 : level;
}
