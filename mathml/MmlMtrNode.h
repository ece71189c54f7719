#pragma once

// A table row (mtr): its children are cells.

#include "MmlTableBaseNode.h"

class MmlMtrNode : public MmlTableBaseNode
{
public:
    MmlMtrNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlTableBaseNode(MtrNode, document, attributes)
    {
    }
};
