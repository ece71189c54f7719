#pragma once

// A row (mrow): its children side by side on one axis. The builder also
// makes rows to group several children of an element ("inferred" rows, which
// the MathML writer leaves out), and the root of every tree is a row.

#include "MmlNode.h"

class MmlMrowNode : public MmlNode
{
public:
    MmlMrowNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(MrowNode, document, attributes)
    {
    }

    bool isInferred() const { return m_inferred; }
    void setInferred(bool inferred) { m_inferred = inferred; }

private:
    bool m_inferred = false;
};
