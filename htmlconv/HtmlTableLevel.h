#pragma once

#include <QVector>

#include <cstdint>
#include <vector>

// The format a table, a column, a row group, a row or a cell hands down to
// the cells made under it. Widths and paddings say their unit; colours are
// COLORREF, 0xFFFFFF none (a given white is held as 0xFEFEFE).
struct HtmlCellFormat
{
    int spacing = 0;       // cellspacing, pixels
    int cellSpacing = 0;   // pixels each cell is given as spacing
    int paddingPixels = 0; // cellpadding, pixels
    int width = 0;         // twips, negative percent, 0 automatic
    int paddingTop = -1;   // pixels, -1 not given
    int paddingBottom = -1;
    int paddingLeft = 0; // twips
    int paddingRight = 0;
    int border[4] = {0, 0, 0, 0}; // left, right, top, bottom, twips
    std::uint32_t borderColor[4] = {0, 0, 0, 0};
    int padding = -1; // cellpadding, twips, -1 not given
    std::uint32_t background = 0xFFFFFF;
    int verticalAlign = 0x1000; // 0 top, 0x1000 middle, 0x2000 bottom, 0x10000 baseline
    int tableBorder = 0;        // the table's BORDER applies to the cell
    int horizontalAlign = 0;    // 1 centred, 2 right, 0x400 left, 0x800 justified
    int backgroundPicture = 0;
    int spanHeight = 0; // twips, of a cell spanning rows
    int hidden = 0;
    int rotation = 0;
};

// Text read in a caption placed below its table: appended once the table ends.
struct HtmlDeferredRun
{
    QVector<std::uint16_t> text;
    int font = 0;
    int paraId = 0;
};

// One open table while reading.
struct HtmlTableLevel
{
    // The per-column arrays hold this many columns; cells past them are
    // read into the last one.
    static constexpr int MaxColumns = 300;
    // A column table holds one record more than the col elements it takes.
    static constexpr int ColumnRecords = 301;
    static constexpr int MaxColElements = 299;

    int cellOpen = 0;
    int rowOpen = 0;
    int captionAtBottom = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    int cellId = 0;
    int newRow = 1;
    int rowStarted = 0;
    int spanRemaining[MaxColumns] = {};
    int spanWidth[MaxColumns] = {};
    int spanColumns[MaxColumns] = {};
    int width = 0;
    int widestRow = 0;
    int columnCount = 0;
    int currentColumn = 0;
    int backgroundPicture = 0;
    int rules = 0;      // 1 all, 2 rows, 3 cols
    int frameSides = 0; // 1 top, 2 bottom, 4 left, 8 right, 16 void
    int rightToLeft = 0;
    int fixedLayout = 0;
    std::uint32_t borderColor = 0x010101;
    int borderWidth = 0; // twips
    // Sides of the outline the table's own style gives (top, bottom, left,
    // right; twips, -1 not given), set on the table at its end.
    int outlineSides[4] = {-1, -1, -1, -1};
    std::uint32_t outlineSideColors[4] = {0, 0, 0, 0};
    int tableAlign = 0; // 1 centred, 2 right, 1024 left, 2048 justified
    int rowHeight = 0;
    int indent = 0;
    std::vector<HtmlDeferredRun> deferredRuns;
    int classValue = -1;
    HtmlCellFormat tableFormat;
    std::vector<HtmlCellFormat> columns; // the col elements read, empty before the first
    // The widths the col elements gave (twips, negative percent, 0 none),
    // handed to the editor as the table's columns when it ends.
    std::vector<int> columnWidths;
    // The background of the cell made last (0xFFFFFF none): pictures read
    // into the cell are set on it.
    std::uint32_t cellBackground = 0xFFFFFF;
    HtmlCellFormat headerFormat;
    HtmlCellFormat rowFormat;
    HtmlCellFormat cellFormat;
};

// The open tables put aside while a positioned text frame is read.
struct HtmlTableSave
{
    int inTable = 0;
    int depth = -1;
    std::vector<HtmlTableLevel> levels;
};
