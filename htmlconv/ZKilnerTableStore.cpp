/*
 * Keeps what a document's table cells, rows and tables were given and answers queries from it.
 * InsertCell is the way in: it places the cell in the document structure, then records facts for
 * the cell and, where they are new, for its row and table. The setters look those facts up by cell
 * id and answer 0 when there are none, so a cell must be inserted before it is styled. Table facts
 * are reached through the structure, so callers must pass the one the cell was inserted into.
 * Widths are stored as given, and percentages are worked out only when a query needs twips.
 */
#include "ZKilnerTableStore.h"

#include "ZKilnerDocumentStructure.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Packs the table id into the high 32 bits and the row into the low 32. The cast to quint32 keeps
// the row from spilling into the table's half.
qint64 RowKey(int tableId, int row)
{
    return (qint64(tableId) << 32) | quint32(row);
}

// Computes value * numerator / denominator in 64 bits, rounding to the nearest whole number and
// halves away from zero; the denominator must be positive. For 33 percent of 9360, (308880 + 50) /
// 100 gives 3089, where plain division would give 3088.
int MulDivNearest(qint64 value, qint64 numerator, qint64 denominator)
{
    const qint64 product = value * numerator;
    return int(product >= 0 ? (product + denominator / 2) / denominator
                            : (product - denominator / 2) / denominator);
}

} // namespace

// Answers the new cell's id, or 0 on failure. A prevCell of 0 starts a table inside parentCell,
// and newRow is then not looked at; otherwise the cell goes into prevCell's table, either at the
// start of the next row or to the right of prevCell.
int ZKilnerTableStore::InsertCell(ZKilnerDocumentStructure& structure, int newRow, int prevCell, int rowAlign,
                                  int indent, int rowHeight, int width, int parentCell, const int borders[4],
                                  int rowSpan, int columnSpan, int flags)
{
    int tableId = 0;
    int row = 0;
    int column = 0;
    if (prevCell == 0) {
        tableId = structure.CreateTable(1, 1, parentCell);
        if (tableId == 0)
            return 0;
    } else {
        const ZKilnerDocumentStructure::Cell* prev = structure.CellById(prevCell);
        if (!prev)
            return 0;
        tableId = prev->tableId;
        const CellFacts* prevFacts = Cell(prevCell);
        if (newRow) {
            row = prev->row + 1;
        } else {
            row = prev->row;
            // Steps over the columns the previous cell spans: after a cell at column 1 with a span
            // of 2, the new one stands at column 3.
            column = prev->column + (prevFacts ? prevFacts->columnSpan : 1);
        }
    }
    const int cell = structure.AddCell(tableId, row, column);
    // Up to here only the structure has been changed, so this exit leaves the store's own facts as
    // they were.
    if (cell == 0 || m_cells.contains(cell))
        return 0;

    // The lookup makes an entry of 0 for a row not seen before. Row ids start at 1, so 0 can stand
    // for a row still to be made.
    int& rowId = m_rowIds[RowKey(tableId, row)];
    if (rowId == 0) {
        // Alignment, height and indent are taken from the row's first cell only; what later cells
        // of the same row pass for them is ignored.
        RowFacts facts;
        facts.id = rowId = m_nextRowId++;
        facts.tableId = tableId;
        facts.row = row;
        // Only the four listed bits of rowAlign are kept, and 0x8000 marks the first row of a
        // table.
        facts.flags = (rowAlign & (1 | 2 | 0x400 | 0x800)) | (row == 0 ? 0x8000 : 0);
        facts.height = rowHeight;
        facts.indent = indent;
        m_rows.insert(facts.id, facts);
    }
    m_rows[rowId].cells.append(cell);

    CellFacts facts;
    facts.rowId = rowId;
    // The kind of width is also told by flags: 0x100 for twips, 0x200 for percent, neither for
    // automatic. A row span of 0 sets 0x40 and stays 0 in the facts, while a column span is raised
    // to at least 1.
    facts.flags = flags | (width > 0 ? 0x100 : 0) | (width < 0 ? 0x200 : 0) | (rowSpan == 0 ? 0x40 : 0);
    facts.widthSpec = width;
    facts.rowSpan = std::max(0, rowSpan);
    facts.columnSpan = std::max(1, columnSpan);
    std::copy(borders, borders + 4, facts.border);
    facts.parentCell = parentCell;
    m_cells.insert(cell, facts);
    // Made once per table, so that a width or border set between two cells is not reset by the
    // next cell.
    if (!m_tables.contains(tableId))
        m_tables.insert(tableId, TableFacts());
    return cell;
}

