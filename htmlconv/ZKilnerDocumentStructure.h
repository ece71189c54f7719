#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QPolygon>
#include <QRect>
#include <QVector>

// The objects of one editor document beside its text: tables of cells (with
// nesting and spans), pictures, image maps, text frames, rules and block
// boxes. Ids start at 1; 0 is none.
class ZKilnerDocumentStructure
{
public:
    struct Cell
    {
        int id = 0;
        int tableId = 0;
        int row = 0;
        int column = 0;
        int rowSpan = 1;
        int columnSpan = 1;
    };
    struct Table
    {
        int id = 0;
        int parentCell = 0; // 0: not nested
        int rows = 0;
        int columns = 0;
        QVector<int> cellIds; // row-major
    };
    struct MapArea
    {
        QPolygon shape;
        QByteArray href;
    };
    struct Rule
    {
        int width = 0; // negative: percent
        int height = 0;
        int flags = 0;
    };
    struct BlockBox
    {
        int firstLine = 0;
        int lastLine = 0;
        int borderId = 0;
    };

    // A table of rows × columns cells, inside a cell of another table or not.
    int CreateTable(int rows, int columns, int parentCell = 0);
    int CellId(int tableId, int row, int column) const;
    // The cell at row and column of a table, made when it is not there: the
    // table grows to hold it (cells never made read as id 0). 0 past the
    // table's bounds or for an unknown table.
    int AddCell(int tableId, int row, int column);
    const Cell* CellById(int cellId) const;
    const Table* TableById(int tableId) const;
    // Spans a cell over rows and columns of its table; false past the table's edge.
    bool SetCellSpan(int cellId, int rowSpan, int columnSpan);
    // 1 for a cell of a table that is not nested, 2 one level in, ...; 0 for no cell.
    int NestingDepth(int cellId) const;

    int AddPicture(const QImage& image);
    QImage Picture(int pictureId) const;

    // Maps are named without regard to case.
    void SetMap(const QByteArray& name, const QVector<MapArea>& areas);
    QVector<MapArea> Map(const QByteArray& name) const;

    int AddTextFrame(const QRect& rect, int parentFrame = 0);
    bool HasTextFrame(int frameId) const { return m_frames.contains(frameId); }
    QRect TextFrame(int frameId) const { return m_frames.value(frameId); }

    int AddRule(const Rule& rule);
    int RuleCount() const { return m_rules.size(); }

    // A box around lines first..last of a document of lineCount lines.
    int AddBlockBox(const BlockBox& box, int lineCount);
    int BlockBoxCount() const { return m_boxes.size(); }

private:
    QHash<int, Table> m_tables;
    QHash<int, Cell> m_cells;
    int m_nextTableId = 1;
    int m_nextCellId = 1;
    QHash<int, QImage> m_pictures;
    int m_nextPictureId = 1;
    QMap<QByteArray, QVector<MapArea>> m_maps;
    QHash<int, QRect> m_frames;
    int m_nextFrameId = 1;
    QVector<Rule> m_rules;
    QVector<BlockBox> m_boxes;
};
