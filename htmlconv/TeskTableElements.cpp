/*
 * Reads table tags into the table level of the current nesting depth and leaves the making of
 * cells, rows and marks to TeskTableReader. Process receives the tag and passes it to the handler
 * for its element. A tag may be opening and closing at once, so the handlers do their opening part
 * first and then run on into the closing part. Formats are handed down by copying: the table's
 * format to the header, row and cell formats, the header's to each new row, the row's to its
 * cells. OpenTable raises data.tableDepth and CloseTable lowers it, also for tables nested too
 * deep, so that the two stay paired.
 */
#include "TeskTableElements.h"

#include "HtmlData.h"
#include "StyleRule.h"
#include "TeskClassStyles.h"
#include "TeskColors.h"
#include "TeskContext.h"
#include "TeskCssDeclarations.h"
#include "TeskLibrary.h"
#include "TeskReaderOutput.h"
#include "TeskTableAttributes.h"
#include "TeskTableReader.h"
#include "TeskTagParser.h"
#include "TeskText.h"
#include "TeskValues.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The document has tables nested deeper than the reader follows.
constexpr int TablesTooDeep = 2;
// Depths count from 0, so this is both the last usable index into data.tables and the level that
// stands in for anything nested deeper.
constexpr int DeepestLevel = HtmlData::TableLevels - 1;

// HTML keywords compare without regard to case, so "CENTER" and "center" are the same word.
bool TeIs(const char* value, const char* word)
{
    return qstricmp(value, word) == 0;
}

// 0xFFFFFF stands for "no background" in the formats, and a cell with that value takes its row's
// colour. A white that was really given is moved to 0xFEFEFE so that it isn't replaced by an
// inherited one.
std::uint32_t TeKeepWhite(std::uint32_t color)
{
    return color == 0xFFFFFF ? 0xFEFEFE : color;
}

// True when the depth has passed the levels kept. No entry of data.tables belongs to such a table,
// so callers must test this before they treat the current level as the table's own.
bool TeDeep(const HtmlData& data)
{
    return data.tableDepth > DeepestLevel;
}

} // namespace

// The result tells the parser how to go on: Continue, or Stop or Abort when a handler failed.
// Elements other than those tested by name end up in RowGroup.
int TeskTableElements::Process(TeskContext* context, HtmlData& data)
{
    using Parser = TeskTagParser;
    if (Parser::TagIs(data, "table")) {
        if (data.opening) {
            const int result = OpenTable(context, data);
            // Only a table tag that also closes itself, and whose opening succeeded, goes on to
            // the closing code below.
            if (result != Parser::Continue || !data.closing)
                return result;
        }
        // A closing tag with no table open is ignored; lowering the depth for it would upset the
        // count.
        if (!data.inTable)
            return Parser::Continue;
        return CloseTable(context, data) ? Parser::Continue : Parser::Stop;
    }
    // Row and cell tags outside a table have no effect. The group of an opening one is dropped at
    // once, and the matching closing tag then pops nothing.
    if (!data.inTable) {
        if (data.opening)
            Parser::PopGroup(data);
        return Parser::Continue;
    }
    if (Parser::TagIs(data, "tr"))
        return Row(context, data);
    if (Parser::TagIs(data, "td,th"))
        return Cell(context, data);
    if (TeDeep(data)) {
        // Row groups, columns and captions of tables too deep keep no level.
        if (data.opening)
            Parser::PopGroup(data);
        return Parser::Continue;
    }
    if (Parser::TagIs(data, "caption"))
        return Caption(context, data);
    if (Parser::TagIs(data, "colgroup,col"))
        return Columns(context, data);
    return RowGroup(context, data);
}

