#pragma once

// A padded box (mpadded): its child with the width, height, depth and space before it that its attributes
// set.

#include "MmlNode.h"

class MmlMpaddedNode : public MmlNode
{
public:
    MmlMpaddedNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(MpaddedNode, document, attributes)
    {
    }
};
