#pragma once

// An identifier (mi): italic when it is a single character without a style of its own.

#include "MmlTokenNode.h"

class MmlMiNode : public MmlTokenNode
{
public:
    MmlMiNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlTokenNode(MiNode, document, attributes)
    {
    }
};