// Order matters here: text before the table is written out, the depth is raised, the group's text
// format is cleared, and then class, attributes and style are read, each able to override the one
// before. The finished format is copied to header, row and cell at the end.
int TeskTableElements::OpenTable(TeskContext* context, HtmlData& data)
{
    using Parser = TeskTagParser;
    {
        HtmlGroup& g = data.Group();
        if (g.listId > 0) {
            // A table in a list item ends the item's paragraph and leaves the
            // list; an item with nothing in it yet keeps its paragraph.
            if (g.listOwner >= 0 && g.listOwner < int(data.groups.size()) &&
                !data.groups[std::size_t(g.listOwner)].itemHasText)
                data.atParagraphStart = 0;
            if (!TeskReaderOutput::ParagraphBreak(context, data, false, true))
                return Parser::Stop;
            data.Group().listId = 0;
        }
    }
    if (!TeskReaderOutput::ParagraphBreak(context, data, false))
        return Parser::Stop;
    // Pending text has to leave the buffer before the fonts and colours of the group are cleared
    // below.
    if (!TeskReaderOutput::FlushTextRun(context, &data))
        return Parser::Stop;

    // Taken before the depth changes: the level whose open cell surrounds this table, or -1 when
    // there is none. Its cell lends the new table a background further down.
    const int enclosing = data.inTable ? std::min(data.tableDepth, DeepestLevel) : -1;
    // The depth is raised even beyond the last level, because each closing tag lowers it by one.
    // The first table gets depth 0.
    data.tableDepth = data.inTable ? data.tableDepth + 1 : 0;
    data.inTable = 1;
    char value[Parser::ValueSize];
    if (TeDeep(data)) {
        context->usfList |= TablesTooDeep;
        // Only the colour counts: it colours the innermost cell.
        const HtmlTableLevel& innermost = data.tables[DeepestLevel];
        if (Parser::Attribute(context, data, "bgcolor", value) && value[0] && innermost.cellId > 0)
            TeskLibrary::Instance().Editor()->KilnerSetCellColor(
                context->editorWnd, innermost.cellId, TeKeepWhite(TeskColors::ParseColor(value)), -1);
        return Parser::Continue;
    }

    // A former table at the same depth may have left values in this level, so it starts afresh.
    // Text is skipped from here on until a row or a caption turns reading on again.
    HtmlTableLevel& level = data.tables[data.tableDepth];
    level = HtmlTableLevel();
    data.tablesUsed = 1;
    data.skipText = 1;
    HtmlGroup& g = data.Group();
    // A table in a block quote is indented; its cells leave the quote.
    const bool inBlockQuote = g.styleNumber == 9;
    // The indent must be read before leftIndent is set to 0 below; the table takes it over from
    // the paragraph, and the cells start without it.
    level.indent = inBlockQuote ? 520 : g.leftIndent;
    if (inBlockQuote)
        g.paraKind &= ~(7 << 9);
    g.styleNumber = 0;
    // The cleared character flags keep 0x40 when the group is hidden, so a table inside a hidden
    // element stays hidden.
    g.charFlags = g.hidden ? 0x40 : 0;
    g.fontName[0] = 0;
    g.htmlFontSize = g.pointSize = 0;
    g.textColor = 0;
    g.paraBackground = g.highlightColor = 0xFFFFFF;
    g.letterSpacing = 0;
    g.leftIndent = g.rightIndent = g.firstIndent = g.lineSpacing = g.spaceBefore = g.spaceAfter = 0;
    g.listType = 0;
    // The surrounding paragraph's alignment, used when the table has no align attribute. Bit 1 is
    // tested first, so flags with both bits set give 1. It is read before the class styles are
    // applied again and can change the flags.
    const int tableAlignFromLevel = (g.paraFlags & 1) ? 1 : (g.paraFlags & 2) ? 2 : 0;
    g.paraFlags &= ~0x100F0;
    // The table's class is read again over the cleared format; its rule
    // gives the table's outline when the table ends.
    TeskClassStyles::ApplyClassStyles(context, data, data.currentGroup);
    const HtmlGroup& classed = data.Group();
    level.classValue = classed.classRuleIndex;
    HtmlCellFormat& f = level.tableFormat;
    const int dpiX = context->dpiX > 0 ? context->dpiX : 96;
    const int dpiY = context->dpiY > 0 ? context->dpiY : 96;

    // A border attribute of exactly "0" clears this, and the rules and frame attributes are then
    // not looked at.
    bool framed = true;
    int border = 0;
    if (Parser::Attribute(context, data, "border", value)) {
        if (std::strcmp(value, "0") != 0) {
            border = std::atoi(value);
            // Any other value gives the cells lines of 15 twips on all four sides, an empty one
            // included. The outline gets a width of its own from 2 pixels up: border="3" at 96 dpi
            // makes 3 * 1440 / 96 = 45 twips, while border="1" leaves borderWidth alone.
            std::fill(f.border, f.border + 4, 15);
            if (border > 1)
                level.borderWidth = TeskText::MulDiv(border, 1440, dpiY);
            f.tableBorder = 1;
        } else {
            framed = false;
        }
    }
    if (framed && Parser::Attribute(context, data, "rules", value))
        level.rules = TeIs(value, "all") ? 1 : TeIs(value, "rows") ? 2 : TeIs(value, "cols") ? 3 : 0;
    // Bits for the sides that keep their line: 1 top, 2 bottom, 4 left, 8 right, and 16 for none
    // at all. CloseTable takes away the lines of the sides whose bit is missing, so "hsides" (3)
    // removes left and right, and "box" (15) removes nothing.
    if (framed && Parser::Attribute(context, data, "frame", value)) {
        if (TeIs(value, "above"))
            level.frameSides |= 1;
        else if (TeIs(value, "below"))
            level.frameSides |= 2;
        else if (TeIs(value, "lhs"))
            level.frameSides |= 4;
        else if (TeIs(value, "rhs"))
            level.frameSides |= 8;
        else if (TeIs(value, "hsides"))
            level.frameSides |= 3;
        else if (TeIs(value, "vsides"))
            level.frameSides |= 0xC;
        else if (TeIs(value, "box") || TeIs(value, "border"))
            level.frameSides |= 0xF;
        else if (TeIs(value, "void"))
            level.frameSides |= 16;
    }
    // The attribute goes before the class, and a width in the style replaces both further down.
    // Lengths are twips, percentages negative numbers.
    if (Parser::Attribute(context, data, "width", value) && value[0])
        level.width = TeskValues::ParseLength(context, &data, value, true, true, nullptr);
    else if (classed.classFlags & StyleRule::Width)
        level.width = classed.classWidth;
    // Left has a bit of its own, 1024, because 0 means "not given" and lets CreateTableCell centre
    // the table when its surroundings are centred. An align attribute with an unknown word leaves
    // 0.
    if (Parser::Attribute(context, data, "align", value)) {
        if (TeIs(value, "center") || TeIs(value, "middle"))
            level.tableAlign |= 1;
        else if (TeIs(value, "right"))
            level.tableAlign |= 2;
        else if (TeIs(value, "justify"))
            level.tableAlign |= 2048;
        else if (TeIs(value, "left"))
            level.tableAlign |= 1024;
    } else {
        level.tableAlign = tableAlignFromLevel;
    }
    // In a table that runs from right to left, left and right change places: 1024 becomes 2 and 2
    // becomes 1024. Centred and unset tables stay as they are.
    if (Parser::Attribute(context, data, "dir", value) && TeIs(value, "rtl")) {
        level.rightToLeft = 1;
        if (level.tableAlign == 1024)
            level.tableAlign = 2;
        else if (level.tableAlign == 2)
            level.tableAlign = 1024;
    }
    const bool padded = Parser::Attribute(context, data, "cellpadding", value) && value[0];
    if (padded) {
        f.paddingPixels = std::max(0, std::atoi(value));
        f.padding = TeskText::MulDiv(f.paddingPixels, 1440, dpiX);
    }
    // Spacing without a cellpadding is turned into padding: cellspacing="4" alone gives 4 pixels,
    // 60 twips at 96 dpi, of padding and no cell spacing. With a cellpadding both are kept. A
    // spacing of 0 takes back the tableBorder mark the border attribute set.
    if (Parser::Attribute(context, data, "cellspacing", value) && value[0]) {
        f.spacing = f.cellSpacing = std::max(0, std::atoi(value));
        if (f.spacing == 0)
            f.tableBorder = 0;
        else if (!padded) {
            f.paddingPixels = f.spacing;
            f.padding = TeskText::MulDiv(f.spacing, 1440, dpiX);
            f.cellSpacing = 0;
        }
    }
    // The first source that has a colour wins: attribute, class, the cell around the table, the
    // pending colour of the context, then the colour the group inherited. A style colour read
    // later replaces any of these.
    if (Parser::Attribute(context, data, "bgcolor", value) && value[0])
        f.background = TeKeepWhite(TeskColors::ParseColor(value));
    else if (classed.classFlags & StyleRule::Background)
        f.background = TeKeepWhite(classed.classBackground);
    else if (enclosing >= 0)
        f.background = data.tables[enclosing].cellBackground; // the cell it lies in
    else if (context->bkColorSet)
        f.background = context->pendingBkColor;
    else
        f.background = g.inheritedBackground;
    // The second attribute is read only when the first is missing or empty, so value holds the one
    // that named a picture.
    if ((Parser::Attribute(context, data, "background", value) && value[0]) ||
        (Parser::Attribute(context, data, "background-image", value) && value[0]))
        level.backgroundPicture = TeskTableAttributes::BackgroundPicture(context, value);
    // One colour serves both the outline and the four sides of the cells.
    if (Parser::Attribute(context, data, "bordercolor", value) && value[0]) {
        level.borderColor = TeskColors::ParseColor(value);
        std::fill(f.borderColor, f.borderColor + 4, level.borderColor);
    }

    char style[Parser::ValueSize];
    if (Parser::StyleAttribute(context, data, style)) {
        // Each call writes its result into the shared value buffer, so a value has to be used
        // before the next property is asked for.
        const auto css = [&](const char* name) {
            return TeskValues::GetCssProperty(context, style, name, value) != 0;
        };
        if (css("background-color") && std::strcmp(value, "transparent") != 0)
            f.background = TeKeepWhite(TeskColors::ParseColor(value));
        if (css("background") && !std::strstr(value, "transparent") && !std::strstr(value, "url")) {
            // The shorthand is cut at its first blank to leave the colour: "red no-repeat" becomes
            // "red". Values with a url are left to the loop below.
            if (char* blank = std::strchr(value, ' '))
                *blank = 0;
            f.background = TeKeepWhite(TeskColors::ParseColor(value));
        }
        // The value found here only shows that a url is present; the picture itself is read again
        // from the tag, where the file name still has its case. If both properties have a url,
        // background-image comes last and stays.
        for (const char* property : {"background", "background-image"}) {
            if (css(property) && qstrnicmp(value, "url", 3) == 0)
                level.backgroundPicture =
                    TeskTableAttributes::StyleBackgroundPicture(context, data, property);
        }
        if (css("width"))
            level.width = TeskValues::ParseLength(context, &data, value, true, true, nullptr);
        if (css("table-layout") && std::strcmp(value, "fixed") == 0)
            level.fixedLayout = 1;
        // True when the border attribute already gave an outline width. Together with styledBorder
        // it decides below whether the outline survives.
        const bool borderBefore = level.borderWidth > 0;
        bool styledBorder = false;
        if (css("border-width")) {
            level.borderWidth =
                std::max(0, TeskValues::ParseLength(context, &data, value, true, false, nullptr));
            styledBorder = level.borderWidth > 0;
        }
        // The outline has a single colour, so the last property found is the one that stays, and
        // border-color comes after the four sides.
        for (const char* name : {"border-top-color", "border-bottom-color", "border-left-color",
                                 "border-right-color", "border-color"}) {
            if (css(name))
                level.borderColor = TeskColors::ParseColor(value);
        }
        if (css("border-style") && std::strcmp(value, "none") != 0)
            styledBorder = true;
        if (css("border")) {
            int hasWidth = 0, width = 0, hasColor = 0;
            KilnerColor color = 0;
            TeskCssDeclarations::ParseBorder(context, &data, value, &hasWidth, &width, &hasColor, &color);
            if (hasColor)
                level.borderColor = color;
            if (hasWidth) {
                level.borderWidth = std::max(0, width);
                styledBorder = styledBorder || level.borderWidth > 0;
            }
        }
        // The order top, bottom, left, right is the one in which CloseTable hands these sides to
        // the editor. A side that is named without a width gets 0, which CloseTable still applies;
        // sides not named keep their initial value.
        const char* const sideNames[4] = {"border-top", "border-bottom", "border-left", "border-right"};
        for (int side = 0; side < 4; ++side) {
            if (!css(sideNames[side]))
                continue;
            int hasWidth = 0, width = 0, hasColor = 0;
            KilnerColor color = 0;
            TeskCssDeclarations::ParseBorder(context, &data, value, &hasWidth, &width, &hasColor, &color);
            level.outlineSides[side] = hasWidth ? std::max(0, width) : 0;
            level.outlineSideColors[side] = hasColor ? color : 0;
        }
        // This aligns the text in the cells, not the table itself. Any word other than right,
        // center and justify counts as left.
        if (css("text-align")) {
            const int a = TeIs(value, "right")     ? 2
                          : TeIs(value, "center")  ? 1
                          : TeIs(value, "justify") ? 0x800
                                                   : 0x400;
            f.horizontalAlign = a;
        }
        // A border colour alone makes no border. When neither the border attribute nor the style
        // gave one, width and colour go back to 0, and CloseTable then tries the outline of the
        // class.
        if (!borderBefore && !styledBorder) {
            level.borderWidth = 0;
            level.borderColor = 0;
        }
    }
    // Spacing left at this point means the table has both cellpadding and cellspacing. Over a
    // coloured background, without a border from the attribute, the cells get 15-twip lines in
    // that same colour on all sides.
    if (border <= 0 && f.cellSpacing > 0 && f.background != 0xFFFFFF && f.background != 0xFEFEFE) {
        std::fill(f.border, f.border + 4, 15);
        std::fill(f.borderColor, f.borderColor + 4, f.background);
    }
    Parser::ApplyTagStyle(context, data);
    // Rows and cells start from these copies, so they are made last, when the table's format is
    // complete.
    level.headerFormat = level.rowFormat = level.cellFormat = f;
    return Parser::Continue;
}

