#pragma once

// The base of msub and msup: a base with one script, one script level up.

#include "MmlNode.h"

class MmlSubsupBaseNode : public MmlNode
{
public:
    MmlSubsupBaseNode(NodeType type, MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(type, document, attributes)
    {
    }

    MmlNode* base() const { return firstChild(); }
    MmlNode* sscript() const { return base() ? base()->nextSibling() : nullptr; }

    int scriptlevel(const MmlNode* child = nullptr) const override;
};