// Takes a negative cell id for the same cell as its positive one. 0 means the structure does not
// know the cell.
int ZKilnerTableStore::TableIdOf(const ZKilnerDocumentStructure& structure, int cell) const
{
    const ZKilnerDocumentStructure::Cell* c = structure.CellById(std::abs(cell));
    return c ? c->tableId : 0;
}

int ZKilnerTableStore::EndTable(const ZKilnerDocumentStructure& structure, int cell, int columns)
{
    const auto it = m_tables.find(TableIdOf(structure, cell));
    if (it == m_tables.end())
        return 0;
    it->ended = true;
    it->columns = columns;
    return 1;
}

int ZKilnerTableStore::SetTableWidth(const ZKilnerDocumentStructure& structure, int cell, int width)
{
    const auto it = m_tables.find(TableIdOf(structure, cell));
    if (it == m_tables.end())
        return 0;
    it->width = width;
    return 1;
}

// A width of 0 is accepted and takes the outline away; a negative one is refused and changes
// nothing.
int ZKilnerTableStore::SetTableBorder(const ZKilnerDocumentStructure& structure, int cell, int width,
                                      KilnerColor color)
{
    const auto it = m_tables.find(TableIdOf(structure, cell));
    if (it == m_tables.end() || width < 0)
        return 0;
    it->outlineWidth = width;
    it->outlineColor = color;
    return 1;
}

// Either output may be null; with both null the answer still tells whether the table is known.
int ZKilnerTableStore::TableBorder(const ZKilnerDocumentStructure& structure, int cell, int* width,
                                   KilnerColor* color) const
{
    const TableFacts* table = Table(structure, cell);
    if (!table)
        return 0;
    if (width)
        *width = table->outlineWidth;
    if (color)
        *color = table->outlineColor;
    return 1;
}

int ZKilnerTableStore::TableBorderSides(const ZKilnerDocumentStructure& structure, int cell, int* widths,
                                        KilnerColor* colors) const
{
    const TableFacts* table = Table(structure, cell);
    if (!table)
        return 0;
    for (int i = 0; i < 4; ++i) {
        if (widths)
            widths[i] = table->sides[i];
        if (colors)
            colors[i] = table->sideColors[i];
    }
    return 1;
}

// Changes only the sides whose width is not negative, each together with its colour. With {-1, 20,
// 0, -1} sides 1 and 2 change, and side 2 then holds a given width of 0, which differs from the
// initial -1.
int ZKilnerTableStore::SetTableBorderSides(const ZKilnerDocumentStructure& structure, int cell,
                                           const int sides[4], const KilnerColor colors[4])
{
    const auto it = m_tables.find(TableIdOf(structure, cell));
    if (it == m_tables.end())
        return 0;
    for (int i = 0; i < 4; ++i) {
        if (sides[i] < 0)
            continue; // -1 leaves the side as it is
        it->sides[i] = sides[i];
        it->sideColors[i] = colors[i];
    }
    return 1;
}

