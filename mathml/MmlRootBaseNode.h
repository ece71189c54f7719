#pragma once

// The base of msqrt and mroot: a radical sign before the base, with the
// index of an mroot one script level up.

#include "MmlNode.h"

class MmlRootBaseNode : public MmlNode
{
public:
    MmlRootBaseNode(NodeType type, MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(type, document, attributes)
    {
    }

    MmlNode* base() const { return firstChild(); }
    MmlNode* index() const { return base() ? base()->nextSibling() : nullptr; }

    int scriptlevel(const MmlNode* child = nullptr) const override;
};
