/*
 * Writes the editor's tables as HTML while a walk goes through the document line by line.
 * EnterLine compares the cells that hold a line with the cells already open, ends the deeper
 * tables the line has left through LeaveTables, and lets OpenTableLevels start whatever table, row
 * or cell is missing. WriteTableStart and WriteCellStart turn the editor's properties into
 * attributes and styles, and record per level what they opened. CloseCell and WriteTableEnd use
 * those records to write matching end tags, innermost first. A refused write is generally passed
 * up as 0, which stops the callers.
 */
#include "TeskTableWriter.h"

#include "KilnerEditState.h"
#include "TeskBlockWriter.h"
#include "TeskColors.h"
#include "TeskContext.h"
#include "TeskHtmlSink.h"
#include "TeskLibrary.h"
#include "TeskPictureWriter.h"
#include "TeskText.h"
#include "TeskWindowState.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>

namespace {

using Sink = TeskHtmlSink;
constexpr int TwLevels = TeskTableWriteState::Levels;
// A line parameter with this value ends the walk over a cell's lines in WriteCellStart.
constexpr int TwNotSet = 9999;
// Border colours start from this value before the editor is asked; a left colour still equal to it
// usually keeps border-color out of the table's style.
constexpr KilnerColor TwAutomatic = 0x010101;

// Option bits of the context's flags.
constexpr int TwAllFixed = 0x10;
// Drops the style attributes only. The div that indents a table is still written, so its end tag
// keeps a partner.
constexpr int TwNoStyle = 0x40000;
constexpr int TwNoJustify = 0x1000000;
// Leaves a row's minimum height as converted, without the 7/6 enlargement in WriteCellStart.
constexpr int TwKeepMinHeight = 0x2000000;
// Takes precedence over pixel widths for cells, even for cells marked as fixed. For the table
// itself it applies only when no table width is set.
constexpr int TwPercentWidths = 0x8000000;
constexpr int TwNbspInEmpty = 0x10000000;
// Has an effect only where a cell's width is written in percent, and only when the declared width
// is negative.
constexpr int TwDeclaredPercent = 0x20000000;
// flags2: no "table-layout: fixed".
constexpr int TwNoFixedLayout = 0x40000;

IKilnerEditor* TwEditor()
{
    return TeskLibrary::Instance().Editor();
}

// Keeps a missing resolution from giving zero sizes or a zero divisor: 0 becomes 96, so 1440 twips
// are 96 pixels.
int TwDpi(int dpi)
{
    return dpi > 0 ? dpi : 96;
}

QByteArray TwNumber(int value)
{
    return QByteArray::number(value);
}

bool TwAttr(TeskContext* context, HtmlWriteState& state, const char* name, const QByteArray& value)
{
    return Sink::PutHtmlAttr(context, state, name, value.constData()) != 0;
}

// A side's width in pixels: at least 1 when the side has one.
int TwSidePixels(int twips, int dpi)
{
    if (twips <= 0)
        return 0;
    // A thin side must not vanish: 5 twips at 96 dpi are a third of a pixel and are written as 1.
    return std::max(1, TeskText::MulDiv(twips, TwDpi(dpi), 1440));
}

QByteArray TwColor(KilnerColor color)
{
    char text[16];
    // The QByteArray copies the text, so the result outlives the local buffer.
    return QByteArray(TeskColors::ColorToHtml(color, text));
}

// Guards the per-level arrays: callers treat a level outside 0 to 18 as nothing to do, not as a
// failure.
bool TwValidLevel(int level)
{
    return level >= 0 && level < TwLevels;
}

// Cell properties holding background pictures: the table's (on each of its
// cells) and the cell's own.
constexpr int TwTablePicture = 14;
constexpr int TwCellPicture = 15;

// The background attribute of a picture the editor knows (none for 0).
bool TwBackgroundPicture(TeskContext* context, HtmlWriteState& state, int picture)
{
    // A picture without a source just leaves the attribute out and counts as success; false means
    // only that the sink refused the attribute.
    QByteArray source;
    if (picture <= 0 || !TeskPictureWriter::PictureSource(context, picture, &source) || source.isEmpty())
        return true;
    return TwAttr(context, state, "background", source);
}

} // namespace

// Answers 1 when no paragraph is open. With a close function set, clearing the flag is left to
// that function; without one the flag is cleared here and no end tag is written.
int TeskTableWriter::CloseOpenParagraph(TeskContext* context, HtmlWriteState& state)
{
    TeskTableWriteState& t = state.tables;
    if (!t.paraOpen || !*t.paraOpen)
        return 1;
    if (t.closeParagraph)
        return t.closeParagraph(context, state);
    *t.paraOpen = 0;
    return 1;
}

