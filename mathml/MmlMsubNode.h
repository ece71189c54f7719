#pragma once

// A base with a subscript (msub) after it.

#include "MmlSubsupBaseNode.h"

class MmlMsubNode : public MmlSubsupBaseNode
{
public:
    MmlMsubNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlSubsupBaseNode(MsubNode, document, attributes)
    {
    }

protected:
    void layoutSymbol() override;
};
