#pragma once

// A base with a superscript (msup) after it.

#include "MmlSubsupBaseNode.h"

class MmlMsupNode : public MmlSubsupBaseNode
{
public:
    MmlMsupNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlSubsupBaseNode(MsupNode, document, attributes)
    {
    }

protected:
    void layoutSymbol() override;
};