void TeskTableWriter::MarkContent(HtmlWriteState& state)
{
    // Only the innermost open cell is marked. Outside tables the level is -1 and nothing happens.
    // The depth is the one EnterLine stored last, so content has to be marked after the line was
    // entered.
    const int level = state.tables.openDepth - 1;
    if (TwValidLevel(level))
        state.tables.tableLevels[level].cellEmpty = 0;
}

// Suppose cells 4 and 9 are open at levels 0 and 1 and the line lies in 4 and 12. The first
// difference is at level 1, two levels are kept, and OpenTableLevels decides whether 12 needs a
// new cell, a new row or a new table. A cell of 0 gives an empty chain, which leaves all tables.
int TeskTableWriter::EnterLine(TeskContext* context, HtmlWriteState& state, int line, int cell)
{
    IKilnerEditor* editor = TwEditor();
    TeskTableWriteState& t = state.tables;
    // Stored before any cell opens, because OpenTableLevels hands it to WriteCellStart as the line
    // whose paragraph starts the cell.
    t.currentLine = line;
    // The cells that hold the line, outermost first.
    int chain[TwLevels] = {};
    int depth = 0;
    if (cell > 0) {
        while (depth < TwLevels) {
            const int at = editor->KilnerGetCellAtLevel(context->editorWnd, depth, cell);
            if (at <= 0)
                break;
            chain[depth++] = at;
        }
    }
    int first = 0;
    while (first < depth && first < t.openDepth && chain[first] == t.cellIds[first])
        ++first;
    // The first level that differs is kept open, since its table may continue with another row or
    // cell. When the whole chain matches, only tables deeper than the line are closed.
    const int keep = first < depth ? first + 1 : depth;
    if (!LeaveTables(context, state, keep))
        return 0;
    if (first < depth) {
        int centre = 0;
        if (!OpenTableLevels(context, state, cell, first, depth - 1, t.rowIds, t.cellIds, &centre))
            return 0;
    }
    // Updated only once every level was opened, so a failed write leaves the depth that
    // LeaveTables set.
    t.openDepth = depth;
    return 1;
}

// Ends the tables at the given depth and below it, innermost first. Depth 0 ends them all.
int TeskTableWriter::LeaveTables(TeskContext* context, HtmlWriteState& state, int depth)
{
    TeskTableWriteState& t = state.tables;
    depth = std::max(0, depth);
    for (int level = std::min(t.openDepth, TwLevels) - 1; level >= depth; --level) {
        if (!WriteTableEnd(context, state, level))
            return 0;
        // A row id of 0 is how OpenTableLevels knows that no table is open at this level; a stale
        // id could make the next table look like a continuation.
        t.rowIds[level] = t.cellIds[level] = 0;
    }
    t.openDepth = std::min(t.openDepth, depth);
    // WriteTableEnd at level 0 normally closes this div and zeroes the indent, so no second end
    // tag follows. This branch acts only on an indent still set after that.
    if (depth == 0 && t.tableIndent != 0) {
        t.tableIndent = 0;
        if (!Sink::PutHtmlTag(context, state, "div", false, true))
            return 0;
    }
    return 1;
}

