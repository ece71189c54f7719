#pragma once

// A base with a script centred over it (mover), one script level up.

#include "MmlNode.h"

class MmlMoverNode : public MmlNode
{
public:
    MmlMoverNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(MoverNode, document, attributes)
    {
    }

    MmlNode* base() const { return firstChild(); }
    MmlNode* overscript() const { return base() ? base()->nextSibling() : nullptr; }

    int scriptlevel(const MmlNode* child = nullptr) const override;

protected:
    void layoutSymbol() override;
};
