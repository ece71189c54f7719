/*
 * Makes the cells, rows and marks of tables in the editor and keeps the state of each open table
 * in data.tables, indexed by nesting depth. A cell is prepared in the level's cellFormat, rowSpan
 * and columnSpan, then created by CreateTableCell, and ended by a cell mark; a row ends with a row
 * mark. Cells reaching down from earlier rows are remembered by column, and FillSpannedCells puts
 * a filler in their place before other cells go in. CloseTable writes what is known only at the
 * end, such as column widths, outline and a caption below the table. The whole stack can be set
 * aside and brought back, and a division can be made a table of one cell.
 */
#include "TeskTableReader.h"

#include "HtmlData.h"
#include "StyleRule.h"
#include "TeskClassStyles.h"
#include "TeskColors.h"
#include "TeskContext.h"
#include "TeskCssDeclarations.h"
#include "TeskLibrary.h"
#include "TeskReaderOutput.h"
#include "TeskTableAttributes.h"
#include "TeskTagParser.h"
#include "TeskText.h"
#include "TeskValues.h"
#include "TeskWindowState.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Also the bound for the arrays kept by column, such as spanRemaining and spanColumns, so a column
// number has to be tested against it before it is used as an index.
constexpr int TrColumns = HtmlTableLevel::MaxColumns;

IKilnerEditor* TrEditor()
{
    return TeskLibrary::Instance().Editor();
}

// A resolution that is not known counts as 96 dpi, which also keeps the conversions below from
// dividing by 0.
int TrDpi(int dpi)
{
    return dpi > 0 ? dpi : 96;
}

// An inch has 1440 twips, so 8 pixels at 96 dpi are 8 * 1440 / 96 = 120 twips.
int TrPixelsToTwips(int pixels, int dpi)
{
    return TeskText::MulDiv(pixels, 1440, TrDpi(dpi));
}

int TrTwipsToPixels(int twips, int dpi)
{
    return TeskText::MulDiv(twips, TrDpi(dpi), 1440);
}

// A given white stays distinct from no colour.
std::uint32_t TrKeepWhite(std::uint32_t color)
{
    return color == 0xFFFFFF ? 0xFEFEFE : color;
}

bool TrIs(const char* value, const char* word)
{
    return qstricmp(value, word) == 0;
}

// The result uses the alignment bits of the paragraph flags. Left is 0x400 and not 0, so that
// callers can tell it from a word that isn't known and keep their own default.
int TrAlignmentOf(const char* value)
{
    if (TrIs(value, "center") || TrIs(value, "middle"))
        return 1;
    if (TrIs(value, "right"))
        return 2;
    if (TrIs(value, "justify"))
        return 0x800;
    if (TrIs(value, "left"))
        return 0x400;
    return 0;
}

bool TrCss(TeskContext* context, const char* style, const char* name, char* value)
{
    return TeskValues::GetCssProperty(context, style, name, value) != 0;
}

// Ends the open cell of the level: the paragraph mark before it goes, the
// cell mark is written and the cell's level left.
int TrCloseOpenCell(TeskContext* context, HtmlData& data)
{
    if (data.atParagraphStart)
        TeskReaderOutput::StripTrailingMark(context, data, context->paraChar);
    if (!TeskReaderOutput::EmitControlChar(context, data, KilnerCellEnd, false))
        return 0;
    TeskTagParser::PopGroup(data);
    return 1;
}

} // namespace

// Always gives a usable level: the first one outside tables, the deepest one for tables beyond the
// limit. In that last case the level belongs to another table, so code that changes or frees it
// must test the depth first.
HtmlTableLevel& TeskTableReader::CurrentTableLevel(HtmlData& data)
{
    if (!data.inTable || data.tableDepth < 0)
        return data.tables[0];
    return data.tables[std::min(data.tableDepth, HtmlData::TableLevels - 1)];
}

// Missing, empty, zero, negative and non-numeric values all count as 1. Large numbers are held at
// TrColumns - 1, and since strtoll stops at its largest value, a number with too many digits ends
// there too. Trailing text is ignored: "3px" gives 3.
int TeskTableReader::ParseSpan(const char* value)
{
    if (!value || !*value)
        return 1;
    errno = 0;
    const long long n = std::strtoll(value, nullptr, 10);
    if (n <= 0)
        return 1;
    return n >= TrColumns ? TrColumns - 1 : int(n);
}