// The rows and cells arrays carry the ids last opened at each level, both in and out. At each
// level a new table forces a new row, and both force a new cell; a level whose ids are unchanged
// writes nothing.
int TeskTableWriter::OpenTableLevels(TeskContext* context, HtmlWriteState& state, int cell, int first,
                                     int last, int* rows, int* cells, int* centre)
{
    IKilnerEditor* editor = TwEditor();
    const KilnerWnd wnd = context->editorWnd;
    first = std::max(0, first);
    last = std::min(last, TwLevels - 1);
    if (first > last)
        return 1;
    // A table entered later inside the deepest level starts afresh.
    if (last + 1 < TwLevels)
        rows[last + 1] = cells[last + 1] = 0;
    for (int level = first; level <= last; ++level) {
        const int levelCell = editor->KilnerGetCellAtLevel(wnd, level, cell);
        KilnerCellInfo info;
        // No cell at this level, or no information about it, ends the work without an error; outer
        // levels already opened stay open.
        if (levelCell <= 0 || !editor->KilnerGetCellInfo(wnd, levelCell, &info))
            return 1;
        KilnerRowInfo row;
        editor->KilnerGetRowInfo(wnd, -levelCell, &row);
        // An unchanged row id continues the table. A changed one starts another table only when
        // the row has flag 0x8000 or the editor reports that the two rows differ; otherwise it is
        // the next row of the same table.
        const bool newTable =
            rows[level] == 0 ||
            (info.rowId != rows[level] &&
             ((row.flags & 0x8000) || editor->KilnerRowsDiffer(wnd, info.rowId, rows[level])));
        if (newTable) {
            // Two tables can follow each other at one level without LeaveTables between them, so
            // the old one is ended here.
            if (rows[level] != 0 && !WriteTableEnd(context, state, level))
                return 0;
            // A paragraph still open before the table must end first, or the table would be nested
            // in it.
            if (!CloseOpenParagraph(context, state))
                return 0;
            if (!WriteTableStart(context, state, levelCell, centre, level))
                return 0;
        }
        if (newTable || info.rowId != rows[level]) {
            if (!newTable) {
                // The previous row ends before the next one starts.
                if (!CloseCell(context, state, level))
                    return 0;
                if (context->rowOpen[level] && !Sink::PutHtmlTag(context, state, "tr", false, true))
                    return 0;
                context->rowOpen[level] = 0;
            }
            if (!Sink::PutHtmlTag(context, state, "tr", true, true))
                return 0;
            context->rowOpen[level] = 1;
            rows[level] = info.rowId;
        }
        // WriteCellStart ends the level's previous cell itself. The id is stored even for a cell
        // that gets no element, so its next line does not try it again.
        if (newTable || levelCell != cells[level]) {
            if (!WriteCellStart(context, state, state.tables.currentLine, levelCell, nullptr, 0, nullptr,
                                level, true))
                return 0;
            cells[level] = levelCell;
        }
    }
    return 1;
}

