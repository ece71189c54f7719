#pragma once

struct HtmlData;
struct TeskContext;

// Tables while reading, in their plain form: every table element becomes an
// editor table whose cells are made as rows and cells are met; the cell and
// row marks end cells and rows, and a table still open at the end of the
// input is closed. Cell formats, spans, widths and captions are not read.
class TeskTableElements
{
public:
    static int Process(TeskContext* context, HtmlData& data);
    // Closes the innermost open table; 0 when a mark could not be written.
    static int CloseTable(TeskContext* context, HtmlData& data);

private:
    static int OpenTable(TeskContext* context, HtmlData& data);
    static int EndCell(TeskContext* context, HtmlData& data);
    static int EndRow(TeskContext* context, HtmlData& data);
};
