/*
 * Declares the table operations of the in-memory editor: building tables cell by cell, formatting
 * them and reading them back, with the window handle as the first argument. The private TableCall
 * template ties them to the data: it takes the operation's name and integer arguments for the
 * record, then runs the operation on the window's table store and structure. The class holds two
 * references and no table data of its own; what a cell, row or table was given stays with its
 * window.
 */
#pragma once

#include "IKilnerTables.h"
#include "ZKilnerModelCore.h"

#include <initializer_list>

// Names alone suffice here, since no declaration below needs the full definition of these types;
// code that looks inside them needs their own headers.
class ZKilnerDocumentStructure;
class ZKilnerTableStore;
class ZKilnerWriteQueries;

// The tables of the in-memory editor's documents: each operation of the
// table interface recorded and run on the window's table store
// (ZKilnerTableStore) and document structure.
class ZKilnerModelTables : public virtual IKilnerTables
{
public:
    // The windows and call record of `core`; a line's table level as
    // `writing` answers it. Both outlive this.
    ZKilnerModelTables(ZKilnerModelCore& core, const ZKilnerWriteQueries& writing);
    // Copying is refused: the object is only a pair of references, so a copy would act on the same
    // windows, and references cannot be rebound by assignment.
    ZKilnerModelTables(const ZKilnerModelTables&) = delete;
    ZKilnerModelTables& operator=(const ZKilnerModelTables&) = delete;

    // What each cell, row and table of an editor window was given; null for
    // another window.
    ZKilnerTableStore* Tables(KilnerWnd wnd);

    int KilnerRecalcTables(KilnerWnd wnd) override;
    int KilnerCreateTable(KilnerWnd wnd, int parentCell) override;
    int KilnerCreateTableCell(KilnerWnd wnd, int tableId, int row, int column) override;
    // The border widths come in the order left, right, top, bottom. They are plain ints like their
    // neighbours, so a swapped pair still compiles.
    int KilnerInsertTableCell(KilnerWnd wnd, int newRow, int prevCell, int rowAlign, int indent,
                              int rowHeight, int width, int parentCell, int borderLeft, int borderRight,
                              int borderTop, int borderBottom, int rowSpan, int columnSpan,
                              int flags) override;
    int KilnerEndTable(KilnerWnd wnd, int cell, int columns) override;
    int KilnerSetTableWidth(KilnerWnd wnd, int cell, int width) override;
    int KilnerSetCellOption(KilnerWnd wnd, int cell, int option, int value) override;
    int KilnerSetCellBackground(KilnerWnd wnd, int cell, KilnerColor background, int margin,
                                int parentCell) override;
    int KilnerSetCellColor(KilnerWnd wnd, int cell, KilnerColor background, int reserved) override;
    // The order here is top, bottom, left, right, while KilnerGetCellBorderColors gives left,
    // right, top, bottom. Passing one call's values on to the other must go by side, not by
    // position.
    int KilnerSetCellBorderColors(KilnerWnd wnd, int cell, KilnerColor top, KilnerColor bottom,
                                  KilnerColor left, KilnerColor right) override;
    int KilnerSetTableBorder(KilnerWnd wnd, int cell, int width, KilnerColor color, int reserved) override;
    int KilnerSetTableBorderSides(KilnerWnd wnd, int cell, int top, KilnerColor topColor, int bottom,
                                  KilnerColor bottomColor, int left, KilnerColor leftColor, int right,
                                  KilnerColor rightColor, int reserved) override;
    int KilnerSetCellSpacing(KilnerWnd wnd, int cell, int spacing) override;
    int KilnerSetCellTopBottomMargins(KilnerWnd wnd, int cell, int top, int bottom) override;
    int KilnerSetCellLeftRightMargins(KilnerWnd wnd, int cell, int left, int right) override;
    // The cell comes before the code here, but KilnerGetCellProperty takes the code first; both
    // are ints, so the compiler does not catch a mix-up.
    int KilnerSetCellProperty(KilnerWnd wnd, int cell, int code, int value, int reserved) override;
    int KilnerSetRowFlags(KilnerWnd wnd, int cell, int set, int clear, int reserved) override;
    int KilnerSetSpannedCellHeight(KilnerWnd wnd, int cell, int height) override;
    int KilnerSetRowSpanPart(KilnerWnd wnd, int cell, int last) override;
    int KilnerGetCellAtLevel(KilnerWnd wnd, int level, int cell) override;
    int KilnerGetCellInfo(KilnerWnd wnd, int cell, KilnerCellInfo* info) override;
    int KilnerGetRowInfo(KilnerWnd wnd, int cell, KilnerRowInfo* info) override;
    int KilnerRowsDiffer(KilnerWnd wnd, int row, int previousRow) override;
    int KilnerGetCellColor(KilnerWnd wnd, int cell, KilnerColor* background, int* margin) override;
    int KilnerGetCellBorderWidths(KilnerWnd wnd, int cell, int* left, int* right, int* top,
                                  int* bottom) override;
    int KilnerGetCellBorderColors(KilnerWnd wnd, int cell, KilnerColor* left, KilnerColor* right,
                                  KilnerColor* top, KilnerColor* bottom) override;
    int KilnerGetCellWidthSpec(KilnerWnd wnd, int reserved, int cell, int* width) override;
    int KilnerGetCellProperty(KilnerWnd wnd, int code, int cell) override;
    int KilnerGetTableLevel(KilnerWnd wnd, int line) override;
    int KilnerGetTableColumns(KilnerWnd wnd, int rowId, int* count, int* widths, int capacity) override;
    int KilnerTableOp(KilnerWnd wnd, int operation, int value, int value2, int repaint) override;
    // The widths are const and so only read, unlike the writable array that KilnerGetTableColumns
    // takes together with its capacity.
    int KilnerSetTableColumns(KilnerWnd wnd, int cell, int count, const int* widths) override;
    int KilnerGetTableBorder(KilnerWnd wnd, int cell, int* width, KilnerColor* color) override;
    int KilnerGetTableBorderSides(KilnerWnd wnd, int cell, int* widths, KilnerColor* colors) override;

private:
    // Records a table operation and runs it on the window's table store and
    // structure; 0 for a window that is not an editor.
    template <typename Operation>
    int TableCall(const char* name, KilnerWnd wnd, std::initializer_list<qint64> args, Operation operation);

    ZKilnerModelCore& m_core;
    // Const, so table code can ask this object questions but cannot change anything through its
    // non-const methods.
    const ZKilnerWriteQueries& m_writing;
};