// One cell stands for the whole table: its borders, margin and row supply the table's attributes.
// The indent div, the center element and the table open in this order, and WriteTableEnd closes
// them in reverse.
int TeskTableWriter::WriteTableStart(TeskContext* context, HtmlWriteState& state, int cell, int* centre,
                                     int level)
{
    if (!TwValidLevel(level))
        return 1;
    IKilnerEditor* editor = TwEditor();
    const KilnerWnd wnd = context->editorWnd;
    TeskTableWriteState::Level& L = state.tables.tableLevels[level];
    KilnerCellInfo info;
    editor->KilnerGetCellInfo(wnd, cell, &info);
    // The columns the table declared become its colgroup.
    int columns = 0;
    L.columnCount = 0;
    // On failure or with no columns the count stays 0, and the table gets neither a colgroup nor a
    // fixed layout.
    if (editor->KilnerGetTableColumns(wnd, info.rowId, &columns, L.columnWidths,
                                      TeskTableWriteState::MaxColumns) &&
        columns > 0)
        L.columnCount = std::min(columns, int(TeskTableWriteState::MaxColumns));
    KilnerColor background = 0xFFFFFF;
    // 60 twips is treated as the default margin: unless the table is fixed, it produces no
    // cellpadding.
    int margin = 60;
    editor->KilnerGetCellColor(wnd, cell, &background, &margin);
    KilnerColor leftColor = TwAutomatic;
    editor->KilnerGetCellBorderColors(wnd, cell, &leftColor, nullptr, nullptr, nullptr);
    int widths[4] = {0, 0, 0, 0}; // left, right, top, bottom
    editor->KilnerGetCellBorderWidths(wnd, cell, &widths[0], &widths[1], &widths[2], &widths[3]);
    // A table bordered by its outline alone (a style sheet's class gave it;
    // no cell has a border of its own) is written with that outline and no
    // border attribute, which would give every cell a border when read.
    int outline = 0;
    KilnerColor outlineColor = 0;
    editor->KilnerGetTableBorder(wnd, cell, &outline, &outlineColor);
    const bool noCellBorders = widths[0] <= 0 && widths[1] <= 0 && widths[2] <= 0 && widths[3] <= 0;
    const bool outlineOnly = info.border && outline > 0 && noCellBorders;
    // An outline of some sides only (a class gave them), top, bottom, left, right.
    int sides[4] = {-1, -1, -1, -1};
    KilnerColor sideColors[4] = {0, 0, 0, 0};
    editor->KilnerGetTableBorderSides(wnd, cell, sides, sideColors);
    const bool sidesOnly = !info.border && noCellBorders && outline <= 0 &&
                           (sides[0] > 0 || sides[1] > 0 || sides[2] > 0 || sides[3] > 0);
    if (!Sink::FlushHtmlLine(context, state))
        return 0;
    KilnerRowInfo row;
    editor->KilnerGetRowInfo(wnd, -cell, &row);
    const int dpiX = TwDpi(context->dpiX);

    bool centred = false;
    if (level == 0) {
        centred = (row.flags & 1) != 0;
        // A centred or right-aligned table takes no indent. The div is replaced only when the
        // indent differs from the one already open.
        int indent = (row.flags & 3) ? 0 : row.indent;
        if (indent != state.tables.tableIndent) {
            if (state.tables.tableIndent != 0)
                Sink::PutHtmlTag(context, state, "div", false, true);
            state.tables.tableIndent = indent;
            if (indent != 0) {
                if (!Sink::BeginHtmlTag(context, state, "div"))
                    return 0;
                if (!(context->flags & TwNoStyle) &&
                    !TwAttr(context, state, "style",
                            "margin-left: " + TwNumber(TeskText::MulDiv(indent, 254, 14400)) + "mm;"))
                    return 0;
                if (!Sink::EndHtmlTag(context, state, true))
                    return 0;
            }
        }
    }
    if (centred) {
        if (!Sink::PutHtmlTag(context, state, "center", true, true))
            return 0;
        state.tables.centreOpen = 1;
    }

    if (!Sink::BeginHtmlTag(context, state, "table"))
        return 0;
    L.tableAlign = 0;
    bool aligned = false;
    // A right-to-left row without any of the 0xC01 bits is aligned right here, and the aligned
    // flag then keeps a second align attribute from being written.
    if (row.flags & 0x10000) {
        if (!TwAttr(context, state, "dir", "rtl"))
            return 0;
        if (!(row.flags & 0xC01)) {
            if (!TwAttr(context, state, "align", "right"))
                return 0;
            L.tableAlign = 2;
            aligned = true;
        }
    }
    if (info.border && !outlineOnly && !TwAttr(context, state, "border", "1"))
        return 0;
    // A negative table width is a percentage and a positive one is in twips: -50 gives 50%, and
    // 7200 gives 480 pixels at 96 dpi. With neither, a percentage option or cell flag gives 100%,
    // then the row's width is used, and without that no width is written.
    QByteArray width;
    if (row.tableWidth < 0)
        width = TwNumber(-row.tableWidth) + "%";
    else if (row.tableWidth > 0)
        width = TwNumber(TeskText::MulDiv(row.tableWidth, dpiX, 1440));
    else if ((context->flags & TwPercentWidths) || (info.flags & 0x200))
        width = "100%";
    else if (row.rowWidth > 0)
        width = TwNumber(TeskText::MulDiv(row.rowWidth, dpiX, 1440));
    if (!width.isEmpty() && !TwAttr(context, state, "width", width))
        return 0;
    if (!aligned && (row.flags & 1) && !TwAttr(context, state, "align", "center"))
        return 0;
    if (!aligned && !(row.flags & 1) && (row.flags & 2) && !TwAttr(context, state, "align", "right"))
        return 0;
    if (!TwBackgroundPicture(context, state, editor->KilnerGetCellProperty(wnd, TwTablePicture, cell)))
        return 0;
    // Kept for WriteTableEnd, where bit 2 decides whether a clearing break follows the table.
    if (L.tableAlign == 0)
        L.tableAlign = row.flags & 3;
    // The level's record is reused by each table at this depth, so values from an earlier table
    // are wiped before any cell reads them.
    L.cellSpacing = L.cellMargin = L.cellPadding = 0;
    L.cellEmpty = 1;
    L.cellBordersOwn = 0;

    bool fixed = (context->flags & TwAllFixed) != 0;
    if (!fixed) {
        // The table counts as fixed when each cell visited has flag 0x100; the first cell without
        // it, or one the editor cannot describe, settles the answer. The step limit ends a chain
        // of next cells that never reaches 0.
        fixed = true;
        KilnerCellInfo next = info;
        int steps = 0;
        for (int c = cell; c > 0 && steps < 100000; c = next.nextCell, ++steps) {
            if (!editor->KilnerGetCellInfo(wnd, c, &next) || !(next.flags & 0x100)) {
                fixed = false;
                break;
            }
        }
    }
    // A fixed table states its padding whatever the margin is. Otherwise only a margin other than
    // 60 does, and in a one-shot write only a margin of 0. For scale, 60 twips are 4 pixels at 96
    // dpi.
    if (fixed || (margin != 60 && (!context->oneShot || margin == 0))) {
        L.cellMargin = std::abs(margin);
        // The padding as the cell margin gives it, border or not: it is
        // what a cellpadding attribute reads back as.
        L.cellPadding = TeskText::MulDiv(L.cellMargin, dpiX, 1440);
        if (!TwAttr(context, state, "cellpadding", TwNumber(L.cellPadding)))
            return 0;
        if (fixed || margin == 0) {
            // The spacing was reset above and is still 0 here, so such a table has its cells write
            // their own borders.
            const int spacing = fixed ? L.cellSpacing : 0;
            if (!TwAttr(context, state, "cellspacing", TwNumber(spacing)))
                return 0;
            L.cellBordersOwn = spacing == 0 ? 1 : 0;
        }
    }
    // Cells that carry the table's border write it themselves once the
    // table's spacing is 0 (see cellBordersOwn).
    const bool cellsBordered = !(info.flags & 0x20000) || L.cellBordersOwn;

    QByteArray style;
    L.fixedLayout = 0;
    if (L.columnCount >= 1) {
        if (!(context->flags2 & TwNoFixedLayout))
            style += "table-layout: fixed; ";
        // Set even when the option leaves table-layout out of the style, because WriteCellStart
        // also uses it to apply the minimum row height.
        L.fixedLayout = 1;
    }
    if (cellsBordered) {
        style += "border-collapse: collapse; ";
        if (!info.border && !sidesOnly)
            style += "border: none; ";
    }
    if (sidesOnly) {
        const char* const sideNames[4] = {"border-top", "border-bottom", "border-left", "border-right"};
        for (int side = 0; side < 4; ++side) {
            if (sides[side] > 0)
                style += QByteArray(sideNames[side]) + ": solid " +
                         TwNumber(std::max(1, TeskText::MulDiv(sides[side], dpiX, 1440))) + "px " +
                         TwColor(sideColors[side]) + "; ";
        }
    }
    if (outlineOnly) {
        style += "border-style: solid; border-width: " +
                 TwNumber(std::max(1, TeskText::MulDiv(outline, dpiX, 1440))) +
                 "px; border-color: " + TwColor(outlineColor) + "; ";
    } else if (info.border) {
        if (widths[0] == widths[1] && widths[1] == widths[2] && widths[2] == widths[3]) {
            style += "border-width: " + TwNumber(TeskText::MulDiv(widths[0], dpiX, 1440)) + "px; ";
        } else {
            for (int w : widths) {
                if (w >= 1) {
                    style += "border-left-width: " + TwNumber(TeskText::MulDiv(w, dpiX, 1440)) + "px; ";
                    break;
                }
            }
        }
        if (leftColor != TwAutomatic || (fixed && L.cellSpacing == 0))
            style += "border-color: " + TwColor(leftColor) + "; ";
    }
    // Each piece of style ends in a blank, which trimming removes from the end of the attribute.
    if (!(context->flags & TwNoStyle) && !style.isEmpty() &&
        !TwAttr(context, state, "style", style.trimmed()))
        return 0;
    if (!Sink::EndHtmlTag(context, state, true))
        return 0;
    // Stays raised for the table's whole content; WriteTableEnd lowers it again.
    ++state.indentLevel;

    if (L.columnCount >= 1) {
        if (!Sink::PutHtmlTag(context, state, "colgroup", true, true))
            return 0;
        ++state.indentLevel;
        for (int i = 0; i < std::min(L.columnCount, TeskTableWriteState::MaxColumns); ++i) {
            if (!Sink::BeginHtmlTag(context, state, "col") ||
                !TwAttr(context, state, "width", TwNumber(TeskText::MulDiv(L.columnWidths[i], dpiX, 1440))) ||
                !Sink::EndHtmlTag(context, state, false) ||
                !Sink::PutHtmlTag(context, state, "col", false, true))
                return 0;
        }
        --state.indentLevel;
        if (!Sink::PutHtmlTag(context, state, "colgroup", false, true))
            return 0;
    }
    // WriteCellStart reads this for cells with flag 0x10, which get an element only inside an open
    // table.
    L.tableOpen = 1;
    // For nested tables the caller's value is left untouched.
    if (level == 0 && centre)
        *centre = centred ? 1 : 0;
    return 1;
}

