#pragma once

// A root (mroot) of a base with an index.

#include "MmlRootBaseNode.h"

class MmlMrootNode : public MmlRootBaseNode
{
public:
    MmlMrootNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlRootBaseNode(MrootNode, document, attributes)
    {
    }
};
