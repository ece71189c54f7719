#pragma once

// A table (mtable) of rows of cells: columns as wide as their widest cells
// unless columnwidth or width say otherwise, rows as high as their cells,
// centred on the axis, with optional frame and rules between columns and
// rows.

#include "MmlTableBaseNode.h"

#include <QVector>

class MmlMtableNode : public MmlTableBaseNode
{
public:
    struct CellSizes
    {
        QVector<int> cols; // column widths
        QVector<int> rows; // row heights
        void init(const MmlNode* table);
        int numCols() const { return cols.size(); }
        int numRows() const { return rows.size(); }
        int colWidthSum() const;
        int rowHeightSum() const;
    };

    MmlMtableNode(MmlDocument* document, const MmlAttributeMap& attributes)
        : MmlTableBaseNode(MtableNode, document, attributes)
    {
    }

    const CellSizes& cellSizes() const { return m_cellSizes; }
    // The widths the columns were laid out at.
    const QVector<int>& columnWidths() const { return m_columnWidths; }
    int contentWidth() const { return m_contentWidth; }
    int contentHeight() const { return m_contentHeight; }

    int columnSpacing() const;
    int rowSpacing() const;
    int frameSpacingHorizontal() const;
    int frameSpacingVertical() const;
    FrameType frameStyle() const;
    FrameType columnLines(int index) const;
    FrameType rowLines(int index) const;

protected:
    void layoutSymbol() override;
    void paintSymbol(QPainter* painter) const override;
    QRect symbolRect() const override;

private:
    // The column widths with the width and columnwidth attributes applied.
    QVector<int> computeColumnWidths(int columnSpacing, int frameHorizontal) const;

    CellSizes m_cellSizes;
    QVector<int> m_columnWidths;
    int m_contentWidth = 0;
    int m_contentHeight = 0;
};
