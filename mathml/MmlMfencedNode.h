#pragma once

// A fenced group (mfenced): the builder expands it into its opening operator, its children with separator
// operators between them, and its closing operator.

#include "MmlNode.h"

class MmlMfencedNode : public MmlNode
{
public:
    MmlMfencedNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(MfencedNode, document, attributes)
    {
    }
};