// Replaces the earlier list as a whole. A count of 0 empties it and needs no array; columns beyond
// MaxColumns are dropped and the answer is still 1.
int ZKilnerTableStore::SetTableColumns(const ZKilnerDocumentStructure& structure, int cell, int count,
                                       const int* widths)
{
    const auto it = m_tables.find(TableIdOf(structure, cell));
    if (it == m_tables.end() || count < 0 || (count > 0 && !widths))
        return 0;
    it->columnWidths.clear();
    for (int i = 0; i < std::min(count, MaxColumns); ++i)
        it->columnWidths.append(widths[i]);
    return 1;
}

int ZKilnerTableStore::TableColumns(int rowId, int* count, int* widths, int capacity) const
{
    const RowFacts* row = Row(rowId);
    const auto it = row ? m_tables.find(row->tableId) : m_tables.end();
    if (it == m_tables.end())
        return 0;
    // The count is the number of columns kept, even when capacity is smaller, so a caller can ask
    // for it first and then provide the room.
    const int declared = int(it->columnWidths.size());
    if (count)
        *count = declared;
    // A percentage is of the table's width, or of the page's.
    int base = PageWidth;
    if (it->width > 0)
        base = it->width;
    else if (it->width < 0)
        base = MulDivNearest(-it->width, PageWidth, 100);
    // In a table of width -50 the base is 4680, so a column held as -25 comes out as 1170 twips.
    for (int i = 0; widths && i < std::min(capacity, declared); ++i) {
        const int width = it->columnWidths[i];
        widths[i] = width >= 0 ? width : MulDivNearest(-width, base, 100);
    }
    return 1;
}

// Works on the whole row the cell belongs to. Bits are cleared before others are set, so a bit in
// both masks ends up set: 0x8001 with set 2 and clear 1 becomes 0x8002.
int ZKilnerTableStore::SetRowFlags(int cell, int set, int clear)
{
    const CellFacts* facts = Cell(cell);
    if (!facts)
        return 0;
    RowFacts& row = m_rows[facts->rowId];
    row.flags = (row.flags & ~clear) | set;
    return 1;
}

int ZKilnerTableStore::SetCellOption(int cell, int option, int value)
{
    CellFacts* c = Cell(cell);
    return c ? (c->options[option] = value, 1) : 0;
}

// A negative margin leaves the cell's margin as it is and changes the background alone.
int ZKilnerTableStore::SetCellBackground(int cell, KilnerColor background, int margin)
{
    CellFacts* c = Cell(cell);
    if (!c)
        return 0;
    c->background = background;
    if (margin >= 0)
        c->margin = margin;
    return 1;
}

int ZKilnerTableStore::SetCellBorderColors(int cell, KilnerColor top, KilnerColor bottom, KilnerColor left,
                                           KilnerColor right)
{
    CellFacts* c = Cell(cell);
    if (!c)
        return 0;
    // The arguments come as top, bottom, left, right but are stored as left, right, top, bottom,
    // the order of the border widths, so that one index means the same side in both arrays.
    const KilnerColor colors[4] = {left, right, top, bottom};
    std::copy(colors, colors + 4, c->borderColor);
    return 1;
}

int ZKilnerTableStore::SetCellSpacing(int cell, int spacing)
{
    CellFacts* c = Cell(cell);
    return c ? (c->spacing = spacing, 1) : 0;
}

// The pair is top and bottom when vertical is set, else left and right. The single margin given
// with the background is a separate value and is not touched.
int ZKilnerTableStore::SetCellMargins(int cell, bool vertical, int first, int second)
{
    CellFacts* c = Cell(cell);
    if (!c)
        return 0;
    (vertical ? c->topMargin : c->leftMargin) = first;
    (vertical ? c->bottomMargin : c->rightMargin) = second;
    return 1;
}

int ZKilnerTableStore::SetCellProperty(int cell, int code, int value)
{
    CellFacts* c = Cell(cell);
    return c ? (c->properties[code] = value, 1) : 0;
}

int ZKilnerTableStore::SetSpannedCellHeight(int cell, int height)
{
    CellFacts* c = Cell(cell);
    return c ? (c->spannedHeight = height, 1) : 0;
}

