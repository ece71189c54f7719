#pragma once

// A table cell (mtd). A cell narrower than its content lays the content out
// at higher script levels (scriptlevelAdjust) until it fits.

#include "MmlTableBaseNode.h"

class MmlMtdNode : public MmlTableBaseNode
{
public:
    MmlMtdNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlTableBaseNode(MtdNode, document, attributes)
    {
    }

    int scriptlevelAdjust() const { return m_scriptlevelAdjust; }
    void setScriptlevelAdjust(int adjust) { m_scriptlevelAdjust = adjust; }

    int scriptlevel(const MmlNode* child = nullptr) const override;

private:
    int m_scriptlevelAdjust = 0;
};
