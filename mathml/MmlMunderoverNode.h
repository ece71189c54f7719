#pragma once

// A base with scripts centred under and over it (munderover), both one
// script level up.

#include "MmlNode.h"

class MmlMunderoverNode : public MmlNode
{
public:
    MmlMunderoverNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(MunderoverNode, document, attributes)
    {
    }

    MmlNode* base() const { return firstChild(); }
    MmlNode* underscript() const { return base() ? base()->nextSibling() : nullptr; }
    MmlNode* overscript() const { return underscript() ? underscript()->nextSibling() : nullptr; }

    int scriptlevel(const MmlNode* child = nullptr) const override;

protected:
    void layoutSymbol() override;
};
