#pragma once

#include <cstdint>

struct HtmlCellFormat;
struct HtmlData;
struct HtmlTableLevel;
struct TeskContext;

// Tables while reading: the state of each open table turned into the
// editor's sequence of cells (each made with one call, its text ended by a
// cell mark, rows ended by a row mark). The table tags (TeskTableElements)
// fill a level from the table's attributes and call these operations for
// rows, cells and the table's end. Operations that write a mark answer 0
// when the editor refused it; the read then stops.
class TeskTableReader
{
public:
    // The level in use: the innermost open table, the one at depth 18 for
    // tables nested deeper; level 0 outside tables.
    static HtmlTableLevel& CurrentTableLevel(HtmlData& data);
    // Makes the next cell of the current table from its cell format; the
    // new cell id, 0 when the editor refused it.
    static int CreateTableCell(TeskContext* context, HtmlData& data);
    // A td or th opened: ends an open cell, fills row spans from above,
    // reads the cell's spans and attributes and makes the cell.
    static int StartTableCell(TeskContext* context, HtmlData& data);
    // Text arrived in a table with no open cell: a cell is made for it.
    static int StartCellForText(TeskContext* context, HtmlData& data);
    // The current tag's attributes and style into a format (col, thead, tr, cells).
    static int ReadCellAttributes(TeskContext* context, HtmlData& data, HtmlCellFormat& format);
    static int FillSpannedCells(TeskContext* context, HtmlData& data);
    static int EndTableRow(TeskContext* context, HtmlData& data);
    // Ends the innermost table (at any depth); 0 when a mark failed.
    static int CloseTable(TeskContext* context, HtmlData& data);
    // Releases the caption runs and the column table of the current level.
    static int FreeDeferredRuns(HtmlData& data);
    // A division read as a table of one cell: the table and its cell open
    // (0 when the editor refused the cell), and closed with their marks.
    static int OpenDivisionTable(TeskContext* context, HtmlData& data);
    static int CloseDivisionTable(TeskContext* context, HtmlData& data);
    // Puts the open tables aside while a positioned text frame is read, and
    // takes them back when it closes.
    static int SaveTableStack(HtmlData& data);
    static int RestoreTableStack(HtmlData& data);
    // End of input: every table still open is closed; whatever a failed
    // close left is released.
    static int CloseAllTables(TeskContext* context, HtmlData& data);
    // Keeps a run read in a caption placed below its table, to be written
    // after the table; false when the run is not such a run.
    static bool DeferCaptionRun(HtmlData& data, const char* text, int font, int paraId);

    // A span attribute's value: 1 when absent, 0 or less; 299 from 300 on.
    static int ParseSpan(const char* value);
};