// Inserts one cell from level.cellFormat, rowSpan and columnSpan, which the caller must have set,
// and returns its id or 0. It doesn't advance currentColumn or set cellOpen; the callers do that
// after it succeeds.
int TeskTableReader::CreateTableCell(TeskContext* context, HtmlData& data)
{
    IKilnerEditor* editor = TrEditor();
    HtmlTableLevel& level = CurrentTableLevel(data);
    const HtmlCellFormat& b = level.cellFormat;
    const HtmlGroup& g = data.Group();
    const KilnerWnd wnd = context->editorWnd;
    const int depth = std::min(data.tableDepth, HtmlData::TableLevels - 1);
    // The open cell of the level above is the parent of the new one; 0 for a table that isn't
    // nested.
    const int parentCell = depth > 0 ? data.tables[depth - 1].cellId : 0;

    int flags = 0x20 | b.verticalAlign;
    if (TeskTagParser::TagIs(data, "th"))
        flags |= 0x80;
    if (b.tableBorder)
        flags |= 0x20000;
    if (b.hidden)
        flags |= 0x400000;
    // An alignment of 0 means the table named none, so it is centred when the surroundings are. A
    // table explicitly aligned left has 1024 and isn't affected.
    int rowAlign = level.tableAlign;
    if (rowAlign == 0)
        rowAlign = ((data.extraParaFlags & 1) || g.centred) ? 1 : 0;
    // At this point level.cellId is still the previous cell of the table, and newRow says whether
    // the new one starts a row. Both are updated only after the editor has accepted the cell.
    const int cell = editor->KilnerInsertTableCell(
        wnd, level.newRow, level.cellId, rowAlign, level.indent, level.rowHeight, b.width, parentCell,
        b.border[0], b.border[1], b.border[2], b.border[3], level.rowSpan, level.columnSpan, flags);
    if (cell <= 0)
        return 0;
    level.cellId = cell;
    level.newRow = 0;
    // Tables nested in this cell take this as their background when they have none of their own.
    level.cellBackground = b.background;

    // Each side gets the largest of the general padding, its line width and its own padding. With
    // padding 75, lines of 15 and a left padding of 120, left is 120 and right 75. The call is
    // left out when neither exceeds the general padding, which goes in with the background below.
    const int p = std::max(0, b.padding);
    if (!(flags & 0x20000)) {
        const int left = std::max({p, b.border[0], b.paddingLeft});
        const int right = std::max({p, b.border[1], b.paddingRight});
        if (left > p || right > p)
            editor->KilnerSetCellLeftRightMargins(wnd, cell, left, right);
    }
    editor->KilnerSetCellBackground(wnd, cell, b.background, p, parentCell);
    // The table's width is passed with its first cell and then cleared, so that later cells don't
    // set it again.
    if (level.width != 0) {
        editor->KilnerSetTableWidth(wnd, cell, level.width);
        level.width = 0;
    }
    bool borders = false;
    for (int i = 0; i < 4; ++i)
        borders = borders || b.border[i] != 0 || b.borderColor[i] != 0;
    // The format keeps left and right at index 0 and 1, while this call takes the other two sides
    // first.
    if (borders)
        editor->KilnerSetCellBorderColors(wnd, cell, b.borderColor[2], b.borderColor[3], b.borderColor[0],
                                          b.borderColor[1]);
    if (b.cellSpacing > 0)
        editor->KilnerSetCellSpacing(wnd, cell, TrPixelsToTwips(b.cellSpacing, context->dpiX));
    // A negative top or bottom padding means none was given, and the table's padding is used.
    // These two are held in pixels and converted here, whereas the left and right paddings above
    // are already twips.
    const int tablePadding = level.tableFormat.padding;
    const int top = b.paddingTop < 0 ? tablePadding : TrPixelsToTwips(b.paddingTop, context->dpiX);
    const int bottom = b.paddingBottom < 0 ? tablePadding : TrPixelsToTwips(b.paddingBottom, context->dpiX);
    editor->KilnerSetCellTopBottomMargins(wnd, cell, top, bottom);
    if (context->flags2 & 0x200)
        editor->KilnerSetCellOption(wnd, cell, 1, 0);
    if (level.rightToLeft)
        editor->KilnerSetRowFlags(wnd, cell, 0x10000, 0, 0);
    editor->KilnerSetRowFlags(wnd, cell, 0x1000000, 0, 0);
    // The third argument holds the flags to set, the fourth those to clear. The two layout flags
    // exclude each other, so setting one always clears the other.
    if (level.fixedLayout)
        editor->KilnerSetRowFlags(wnd, cell, 0x800000, 0x80000, 0);
    else
        editor->KilnerSetRowFlags(wnd, cell, 0x80000, 0x800000, 0);
    if (b.backgroundPicture > 0)
        editor->KilnerSetCellProperty(wnd, -cell, 15, b.backgroundPicture, 0);
    if (level.backgroundPicture > 0)
        editor->KilnerSetCellProperty(wnd, -cell, 14, level.backgroundPicture, 0);
    if (b.rotation != 0)
        editor->KilnerSetCellProperty(wnd, -cell, 16, b.rotation, 0);
    if (level.rowSpan > 1 && b.spanHeight > 0)
        editor->KilnerSetSpannedCellHeight(wnd, cell, b.spanHeight);
    return cell;
}

