#pragma once

// A table row (mtr): its children are cells, which the table sizes and places.

#include "MmlTableBaseNode.h"

#include <QVector>

class MmlMtrNode : public MmlTableBaseNode
{
public:
    MmlMtrNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlTableBaseNode(MtrNode, document, attributes)
    {
    }

    // Gives each cell its column's width and the row's height and places the
    // cells side by side, spacing pixels apart.
    void layoutCells(const QVector<int>& widths, int spacing);
};