// An opening tag first ends whatever the previous row left open, since closing tags for rows and
// cells may be absent. No row is written to the editor yet; newRow makes the next cell begin it.
int TeskTableElements::Row(TeskContext* context, HtmlData& data)
{
    using Parser = TeskTagParser;
    // Rows of tables too deep become paragraphs in the innermost cell. Text between such rows is
    // skipped, text inside them is read.
    if (TeDeep(data)) {
        int result = Parser::Continue;
        if (data.closing && !TeskReaderOutput::ParagraphBreak(context, data, false))
            result = Parser::Stop;
        if (data.opening)
            Parser::PopGroup(data);
        data.skipText = data.closing;
        return result;
    }
    HtmlTableLevel& level = TeskTableReader::CurrentTableLevel(data);
    if (data.opening) {
        if (level.rowStarted && !TeskTableReader::EndTableRow(context, data))
            return Parser::Stop;
        // A cell may still be open without a row having been started, as when a td comes without a
        // tr. Its end mark has to be written before the new row begins.
        if (level.cellId > 0) {
            if (level.cellOpen) {
                if (data.atParagraphStart)
                    TeskReaderOutput::StripTrailingMark(context, data, context->paraChar);
                if (!TeskReaderOutput::EmitControlChar(context, data, KilnerCellEnd, true))
                    return Parser::Stop;
                Parser::PopGroup(data);
            }
            if (level.rowOpen && !TeskReaderOutput::EmitControlChar(context, data, KilnerRowEnd, true))
                return Parser::Stop;
        }
        level.newRow = level.rowOpen = level.rowStarted = 1;
        level.currentColumn = 0;
        level.rowHeight = 0;
        // Inside thead this is the header's format; elsewhere it equals the table's.
        level.rowFormat = level.headerFormat;
        TeskTableReader::ReadCellAttributes(context, data, level.rowFormat);
        char style[Parser::ValueSize];
        char value[Parser::ValueSize];
        if (Parser::StyleAttribute(context, data, style)) {
            if (TeskValues::GetCssProperty(context, style, "vertical-align", value)) {
                // These bits reach the editor unchanged in the cell flags that CreateTableCell
                // builds; top is the absence of both.
                if (std::strcmp(value, "top") == 0)
                    level.rowFormat.verticalAlign = 0;
                else if (std::strcmp(value, "middle") == 0)
                    level.rowFormat.verticalAlign |= 0x1000;
                else if (std::strcmp(value, "bottom") == 0)
                    level.rowFormat.verticalAlign |= 0x2000;
            }
            if (TeskValues::GetCssProperty(context, style, "display", value) &&
                std::strcmp(value, "none") == 0) {
                // The same flag and mark that OpenTable looks at, so a table nested in a hidden
                // row is hidden too.
                data.Group().charFlags |= 0x40;
                data.Group().hidden = 1;
            }
        }
        data.skipText = 0;
        level.cellFormat = level.rowFormat;
        if (!data.closing)
            return Parser::Continue;
    }
    if (!TeskTableReader::EndTableRow(context, data))
        return Parser::Stop;
    Parser::PopGroup(data);
    return Parser::Continue;
}

