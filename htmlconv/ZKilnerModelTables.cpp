/*
 * Carries the table calls of an editor window to its table store and document structure, both held
 * in memory. Most calls pass through one template that records the call, finds the window and runs
 * a small lambda on the two, answering 0 if the window is no editor. Creating a table or a plain
 * cell goes directly to the structure, the width of the table at the caret goes through Ops, and
 * the table level of a line comes from the write queries. Output pointers are left out of the
 * record, which holds only the numbers passed in.
 */
#include "ZKilnerModelTables.h"

#include "ZKilnerModelWindow.h"
#include "ZKilnerWriteQueries.h"

ZKilnerModelTables::ZKilnerModelTables(ZKilnerModelCore& core, const ZKilnerWriteQueries& writing)
    : m_core(core), m_writing(writing)
{
}

// The shared path of most calls here. The operation runs before this returns, so lambdas may
// capture parameters and local arrays by reference. Its result becomes the answer of the call, and
// it does not run at all without an editor window. The body is in this source file, so only code
// here can use it with new lambda types.
template <typename Operation>
int ZKilnerModelTables::TableCall(const char* name, KilnerWnd wnd, std::initializer_list<qint64> args,
                                  Operation operation)
{
    // Recording comes before the lookup, so that calls on an unknown window are kept too.
    m_core.Record(name, wnd, args);
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? operation(w->tables, w->structure) : 0;
}

// Gives direct access to the store without an entry in the record. The pointer belongs to the
// window, and null means that the window is no editor.
ZKilnerTableStore* ZKilnerModelTables::Tables(KilnerWnd wnd)
{
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? &w->tables : nullptr;
}

// The table starts at 1 by 1, and KilnerCreateTableCell adds cells to it by row and column. The
// parent cell is handed on for a nested table.
int ZKilnerModelTables::KilnerCreateTable(KilnerWnd wnd, int parentCell)
{
    m_core.Record("KilnerCreateTable", wnd, {parentCell});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? w->structure.CreateTable(1, 1, parentCell) : 0;
}

int ZKilnerModelTables::KilnerCreateTableCell(KilnerWnd wnd, int tableId, int row, int column)
{
    m_core.Record("KilnerCreateTableCell", wnd, {tableId, row, column});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? w->structure.AddCell(tableId, row, column) : 0;
}

// Adds a cell by naming the one before it, where KilnerCreateTableCell takes a table id with row
// and column. The store gets the structure as well, since both have to learn of the new cell.
int ZKilnerModelTables::KilnerInsertTableCell(KilnerWnd wnd, int newRow, int prevCell, int rowAlign,
                                              int indent, int rowHeight, int width, int parentCell,
                                              int borderLeft, int borderRight, int borderTop,
                                              int borderBottom, int rowSpan, int columnSpan, int flags)
{
    // The order is left, right, top, bottom, as KilnerGetCellBorderWidths reads them back.
    // KilnerSetTableBorderSides uses another order, so the arrays cannot be exchanged. Left 10,
    // right 20, top 30 and bottom 40 become {10, 20, 30, 40}.
    const int borders[4] = {borderLeft, borderRight, borderTop, borderBottom};
    return TableCall("KilnerInsertTableCell", wnd,
                     {newRow, prevCell, rowAlign, indent, rowHeight, width, parentCell, borderLeft,
                      borderRight, borderTop, borderBottom, rowSpan, columnSpan, flags},
                     [&](ZKilnerTableStore& t, ZKilnerDocumentStructure& s) {
                         return t.InsertCell(s, newRow, prevCell, rowAlign, indent, rowHeight, width,
                                             parentCell, borders, rowSpan, columnSpan, flags);
                     });
}

// The table is named by one of its cells, not by a table id, which is why the structure is passed
// along with the store.
int ZKilnerModelTables::KilnerEndTable(KilnerWnd wnd, int cell, int columns)
{
    return TableCall(
        "KilnerEndTable", wnd, {cell, columns},
        [&](ZKilnerTableStore& t, ZKilnerDocumentStructure& s) { return t.EndTable(s, cell, columns); });
}

int ZKilnerModelTables::KilnerSetTableWidth(KilnerWnd wnd, int cell, int width)
{
    // -1: the table at the caret, as an editing command sets it.
    if (cell == -1) {
        // This branch records for itself because TableCall hands its operation only the store and
        // the structure, while Ops needs the whole window. Either branch makes exactly one entry.
        m_core.Record("KilnerSetTableWidth", wnd, {cell, width});
        ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
        return w ? ZKilnerModelCore::Ops(*w).SetTableWidth(cell, width) : 0;
    }
    // With any other cell value, the width goes to the table store together with the structure.
    return TableCall(
        "KilnerSetTableWidth", wnd, {cell, width},
        [&](ZKilnerTableStore& t, ZKilnerDocumentStructure& s) { return t.SetTableWidth(s, cell, width); });
}

