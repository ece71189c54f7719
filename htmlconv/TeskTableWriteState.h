#pragma once

struct HtmlWriteState;
struct TeskContext;

// What the table writer keeps for one write. Plain data, valid when
// zero-filled with the write state that holds it.
struct TeskTableWriteState
{
    // Tables nest 19 levels (0-18); every per-level array has that bound.
    static constexpr int Levels = 19;
    static constexpr int MaxColumns = 300;
    static constexpr int CellParagraphElement = 1;
    static constexpr int CellDivElement = 2;

    struct Level
    {
        // cellspacing written; taken off the width of every cell but a row's first.
        int cellSpacing;
        int cellMargin;  // twips
        int cellPadding; // pixels, as written
        // 1 from the start of a table or cell until content is written into it.
        int cellEmpty;
        int tableAlign; // 1 centred, 2 right-aligned
        int tableOpen;
        // A paragraph opened at the cell's start is open (closed with the
        // cell): 0 none, CellParagraphElement a p, CellDivElement a div.
        int cellDivOpen;
        int fixedLayout;
        // The table is written with cellspacing 0, which leaves its cells
        // without the table's border when read back: the cells write their
        // borders themselves.
        int cellBordersOwn;
        int columnCount;
        int columnWidths[MaxColumns]; // twips
    };
    Level tableLevels[Levels];
    // Left indent (twips) of the div opened around a top-level table; 0 none.
    int tableIndent;
    // Alignment bits of the current cell for its paragraphs (1 centre, 2 right, 0x800 justify).
    int cellAlign;
    // The current cell gets no element.
    int cellSkipped;
    // A center element is open around the top-level table.
    int centreOpen;

    // Where the line walk stands: the tables open (levels 0 to openDepth-1)
    // and, per level, the row and cell last opened.
    int openDepth;
    int currentLine;
    int rowIds[Levels];
    int cellIds[Levels];

    // Lent by the paragraph walk: its open-paragraph flag and how it closes
    // a paragraph (both may be null: no paragraph is then ever open).
    int* paraOpen;
    int (*closeParagraph)(TeskContext* context, HtmlWriteState& state);
};
