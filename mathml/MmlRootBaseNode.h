#pragma once

// The base of msqrt and mroot: a radical sign before the base with a bar
// over it, and the index of an mroot, one script level up, above the
// radical's left half.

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
    // The width of the radical sign in the node's font.
    int tailWidth() const;

    int scriptlevel(const MmlNode* child = nullptr) const override;

protected:
    void layoutSymbol() override;
    void paintSymbol(QPainter* painter) const override;
    // The radical sign: left of the base, a tenth of the base's height
    // higher and lower than it.
    QRect symbolRect() const override;
};
