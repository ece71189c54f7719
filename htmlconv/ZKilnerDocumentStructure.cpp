/*
 * Tables and cells are kept in two hashes that refer to each other by id: a table lists its cells,
 * a cell names its table and place, and a nested table names the cell it sits in. A parent cell
 * must therefore exist before its inner table is created, and code that makes a cell has to update
 * both hashes. Bad arguments are refused before anything changes, so they use up no id. Rules and
 * block boxes are only appended, and their position counted from 1 serves as the id.
 */
#include "ZKilnerDocumentStructure.h"

#include <algorithm>

namespace {
// Bounds of one table.
constexpr int TableRowsMax = 10000;
constexpr int TableColumnsMax = 1000;
} // namespace

// Makes all cells at once, numbered row by row: a first table of 2 rows and 3 columns gets cells 1
// to 6, with cell 4 at row 1, column 0.
int ZKilnerDocumentStructure::CreateTable(int rows, int columns, int parentCell)
{
    if (rows < 1 || columns < 1 || rows > TableRowsMax || columns > TableColumnsMax ||
        (parentCell != 0 && !m_cells.contains(parentCell)))
        return 0;
    Table table;
    table.id = m_nextTableId++;
    table.parentCell = parentCell;
    table.rows = rows;
    table.columns = columns;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            Cell cell;
            cell.id = m_nextCellId++;
            cell.tableId = table.id;
            cell.row = r;
            cell.column = c;
            m_cells.insert(cell.id, cell);
            table.cellIds.append(cell.id);
        }
    }
    m_tables.insert(table.id, table);
    return table.id;
}

int ZKilnerDocumentStructure::CellId(int tableId, int row, int column) const
{
    const Table* t = TableById(tableId);
    if (!t || row < 0 || column < 0 || row >= t->rows || column >= t->columns)
        return 0;
    // With 3 columns, row 1 and column 2 give index 1 * 3 + 2 = 5. The answer is 0 for a place
    // that growth in AddCell left empty.
    return t->cellIds[row * t->columns + column];
}

int ZKilnerDocumentStructure::AddCell(int tableId, int row, int column)
{
    const auto it = m_tables.find(tableId);
    if (it == m_tables.end() || row < 0 || column < 0 || row >= TableRowsMax || column >= TableColumnsMax)
        return 0;
    Table& t = it.value();
    if (row >= t.rows && column < t.columns) {
        // New rows of the same width go on at the end.
        t.cellIds.resize((row + 1) * t.columns);
        t.rows = row + 1;
    } else if (row >= t.rows || column >= t.columns) {
        // A wider table shifts the start of each row, so the ids must be copied to new indexes:
        // going from 2 to 3 columns moves row 1, column 0 from index 2 to 3.
        const int rows = std::max(t.rows, row + 1);
        const int columns = std::max(t.columns, column + 1);
        QVector<int> ids(rows * columns, 0);
        for (int r = 0; r < t.rows; ++r)
            for (int c = 0; c < t.columns; ++c)
                ids[r * columns + c] = t.cellIds[r * t.columns + c];
        t.rows = rows;
        t.columns = columns;
        t.cellIds = ids;
    }
    // A reference into cellIds, so assigning to it below also enters the new cell in its table. A
    // cell that is already there just returns its id.
    int& id = t.cellIds[row * t.columns + column];
    if (id == 0) {
        Cell cell;
        cell.id = m_nextCellId++;
        cell.tableId = tableId;
        cell.row = row;
        cell.column = column;
        m_cells.insert(cell.id, cell);
        id = cell.id;
    }
    return id;
}

const ZKilnerDocumentStructure::Cell* ZKilnerDocumentStructure::CellById(int cellId) const
{
    const auto it = m_cells.constFind(cellId);
    return it == m_cells.constEnd() ? nullptr : &it.value();
}

const ZKilnerDocumentStructure::Table* ZKilnerDocumentStructure::TableById(int tableId) const
{
    const auto it = m_tables.constFind(tableId);
    return it == m_tables.constEnd() ? nullptr : &it.value();
}

bool ZKilnerDocumentStructure::SetCellSpan(int cellId, int rowSpan, int columnSpan)
{
    const auto it = m_cells.find(cellId);
    if (it == m_cells.end() || rowSpan < 1 || columnSpan < 1)
        return false;
    const Table& table = m_tables[it->tableId];
    // The span counts the cell itself: in a table of 3 rows, a cell in row 1 can span 2 rows at
    // most.
    if (it->row + rowSpan > table.rows || it->column + columnSpan > table.columns)
        return false;
    it->rowSpan = rowSpan;
    it->columnSpan = columnSpan;
    return true;
}

int ZKilnerDocumentStructure::NestingDepth(int cellId) const
{
    int depth = 0;
    // Climbs from a cell to the cell that holds its table. Parent 0 matches no cell and ends the
    // climb.
    for (const Cell* cell = CellById(cellId); cell; ++depth)
        cell = CellById(m_tables[cell->tableId].parentCell);
    return depth;
}

int ZKilnerDocumentStructure::AddPicture(const QImage& image)
{
    // Picture answers a null image for an unknown id, so a stored null image could not be told
    // from a missing one.
    if (image.isNull())
        return 0;
    m_pictures.insert(m_nextPictureId, image);
    return m_nextPictureId++;
}

QImage ZKilnerDocumentStructure::Picture(int pictureId) const
{
    return m_pictures.value(pictureId);
}

void ZKilnerDocumentStructure::SetMap(const QByteArray& name, const QVector<MapArea>& areas)
{
    // Setting a name again replaces its earlier areas.
    m_maps.insert(name.toLower(), areas);
}

QVector<ZKilnerDocumentStructure::MapArea> ZKilnerDocumentStructure::Map(const QByteArray& name) const
{
    return m_maps.value(name.toLower());
}

int ZKilnerDocumentStructure::AddTextFrame(const QRect& rect, int parentFrame)
{
    if (parentFrame != 0 && !m_frames.contains(parentFrame))
        return 0;
    m_frames.insert(m_nextFrameId, rect);
    return m_nextFrameId++;
}

int ZKilnerDocumentStructure::AddRule(const Rule& rule)
{
    m_rules.append(rule);
    return m_rules.size();
}

int ZKilnerDocumentStructure::AddBlockBox(const BlockBox& box, int lineCount)
{
    // Lines count from 0 and both ends are included, so a box around a single line has firstLine
    // equal to lastLine.
    if (box.firstLine < 0 || box.lastLine < box.firstLine || box.lastLine >= lineCount)
        return 0;
    m_boxes.append(box);
    return m_boxes.size();
}
