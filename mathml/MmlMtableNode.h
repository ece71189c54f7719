#pragma once

// A table (mtable) of rows of cells.

#include "MmlTableBaseNode.h"

class MmlMtableNode : public MmlTableBaseNode
{
public:
    MmlMtableNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlTableBaseNode(MtableNode, document, attributes)
    {
    }
};