// Stores 2 for the last part of a row span and 1 for one before it; 0, the initial value, means
// the cell was not marked.
int ZKilnerTableStore::SetRowSpanPart(int cell, int last)
{
    CellFacts* c = Cell(cell);
    return c ? (c->spanPart = last ? 2 : 1, 1) : 0;
}

int ZKilnerTableStore::GetCellColor(int cell, KilnerColor* background, int* margin) const
{
    const CellFacts* c = Cell(cell);
    if (!c)
        return 0;
    if (background)
        *background = c->background;
    if (margin)
        *margin = c->margin;
    return 1;
}

int ZKilnerTableStore::GetCellBorderWidths(int cell, int* const sides[4]) const
{
    const CellFacts* c = Cell(cell);
    if (!c)
        return 0;
    for (int i = 0; i < 4; ++i)
        if (sides[i])
            *sides[i] = c->border[i];
    return 1;
}

int ZKilnerTableStore::GetCellBorderColors(int cell, KilnerColor* const sides[4]) const
{
    const CellFacts* c = Cell(cell);
    if (!c)
        return 0;
    for (int i = 0; i < 4; ++i)
        if (sides[i])
            *sides[i] = c->borderColor[i];
    return 1;
}

// Gives the width as it was stored, so a percentage comes back negative; LaidOutWidth is what
// turns it into twips. Unlike the colour queries, a null output makes this fail.
int ZKilnerTableStore::GetCellWidthSpec(int cell, int* width) const
{
    const CellFacts* c = Cell(cell);
    if (!c || !width)
        return 0;
    *width = c->widthSpec;
    return 1;
}

// A code that was not set answers 0, just as an unknown cell or a stored 0 does.
int ZKilnerTableStore::GetCellProperty(int cell, int code) const
{
    const CellFacts* c = Cell(cell);
    return c ? c->properties.value(code, 0) : 0;
}

// The pointer leads into the hash itself, so writing through it changes the store. Do not hold it
// across InsertCell or Clear.
ZKilnerTableStore::CellFacts* ZKilnerTableStore::Cell(int cell)
{
    const auto it = m_cells.find(std::abs(cell));
    return it == m_cells.end() ? nullptr : &it.value();
}

const ZKilnerTableStore::CellFacts* ZKilnerTableStore::Cell(int cell) const
{
    const auto it = m_cells.constFind(std::abs(cell));
    return it == m_cells.constEnd() ? nullptr : &it.value();
}

const ZKilnerTableStore::RowFacts* ZKilnerTableStore::Row(int rowId) const
{
    const auto it = m_rows.constFind(rowId);
    return it == m_rows.constEnd() ? nullptr : &it.value();
}

const ZKilnerTableStore::TableFacts* ZKilnerTableStore::Table(const ZKilnerDocumentStructure& structure,
                                                              int cell) const
{
    const auto it = m_tables.constFind(TableIdOf(structure, cell));
    return it == m_tables.constEnd() ? nullptr : &it.value();
}

// Finds the cell that encloses the given one at a nesting level, 0 being the outermost. If cell 9
// lies in a table inside cell 5, whose table lies inside cell 2, the chain is 2, 5, 9: level 1
// answers 5 and level 3 answers 0.
int ZKilnerTableStore::CellAtLevel(const ZKilnerDocumentStructure& structure, int level, int cell) const
{
    QVector<int> chain;
    // The limit on the chain's length ends the walk even if parent links should form a ring.
    for (int c = cell; c != 0 && chain.size() <= 1000;) {
        const ZKilnerDocumentStructure::Cell* facts = structure.CellById(c);
        if (!facts)
            return 0;
        chain.prepend(c);
        const ZKilnerDocumentStructure::Table* table = structure.TableById(facts->tableId);
        c = table ? table->parentCell : 0;
    }
    return (level >= 0 && level < chain.size()) ? chain[level] : 0;
}

