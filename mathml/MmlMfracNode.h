#pragma once

// A fraction (mfrac): numerator over denominator with a bar between them.

#include "MmlNode.h"

class MmlMfracNode : public MmlNode
{
public:
    MmlMfracNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(MfracNode, document, attributes)
    {
    }
};
