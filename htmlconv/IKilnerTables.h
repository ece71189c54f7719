#pragma once

#include "KilnerEditorTypes.h"

// The part of the editor control (IKilnerEditor) that covers tables: building
// them cell by cell, their cells' and rows' attributes and what a cell, row
// and table answer.
class IKilnerTables
{
public:
    virtual ~IKilnerTables() = default;

    virtual int KilnerRecalcTables(KilnerWnd wnd) = 0;
    // Tables while reading: an empty table (inside a cell or not) and its
    // cells by row and column; ids, 0 when refused.
    virtual int KilnerCreateTable(KilnerWnd wnd, int parentCell) = 0;
    virtual int KilnerCreateTableCell(KilnerWnd wnd, int tableId, int row, int column) = 0;
    // Tables are built cell by cell: each cell is inserted after the cell
    // made before it (prevCell; 0 starts a new table inside parentCell, 0 at
    // the top), on the same row or, with newRow, at the start of the next
    // one. rowAlign (1 centred, 2 right, 0x400 left, 0x800 justified), indent
    // and rowHeight (twips) go to a new row. width: twips, negative percent,
    // 0 automatic. rowSpan 0 is a cell that continues a row span from above.
    // flags: 0x20, 0x80 header, 0x20000 the table's border applies, 0x1000
    // middle, 0x2000 bottom, 0x10000 baseline, 0x400000 hidden. The cell id,
    // 0 when refused.
    virtual int KilnerInsertTableCell(KilnerWnd wnd, int newRow, int prevCell, int rowAlign, int indent,
                                      int rowHeight, int width, int parentCell, int borderLeft,
                                      int borderRight, int borderTop, int borderBottom, int rowSpan,
                                      int columnSpan, int flags) = 0;
    // The table of the cell is complete, `columns` wide.
    virtual int KilnerEndTable(KilnerWnd wnd, int cell, int columns) = 0;
    // The width of the cell's table: twips, negative percent.
    virtual int KilnerSetTableWidth(KilnerWnd wnd, int cell, int width) = 0;
    virtual int KilnerSetCellOption(KilnerWnd wnd, int cell, int option, int value) = 0;
    // Background (0xFFFFFF none), cell margin (twips) and the enclosing cell.
    virtual int KilnerSetCellBackground(KilnerWnd wnd, int cell, KilnerColor background, int margin,
                                        int parentCell) = 0;
    virtual int KilnerSetCellColor(KilnerWnd wnd, int cell, KilnerColor background, int reserved) = 0;
    virtual int KilnerSetCellBorderColors(KilnerWnd wnd, int cell, KilnerColor top, KilnerColor bottom,
                                          KilnerColor left, KilnerColor right) = 0;
    // The outline of the cell's table: width in twips and colour.
    virtual int KilnerSetTableBorder(KilnerWnd wnd, int cell, int width, KilnerColor color, int reserved) = 0;
    // Each side of the table's outline: width (-1 leaves the side) and colour.
    virtual int KilnerSetTableBorderSides(KilnerWnd wnd, int cell, int top, KilnerColor topColor, int bottom,
                                          KilnerColor bottomColor, int left, KilnerColor leftColor, int right,
                                          KilnerColor rightColor, int reserved) = 0;
    // Spacing between cells, twips.
    virtual int KilnerSetCellSpacing(KilnerWnd wnd, int cell, int spacing) = 0;
    virtual int KilnerSetCellTopBottomMargins(KilnerWnd wnd, int cell, int top, int bottom) = 0;
    virtual int KilnerSetCellLeftRightMargins(KilnerWnd wnd, int cell, int left, int right) = 0;
    // A cell property, the cell given as minus its id: 14 table background
    // picture, 15 cell background picture, 16 text rotation in degrees.
    virtual int KilnerSetCellProperty(KilnerWnd wnd, int cell, int code, int value, int reserved) = 0;
    // Sets and clears flags of the cell's row: 0x10000 right to left,
    // 0x80000 automatic layout, 0x800000 fixed layout.
    virtual int KilnerSetRowFlags(KilnerWnd wnd, int cell, int set, int clear, int reserved) = 0;
    // The height (twips) of a cell spanning rows.
    virtual int KilnerSetSpannedCellHeight(KilnerWnd wnd, int cell, int height) = 0;
    // Marks a continuation cell of a row span; last: it ends the span.
    virtual int KilnerSetRowSpanPart(KilnerWnd wnd, int cell, int last) = 0;

