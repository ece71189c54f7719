#pragma once

struct HtmlData;
struct TeskContext;

// The table elements while reading: table, colgroup, col, thead, tbody,
// tr, td, th and caption. The table tag fills the level of its nesting
// depth from its attributes and style (borders, rules, frame, width,
// alignment, padding and spacing, background); rows, row groups, columns
// and cells hand their formats down to the cells TeskTableReader makes.
// Tables nest 19 deep; deeper ones are read as text into the innermost
// cell, their cells separated by blanks.
class TeskTableElements
{
public:
    static int Process(TeskContext* context, HtmlData& data);
    // Closes the innermost open table; 0 when a mark could not be written.
    static int CloseTable(TeskContext* context, HtmlData& data);

private:
    static int OpenTable(TeskContext* context, HtmlData& data);
    static int Row(TeskContext* context, HtmlData& data);
    static int Cell(TeskContext* context, HtmlData& data);
    static int Caption(TeskContext* context, HtmlData& data);
    static int Columns(TeskContext* context, HtmlData& data);
    static int RowGroup(TeskContext* context, HtmlData& data);
    // The width a col element declares (class, attribute, style): twips,
    // minus a percentage, 0 none.
    static int DeclaredColumnWidth(TeskContext* context, HtmlData& data);
};
