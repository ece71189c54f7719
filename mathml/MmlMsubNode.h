#pragma once

// A base with a subscript (msub).

#include "MmlSubsupBaseNode.h"

class MmlMsubNode : public MmlSubsupBaseNode
{
public:
    MmlMsubNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlSubsupBaseNode(MsubNode, document, attributes)
    {
    }
};
