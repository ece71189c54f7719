#pragma once

// A style (mstyle): its attributes are inherited by everything inside it.

#include "MmlNode.h"

class MmlMstyleNode : public MmlNode
{
public:
    MmlMstyleNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(MstyleNode, document, attributes)
    {
    }
};
