#pragma once

// The base of the table elements mtable, mtr and mtd.

#include "MmlNode.h"

class MmlTableBaseNode : public MmlNode
{
public:
    MmlTableBaseNode(NodeType type, MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(type, document, attributes)
    {
    }
};
