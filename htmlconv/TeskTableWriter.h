#pragma once

#include "HtmlWriteState.h"

struct TeskContext;

// Tables out: the table, tr and td/th elements around the lines of the
// editor's table cells, with their geometry (widths in pixels of the
// context's resolution or in percent, alignment, padding and spacing,
// borders, backgrounds, spans). The paragraph walk calls EnterLine for each
// line before writing it, and LeaveTables at the end of the document; the
// other operations are the steps those take. Every operation answers 1, or
// 0 as soon as a write failed.
class TeskTableWriter
{
public:
    // The line lies in `cell` (0 outside tables): tables the line has left
    // are closed, and the tables, rows and cells that lead to it opened.
    static int EnterLine(TeskContext* context, HtmlWriteState& state, int line, int cell);
    // Closes every open table down to `depth` levels (0: all, with the
    // indentation div of a top-level table).
    static int LeaveTables(TeskContext* context, HtmlWriteState& state, int depth = 0);
    // Content was written into the current cell.
    static void MarkContent(HtmlWriteState& state);

    // Opens, at each level from first to last, the table, tr and td/th the
    // line's cell needs, closing the previous ones first; rows and cells
    // hold the row and cell last opened per level. centre: set when a
    // top-level table was put in a center element.
    static int OpenTableLevels(TeskContext* context, HtmlWriteState& state, int cell, int first, int last,
                               int* rows, int* cells, int* centre);
    static int WriteTableStart(TeskContext* context, HtmlWriteState& state, int cell, int* centre, int level);
    static int WriteTableEnd(TeskContext* context, HtmlWriteState& state, int level);
    // A cell start tag; with openParagraph the paragraph of the cell's first
    // line (lineRecord, or the record of `line` when null) is opened too.
    // wrote: set to 1 when given.
    static int WriteCellStart(TeskContext* context, HtmlWriteState& state, int line, int cell,
                              const char* lineRecord, int alignment, int* wrote, int level,
                              bool openParagraph);
    static int CloseCell(TeskContext* context, HtmlWriteState& state, int level);

private:
    static int CloseOpenParagraph(TeskContext* context, HtmlWriteState& state);
};