int ZKilnerModelTables::KilnerSetCellOption(KilnerWnd wnd, int cell, int option, int value)
{
    return TableCall("KilnerSetCellOption", wnd, {cell, option, value},
                     [&](ZKilnerTableStore& t, ZKilnerDocumentStructure&) {
                         return t.SetCellOption(cell, option, value);
                     });
}

// The parent cell goes into the record, while the store takes only the cell, the colour and the
// margin.
int ZKilnerModelTables::KilnerSetCellBackground(KilnerWnd wnd, int cell, KilnerColor background, int margin,
                                                int parentCell)
{
    return TableCall("KilnerSetCellBackground", wnd, {cell, background, margin, parentCell},
                     [&](ZKilnerTableStore& t, ZKilnerDocumentStructure&) {
                         return t.SetCellBackground(cell, background, margin);
                     });
}

// The same store operation as KilnerSetCellBackground. This call has no margin argument, so -1 is
// passed in its place; keep the two in step when changing how the store reads a margin.
int ZKilnerModelTables::KilnerSetCellColor(KilnerWnd wnd, int cell, KilnerColor background, int reserved)
{
    return TableCall("KilnerSetCellColor", wnd, {cell, background, reserved},
                     [&](ZKilnerTableStore& t, ZKilnerDocumentStructure&) {
                         return t.SetCellBackground(cell, background, -1);
                     });
}

// The sides come as top, bottom, left, right. KilnerGetCellBorderColors returns them as left,
// right, top, bottom, so a caller copying colours from one cell to another must reorder them.
int ZKilnerModelTables::KilnerSetCellBorderColors(KilnerWnd wnd, int cell, KilnerColor top,
                                                  KilnerColor bottom, KilnerColor left, KilnerColor right)
{
    return TableCall("KilnerSetCellBorderColors", wnd, {cell, top, bottom, left, right},
                     [&](ZKilnerTableStore& t, ZKilnerDocumentStructure&) {
                         return t.SetCellBorderColors(cell, top, bottom, left, right);
                     });
}

// One width and one colour serve for the whole border; KilnerSetTableBorderSides takes them side
// by side.
int ZKilnerModelTables::KilnerSetTableBorder(KilnerWnd wnd, int cell, int width, KilnerColor color,
                                             int reserved)
{
    return TableCall("KilnerSetTableBorder", wnd, {cell, width, color, reserved},
                     [&](ZKilnerTableStore& t, ZKilnerDocumentStructure& s) {
                         return t.SetTableBorder(s, cell, width, color);
                     });
}

int ZKilnerModelTables::KilnerSetTableBorderSides(KilnerWnd wnd, int cell, int top, KilnerColor topColor,
                                                  int bottom, KilnerColor bottomColor, int left,
                                                  KilnerColor leftColor, int right, KilnerColor rightColor,
                                                  int reserved)
{
    // The arguments arrive as pairs of width and colour and are split into two arrays with the
    // same index for the same side: 0 top, 1 bottom, 2 left, 3 right. Left is thus sides[2] with
    // colors[2]. Changing the order of one array alone would give a side the colour of another.
    const int sides[4] = {top, bottom, left, right};
    const KilnerColor colors[4] = {topColor, bottomColor, leftColor, rightColor};
    return TableCall("KilnerSetTableBorderSides", wnd,
                     {cell, top, topColor, bottom, bottomColor, left, leftColor, right, rightColor, reserved},
                     [&](ZKilnerTableStore& t, ZKilnerDocumentStructure& s) {
                         return t.SetTableBorderSides(s, cell, sides, colors);
                     });
}

int ZKilnerModelTables::KilnerSetCellSpacing(KilnerWnd wnd, int cell, int spacing)
{
    return TableCall(
        "KilnerSetCellSpacing", wnd, {cell, spacing},
        [&](ZKilnerTableStore& t, ZKilnerDocumentStructure&) { return t.SetCellSpacing(cell, spacing); });
}

// Shares one store operation with KilnerSetCellLeftRightMargins. The flag picks the pair, true for
// top and bottom and false for left and right, and the two values follow in that order.
int ZKilnerModelTables::KilnerSetCellTopBottomMargins(KilnerWnd wnd, int cell, int top, int bottom)
{
    return TableCall("KilnerSetCellTopBottomMargins", wnd, {cell, top, bottom},
                     [&](ZKilnerTableStore& t, ZKilnerDocumentStructure&) {
                         return t.SetCellMargins(cell, true, top, bottom);
                     });
}