// Ends a cell whose closing tag is absent, passes over columns taken by cells from above, chooses
// the starting format, reads the tag's own attributes and creates the cell. It returns 0 on
// failure, and 1 also when the row is full and no new cell was made.
int TeskTableReader::StartTableCell(TeskContext* context, HtmlData& data)
{
    HtmlTableLevel& level = CurrentTableLevel(data);
    if (level.newRow == 0 && level.cellOpen) {
        // Cells past the last column are read into the last one.
        if (level.currentColumn >= TrColumns)
            return 1;
        if (!TrCloseOpenCell(context, data))
            return 0;
    }
    // Has to come before the column is read: fillers for cells reaching down from above move
    // currentColumn to the first free place.
    if (!FillSpannedCells(context, data))
        return 0;
    if (level.currentColumn >= TrColumns)
        return 1; // the row is full: the text goes on in its last cell

    const int column = level.currentColumn;
    int columnWidth = 0;
    if (column < int(level.columns.size())) {
        // A col element's format replaces the row's, so the row's background is put back where the
        // column has none. In a thead the header then supplies a background or an alignment still
        // missing.
        level.cellFormat = level.columns[std::size_t(column)];
        if (level.cellFormat.background == 0xFFFFFF)
            level.cellFormat.background = level.rowFormat.background;
        columnWidth = level.cellFormat.width;
        if (data.Group().headerFlag) {
            if (level.cellFormat.background == 0xFFFFFF)
                level.cellFormat.background = level.headerFormat.background;
            if (level.cellFormat.horizontalAlign == 0)
                level.cellFormat.horizontalAlign = level.headerFormat.horizontalAlign;
        }
    } else {
        level.cellFormat = level.rowFormat;
    }

    char value[TeskTagParser::ValueSize];
    level.rowSpan = TeskTagParser::Attribute(context, data, "rowspan", value) ? ParseSpan(value) : 1;
    // The number of rows below that still need a filler in this column: a rowspan of 3 leaves 2.
    level.spanRemaining[column] = level.rowSpan - 1;
    int columnSpan = TeskTagParser::Attribute(context, data, "colspan", value) ? ParseSpan(value) : 1;
    // A span that would reach the limit is cut to end one column short of it, but never below 1.
    // Starting at TrColumns - 3, a colspan of 5 becomes 2.
    if (column + columnSpan >= TrColumns)
        columnSpan = std::max(1, TrColumns - 1 - column);
    level.columnSpan = columnSpan;
    level.spanColumns[column] = columnSpan;
    // Columns covered by this cell must not keep counts from earlier rows, or FillSpannedCells
    // would put fillers there in rows that follow.
    for (int c = column + 1; c < std::min(TrColumns, column + columnSpan); ++c)
        level.spanColumns[c] = level.spanRemaining[c] = 0;

    ReadCellAttributes(context, data, level.cellFormat);
    // A width from the col element wins over the one the cell's own attributes gave.
    if (columnWidth > 0)
        level.cellFormat.width = columnWidth;
    const int cell = CreateTableCell(context, data);
    if (cell == 0)
        return 0;
    // The fillers in the rows below are created with this same width.
    if (level.rowSpan > 1)
        level.spanWidth[column] = level.cellFormat.width;
    if (TeskTagParser::Attribute(context, data, "qfn", value))
        TeskWindowState::AddTagRecord(context, 1, cell, value);
    // From here on currentColumn points behind the cell being read. The widest row is the limit
    // for FillSpannedCells and goes to the editor when the table ends.
    level.currentColumn += columnSpan;
    level.widestRow = std::max(level.widestRow, level.currentColumn);

    HtmlGroup& g = data.Group();
    // An alignment already in the format is kept. Otherwise th is centred, unless an align
    // attribute names a known word; with an unknown one, th stays centred.
    int alignment = level.cellFormat.horizontalAlign;
    if (alignment == 0) {
        if (TeskTagParser::TagIs(data, "th"))
            alignment = 1;
        if (TeskTagParser::Attribute(context, data, "align", value))
            alignment = TrAlignmentOf(value) ? TrAlignmentOf(value) : alignment;
    }
    // 0xC03 covers the four alignment bits, so whatever the paragraph inherited is replaced, also
    // when the new alignment is 0.
    g.paraFlags = (g.paraFlags & ~0xC03) | (alignment & 0xC03);
    // The bit is cleared when the attribute is absent, because the group may carry it over from
    // elsewhere.
    if (TeskTagParser::Attribute(context, data, "nowrap", value))
        g.paraFlags2 |= 0x10;
    else
        g.paraFlags2 &= ~0x10;
    level.cellOpen = 1;
    return 1;
}

