#pragma once

// A padded box (mpadded): its child with the width, height, depth and space
// before it that its attributes set, each absolute ("2em"), relative to the
// child ("150%", "0.5 height") or added to the child's ("+1em", "-2px").

#include "MmlNode.h"

class MmlMpaddedNode : public MmlNode
{
public:
    MmlMpaddedNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(MpaddedNode, document, attributes)
    {
    }

    // A padding value in pixels, base being the value without the attribute;
    // 0 with a warning when it cannot be read.
    int interpretSpacing(QString value, int base, bool* ok = nullptr) const;

protected:
    void layoutSymbol() override;
    QRect symbolRect() const override;

private:
    int attributeValue(const char* name, int base) const;
};
