/*
 * Passes the number's node type on and leaves the rest to MmlTokenNode.
 */
#pragma once

// A number (mn).

#include "MmlTokenNode.h"

class MmlMnNode : public MmlTokenNode
{
public:
    MmlMnNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlTokenNode(MnNode, document, attributes)
    {
    }
};