// Gives text that stands in a table outside any td a plain cell in the row's format, one column
// and one row wide. With a cell already open there is nothing to do. In a full row the text goes
// on in the last cell, and the call fails if there is none.
int TeskTableReader::StartCellForText(TeskContext* context, HtmlData& data)
{
    HtmlTableLevel& level = CurrentTableLevel(data);
    if (level.cellOpen && level.cellId > 0)
        return 1;
    if (!FillSpannedCells(context, data))
        return 0;
    if (level.currentColumn >= TrColumns)
        return level.cellId > 0 ? 1 : 0;
    level.cellFormat = level.rowFormat;
    level.rowSpan = level.columnSpan = 1;
    level.spanRemaining[level.currentColumn] = 0;
    level.spanColumns[level.currentColumn] = 1;
    if (CreateTableCell(context, data) == 0)
        return 0;
    level.currentColumn += 1;
    level.widestRow = std::max(level.widestRow, level.currentColumn);
    level.cellOpen = 1;
    return 1;
}

int TeskTableReader::ReadCellAttributes(TeskContext* context, HtmlData& data, HtmlCellFormat& format)
{
    return TeskTableAttributes::ReadCellAttributes(context, data, format);
}

// Writes an empty cell for each column, from currentColumn on, that a cell of an earlier row still
// covers, and stops at the first free one. After a row whose first cell has rowspan 2, the next
// row starts with spanRemaining[0] at 1: one filler is made, the count drops to 0 and the
// following td lands in column 1.
int TeskTableReader::FillSpannedCells(TeskContext* context, HtmlData& data)
{
    HtmlTableLevel& level = CurrentTableLevel(data);
    IKilnerEditor* editor = TrEditor();
    int c = level.currentColumn;
    while (c < std::min(level.widestRow, TrColumns) && level.spanRemaining[c] >= 1) {
        // A rowSpan of 0 marks the cell as the continuation of one above. It is set back to 1
        // after the loop, as cells made later without a span rely on that.
        level.rowSpan = 0;
        level.columnSpan = std::max(1, level.spanColumns[c]);
        level.cellFormat.width = level.spanWidth[c];
        const int cell = CreateTableCell(context, data);
        if (cell == 0)
            return 0;
        level.cellOpen = 1;
        if (!TeskReaderOutput::EmitControlChar(context, data, KilnerCellEnd, false))
            return 0;
        --level.spanRemaining[c];
        // The editor is told which filler is the lowest part of the spanned cell: the one that
        // brings the count to 0.
        editor->KilnerSetRowSpanPart(context->editorWnd, cell, level.spanRemaining[c] == 0 ? 1 : 0);
        level.currentColumn += level.columnSpan;
        // The step is the full width of the spanned cell, so the columns it covers aren't visited
        // one by one.
        c = level.currentColumn;
    }
    level.rowSpan = 1;
    return 1;
}

// Completes a row in order: a cell if it has none, the end of an open cell, fillers for columns
// still covered to the right, then the row mark. Row, CloseTable and a new tr after an unclosed
// one all rely on it.
int TeskTableReader::EndTableRow(TeskContext* context, HtmlData& data)
{
    HtmlTableLevel& level = CurrentTableLevel(data);
    // newRow is cleared by the first cell created, so here it means that the row has none yet.
    if (level.newRow) {
        // Every row holds at least one cell: one made without attributes.
        char kept[sizeof data.attributes];
        // StartTableCell reads the attributes of the current tag, which here isn't a cell's. They
        // are emptied for the call and put back before its result is tested, so a failure leaves
        // them intact too.
        std::memcpy(kept, data.attributes, sizeof kept);
        data.attributes[0] = 0;
        const int started = StartTableCell(context, data);
        std::memcpy(data.attributes, kept, sizeof kept);
        if (!started)
            return 0;
        // The cell made here has no level of its own to leave.
        if (level.cellOpen && level.cellId > 0 && level.currentColumn < TrColumns) {
            if (data.atParagraphStart)
                TeskReaderOutput::StripTrailingMark(context, data, context->paraChar);
            if (!TeskReaderOutput::EmitControlChar(context, data, KilnerCellEnd, false))
                return 0;
        }
    }
    if (level.cellOpen && !level.newRow && level.cellId > 0 && !TrCloseOpenCell(context, data))
        return 0;
    if (!FillSpannedCells(context, data))
        return 0;
    // nowrap applies to a cell and must not reach the text of later rows.
    data.Group().paraFlags2 &= ~0x10;
    level.rowStarted = 0;
    if (level.cellId > 0) {
        if (level.cellOpen && !TrCloseOpenCell(context, data))
            return 0;
        if (level.rowOpen && !TeskReaderOutput::EmitControlChar(context, data, KilnerRowEnd, false))
            return 0;
    }
    level.rowOpen = 0;
    return 1;
}