int TeskTableElements::Cell(TeskContext* context, HtmlData& data)
{
    using Parser = TeskTagParser;
    if (TeDeep(data)) {
        // Cells of tables too deep are separated by blanks; a cell whose
        // text ends with a blank (or with nothing visible) has its separator.
        int result = Parser::Continue;
        if (data.closing && !data.opening) {
            const bool separated =
                data.textRunLength > 0 ? data.textRun[data.textRunLength - 1] == ' ' : !data.endsVisible;
            if (!separated && data.textRunLength < HtmlData::BufferSize) {
                data.textRun[data.textRunLength++] = ' ';
                data.textRun[data.textRunLength] = 0;
            }
            if (!TeskReaderOutput::FlushTextRun(context, &data))
                result = Parser::Stop;
        }
        if (data.opening)
            Parser::PopGroup(data);
        data.skipText = data.closing;
        return result;
    }
    HtmlTableLevel& level = TeskTableReader::CurrentTableLevel(data);
    if (data.opening) {
        // A cell that cannot be started gives Abort, unlike the marks that fail elsewhere here,
        // which give Stop.
        if (!TeskTableReader::StartTableCell(context, data))
            return Parser::Abort;
        if (Parser::TagIs(data, "th"))
            data.Group().charFlags |= 2;
        if (!data.closing)
            return Parser::Continue;
    }
    if (level.cellOpen) {
        // StartTableCell has already moved currentColumn behind the open cell, so the limit is
        // reached while the last cell is still being read. That cell isn't closed here; its mark
        // is written when the row ends.
        if (level.currentColumn >= HtmlTableLevel::MaxColumns) {
            // Past the last column the cells run on in the last one, their
            // texts parted by a space; a text that ended its paragraph needs
            // none (the space would stand as a paragraph of its own).
            if (!data.atParagraphStart && data.textRunLength < HtmlData::BufferSize) {
                data.textRun[data.textRunLength++] = ' ';
                data.textRun[data.textRunLength] = 0;
            }
        } else {
            // A paragraph that was just ended would leave an empty one at the bottom of the cell,
            // so its mark goes before the cell mark is written.
            if (data.atParagraphStart)
                TeskReaderOutput::StripTrailingMark(context, data, context->paraChar);
            if (!TeskReaderOutput::EmitControlChar(context, data, KilnerCellEnd, false))
                return Parser::Stop;
        }
    }
    level.cellFormat = level.rowFormat;
    Parser::PopGroup(data);
    return Parser::Continue;
}

