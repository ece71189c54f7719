#pragma once

// A table cell (mtd). The table gives it its rectangle; a cell narrower
// than its content lays the content out at higher script levels
// (scriptlevelAdjust) until it fits, then aligns it by the columnalign and
// rowalign of the cell, its row or its table.

#include "MmlTableBaseNode.h"

class MmlMtdNode : public MmlTableBaseNode
{
public:
    MmlMtdNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlTableBaseNode(MtdNode, document, attributes)
    {
    }

    int scriptlevelAdjust() const { return m_scriptlevelAdjust; }

    int scriptlevel(const MmlNode* child = nullptr) const override;
    // Starts again at the content's own script level.
    void layout() override;
    void setOwnRect(const QRect& rect) override;

    ColAlign columnAlign() const;
    RowAlign rowAlign() const;
    // How many cells come before it in its row, and rows before its row.
    int columnIndex() const;
    int rowIndex() const;

private:
    int m_scriptlevelAdjust = 0;
};
