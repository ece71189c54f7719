#pragma once

// Text (mtext): one text child.

#include "MmlNode.h"

class MmlMtextNode : public MmlNode
{
public:
    MmlMtextNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(MtextNode, document, attributes)
    {
    }
};