// Takes over a run of a caption that belongs below its table and returns true; false tells the
// caller to write the run itself. Both the caption mark in skipMode and align="bottom" are needed.
bool TeskTableReader::DeferCaptionRun(HtmlData& data, const char* text, int font, int paraId)
{
    if (!data.inTable || data.tableDepth >= HtmlData::TableLevels || !(data.skipMode & 2))
        return false;
    HtmlTableLevel& level = CurrentTableLevel(data);
    if (!level.captionAtBottom)
        return false;
    HtmlDeferredRun run;
    run.font = font;
    run.paraId = paraId;
    for (int i = 0; text[i]; ++i) {
        // Read as unsigned, so bytes from 0x80 up don't turn into negative numbers on the way to
        // 16 bits. A placeholder is exchanged for its wide character only when the text is the
        // shared run buffer, since textRunWide runs parallel to that buffer alone.
        const auto c = static_cast<unsigned char>(text[i]);
        run.text.append((c == KilnerWidePlaceholder && data.runHasWide && text == data.textRun)
                            ? data.textRunWide[i]
                            : std::uint16_t(c));
    }
    data.runHasWide = 0;
    level.deferredRuns.push_back(std::move(run));
    return true;
}

// Swapping with an empty vector releases the memory, which clear() would keep. Tables too deep own
// no lists, and the level CurrentTableLevel gives for them is still in use by another table, hence
// the test first.
int TeskTableReader::FreeDeferredRuns(HtmlData& data)
{
    if (!data.inTable || data.tableDepth >= HtmlData::TableLevels)
        return 1;
    HtmlTableLevel& level = CurrentTableLevel(data);
    std::vector<HtmlDeferredRun>().swap(level.deferredRuns);
    level.columnCount = 0;
    std::vector<HtmlCellFormat>().swap(level.columns);
    std::vector<int>().swap(level.columnWidths);
    return 1;
}

