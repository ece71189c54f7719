#pragma once

#include "IKilnerEditor.h"

#include <QHash>
#include <QMap>
#include <QVector>

class ZKilnerDocumentStructure;

// The in-memory editor's tables as the table operations see them: the cells
// are those of the document structure (which keeps their ids, rows, columns
// and nesting); beside them this store keeps what each cell, row and table
// was given — widths, borders, colours, margins, spans and flags — and
// answers the writer's questions about them.
class ZKilnerTableStore
{
public:
    struct CellFacts
    {
        int rowId = 0;
        int flags = 0;
        int widthSpec = 0; // twips, negative percent, 0 automatic
        int rowSpan = 1;
        int columnSpan = 1;
        int border[4] = {0, 0, 0, 0}; // left, right, top, bottom (twips)
        KilnerColor borderColor[4] = {0x010101, 0x010101, 0x010101, 0x010101};
        KilnerColor background = 0xFFFFFF;
        int margin = 60;
        int leftMargin = 0;
        int rightMargin = 0;
        int topMargin = 0;
        int bottomMargin = 0;
        int spacing = 0;
        int shading = 0;
        int spanPart = 0; // 1 continues a row span, 2 ends it
        int spannedHeight = 0;
        int parentCell = 0;
        QMap<int, int> options;
        QMap<int, int> properties;
    };
    struct RowFacts
    {
        int id = 0;
        int tableId = 0;
        int row = 0;
        int flags = 0;
        int height = 0;
        int indent = 0;
        QVector<int> cells; // in the order they were made
    };
    struct TableFacts
    {
        int width = 0;
        int columns = 0;
        bool ended = false;
        int outlineWidth = 0;
        KilnerColor outlineColor = 0;
        int sides[4] = {-1, -1, -1, -1}; // top, bottom, left, right
        KilnerColor sideColors[4] = {0, 0, 0, 0};
        // The columns the page declared (col elements), twips; a column
        // given in percent is held as minus the percentage.
        QVector<int> columnWidths;
    };

    // The widths in percent are laid out on this width when their table has none.
    static constexpr int PageWidth = 9360;
    static constexpr int ScreenDpi = 96;
    // The most declared columns a table keeps.
    static constexpr int MaxColumns = 300;

    int InsertCell(ZKilnerDocumentStructure& structure, int newRow, int prevCell, int rowAlign, int indent,
                   int rowHeight, int width, int parentCell, const int borders[4], int rowSpan,
                   int columnSpan, int flags);
    int EndTable(const ZKilnerDocumentStructure& structure, int cell, int columns);
    int SetTableWidth(const ZKilnerDocumentStructure& structure, int cell, int width);
    int SetTableBorder(const ZKilnerDocumentStructure& structure, int cell, int width, KilnerColor color);
    // The outline SetTableBorder gave the cell's table (width 0: none).
    int TableBorder(const ZKilnerDocumentStructure& structure, int cell, int* width,
                    KilnerColor* color) const;
    // The sides SetTableBorderSides gave it (top, bottom, left, right; -1 none).
    int TableBorderSides(const ZKilnerDocumentStructure& structure, int cell, int* widths,
                         KilnerColor* colors) const;
    int SetTableBorderSides(const ZKilnerDocumentStructure& structure, int cell, const int sides[4],
                            const KilnerColor colors[4]);
    int SetRowFlags(int cell, int set, int clear);
    // The declared columns of a cell's table (at most MaxColumns kept); 0
    // for an unknown cell or a negative count.
    int SetTableColumns(const ZKilnerDocumentStructure& structure, int cell, int count, const int* widths);
    // The declared columns of the table of row `rowId`: their count and,
    // into at most `capacity` entries of `widths` (may be null), their
    // widths in twips, a percentage laid out on the table's width. 0 for a
    // row the store did not make.
    int TableColumns(int rowId, int* count, int* widths, int capacity) const;

    // What one cell is given and asked; each answers 0 for a cell the store did not make.
    int SetCellOption(int cell, int option, int value);
    int SetCellBackground(int cell, KilnerColor background, int margin);
    int SetCellBorderColors(int cell, KilnerColor top, KilnerColor bottom, KilnerColor left,
                            KilnerColor right);
    int SetCellSpacing(int cell, int spacing);
    int SetCellMargins(int cell, bool vertical, int first, int second);
    int SetCellProperty(int cell, int code, int value);
    int SetSpannedCellHeight(int cell, int height);
    int SetRowSpanPart(int cell, int last);
    int GetCellColor(int cell, KilnerColor* background, int* margin) const;
    // left, right, top, bottom; each out may be null.
    int GetCellBorderWidths(int cell, int* const sides[4]) const;
    int GetCellBorderColors(int cell, KilnerColor* const sides[4]) const;
    int GetCellWidthSpec(int cell, int* width) const;
    int GetCellProperty(int cell, int code) const;

    // Facts of a cell the store made (null for another).
    CellFacts* Cell(int cell);
    const CellFacts* Cell(int cell) const;
    const RowFacts* Row(int rowId) const;
    const TableFacts* Table(const ZKilnerDocumentStructure& structure, int cell) const;

    int CellAtLevel(const ZKilnerDocumentStructure& structure, int level, int cell) const;
    int CellInfo(const ZKilnerDocumentStructure& structure, int cell, KilnerCellInfo* info) const;
    int RowInfo(const ZKilnerDocumentStructure& structure, int cell, KilnerRowInfo* info) const;
    int RowsDiffer(int row, int previousRow) const;

    void Clear();

private:
    // The width a cell is laid out at, twips.
    int LaidOutWidth(const ZKilnerDocumentStructure& structure, int cell) const;
    int TableIdOf(const ZKilnerDocumentStructure& structure, int cell) const;

    QHash<int, CellFacts> m_cells;
    QHash<int, RowFacts> m_rows;
    // (table id, row) -> row id
    QHash<qint64, int> m_rowIds;
    QHash<int, TableFacts> m_tables;
    int m_nextRowId = 1;
};