// Ends the previous cell, writes the new cell's start tag and, if asked, opens its first
// paragraph. A null line record is built here from the given line. The wrote flag is set only when
// an element was written, so a skipped cell leaves it as it was.
int TeskTableWriter::WriteCellStart(TeskContext* context, HtmlWriteState& state, int line, int cell,
                                    const char* lineRecord, int alignment, int* wrote, int level,
                                    bool openParagraph)
{
    if (!TwValidLevel(level))
        return 1;
    IKilnerEditor* editor = TwEditor();
    const KilnerWnd wnd = context->editorWnd;
    TeskTableWriteState& t = state.tables;
    TeskTableWriteState::Level& L = t.tableLevels[level];
    KilnerCellInfo info;
    editor->KilnerGetCellInfo(wnd, cell, &info);
    KilnerColor background = 0xFFFFFF;
    int margin = 60;
    editor->KilnerGetCellColor(wnd, cell, &background, &margin);
    KilnerRowInfo row;
    editor->KilnerGetRowInfo(wnd, -cell, &row);
    const bool verticalText = editor->KilnerGetCellProperty(wnd, 16, cell) != 0;
    // Reset before the skip test, so that a skipped cell does not inherit the alignment of the
    // cell before it.
    t.cellAlign = 0;
    t.cellSkipped = 0;
    L.cellEmpty = 1;
    // Returns before CloseCell, so an earlier cell of the row stays open and receives what
    // follows.
    if ((info.flags & 0x40) || ((info.flags & 0x10) && !L.tableOpen)) {
        t.cellSkipped = 1;
        return 1;
    }
    if (!CloseCell(context, state, level) || !Sink::FlushHtmlLine(context, state))
        return 0;
    const bool header = (info.flags & 0x80) != 0;
    // Must come after CloseCell, which still needs the previous cell's value to pick between th
    // and td for the end tag.
    context->cellIsHeader[level] = header ? 1 : 0;
    if (!Sink::BeginHtmlTag(context, state, header ? "th" : "td"))
        return 0;
    context->cellOpen[level] = 1;
    const int dpiX = TwDpi(context->dpiX);
    const int dpiY = TwDpi(context->dpiY);
    if (info.rowSpan > 1 && !TwAttr(context, state, "rowspan", TwNumber(info.rowSpan)))
        return 0;
    if (info.columnSpan > 1 && !TwAttr(context, state, "colspan", TwNumber(info.columnSpan)))
        return 0;
    // Centre wins over right, and right over justify. Justify falls back to left when the option
    // forbids it.
    const char* align = (alignment & 1)                                            ? "center"
                        : (alignment & 2)                                          ? "right"
                        : ((alignment & 0x800) && !(context->flags & TwNoJustify)) ? "justify"
                                                                                   : "left";
    TwAttr(context, state, "align", align);
    TwAttr(context, state, "valign",
           (info.flags & 0x1000)   ? "middle"
           : (info.flags & 0x2000) ? "bottom"
                                   : "top");
    if (!TwBackgroundPicture(context, state, editor->KilnerGetCellProperty(wnd, TwCellPicture, cell)))
        return 0;

    int left = 0, right = 0, top = 0, bottom = 0;
    editor->KilnerGetCellBorderWidths(wnd, cell, &left, &right, &top, &bottom);
    if (!(context->flags & TwPercentWidths) && ((info.flags & 0x100) || (context->flags & TwAllFixed))) {
        // At 96 dpi a cell of 2880 twips spanning two columns starts at 192 pixels. Borders of 15
        // twips on both sides take off 1, and a padding of 4 takes off 2 * 4 * 2 = 16, which
        // leaves 175.
        int width = TeskText::MulDiv(info.width, dpiX, 1440) - (info.previousCell > 0 ? L.cellSpacing : 0);
        // Collapsed borders are shared with the neighbouring cells, so only half of the two sides
        // is taken off.
        width -= (TwSidePixels(left, dpiX) + TwSidePixels(right, dpiX)) / 2;
        // A cell's width holds the padding of every column it spans (as a
        // width attribute reads back), not of one only.
        width -= 2 * L.cellPadding * std::max(1, info.columnSpan);
        // Borders and padding can exceed a narrow cell, so the width is held at 1 or more.
        if (!TwAttr(context, state, "width", TwNumber(std::max(1, width))))
            return 0;
    } else if ((context->flags & TwPercentWidths) || (info.flags & 0x200)) {
        int declared = 0;
        int percent = 0;
        // A negative declared width is a percentage, so -25 gives 25. Otherwise the cell's share
        // of its row is used: 1440 of 5760 twips is also 25. A row without a width gives 100,
        // which avoids a division by zero.
        if ((context->flags & TwDeclaredPercent) && editor->KilnerGetCellWidthSpec(wnd, 0, cell, &declared) &&
            declared < 0)
            percent = -declared;
        else
            percent = row.rowWidth > 0 ? TeskText::MulDiv(info.width, 100, row.rowWidth) : 100;
        if (!TwAttr(context, state, "width", TwNumber(std::clamp(percent, 1, 100)) + "%"))
            return 0;
    }
    if (row.height != 0) {
        int twips = std::abs(row.height);
        // A negative height is written as its absolute value with no minimum applied. In a fixed
        // layout a positive one is raised to the row's minimum: 48 pixels at a resolution of 96
        // are 720 twips, enlarged by 7/6 to 840, so a height of 500 becomes 840, or 56 pixels at
        // 96 dpi.
        if (L.fixedLayout && row.height > 0) {
            int resolutionX = 96, resolutionY = 96;
            // The minimum is held in pixels and converted with the editor's resolution, which need
            // not match the context's dpi used for the output.
            editor->KilnerGetResolution(wnd, &resolutionX, &resolutionY, 0);
            int minimum = TeskText::MulDiv(row.minHeightPixels, 1440, TwDpi(resolutionY));
            if (!(context->flags & TwKeepMinHeight))
                minimum = TeskText::MulDiv(minimum, 7, 6);
            twips = std::max(row.height, minimum);
        }
        if (!TwAttr(context, state, "height", TwNumber(TeskText::MulDiv(twips, dpiY, 1440))))
            return 0;
    }
    const int tag = TeskWindowState::FindTagRecord(context, 1, cell, 0);
    if (tag >= 0) {
        const TeskTagRecord* record = TeskWindowState::TagRecord(context, tag);
        if (record && record->text1 && !TwAttr(context, state, "qfn", record->text1))
            return 0;
    }
    // White counts as no background, so shading is considered only then.
    if (background != 0xFFFFFF) {
        if (!TwAttr(context, state, "bgcolor", TwColor(background)))
            return 0;
    } else if (info.shading > 0) {
        // A shading of 25 takes 63 off 255 and leaves 192 in all three bytes. Equal bytes make a
        // grey whatever the order of the colour's components.
        const int v = 255 - info.shading * 255 / 100;
        if (!TwAttr(context, state, "bgcolor", TwColor(KilnerColor(v | (v << 8) | (v << 16)))))
            return 0;
    }
    QByteArray style;
    if (!(info.flags & 0x20000) || L.cellBordersOwn) {
        KilnerColor colors[4] = {TwAutomatic, TwAutomatic, TwAutomatic, TwAutomatic};
        editor->KilnerGetCellBorderColors(wnd, cell, &colors[0], &colors[1], &colors[2], &colors[3]);
        const int px[4] = {TwSidePixels(left, dpiX), TwSidePixels(right, dpiX), TwSidePixels(top, dpiY),
                           TwSidePixels(bottom, dpiY)};
        // Four equal sides shrink to one declaration. It is written even at 0 pixels, which states
        // outright that the cell has no border.
        if (px[0] == px[1] && px[1] == px[2] && px[2] == px[3] && colors[0] == colors[1] &&
            colors[1] == colors[2] && colors[2] == colors[3]) {
            style += "border: solid " + TwColor(colors[0]) + " " + TwNumber(px[0]) + "px;";
        } else {
            // The order is left, right, top, bottom, matching the widths and colours above; the
            // table's outline sides in WriteTableStart start with the top instead.
            const char* const names[4] = {"border-left", "border-right", "border-top", "border-bottom"};
            for (int i = 0; i < 4; ++i)
                style +=
                    QByteArray(names[i]) + ":solid " + TwColor(colors[i]) + " " + TwNumber(px[i]) + "px; ";
        }
    }
    if (verticalText)
        style += " writing-mode: tb-rl;";
    if (!(context->flags & TwNoStyle) && !style.trimmed().isEmpty() &&
        !TwAttr(context, state, "style", style.trimmed()))
        return 0;
    if (!Sink::EndHtmlTag(context, state, false))
        return 0;
    t.cellAlign |= alignment & 0x803;
    // A header cell with no alignment of its own has its paragraphs centred, as browsers do by
    // default.
    if (header && (alignment & 0x803) == 0)
        t.cellAlign |= 1;

    // The caller handles the paragraph itself, so nothing is recorded for CloseCell to end.
    if (!openParagraph) {
        L.cellDivOpen = 0;
        if (wrote)
            *wrote = 1;
        return 1;
    }
    // Declared outside the branch because lineRecord may point into it until WriteParaStart has
    // run.
    KilnerEditState own;
    if (!lineRecord) {
        editor->KilnerGetEditState(wnd, own.Data());
        editor->KilnerGetLineInfo(wnd, own.Data(), line);
        own.SetInt(KilnerEditState::CaretLine, line);
        lineRecord = own.Data();
    }
    bool keepClosed = false;
    // Looks through the cell's lines from the given one, stopping at an unset parameter or at a
    // line of another cell. A single line with a nonzero parameter 12 keeps the cell's paragraph
    // from being opened. A negative line skips the search, and the paragraph opens.
    for (int l = line; l >= 0; ++l) {
        const int item12 = editor->KilnerGetLineParam(wnd, l, 12);
        const int item6 = editor->KilnerGetLineParam(wnd, l, 6);
        if (item12 == TwNotSet || item6 == TwNotSet || item6 != cell)
            break;
        if (item12 != 0) {
            keepClosed = true;
            break;
        }
    }
    bool opened = false;
    if (!keepClosed) {
        if (!TeskBlockWriter::WriteParaStart(context, state, lineRecord))
            return 0;
        opened = true;
    }
    // An empty cell's paragraph gets its non-breaking space from the
    // character walk, in the font of the cell's mark (TeskCharacterWalk).
    // Whether the cell's paragraph is a div or a p: the walk's own
    // paragraphs inside the cell change the context's flag before it closes.
    L.cellDivOpen = !opened ? 0 : context->paraIsDiv ? TeskTableWriteState::CellDivElement
                                                      : TeskTableWriteState::CellParagraphElement;
    // The paragraph now belongs to the cell and is ended through cellDivOpen. With the flag left
    // set, CloseCell would end it twice.
    if (opened && t.paraOpen)
        *t.paraOpen = 0;
    if (wrote)
        *wrote = 1;
    return 1;
}

