#pragma once

// An error message (merror): everything inside it is red.

#include "MmlNode.h"

class MmlMerrorNode : public MmlNode
{
public:
    MmlMerrorNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(MerrorNode, document, attributes)
    {
    }
};
