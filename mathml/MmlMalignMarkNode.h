#pragma once

// An alignment mark (malignmark); it has no size and no attributes.

#include "MmlNode.h"

class MmlMalignMarkNode : public MmlNode
{
public:
    MmlMalignMarkNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(MalignMarkNode, document, attributes)
    {
    }
};