// Each step depends on a flag that is cleared once used, so a repeated call writes nothing more.
// OpenTableLevels relies on this: it closes the cell before a new row, and WriteCellStart then
// calls here again.
int TeskTableWriter::CloseCell(TeskContext* context, HtmlWriteState& state, int level)
{
    if (!TwValidLevel(level))
        return 1;
    TeskTableWriteState::Level& L = state.tables.tableLevels[level];
    if (!CloseOpenParagraph(context, state))
        return 0;
    if (L.cellDivOpen) {
        const bool div = L.cellDivOpen == TeskTableWriteState::CellDivElement;
        L.cellDivOpen = 0;
        if (!Sink::PutHtmlTag(context, state, div ? "div" : "p", false, true))
            return 0;
        // The box div surrounds the cell's paragraph, so its end tag has to follow the
        // paragraph's.
        if (state.boxDivOpen) {
            state.boxDivOpen = 0;
            if (!Sink::PutHtmlTag(context, state, "div", false, true))
                return 0;
        }
    }
    if (context->cellOpen[level]) {
        // The space goes in just before the cell's end tag and depends on MarkContent having
        // cleared cellEmpty for cells with content.
        if ((context->flags & TwNbspInEmpty) && L.cellEmpty && !Sink::PutHtmlRaw(context, state, "&#160;"))
            return 0;
        if (!Sink::PutHtmlTag(context, state, context->cellIsHeader[level] ? "th" : "td", false, false))
            return 0;
        context->cellOpen[level] = 0;
    }
    return 1;
}

