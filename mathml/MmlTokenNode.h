#pragma once

// The base of the token elements mi, mn and mo, whose children are their text.

#include "MmlNode.h"

class MmlTokenNode : public MmlNode
{
public:
    MmlTokenNode(NodeType type, MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(type, document, attributes)
    {
    }
};
