#pragma once

// A fraction (mfrac): the numerator centred above the axis, the denominator
// centred below it, a bar on the axis slightly wider than both.

#include "MmlNode.h"

class MmlMfracNode : public MmlNode
{
public:
    MmlMfracNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlNode(MfracNode, document, attributes)
    {
    }

    MmlNode* numerator() const { return firstChild(); }
    MmlNode* denominator() const { return numerator() ? numerator()->nextSibling() : nullptr; }

    // A linethickness made of zeros only ("0", "00", "0.0", "0em"): no bar.
    static bool isZeroThickness(const QString& thickness);

protected:
    void layoutSymbol() override;
    void paintSymbol(QPainter* painter) const override;
    QRect symbolRect() const override;
};