// The false here is all that separates this from the top and bottom margins, as the two values
// have the same types.
int ZKilnerModelTables::KilnerSetCellLeftRightMargins(KilnerWnd wnd, int cell, int left, int right)
{
    return TableCall("KilnerSetCellLeftRightMargins", wnd, {cell, left, right},
                     [&](ZKilnerTableStore& t, ZKilnerDocumentStructure&) {
                         return t.SetCellMargins(cell, false, left, right);
                     });
}

int ZKilnerModelTables::KilnerSetCellProperty(KilnerWnd wnd, int cell, int code, int value, int reserved)
{
    return TableCall("KilnerSetCellProperty", wnd, {cell, code, value, reserved},
                     [&](ZKilnerTableStore& t, ZKilnerDocumentStructure&) {
                         return t.SetCellProperty(cell, code, value);
                     });
}

// Bits to set and bits to clear are passed separately, so a caller can change some flags of a row
// without first reading the others. The row is named by a cell.
int ZKilnerModelTables::KilnerSetRowFlags(KilnerWnd wnd, int cell, int set, int clear, int reserved)
{
    return TableCall(
        "KilnerSetRowFlags", wnd, {cell, set, clear, reserved},
        [&](ZKilnerTableStore& t, ZKilnerDocumentStructure&) { return t.SetRowFlags(cell, set, clear); });
}

int ZKilnerModelTables::KilnerSetSpannedCellHeight(KilnerWnd wnd, int cell, int height)
{
    return TableCall("KilnerSetSpannedCellHeight", wnd, {cell, height},
                     [&](ZKilnerTableStore& t, ZKilnerDocumentStructure&) {
                         return t.SetSpannedCellHeight(cell, height);
                     });
}

int ZKilnerModelTables::KilnerSetRowSpanPart(KilnerWnd wnd, int cell, int last)
{
    return TableCall(
        "KilnerSetRowSpanPart", wnd, {cell, last},
        [&](ZKilnerTableStore& t, ZKilnerDocumentStructure&) { return t.SetRowSpanPart(cell, last); });
}

// The level comes before the cell, in the call and in the store operation alike. Both are plain
// ints, so swapped arguments would still compile.
int ZKilnerModelTables::KilnerGetCellAtLevel(KilnerWnd wnd, int level, int cell)
{
    return TableCall(
        "KilnerGetCellAtLevel", wnd, {level, cell},
        [&](ZKilnerTableStore& t, ZKilnerDocumentStructure& s) { return t.CellAtLevel(s, level, cell); });
}

// The store fills info with the help of the structure. Without an editor window the lambda does
// not run, so info keeps its old contents and the answer is 0; callers should test the result
// before reading it.
int ZKilnerModelTables::KilnerGetCellInfo(KilnerWnd wnd, int cell, KilnerCellInfo* info)
{
    return TableCall(
        "KilnerGetCellInfo", wnd, {cell},
        [&](ZKilnerTableStore& t, ZKilnerDocumentStructure& s) { return t.CellInfo(s, cell, info); });
}

int ZKilnerModelTables::KilnerGetRowInfo(KilnerWnd wnd, int cell, KilnerRowInfo* info)
{
    return TableCall("KilnerGetRowInfo", wnd, {cell}, [&](ZKilnerTableStore& t, ZKilnerDocumentStructure& s) {
        return t.RowInfo(s, cell, info);
    });
}

// Compares two rows by their ids in the table store alone, without the structure.
int ZKilnerModelTables::KilnerRowsDiffer(KilnerWnd wnd, int row, int previousRow)
{
    return TableCall(
        "KilnerRowsDiffer", wnd, {row, previousRow},
        [&](ZKilnerTableStore& t, ZKilnerDocumentStructure&) { return t.RowsDiffer(row, previousRow); });
}

// Reads back the pair that KilnerSetCellBackground stores. Both outputs stay untouched when the
// window is no editor.
int ZKilnerModelTables::KilnerGetCellColor(KilnerWnd wnd, int cell, KilnerColor* background, int* margin)
{
    return TableCall("KilnerGetCellColor", wnd, {cell}, [&](ZKilnerTableStore& t, ZKilnerDocumentStructure&) {
        return t.GetCellColor(cell, background, margin);
    });
}

int ZKilnerModelTables::KilnerGetCellBorderWidths(KilnerWnd wnd, int cell, int* left, int* right, int* top,
                                                  int* bottom)
{
    // The array holds the caller's own pointers, so the store writes directly into their
    // variables. The order left, right, top, bottom must match the one in which
    // KilnerInsertTableCell hands over its widths.
    int* const sides[4] = {left, right, top, bottom};
    return TableCall(
        "KilnerGetCellBorderWidths", wnd, {cell},
        [&](ZKilnerTableStore& t, ZKilnerDocumentStructure&) { return t.GetCellBorderWidths(cell, sides); });
}

