#pragma once

// A square root (msqrt) of its one child or of an inferred row of its children.

#include "MmlRootBaseNode.h"

class MmlMsqrtNode : public MmlRootBaseNode
{
public:
    MmlMsqrtNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlRootBaseNode(MsqrtNode, document, attributes)
    {
    }
};