// Ends the innermost table: the open cell and row first, then the settings for the whole table,
// then a held-back caption, and last the depth and the table's group. On failure it returns 0 with
// the depth unchanged, so the table still counts as open.
int TeskTableReader::CloseTable(TeskContext* context, HtmlData& data)
{
    if (!data.inTable)
        return 1;
    IKilnerEditor* editor = TrEditor();
    const KilnerWnd wnd = context->editorWnd;
    // Tables too deep have no level of their own; for them only the depth and the group are taken
    // back.
    if (data.tableDepth < HtmlData::TableLevels) {
        HtmlTableLevel& level = CurrentTableLevel(data);
        if (level.rowStarted && !EndTableRow(context, data))
            return 0;
        if (level.cellId > 0) {
            if (level.cellOpen && !TrCloseOpenCell(context, data))
                return 0;
            if (level.rowOpen && !TeskReaderOutput::EmitControlChar(context, data, KilnerRowEnd, false))
                return 0;
        }
        level.rowOpen = 0;
        const int cell = level.cellId;
        if (cell > 0) {
            editor->KilnerEndTable(wnd, cell, level.widestRow);
            if (!level.columnWidths.empty())
                editor->KilnerSetTableColumns(wnd, cell, int(level.columnWidths.size()),
                                              level.columnWidths.data());
            // A border given by the table itself excludes the outline of its class.
            if (level.borderWidth > 0)
                editor->KilnerSetTableBorder(wnd, cell, level.borderWidth, level.borderColor, 0);
            else
                TeskTableAttributes::ApplyClassOutline(context, level, cell);
            // The sides the table's own style gives come over its class's.
            const int* s = level.outlineSides;
            // A negative width means the style did not name that side. Width 0 is a real value and
            // counts as given.
            if (s[0] >= 0 || s[1] >= 0 || s[2] >= 0 || s[3] >= 0) {
                const std::uint32_t* c = level.outlineSideColors;
                editor->KilnerSetTableBorderSides(wnd, cell, s[0], c[0], s[1], c[1], s[2], c[2], s[3], c[3],
                                                  0);
            }
            // Starts with -1 for all sides and puts 0 where frame leaves the line out, so sides it
            // keeps aren't touched. For "above" (1) the result is -1, 0, 0, 0; for "box" no side
            // is 0 and no call is made.
            if (level.frameSides != 0) {
                int sides[4] = {-1, -1, -1, -1}; // top, bottom, left, right
                const int bits[4] = {1, 2, 4, 8};
                for (int i = 0; i < 4; ++i) {
                    if ((level.frameSides & 16) || !(level.frameSides & bits[i]))
                        sides[i] = 0;
                }
                if (sides[0] == 0 || sides[1] == 0 || sides[2] == 0 || sides[3] == 0)
                    editor->KilnerSetTableBorderSides(wnd, cell, sides[0], 0xFFFFFF, sides[1], 0xFFFFFF,
                                                      sides[2], 0xFFFFFF, sides[3], 0xFFFFFF, 0);
            }
        }
        if (!level.deferredRuns.empty()) {
            const HtmlGroup& g = data.Group();
            // The caption goes behind the table, into the cell around it or, with 0, into the text
            // outside all tables.
            const int outer = data.tableDepth > 0 ? data.tables[data.tableDepth - 1].cellId : 0;
            for (HtmlDeferredRun& run : level.deferredRuns) {
                // The editor is given a bare pointer, so each text needs its terminating zero.
                run.text.append(0);
                editor->KilnerAppendTextW(wnd, run.text.constData(), run.font, run.paraId, outer, g.textFrame,
                                          g.tableCell, g.parentFrame, 0);
            }
            data.atParagraphStart = 1;
        }
        FreeDeferredRuns(data);
        // Later checks take an id above 0 as a sign that the table has a cell, so it must not
        // outlast the table.
        level.cellId = 0;
        level.captionAtBottom = 0;
    }
    --data.tableDepth;
    if (data.tableDepth < 0) {
        data.tableDepth = -1;
        data.inTable = 0;
    }
    // Text after the table is kept: outside tables, in a cell still open,
    // and in the innermost cell of tables too deep.
    data.skipText =
        (data.inTable && data.tableDepth < HtmlData::TableLevels && !CurrentTableLevel(data).cellOpen) ? 1
                                                                                                       : 0;
    TeskTagParser::PopGroup(data);
    return 1;
}

// Every successful close lowers the depth, so the loop ends. After a failed one the remaining
// tables are abandoned: their lists are freed and the state is set to "outside tables" all the
// same, while the result reports the failure.
int TeskTableReader::CloseAllTables(TeskContext* context, HtmlData& data)
{
    int result = 1;
    while (data.inTable) {
        if (!CloseTable(context, data)) {
            result = 0;
            break;
        }
    }
    // A close that failed leaves its runs and column tables: they go here.
    for (HtmlTableLevel& level : data.tables) {
        std::vector<HtmlDeferredRun>().swap(level.deferredRuns);
        std::vector<HtmlCellFormat>().swap(level.columns);
        std::vector<int>().swap(level.columnWidths);
        level.columnCount = 0;
    }
    data.inTable = 0;
    data.tableDepth = -1;
    return result;
}

// Sets the open tables aside so that a frame can be read as if outside any table. Calls must be
// paired with RestoreTableStack. Once all slots are used, a save is only counted and the current
// tables stay in place.
int TeskTableReader::SaveTableStack(HtmlData& data)
{
    if (data.tableSaveDepth >= HtmlData::TableSaveSlots) {
        ++data.tableSaveDepth;
        return 1;
    }
    HtmlTableSave save;
    save.inTable = data.inTable;
    save.depth = data.tableDepth;
    // Levels 0 to the current depth are kept: three of them at depth 2, none outside a table.
    // Levels beyond the limit don't exist, so the number stops at TableLevels.
    const int kept = data.inTable ? std::min(data.tableDepth, HtmlData::TableLevels - 1) + 1 : 0;
    for (int i = 0; i < kept; ++i)
        save.levels.push_back(std::move(data.tables[i]));
    data.tableSaves.push_back(std::move(save));
    ++data.tableSaveDepth;
    // The saved levels were moved from and may hold leftovers, so all of them are put back to
    // their initial state.
    for (HtmlTableLevel& level : data.tables)
        level = HtmlTableLevel();
    data.inTable = 0;
    data.tableDepth = -1;
    return 1;
}