int ZKilnerModelTables::KilnerGetCellBorderColors(KilnerWnd wnd, int cell, KilnerColor* left,
                                                  KilnerColor* right, KilnerColor* top, KilnerColor* bottom)
{
    // The same side order as for the widths above, so that one index means the same side in both
    // getters.
    KilnerColor* const sides[4] = {left, right, top, bottom};
    return TableCall(
        "KilnerGetCellBorderColors", wnd, {cell},
        [&](ZKilnerTableStore& t, ZKilnerDocumentStructure&) { return t.GetCellBorderColors(cell, sides); });
}

// The reserved argument stands before the cell here, unlike in the setters, where it comes last.
// It is recorded but not handed to the store.
int ZKilnerModelTables::KilnerGetCellWidthSpec(KilnerWnd wnd, int reserved, int cell, int* width)
{
    return TableCall(
        "KilnerGetCellWidthSpec", wnd, {reserved, cell},
        [&](ZKilnerTableStore& t, ZKilnerDocumentStructure&) { return t.GetCellWidthSpec(cell, width); });
}

// The arguments are turned round on the way: callers give the code first, while the store takes
// the cell first, as KilnerSetCellProperty does. Both are ints, so the compiler would not notice a
// mix-up.
int ZKilnerModelTables::KilnerGetCellProperty(KilnerWnd wnd, int code, int cell)
{
    return TableCall(
        "KilnerGetCellProperty", wnd, {code, cell},
        [&](ZKilnerTableStore& t, ZKilnerDocumentStructure&) { return t.GetCellProperty(cell, code); });
}

// Asks about a line of the text, not a cell, so the answer comes from the write queries and not
// from the table store. The window handle is passed on without a lookup here.
int ZKilnerModelTables::KilnerGetTableLevel(KilnerWnd wnd, int line)
{
    m_core.Record("KilnerGetTableLevel", wnd, {line});
    return m_writing.GetTableLevel(wnd, line);
}

// The capacity is handed to the store along with widths, and is recorded as an input. The count
// and the widths are outputs and are not.
int ZKilnerModelTables::KilnerGetTableColumns(KilnerWnd wnd, int rowId, int* count, int* widths, int capacity)
{
    return TableCall("KilnerGetTableColumns", wnd, {rowId, capacity},
                     [&](ZKilnerTableStore& t, ZKilnerDocumentStructure&) {
                         return t.TableColumns(rowId, count, widths, capacity);
                     });
}

// Answers 1 for an editor window whatever the operation or values are. The call is kept in the
// record, and neither the table store nor the structure is touched.
int ZKilnerModelTables::KilnerTableOp(KilnerWnd wnd, int operation, int value, int value2, int repaint)
{
    m_core.Record("KilnerTableOp", wnd, {operation, value, value2, repaint});
    return m_core.FindEditor(wnd) ? 1 : 0;
}

int ZKilnerModelTables::KilnerGetTableBorder(KilnerWnd wnd, int cell, int* width, KilnerColor* color)
{
    return TableCall("KilnerGetTableBorder", wnd, {cell},
                     [&](ZKilnerTableStore& t, ZKilnerDocumentStructure& s) {
                         return t.TableBorder(s, cell, width, color);
                     });
}

// Returns widths and colours through one array each, where the setter takes eight separate
// arguments.
int ZKilnerModelTables::KilnerGetTableBorderSides(KilnerWnd wnd, int cell, int* widths, KilnerColor* colors)
{
    return TableCall("KilnerGetTableBorderSides", wnd, {cell},
                     [&](ZKilnerTableStore& t, ZKilnerDocumentStructure& s) {
                         return t.TableBorderSides(s, cell, widths, colors);
                     });
}

// The record shows how many columns were given but not their widths, so two calls that differ only
// in widths look the same there.
int ZKilnerModelTables::KilnerSetTableColumns(KilnerWnd wnd, int cell, int count, const int* widths)
{
    return TableCall("KilnerSetTableColumns", wnd, {cell, count},
                     [&](ZKilnerTableStore& t, ZKilnerDocumentStructure& s) {
                         return t.SetTableColumns(s, cell, count, widths);
                     });
}

// Only records the call and confirms that the window is an editor; no stored cell or width
// changes.
int ZKilnerModelTables::KilnerRecalcTables(KilnerWnd wnd)
{
    m_core.Record("KilnerRecalcTables", wnd, {});
    return m_core.FindEditor(wnd) ? 1 : 0;
}
