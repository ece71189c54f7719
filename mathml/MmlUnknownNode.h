#pragma once

// An element of any other name, the math element among them: laid out as a row, accepting any attributes and
// children.

#include "MmlNode.h"

class MmlUnknownNode : public MmlNode
{
public:
    MmlUnknownNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(UnknownNode, document, attributes)
    {
    }
};
