#pragma once

// A space (mspace); it has no size of its own whatever its attributes say.

#include "MmlNode.h"

class MmlMspaceNode : public MmlNode
{
public:
    MmlMspaceNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(MspaceNode, document, attributes)
    {
    }
};
