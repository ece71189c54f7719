#pragma once

// A phantom (mphantom): takes its content's place and draws nothing.

#include "MmlNode.h"

class MmlMphantomNode : public MmlNode
{
public:
    MmlMphantomNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(MphantomNode, document, attributes)
    {
    }

    void paint(QPainter*) override {}
};