// Twips and automatic widths pass through unchanged. A percentage is taken of the table's width,
// itself resolved against PageWidth when it is a percentage or not set: -50 in a table 6000 wide
// gives 3000.
int ZKilnerTableStore::LaidOutWidth(const ZKilnerDocumentStructure& structure, int cell) const
{
    const CellFacts* facts = Cell(cell);
    if (!facts || facts->widthSpec >= 0)
        return facts ? facts->widthSpec : 0;
    const TableFacts* table = Table(structure, cell);
    int base = PageWidth;
    if (table && table->width > 0)
        base = table->width;
    else if (table && table->width < 0)
        base = MulDivNearest(-table->width, PageWidth, 100);
    return MulDivNearest(-facts->widthSpec, base, 100);
}

int ZKilnerTableStore::CellInfo(const ZKilnerDocumentStructure& structure, int cell,
                                KilnerCellInfo* info) const
{
    const CellFacts* facts = Cell(cell);
    if (!facts || !info)
        return 0;
    const RowFacts* row = Row(facts->rowId);
    // Neighbours follow the order in which the row's cells were made. An index of -1 leaves both
    // at 0.
    const int index = row ? row->cells.indexOf(std::abs(cell)) : -1;
    info->rowId = facts->rowId;
    info->previousCell = index > 0 ? row->cells[index - 1] : 0;
    info->nextCell = (index >= 0 && index + 1 < row->cells.size()) ? row->cells[index + 1] : 0;
    info->width = LaidOutWidth(structure, cell);
    const TableFacts* table = Table(structure, cell);
    // The cell's own widths count only with flag 0x20000 set; an outline on the table makes the
    // cell bordered regardless.
    const bool cellBorders = (facts->flags & 0x20000) && (facts->border[0] > 0 || facts->border[1] > 0 ||
                                                          facts->border[2] > 0 || facts->border[3] > 0);
    info->border = (cellBorders || (table && table->outlineWidth > 0)) ? 1 : 0;
    info->shading = facts->shading;
    info->rowSpan = facts->rowSpan;
    info->columnSpan = facts->columnSpan;
    info->flags = facts->flags;
    return 1;
}

int ZKilnerTableStore::RowInfo(const ZKilnerDocumentStructure& structure, int cell, KilnerRowInfo* info) const
{
    const CellFacts* facts = Cell(cell);
    const RowFacts* row = facts ? Row(facts->rowId) : nullptr;
    if (!row || !info)
        return 0;
    const TableFacts* table = Table(structure, cell);
    info->height = row->height;
    // Twips become pixels at 96 to the inch: 300 * 96 / 1440 is 20. A height of 0 or less gives no
    // minimum.
    info->minHeightPixels = row->height > 0 ? MulDivNearest(row->height, ScreenDpi, 1440) : 0;
    info->tableWidth = table ? table->width : 0;
    info->indent = row->indent;
    info->flags = row->flags;
    // The sum is held to the int range: a page can give widths near its end.
    qint64 width = 0;
    // The sum runs in 64 bits and is capped after every cell, so it cannot wrap; a negative width
    // adds nothing.
    for (int id : row->cells)
        width = std::min<qint64>(width + std::max(0, LaidOutWidth(structure, id)), INT_MAX);
    info->rowWidth = int(width);
    return 1;
}

// Tells whether two rows belong to different tables, not whether the ids differ: two rows of one
// table answer 0. An unknown row counts as different, even from itself.
int ZKilnerTableStore::RowsDiffer(int row, int previousRow) const
{
    const RowFacts* a = Row(row);
    const RowFacts* b = Row(previousRow);
    return (!a || !b || a->tableId != b->tableId) ? 1 : 0;
}

// Row numbering starts again at 1, so row ids kept from before may come to name other rows. The
// document structure is not touched.
void ZKilnerTableStore::Clear()
{
    *this = ZKilnerTableStore();
}