int TeskTableReader::RestoreTableStack(HtmlData& data)
{
    // A count above the number of slots belongs to a save that stored nothing, so it is only
    // counted down. The two tests match: the save that finds the slots full raises the count past
    // TableSaveSlots.
    if (data.tableSaveDepth > HtmlData::TableSaveSlots) {
        --data.tableSaveDepth;
        return 1;
    }
    if (data.tableSaveDepth <= 0 || data.tableSaves.empty())
        return 1;
    // Tables the frame left open are dropped.
    for (HtmlTableLevel& level : data.tables)
        level = HtmlTableLevel();
    HtmlTableSave& save = data.tableSaves.back();
    data.inTable = save.inTable;
    data.tableDepth = save.depth;
    for (std::size_t i = 0; i < save.levels.size(); ++i)
        data.tables[i] = std::move(save.levels[i]);
    data.tableSaves.pop_back();
    --data.tableSaveDepth;
    return 1;
}

// Makes a division a table of one row with one cell, using the division's class, attributes and
// style much as a table tag would. The cell is created and left open at once, so the text that
// follows goes into it; CloseDivisionTable ends it.
int TeskTableReader::OpenDivisionTable(TeskContext* context, HtmlData& data)
{
    const int enclosing = data.inTable ? std::min(data.tableDepth, HtmlData::TableLevels - 1) : -1;
    const int depth = data.inTable ? data.tableDepth + 1 : 0;
    // Beyond the last level no table is made and the depth isn't raised, unlike with OpenTable.
    // The return value is still 1; that no table was opened shows in divTable, which stays unset.
    if (depth >= HtmlData::TableLevels)
        return 1;
    data.tableDepth = depth;
    data.inTable = 1;
    data.tablesUsed = 1;
    HtmlTableLevel& level = data.tables[depth];
    level = HtmlTableLevel();
    HtmlCellFormat& f = level.tableFormat;
    f.verticalAlign = 0;
    HtmlGroup& g = data.Group();
    const bool inBlockQuote = g.styleNumber == 9;
    // The indent goes from the paragraph to the table, so it is read before it is cleared below.
    level.indent = inBlockQuote ? 520 : g.leftIndent;
    g.styleNumber = 0;
    g.charFlags = 0;
    g.fontName[0] = 0;
    g.htmlFontSize = g.pointSize = 0;
    g.textColor = 0;
    g.leftIndent = g.firstIndent = 0;
    if (inBlockQuote)
        g.paraKind &= ~(7 << 9);
    // The division's class is read again over the cleared format.
    TeskClassStyles::ApplyClassStyles(context, data, data.currentGroup);
    HtmlGroup& classed = data.Group();
    level.classValue = classed.classRuleIndex;

    char value[TeskTagParser::ValueSize];
    // As in OpenTable, the attribute goes before the class and the style replaces both. The height
    // becomes that of the single row.
    if (TeskTagParser::Attribute(context, data, "width", value) && value[0])
        level.width = TeskValues::ParseLength(context, &data, value, true, true, nullptr);
    else if (classed.classFlags & StyleRule::Width)
        level.width = classed.classWidth;
    if (TeskTagParser::Attribute(context, data, "height", value) && value[0])
        level.rowHeight = std::max(0, TeskValues::ParseLength(context, &data, value, false, false, nullptr));
    else if (classed.classFlags & StyleRule::Height)
        level.rowHeight = std::max(0, classed.classHeight);
    if (TeskTagParser::Attribute(context, data, "dir", value)) {
        if (TrIs(value, "rtl"))
            classed.direction = 2;
    } else if (classed.classDirection == 2) {
        classed.direction = 2;
    }
    // The same order of sources as for a table tag, except that the format keeps its initial
    // background when none of them has a colour.
    if (TeskTagParser::Attribute(context, data, "bgcolor", value) && value[0])
        f.background = TrKeepWhite(TeskColors::ParseColor(value));
    else if (classed.classFlags & StyleRule::Background)
        f.background = TrKeepWhite(classed.classBackground);
    else if (enclosing >= 0)
        f.background = data.tables[enclosing].cellBackground;
    else if (context->bkColorSet)
        f.background = context->pendingBkColor;
    if ((TeskTagParser::Attribute(context, data, "background", value) && value[0]) ||
        (TeskTagParser::Attribute(context, data, "background-image", value) && value[0]))
        level.backgroundPicture = TeskTableAttributes::BackgroundPicture(context, value);
    if (TeskTagParser::Attribute(context, data, "bordercolor", value) && value[0]) {
        level.borderColor = TeskColors::ParseColor(value);
        std::fill(f.borderColor, f.borderColor + 4, level.borderColor);
    }
    char style[TeskTagParser::ValueSize];
    if (TeskTagParser::StyleAttribute(context, data, style)) {
        if (TrCss(context, style, "background-color", value) && std::strcmp(value, "transparent") != 0)
            f.background = TrKeepWhite(TeskColors::ParseColor(value));
        if (TrCss(context, style, "background", value) && !std::strstr(value, "transparent") &&
            !std::strstr(value, "url")) {
            if (char* blank = std::strchr(value, ' '))
                *blank = 0;
            f.background = TrKeepWhite(TeskColors::ParseColor(value));
        }
        // A division floating right becomes a table aligned right.
        if (TrCss(context, style, "float", value) && std::strcmp(value, "right") == 0)
            level.tableAlign = 2;
        if (TrCss(context, style, "width", value))
            level.width = TeskValues::ParseLength(context, &data, value, true, true, nullptr);
        if (TrCss(context, style, "height", value))
            level.rowHeight =
                std::max(0, TeskValues::ParseLength(context, &data, value, false, false, nullptr));
        if (TrCss(context, style, "border-width", value))
            level.borderWidth =
                std::max(0, TeskValues::ParseLength(context, &data, value, true, false, nullptr));
        // One colour serves all sides; the last property found stays, so border-color wins over
        // the sides.
        for (const char* name : {"border-top-color", "border-bottom-color", "border-left-color",
                                 "border-right-color", "border-color"}) {
            if (TrCss(context, style, name, value))
                level.borderColor = TeskColors::ParseColor(value);
        }
        if (TrCss(context, style, "border", value)) {
            int hasWidth = 0, width = 0, hasColor = 0;
            KilnerColor color = 0;
            TeskCssDeclarations::ParseBorder(context, &data, value, &hasWidth, &width, &hasColor, &color);
            if (hasWidth)
                level.borderWidth = std::max(0, width);
            if (hasColor)
                level.borderColor = color;
        }
        if (TrCss(context, style, "text-align", value))
            f.horizontalAlign = TrIs(value, "right")     ? 2
                                : TrIs(value, "center")  ? 1
                                : TrIs(value, "justify") ? 0x800
                                                         : 0x400;
        // Top and bottom are stored in pixels because CreateTableCell turns them into twips; left
        // and right are stored as twips. Writing one in the other's unit would change the margin
        // by a factor of 15 at 96 dpi.
        if (TrCss(context, style, "padding-top", value))
            f.paddingTop = TrTwipsToPixels(
                TeskValues::ParseLength(context, &data, value, false, false, nullptr), context->dpiY);
        if (TrCss(context, style, "padding-bottom", value))
            f.paddingBottom = TrTwipsToPixels(
                TeskValues::ParseLength(context, &data, value, false, false, nullptr), context->dpiY);
        if (TrCss(context, style, "padding-left", value))
            f.paddingLeft = std::max(0, TeskValues::ParseLength(context, &data, value, true, false, nullptr));
        if (TrCss(context, style, "padding-right", value))
            f.paddingRight =
                std::max(0, TeskValues::ParseLength(context, &data, value, true, false, nullptr));
    }
    TeskTagParser::ApplyTagStyle(context, data);
    level.headerFormat = level.rowFormat = level.cellFormat = f;
    // The single cell is as wide as the table.
    level.cellFormat.width = level.width;
    if (CreateTableCell(context, data) == 0)
        return 0;
    level.cellOpen = 1;
    level.currentColumn = level.widestRow = 1;
    // Set last, so a group has this mark only when its table and cell really exist.
    data.Group().divTable = 1;
    return 1;
}

// Writes the marks for the single cell and its row, frees the level's lists and lowers the depth.
// Unlike CloseTable it sets no outline or column widths and leaves the current group for the
// caller to pop.
int TeskTableReader::CloseDivisionTable(TeskContext* context, HtmlData& data)
{
    if (!data.inTable)
        return 1;
    if (data.tableDepth < HtmlData::TableLevels) {
        HtmlTableLevel& level = CurrentTableLevel(data);
        TeskReaderOutput::StripTrailingMark(context, data, context->paraChar);
        if (!TeskReaderOutput::EmitControlChar(context, data, KilnerCellEnd, false) ||
            !TeskReaderOutput::EmitControlChar(context, data, KilnerRowEnd, false))
            return 0;
        FreeDeferredRuns(data);
        // Done only after both marks are written; a failure above leaves the level and the depth
        // as they were.
        level.cellId = 0;
        level.captionAtBottom = 0;
        level.cellOpen = level.rowOpen = 0;
    }
    --data.tableDepth;
    if (data.tableDepth < 0) {
        data.tableDepth = -1;
        data.inTable = 0;
    }
    return 1;
}