// Also serves a table whose cell or row is already closed, since the flags keep those end tags
// from being written again.
int TeskTableWriter::WriteTableEnd(TeskContext* context, HtmlWriteState& state, int level)
{
    if (!TwValidLevel(level))
        return 1;
    TeskTableWriteState::Level& L = state.tables.tableLevels[level];
    // The cell's own paragraph closes with it, before the row and the table.
    if (!CloseCell(context, state, level))
        return 0;
    if (context->rowOpen[level] && !Sink::PutHtmlTag(context, state, "tr", false, true))
        return 0;
    context->cellOpen[level] = context->rowOpen[level] = 0;
    if (!Sink::FlushHtmlLine(context, state))
        return 0;
    // Undoes the step made by WriteTableStart and never drops below 0.
    state.indentLevel = std::max(0, state.indentLevel - 1);
    if (!Sink::PutHtmlTag(context, state, "table", false, true))
        return 0;
    L.tableOpen = 0;
    // Only a top-level table opens a center element, so a nested table's end must leave it alone.
    if (level == 0 && state.tables.centreOpen) {
        state.tables.centreOpen = 0;
        if (!Sink::PutHtmlTag(context, state, "center", false, true))
            return 0;
    }
    // The div that indents a top-level table ends with it: what follows
    // the table is not indented with it.
    if (level == 0 && state.tables.tableIndent != 0) {
        // Cleared here so that LeaveTables, which checks the same indent afterwards, does not
        // write a second end tag.
        state.tables.tableIndent = 0;
        if (!Sink::PutHtmlTag(context, state, "div", false, true))
            return 0;
    }
    // A table with align right floats in HTML, and the break makes the following text start below
    // it instead of beside it.
    if (L.tableAlign & 2) {
        if (!Sink::PutHtmlTag(context, state, "br clear='all' /", true, true))
            return 0;
        state.spacesAsNbsp = 0;
    }
    return 1;
}
