#pragma once

// A base with a subscript and a superscript (msubsup), both one script level up.

#include "MmlNode.h"

class MmlMsubsupNode : public MmlNode
{
public:
    MmlMsubsupNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(MsubsupNode, document, attributes)
    {
    }

    MmlNode* base() const { return firstChild(); }
    MmlNode* subscript() const { return base() ? base()->nextSibling() : nullptr; }
    MmlNode* superscript() const { return subscript() ? subscript()->nextSibling() : nullptr; }

    int scriptlevel(const MmlNode* child = nullptr) const override;

protected:
    void layoutSymbol() override;
};