// While a caption is read, bit 2 of skipMode is set. Together with captionAtBottom it makes
// DeferCaptionRun hold the text back until CloseTable has finished the table.
int TeskTableElements::Caption(TeskContext* context, HtmlData& data)
{
    using Parser = TeskTagParser;
    HtmlTableLevel& level = TeskTableReader::CurrentTableLevel(data);
    if (data.opening) {
        char style[Parser::ValueSize];
        if (Parser::StyleAttribute(context, data, style)) {
            Parser::ApplyTagStyle(context, data);
        } else {
            HtmlGroup& g = data.Group();
            // A caption without a style is centred: 0xC03 covers all four alignment bits, and bit
            // 1 is put in their place.
            g.paraFlags = (g.paraFlags & ~0xC03) | 1;
            g.charFlags |= 2;
        }
        data.skipMode |= 2;
        char value[Parser::ValueSize];
        if (Parser::Attribute(context, data, "align", value) && TeIs(value, "bottom"))
            level.captionAtBottom = 1;
        data.skipText = 0;
        if (!data.closing)
            return Parser::Continue;
    }
    int result = Parser::Continue;
    // The break comes before the caption marks are cleared, so that text written by it still
    // counts as caption. A failure is returned only after the state has been put back.
    if (!TeskReaderOutput::ParagraphBreak(context, data, false))
        result = Parser::Stop;
    Parser::PopGroup(data);
    data.skipMode &= ~2;
    level.captionAtBottom = 0;
    data.skipText = 1;
    return result;
}