    // The cell at nesting level `level` (0 the outermost table) that holds
    // `cell`; 0 when the cell is not that deep.
    virtual int KilnerGetCellAtLevel(KilnerWnd wnd, int level, int cell) = 0;
    // What a cell is: its row, neighbours in the row (0 none), width
    // (twips), whether its table has a border, shading (percent), spans and
    // flags (0x40 no element of its own, 0x80 header, 0x100 fixed width,
    // 0x200 width in percent, 0x1000/0x2000 middle/bottom, 0x20000 no
    // borders of its own). 0 for an unknown cell.
    virtual int KilnerGetCellInfo(KilnerWnd wnd, int cell, KilnerCellInfo* info) = 0;
    // The cell's row, the cell given as minus its id: minimum height in
    // pixels, height, table width, left indent (twips), row flags (1
    // centred, 2 right, 0x8000 first row of a table, 0x10000 right to left)
    // and the width of its cells (twips).
    virtual int KilnerGetRowInfo(KilnerWnd wnd, int cell, KilnerRowInfo* info) = 0;
    // Nonzero when `row` does not continue the table of `previousRow`.
    virtual int KilnerRowsDiffer(KilnerWnd wnd, int row, int previousRow) = 0;
    // Background (0xFFFFFF none) and cell margin (twips; 60 the default).
    virtual int KilnerGetCellColor(KilnerWnd wnd, int cell, KilnerColor* background, int* margin) = 0;
    virtual int KilnerGetCellBorderWidths(KilnerWnd wnd, int cell, int* left, int* right, int* top,
                                          int* bottom) = 0;
    // 0x010101 is the automatic colour.
    virtual int KilnerGetCellBorderColors(KilnerWnd wnd, int cell, KilnerColor* left, KilnerColor* right,
                                          KilnerColor* top, KilnerColor* bottom) = 0;
    // The width as declared (negative: percent).
    virtual int KilnerGetCellWidthSpec(KilnerWnd wnd, int reserved, int cell, int* width) = 0;
    virtual int KilnerGetCellProperty(KilnerWnd wnd, int code, int cell) = 0;
    // The table nesting level of a line: 0 outside tables, 1 in a table, 2 in
    // a table inside a cell, ...
    virtual int KilnerGetTableLevel(KilnerWnd wnd, int line) = 0;
    // The column count and widths (twips, at most `capacity`) of a row's
    // table; 0 for an unknown row.
    virtual int KilnerGetTableColumns(KilnerWnd wnd, int rowId, int* count, int* widths, int capacity) = 0;
    // Table operations 128, 129, 155, 187 and 193 with their two values and repaint.
    virtual int KilnerTableOp(KilnerWnd wnd, int operation, int value, int value2, int repaint) = 0;

    // Table columns: the columns a page declared for the table of a cell
    // (its col elements), `count` widths in twips, a percentage as minus
    // the percentage; the writer asks for them back with
    // KilnerGetTableColumns. 0 for an unknown cell.
    virtual int KilnerSetTableColumns(KilnerWnd wnd, int cell, int count, const int* widths) = 0;
    // The outline of the cell's table as KilnerSetTableBorder gave it (width
    // in twips, 0 for none, and colour), for the writer to write back; 0 for
    // an unknown cell.
    virtual int KilnerGetTableBorder(KilnerWnd wnd, int cell, int* width, KilnerColor* color) = 0;
    // The sides of that outline as KilnerSetTableBorderSides gave them: four
    // widths (twips, -1 for a side never given) and colours, each in the
    // order top, bottom, left, right; 0 for an unknown cell.
    virtual int KilnerGetTableBorderSides(KilnerWnd wnd, int cell, int* widths, KilnerColor* colors) = 0;
};
