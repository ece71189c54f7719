#pragma once

// A base with a script centred under it (munder), one script level up.

#include "MmlNode.h"

class MmlMunderNode : public MmlNode
{
public:
    MmlMunderNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(MunderNode, document, attributes)
    {
    }

    MmlNode* base() const { return firstChild(); }
    MmlNode* underscript() const { return base() ? base()->nextSibling() : nullptr; }

    int scriptlevel(const MmlNode* child = nullptr) const override;

protected:
    void layoutSymbol() override;
};