// Each col element adds one format and one width, so both lists have the same length and
// StartTableCell can look up a column by its number. Elements beyond MaxColElements are ignored.
int TeskTableElements::Columns(TeskContext* context, HtmlData& data)
{
    using Parser = TeskTagParser;
    HtmlTableLevel& level = TeskTableReader::CurrentTableLevel(data);
    if (Parser::TagIs(data, "colgroup")) {
        if (data.opening)
            level.columns.reserve(HtmlTableLevel::ColumnRecords);
        else
            Parser::PopGroup(data);
        return Parser::Continue;
    }
    if (data.opening) {
        if (level.columnCount < HtmlTableLevel::MaxColElements) {
            level.columns.push_back(level.tableFormat);
            ++level.columnCount;
            TeskTableReader::ReadCellAttributes(context, data, level.columns.back());
            level.columnWidths.push_back(DeclaredColumnWidth(context, data));
        }
        // A col has no content, so its group goes right after its attributes and class have been
        // read.
        Parser::PopGroup(data);
    }
    return Parser::Continue;
}

// The class goes before the attribute here, and a width in the style replaces either. The class
// width comes from the current group, so Columns calls this before it pops that group.
int TeskTableElements::DeclaredColumnWidth(TeskContext* context, HtmlData& data)
{
    using Parser = TeskTagParser;
    char value[Parser::ValueSize];
    int width = 0;
    const HtmlGroup& g = data.Group();
    if (g.classFlags & StyleRule::Width)
        width = g.classWidth;
    else if (Parser::Attribute(context, data, "width", value) && value[0])
        width = TeskValues::ParseLength(context, &data, value, true, true, nullptr);
    char style[Parser::ValueSize];
    if (Parser::StyleAttribute(context, data, style) &&
        TeskValues::GetCssProperty(context, style, "width", value))
        width = TeskValues::ParseLength(context, &data, value, true, true, nullptr);
    return width;
}

int TeskTableElements::RowGroup(TeskContext* context, HtmlData& data)
{
    using Parser = TeskTagParser;
    HtmlTableLevel& level = TeskTableReader::CurrentTableLevel(data);
    if (Parser::TagIs(data, "thead")) {
        if (data.opening) {
            // The header starts from the table's format and not from an earlier thead. The
            // headerFlag of the group lets StartTableCell fill gaps in a column's format from the
            // header.
            level.headerFormat = level.tableFormat;
            data.Group().headerFlag = 1;
            TeskTableReader::ReadCellAttributes(context, data, level.headerFormat);
            level.rowFormat = level.cellFormat = level.headerFormat;
            if (!data.closing)
                return Parser::Continue;
        }
        // After the header, new rows must start from the plain table format again.
        level.headerFormat = level.rowFormat = level.cellFormat = level.tableFormat;
        Parser::PopGroup(data);
        return Parser::Continue;
    }
    // tbody, tfoot
    if (data.closing && !data.opening)
        Parser::PopGroup(data);
    return Parser::Continue;
}

int TeskTableElements::CloseTable(TeskContext* context, HtmlData& data)
{
    return TeskTableReader::CloseTable(context, data);
}
