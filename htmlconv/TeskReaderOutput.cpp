/*
 * Turns the reader's parsed levels and text into calls on the editor. Characters gather in one
 * pending run in HtmlData; FlushTextRun decides whether the run belongs to a form field, needs a
 * table cell first or can be written, and WriteTextRun then builds the font, paragraph and cell
 * ids from the current level. Control characters take the same path, with the level's spacing
 * changed just for that write. State about what was written last, such as atParagraphStart,
 * lineBreakPending and reuseParagraph, links one call to the next and keeps breaks from doubling.
 * A read starts with BeginRead and closes with EndRead, which set and clear the same editor flag.
 */
#include "TeskReaderOutput.h"

#include "HtmlData.h"
#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskCssDeclarations.h"
#include "TeskFormControls.h"
#include "TeskFormElements.h"
#include "TeskFrameElements.h"
#include "TeskLibrary.h"
#include "TeskStyleFonts.h"
#include "TeskTableReader.h"
#include "TeskText.h"
#include "TeskValues.h"
#include "TeskWindowState.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Paragraph flags of the borders: 0x10 top, 0x20 bottom, 0x40 left, 0x80
// right; with the box flag all four make a box.
constexpr int ParaBoxFlag = 0x10000;
// The box flag and all four sides in one mask, 0x10000 | 0xF0, so a border shorthand can set or
// clear the whole box in one step.
constexpr int ParaBoxBorders = 0x100F0;

IKilnerEditor* OutputEditor()
{
    return TeskLibrary::Instance().Editor();
}

bool FaceIs(const char* a, const char* b)
{
    return qstricmp(a, b) == 0;
}

// Gives null outside a table, so callers must test it. Tables nested deeper than TableLevels share
// the last entry instead of running past the array.
HtmlTableLevel* CurrentTableLevel(HtmlData& data)
{
    if (!data.inTable || data.tableDepth < 0)
        return nullptr;
    return &data.tables[std::min(data.tableDepth, HtmlData::TableLevels - 1)];
}

// The last line of the document that holds characters: its index, its text
// and font ids, and its facts; -1 when there is none.
struct LastLine
{
    // Set last, after text and fonts have been read in full, so a value of 0 or more means that
    // all the fields belong to the same line and that text is not empty.
    int index = -1;
    QByteArray text;
    std::vector<std::uint16_t> fonts;
    KilnerEditState info;
};

// Walks upward from the last line and skips lines without characters. Any failed editor call
// returns at once with index still -1, so callers need to test nothing else.
LastLine ReadLastLine(TeskContext* context)
{
    LastLine last;
    IKilnerEditor* editor = OutputEditor();
    KilnerEditState state;
    if (!editor || !editor->KilnerGetEditState(context->editorWnd, state.Data()))
        return last;
    for (int line = state.GetInt(KilnerEditState::LineCount) - 1; line >= 0; --line) {
        if (!editor->KilnerGetLineInfo(context->editorWnd, last.info.Data(), line))
            return last;
        const int count = last.info.GetInt(KilnerEditState::LineCharCount);
        if (count <= 0)
            continue; // the open line after a line end
        // One byte more than the count leaves room for the terminator; the truncate below takes it
        // off again once the editor has delivered exactly count characters.
        QByteArray text(count + 1, 0);
        last.fonts.assign(std::size_t(count) + 1, 0);
        if (editor->KilnerGetLineText(context->editorWnd, line, text.data(), last.fonts.data()) != count)
            return last;
        text.truncate(count);
        last.text = text;
        last.index = line;
        return last;
    }
    return last;
}

// Needs a line that ReadLastLine found (index 0 or more), with at least as many font ids as
// characters. Gives false when the editor refuses the text.
bool WriteLastLine(TeskContext* context, LastLine& last)
{
    return OutputEditor()->KilnerSetLineText(context->editorWnd, last.index, last.text.constData(),
                                             last.fonts.data()) != 0;
}

// The pending run of a read, set aside while something else is written.
struct PendingRun
{
    // Copies both buffers whole, terminator included, so the run can come back exactly as it was
    // whatever is written in between.
    explicit PendingRun(const HtmlData& data)
        : length(data.textRunLength), charSet(data.runCharSet), hasWide(data.runHasWide)
    {
        std::memcpy(text, data.textRun, sizeof text);
        std::memcpy(wide, data.textRunWide, sizeof wide);
    }

    void PutBack(HtmlData& data) const
    {
        std::memcpy(data.textRun, text, sizeof text);
        std::memcpy(data.textRunWide, wide, sizeof wide);
        data.textRunLength = length;
        data.runCharSet = charSet;
        data.runHasWide = hasWide;
    }

    char text[HtmlData::BufferSize + 1];
    std::uint16_t wide[HtmlData::BufferSize + 1];
    int length;
    int charSet;
    int hasWide;
};

// The characters after which the next text starts a new paragraph. A line break is not among them;
// FlushTextRun tracks it through lineBreakPending.
bool IsBreak(unsigned char c, unsigned char paraChar)
{
    return c == paraChar || c == KilnerPageBreak || c == KilnerRowEnd || c == KilnerCellEnd;
}

} // namespace

int TeskReaderOutput::EditorOutput(TeskContext* context, int mode, HtmlGroup& group, HtmlData* data,
                                   const char* text)
{
    IKilnerEditor* editor = OutputEditor();
    if (!context || !editor)
        return 0;
    const KilnerWnd wnd = context->editorWnd;
    switch (mode) {
    case BeginRead: {
        editor->KilnerSetFlags2(wnd, 1, 0x100);
        KilnerEditState state;
        // A document of one line with one character counts as empty. That character is taken out
        // so that it does not stay behind among the text that is read.
        if (editor->KilnerGetEditState(wnd, state.Data()) && state.GetInt(KilnerEditState::LineCount) == 1 &&
            state.GetInt(KilnerEditState::LineCharCount) == 1)
            editor->KilnerSetLineText(wnd, 0, "", nullptr);
        // Colours found during the read are held in the context and applied at EndRead; resetting
        // the marks here keeps those of an earlier document from being carried over.
        context->pendingBkColor = context->defaultBkColor;
        context->bkColorSet = 0;
        context->textColorSet = 0;
        editor->KilnerSetFlags6(wnd, 1, 0x10000);
        return 1;
    }
    case EndRead: {
        TeskWindowState::SetTarget(context, "");
        // Tables are measured before the reformat, which lays out the document, and the jump to
        // the anchor comes after it, when the lines have their places.
        if (data && data->tablesUsed)
            editor->KilnerRecalcTables(wnd);
        context->htmlDoc = 1;
        editor->KilnerReformat(wnd, 0);
        if (data && data->anchorName && data->anchorName[0])
            TeskWindowState::PositionName(context, data->anchorName);
        editor->KilnerSetModified(wnd, 0);
        // A document that set no text colour gets 0, even if the one before it had another.
        const KilnerColor textColor = context->textColorSet ? context->textColor : 0;
        editor->KilnerSetTextColor(wnd, textColor, 0);
        context->textColor = textColor;
        // The background is sent when the document set one or when the pending default differs
        // from what the context holds; otherwise the editor keeps its colour.
        if (context->bkColorSet || context->pendingBkColor != context->bkColor) {
            context->bkColor = context->pendingBkColor;
            editor->KilnerSetBackgroundColor(wnd, context->bkColor);
        }
        if (!(context->flags & 0x80))
            editor->KilnerSetFlags(wnd, 1, 0x8000);
        editor->KilnerSetFlags6(wnd, 0, 0x10000);
        TeskFrameElements::FinishRead(context);
        return 1;
    }
    case TextRun:
        return data ? WriteTextRun(context, *data, text) : 0;
    case FormField:
        return TeskFormControls::PlaceFormControl(context, group, data, true, 0);
    default:
        (void)group;
        return 1;
    }
}

// Looks only at placeholder bytes, whose real character stands at the same index of textRunWide,
// so text must begin where the run begins. The first character in a known range decides: U+05D0
// gives 177, for example. With no match runCharSet stays as it was.
int TeskReaderOutput::SetRunCharset(TeskContext*, HtmlData& data, const char* text)
{
    if (!data.utf8)
        return 1;
    for (int i = 0; text[i]; ++i) {
        if (static_cast<unsigned char>(text[i]) != KilnerWidePlaceholder)
            continue;
        const std::uint16_t c = data.textRunWide[i];
        int charSet = 0;
        if (c >= 0xAC00 && c <= 0xD7AF)
            charSet = 129;
        else if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x076D))
            charSet = 178;
        else if ((c >= 0x0591 && c <= 0x05C7) || (c >= 0x05D0 && c <= 0x05EA) || (c >= 0x05F0 && c <= 0x05F4))
            charSet = 177;
        if (charSet) {
            data.runCharSet = charSet;
            break;
        }
    }
    return 1;
}

// Works out a font id, a list reference, a paragraph id and a cell id in turn, then appends the
// text with them. Negative ids from the editor are mostly passed over in favour of the last good
// one, so text is written in a plainer format instead of being lost.
int TeskReaderOutput::WriteTextRun(TeskContext* context, HtmlData& data, const char* text)
{
    IKilnerEditor* editor = OutputEditor();
    HtmlGroup& g = data.Group();
    const KilnerWnd wnd = context->editorWnd;
    const int length = int(std::strlen(text));
    // A lone blank in a bullet item that still has the bullet's symbol font is dropped, and counts
    // as written.
    if (length == 1 && text[0] == ' ' && g.listType == 2 &&
        (FaceIs(g.fontName, "Symbol") || FaceIs(g.fontName, "wingdings")))
        return 1;
    HtmlTableLevel* level = CurrentTableLevel(data);
    int size = g.pointSize;
    // The cell end mark has a height of its own and would stretch a low row. Row heights are in
    // twentieths of a point, so a row of 100 limits the mark to 5 points; size 0 means that the
    // level sets none.
    if (level && level->rowHeight > 0 && level->rowHeight < 180 && length == 1 && text[0] == KilnerCellEnd)
        size = size == 0 ? level->rowHeight / 20 : std::min(size, level->rowHeight / 20);
    if (data.runHasWide)
        SetRunCharset(context, data, text);
    if (g.hidden)
        g.charFlags |= 0x40;

    int font = TeskStyleFonts::GetStyleFont(
        context, g.styleNumber, g.charFlags | (g.linkOpen ? TeskStyleFonts::HyperlinkStyle : 0), g.textColor,
        g.highlightColor, 0, g.htmlFontSize, size, g.fontName, data.runCharSet, g.letterSpacing);
    // The font id is refined step by step: each call takes the id so far and gives one with a
    // further property. A negative answer leaves the id as it was.
    if (data.fieldCodeType > 0) {
        const int withField =
            editor->KilnerFontIdWithField(wnd, font, data.fieldCodeType, data.fieldCodeData);
        if (withField >= 0)
            font = withField;
    }
    if (g.charDirection) {
        const int directed = editor->KilnerFontIdWithDirection(wnd, font, g.charDirection);
        if (directed >= 0)
            font = directed & 0xFFFF;
    }
    // An object's id stands in the place of the font id and overrides everything worked out above.
    if (g.objectId > 0)
        font = g.objectId;
    if (g.linkOpen)
        data.linkContentWritten = 1;
    // Records on the level that owns the list that its current item has text; listOwner may be
    // negative when there is no list, hence the range test.
    if (g.listOwner >= 0 && g.listOwner < int(data.groups.size()))
        data.groups[std::size_t(g.listOwner)].itemHasText = 1;

    int listRef = 0;
    // A bullet style is passed on only for bullet lists (type 2) at the second level or deeper:
    // level 2 gives style 2, level 4 gives style 3. Numbered lists, first-level bullets and
    // contexts with flag 0x800 pass -1. The editor counts list levels from 0, hence listLevel - 1.
    if (g.listId && (g.paraKind & 0x2000)) {
        int style = g.listLevel == 1 ? 1 : g.listLevel == 2 ? 2 : 3;
        if (context->flags & 0x800)
            style = 1;
        if (g.listType != 2 || style == 1)
            style = -1;
        listRef = editor->KilnerGetListRefWithStyle(wnd, g.listOverrideId, g.listLevel - 1, style);
    }
    // Style 9 loses 520 of its indent inside a table, but never goes below 0: 780 becomes 260, and
    // 300 becomes 0.
    const int leftIndent = std::max(0, g.leftIndent - ((g.styleNumber == 9 && data.inTable) ? 520 : 0));

    int paraId = 0;
    // After StripTrailingMark the last line is open again, and the text that continues it must
    // carry that line's paragraph id, not one made from the current level.
    if (data.reuseParagraph) {
        paraId = data.reuseParaId;
    } else if (g.spaceBefore || g.spaceAfter || g.lineSpacing || g.firstIndent || leftIndent ||
               g.rightIndent || g.shading || g.paraFlags || g.paraFlags2 || g.paraKind || data.inTable ||
               listRef || g.ruleWidth || g.listId || g.blockHeight > 0 || g.direction ||
               g.paraBackground != 0xFFFFFF || g.ruleColor || g.blockBox) {
        KilnerParaAttributes a;
        a.leftIndent = leftIndent;
        a.rightIndent = g.rightIndent;
        a.firstIndent = g.firstIndent;
        a.paraFlags = g.paraKind;
        a.shading = ((g.paraKind & 0x1000) && !editor->KilnerIsReadOnly(wnd) && !(context->flags & 0x20))
                        ? 5000
                        : g.shading;
        a.paraFlags2 = g.paraFlags2;
        a.spaceBefore = g.spaceBefore;
        a.spaceAfter = g.spaceAfter;
        a.lineSpacing = g.lineSpacing;
        a.paraOptions = g.paraFlags;
        // In this method ruleWidth only forces a paragraph id to be made; clearing it keeps it
        // from doing so again for the next run.
        g.ruleWidth = 0;
        paraId = std::max(0, editor->KilnerCreateParaId(wnd, -1, 1, a, listRef, g.paraBackground));
        // Keeps the last valid paragraph id when one of the optional properties below cannot be
        // added.
        const auto next = [&paraId](int id) {
            if (id >= 0)
                paraId = id;
        };
        if (g.blockHeight > 0)
            next(editor->KilnerParaIdWithBlockSize(wnd, paraId, 0, g.blockHeight));
        if (g.direction)
            next(editor->KilnerParaIdWithDirection(wnd, paraId, g.direction));
        if (g.ruleColor)
            next(editor->KilnerParaIdWithRule(wnd, paraId, g.ruleColor, g.ruleColorValue));
        if (g.blockBox)
            next(editor->KilnerParaIdInBlockBox(wnd, paraId, g.blockBox));
    }

    int cellId = 0;
    if (data.inTable) {
        int index = std::min(data.tableDepth, HtmlData::TableLevels - 1);
        // With bit 2 of skipMode the text goes to the cell around the current table, one level up.
        // At depth 0 there is none, the index becomes -1 and the text gets cell id 0.
        if (data.skipMode & 2)
            --index;
        cellId = index >= 0 ? data.tables[index].cellId : 0;
    }

    // A caption placed below its table is written after the table.
    if (TeskTableReader::DeferCaptionRun(data, text, font, paraId))
        return 1;
    if (!data.runHasWide) {
        editor->KilnerAppendText(wnd, text, font, paraId, cellId, g.textFrame, g.tableCell, g.parentFrame, 0);
    } else {
        // Cuts the run where it changes between plain bytes and placeholders and appends the
        // pieces in order. Two plain bytes, two placeholders and one plain byte make three calls,
        // all with the same font, paragraph and cell ids.
        for (int start = 0; start < length;) {
            const bool wide = static_cast<unsigned char>(text[start]) == KilnerWidePlaceholder;
            int end = start;
            while (end < length && (static_cast<unsigned char>(text[end]) == KilnerWidePlaceholder) == wide)
                ++end;
            if (wide) {
                std::vector<std::uint16_t> units;
                for (int i = start; i < end; ++i) {
                    std::uint16_t u = data.textRunWide[i];
                    // Contexts with flag 0x400 get a plain apostrophe for the two curly single
                    // quotes.
                    if ((context->flags2 & 0x400) && (u == 0x2018 || u == 0x2019))
                        u = '\'';
                    // The units are passed as a zero-terminated string, so a zero among them would
                    // cut off the rest; U+FFFD, the replacement character, takes its place.
                    units.push_back(u ? u : 0xFFFD);
                }
                units.push_back(0);
                // Setting no bits just reads the present flags. Bit 0x800000 is then off for this
                // append and is put back only if it was on before.
                const int before = editor->KilnerSetFlags3(wnd, 1, 0);
                editor->KilnerSetFlags3(wnd, 0, 0x800000);
                editor->KilnerAppendTextW(wnd, units.data(), font, paraId, cellId, g.textFrame, g.tableCell,
                                          g.parentFrame, 0);
                if (before & 0x800000)
                    editor->KilnerSetFlags3(wnd, 1, 0x800000);
            } else {
                const QByteArray piece(text + start, end - start);
                editor->KilnerAppendText(wnd, piece.constData(), font, paraId, cellId, g.textFrame,
                                         g.tableCell, g.parentFrame, 0);
            }
            start = end;
        }
        data.runHasWide = 0;
    }
    data.lastTextFrame = g.textFrame;
    return 1;
}

// Works on text already in the editor, not on the pending run. Finding no line, or a line that
// ends in something else, is no error.
int TeskReaderOutput::StripTrailingMark(TeskContext* context, HtmlData& data, unsigned char mark)
{
    LastLine last = ReadLastLine(context);
    if (last.index < 0)
        return 1;
    // Inside a table the paragraph mark is removed only if the last line lies in the current cell.
    // Otherwise the mark belongs to an earlier cell or to text before the table, and removing it
    // would change the wrong paragraph.
    if (mark == context->paraChar && data.inTable) {
        const HtmlTableLevel* level = CurrentTableLevel(data);
        if (!level || last.info.GetInt(KilnerEditState::RowValue) != level->cellId)
            return 1;
    }
    if (static_cast<unsigned char>(last.text.back()) == mark) {
        last.text.chop(1);
        // Keeps the font array one entry longer than the text, as ReadLastLine made it.
        last.fonts.resize(std::size_t(last.text.size()) + 1);
        if (WriteLastLine(context, last)) {
            // Set only when the line was really changed. WriteTextRun uses the id for what
            // follows, until EmitControlChar clears the mark.
            data.reuseParagraph = 1;
            data.reuseParaId = last.info.GetInt(KilnerEditState::ParaId);
        }
    }
    if (mark == KilnerLineBreak)
        data.lineBreakPending = 0;
    return 1;
}

// Removes one blank at most, and leaves the paragraph format for the next run alone.
int TeskReaderOutput::StripTrailingBlank(TeskContext* context, HtmlData&)
{
    LastLine last = ReadLastLine(context);
    if (last.index >= 0 && last.text.endsWith(' ')) {
        last.text.chop(1);
        WriteLastLine(context, last);
    }
    return 1;
}

int TeskReaderOutput::LineBreakToParagraph(TeskContext* context, HtmlData& data)
{
    LastLine last = ReadLastLine(context);
    if (last.index >= 0 && static_cast<unsigned char>(last.text.back()) == KilnerLineBreak) {
        // One character replaces another, so the font ids still match the text and the new mark
        // keeps the font of the line break.
        last.text.back() = char(context->paraChar);
        WriteLastLine(context, last);
    }
    data.lineBreakPending = 0;
    return 1;
}

int TeskReaderOutput::CreateTableCell(TeskContext* context, HtmlData& data)
{
    if (!CurrentTableLevel(data))
        return 1;
    return TeskTableReader::StartCellForText(context, data);
}

// The checks run in a fixed order: dropped text is discarded, form fields take theirs, a missing
// cell is made, and only then is the text written. An empty run counts as success.
int TeskReaderOutput::FlushTextRun(TeskContext* context, HtmlData* read)
{
    if (!context || !read)
        return 0;
    HtmlData& data = *read;
    HtmlGroup& g = data.Group();
    if (g.dropText) {
        data.textRunLength = 0;
        data.textRun[0] = 0;
    }
    if (data.textRunLength <= 0)
        return 1;
    // The text of a textarea or an option belongs to its field.
    if (bool taken = true; TeskFormElements::TakeTextRun(context, data, taken))
        return taken ? 1 : 0;
    // A run of nothing but cell and row end marks must not open a cell, since those marks close
    // one; any other character counts as content.
    if (data.inTable && !(data.skipMode & 2)) {
        const HtmlTableLevel* level = CurrentTableLevel(data);
        bool content = false;
        for (int i = 0; i < data.textRunLength && !content; ++i)
            content = data.textRun[i] != char(KilnerCellEnd) && data.textRun[i] != char(KilnerRowEnd);
        if (level && (!level->cellOpen || level->cellId == 0) && content) {
            // Making the cell first writes the marks of the cells that rows
            // above span into this one: the run waits for its own cell.
            const auto pending = std::make_unique<PendingRun>(data);
            // The run is emptied first because making the cell can write through the same buffer;
            // otherwise the waiting text would go out with those marks and then once more.
            data.textRunLength = 0;
            data.textRun[0] = 0;
            data.runHasWide = 0;
            const int made = CreateTableCell(context, data);
            // Put back before the result is tested, so the text is still pending when the cell
            // could not be made.
            pending->PutBack(data);
            if (!made)
                return 0;
        }
    }
    int result = 1;
    if (data.inBody || (data.inHead && !data.inTitle)) {
        const int extra = data.inTable ? (data.extraParaFlags & ~1) : data.extraParaFlags;
        // Only bits the level lacks are added, so that exactly these can be removed after the
        // write. With extra 0x30 and level flags 0x10, added is 0x20 and the level ends with 0x10
        // again.
        const int added = extra & ~g.paraFlags;
        g.paraFlags |= added;
        data.textRun[data.textRunLength] = 0;
        result = WriteTextRun(context, data, data.textRun);
        g.paraFlags &= ~added;
        data.frameLineOpen = 0;
        const int length = data.textRunLength;
        // The last character sets the state for later calls: a letter leaves endsVisible at 1, a
        // blank leaves all three marks at 0, and a paragraph mark sets atParagraphStart, which
        // makes the next ParagraphBreak do nothing.
        const auto c = length > 0 ? static_cast<unsigned char>(data.textRun[length - 1]) : 0;
        data.atParagraphStart = IsBreak(c, context->paraChar) ? 1 : 0;
        data.lineBreakPending = c == KilnerLineBreak ? 1 : 0;
        data.endsVisible = !data.atParagraphStart && !data.lineBreakPending && c != ' ' ? 1 : 0;
        // A paragraph, line or page break on its own does not give the block content; a longer run
        // or any other single character does.
        if (length > 1 || !(c == context->paraChar || c == KilnerLineBreak || c == KilnerPageBreak))
            data.groups[std::size_t(NearestBlockGroup(data, data.currentGroup))].HasContent() = 1;
        // Flags meant for one paragraph are dropped once its end mark is out. Dropping them
        // earlier would split the paragraph between two formats.
        if (data.atParagraphStart && data.flagsToDrop) {
            data.extraParaFlags &= ~data.flagsToDrop;
            g.paraFlags &= ~data.flagsToDrop;
            data.flagsToDrop = 0;
        }
    }
    if (!data.inTitle) {
        data.textRunLength = 0;
        data.textRun[0] = 0;
    }
    // Only the first paragraph of a list item has its special first indent; once that has ended,
    // the levels from the list's owner up to the current one go back to 0.
    if (data.atParagraphStart && g.listItemCount > 0) {
        for (int i = std::max(0, g.listOwner); i <= data.currentGroup; ++i)
            data.groups[std::size_t(i)].firstIndent = 0;
    }
    return result;
}

// Appends one mark to the pending run and writes the run out. Spacing, and in a list the colour,
// size and style of the number, are put on the level for that write and the earlier values
// restored afterwards.
int TeskReaderOutput::EmitControlChar(TeskContext* context, HtmlData& data, unsigned char c,
                                      bool applySpacing)
{
    HtmlGroup& g = data.Group();
    HtmlTableLevel* level = CurrentTableLevel(data);
    const int keptBefore = g.spaceBefore;
    const int keptAfter = g.spaceAfter;
    const bool listFormat = g.listType == 1 || g.listType == 2;
    // The top margin of a spaced list, taken by its first item (0 elsewhere).
    int listTopMargin = 0;
    if (listFormat && g.listLevel == 1) {
        if (!InCommaList("ol,ul,li,div,td", data.word)) {
            g.spaceBefore = context->defaultSpaceBefore;
            g.spaceAfter = context->defaultSpaceAfter;
        } else if (g.listOwner >= 0 && g.listOwner < int(data.groups.size())) {
            const HtmlGroup& owner = data.groups[std::size_t(g.listOwner)];
            // The owner's count stands at 2 while its first item is handled. A base font of 12
            // points gives a top margin of 240 twentieths of a point.
            if (owner.listItemCount == 2 && owner.listSpacing) {
                listTopMargin = context->styleFonts[0].points * 20;
                g.spaceBefore = listTopMargin;
            }
        }
    } else if (applySpacing && c == context->paraChar && !data.divParagraph) {
        if (TeskStyleFonts::GetParaMiscType(g.paraKind) == 2) {
        } else if (data.lineBreakPending) {
            g.spaceBefore = g.spaceAfter = 0;
        } else {
            // The two bits of 0x60000 go with default spacing before (0x20000) and after
            // (0x40000). A heading moves space from below to above: defaults of 240 become 360
            // before and 120 after.
            g.paraFlags |= 0x60000;
            g.spaceBefore = context->defaultSpaceBefore;
            g.spaceAfter = context->defaultSpaceAfter;
            if (TeskStyleFonts::GetParaHeaderLevel(g.paraKind) > 0) {
                g.spaceBefore += context->defaultSpaceBefore / 2;
                g.spaceAfter -= context->defaultSpaceAfter / 2;
            }
        }
    } else if (level && level->cellOpen) {
        // Marks in an open cell that ask for no paragraph spacing get none, so the default margins
        // do not make the row taller.
        g.paraFlags &= ~0x60000;
        g.spaceBefore = g.spaceAfter = 0;
    }
    // A list whose style gives it no top margin keeps its first item flush
    // with what stands before it, small bullet or not.
    const bool flushFirstItem = g.listOwner >= 0 && g.listOwner < int(data.groups.size()) &&
                                data.groups[std::size_t(g.listOwner)].listNoTopMargin &&
                                data.groups[std::size_t(g.listOwner)].listItemCount == 2;
    // A bullet smaller than 12 points gets the missing height as space before: at 8 points that is
    // (12 - 8) * 20 = 80, unless the space is already larger.
    if (g.listType == 2 && data.listNumberPoints >= 1 && data.listNumberPoints <= 11 && !flushFirstItem)
        g.spaceBefore = std::max(g.spaceBefore, (12 - data.listNumberPoints) * 20);
    if ((g.styleFlags | g.classFlags) & 0x100000) {
        // The list's top margin and that of a block in its first item are
        // one margin, as a browser collapses them: the larger one stands, so
        // an item's "margin-top: 0" does not take the list's margin away.
        g.spaceBefore = std::max(keptBefore, listTopMargin);
        g.paraFlags &= ~0x20000;
    }
    // A bottom margin the style gave itself wins over the defaults chosen above, and the bit for
    // default spacing after is removed with it.
    if ((g.styleFlags | g.classFlags) & 0x200000) {
        g.spaceAfter = keptAfter;
        g.paraFlags &= ~0x40000;
    }
    data.divParagraph = 0;

    const KilnerColor keptColor = g.textColor;
    const int keptSizeCode = g.htmlFontSize;
    const int keptPoints = g.pointSize;
    const int keptFlags = g.charFlags;
    if (listFormat) {
        g.textColor = g.numberColor;
        g.pointSize = data.listNumberPoints;
        g.charFlags = data.listNumberStyle;
        if (data.listNumberFont[0])
            std::memcpy(g.fontName, data.listNumberFont, sizeof g.fontName);
    }
    int result = 1;
    // Sends the waiting text out by itself, so that the mark starts a run of its own.
    if (data.flushFirst && data.textRunLength > 0)
        FlushTextRun(context, &data);
    data.flushFirst = 0;
    if (AppendToRun(context, data, c))
        result = FlushTextRun(context, &data);
    // The marks end the cell and the row once they are written into them.
    if (level && c == KilnerCellEnd) {
        level->cellOpen = 0;
        level->rowOpen = 1;
    }
    if (level && c == KilnerRowEnd)
        level->rowOpen = 0;

    // The level is looked up anew after the flush, so the values are restored on the level that is
    // current now.
    HtmlGroup& after = data.Group();
    after.spaceBefore = keptBefore;
    after.spaceAfter = keptAfter;
    if (listFormat) {
        after.textColor = keptColor;
        after.htmlFontSize = keptSizeCode;
        after.pointSize = keptPoints;
        after.charFlags = keptFlags;
    }
    data.reuseParagraph = 0;
    // A page break asked for by the class follows the mark; its bit is cleared first so that it is
    // written once.
    if (after.classFlags & 0x4000000) {
        after.classFlags &= ~0x4000000;
        if (AppendToRun(context, data, KilnerPageBreak))
            FlushTextRun(context, &data);
    }
    return result;
}

bool TeskReaderOutput::AppendToRun(TeskContext* context, HtmlData& data, unsigned char c)
{
    if (data.textRunLength >= HtmlData::BufferSize)
        FlushTextRun(context, &data);
    // A title keeps its text in the run, so writing it out does not empty it.
    if (data.textRunLength >= HtmlData::BufferSize)
        return false;
    // The buffer has one byte more than BufferSize, so the terminator still fits when the last
    // place is filled.
    data.textRun[data.textRunLength++] = char(c);
    data.textRun[data.textRunLength] = 0;
    return true;
}

// Tidies the end of the text already written before adding the mark. A pending line break is
// removed because the paragraph mark ends the line itself and both together would leave an empty
// line.
int TeskReaderOutput::ParagraphBreak(TeskContext* context, HtmlData& data, bool applySpacing,
                                     bool removeBlank)
{
    if (data.atParagraphStart)
        return 1;
    if (removeBlank)
        StripTrailingBlank(context, data);
    if (data.lineBreakPending)
        StripTrailingMark(context, data, KilnerLineBreak);
    return EmitControlChar(context, data, context->paraChar, applySpacing);
}

// May be called again for the same level without the indent growing. From a left indent of 520, a
// bullet item stores 520 as its base and gets 780 with a first indent of -260, so the bullet hangs
// at 520; the next call starts from the stored 520 again.
int TeskReaderOutput::ApplyListItemIndent(TeskContext*, HtmlData& data, int listType, int flag)
{
    HtmlGroup& g = data.Group();
    g.firstIndent = listType == 2 ? -260 : 0;
    if (g.implicitList)
        g.leftIndent = g.listBaseIndent;
    else
        g.listBaseIndent = g.leftIndent;
    if (listType == 2 || (listType == 5 && flag == 0))
        g.leftIndent += 260;
    TeskStyleFonts::SetParaListType(g.paraKind, listType);
    TeskStyleFonts::SetParaListLevel(g.paraKind, 1);
    g.paraKind |= 0x2000;
    g.implicitList = 1;
    return 1;
}

int TeskReaderOutput::NearestBlockGroup(const HtmlData& data, int index)
{
    // An index past the top level is lowered to it; level 0 and negative indexes give 0.
    index = std::min(index, int(data.groups.size()) - 1);
    return index >= 1 ? data.groups[std::size_t(index)].blockGroup : 0;
}

void TeskReaderOutput::SetTagName(HtmlData& data, int index, const char* name)
{
    if (index < 0 || index >= int(data.groups.size()))
        return;
    HtmlGroup& g = data.groups[std::size_t(index)];
    // This compares addresses, not text: a caller may pass the level's own buffer, which then
    // needs no copy, and just the block level is worked out again.
    if (g.tagName != name)
        TeskText::CopyOut(g.tagName, HtmlGroup::TagNameSize, name);
    // A level that is no block takes over the value of the level below, so that one must be named
    // first. Renaming a lower level does not update those above it.
    if (index >= 1 && InCommaList("p,div,td,th,li,ul,ol,address,pre", g.tagName))
        g.blockGroup = index;
    else
        g.blockGroup = index >= 1 ? data.groups[std::size_t(index - 1)].blockGroup : 0;
}

bool TeskReaderOutput::InCommaList(const char* list, const char* name)
{
    if (!list || !name)
        return false;
    if (std::strchr(name, ',') || std::strlen(name) > 1998 || std::strlen(list) > 1998) {
        // A name holding a comma matches items in a row: compare the
        // wrapped texts as a whole.
        const QByteArray wrappedList = ("," + QByteArray(list).left(1998) + ",").toLower();
        const QByteArray wrappedName = ("," + QByteArray(name).left(1998) + ",").toLower();
        return wrappedList.contains(wrappedName);
    }
    // Each item of the list against the name, without regard to case.
    const std::size_t length = std::strlen(name);
    for (const char* item = list;;) {
        const char* end = std::strchr(item, ',');
        const std::size_t itemLength = end ? std::size_t(end - item) : std::strlen(item);
        // Lengths are compared first, so only whole items match: "t" is not found in "td,th".
        if (itemLength == length && qstrnicmp(item, name, uint(length)) == 0)
            return true;
        if (!end)
            return false;
        item = end + 1;
    }
}

// Any direction other than 1 restores, and an index out of range changes nothing. Restoring
// without an earlier save puts back whatever savedFormat holds.
int TeskReaderOutput::SaveParagraphFormat(HtmlData& data, int index, int direction)
{
    if (index < 0 || index >= int(data.groups.size()))
        return 1;
    HtmlGroup& g = data.groups[std::size_t(index)];
    HtmlGroup::SavedFormat& s = g.savedFormat;
    if (direction == 1) {
        // The values are matched to the members of SavedFormat by position alone, so a new or
        // moved field has to be changed there, here and in the restore below.
        s = {g.styleNumber,    g.charFlags,      g.letterSpacing,  g.charDirection, g.spaceBefore,
             g.spaceAfter,     g.lineSpacing,    g.leftIndent,     g.firstIndent,   g.rightIndent,
             g.listBaseIndent, g.shading,        g.paraFlags,      g.paraFlags2,    g.paraKind,
             g.ruleWidth,      g.styleFlags,     g.ruleColorValue, g.direction,     g.blockBox,
             g.textColor,      g.highlightColor, g.paraBackground, g.ruleColor};
    } else {
        g.styleNumber = s.styleNumber;
        g.charFlags = s.charFlags;
        g.letterSpacing = s.letterSpacing;
        g.charDirection = s.charDirection;
        g.spaceBefore = s.spaceBefore;
        g.spaceAfter = s.spaceAfter;
        g.lineSpacing = s.lineSpacing;
        g.leftIndent = s.leftIndent;
        g.firstIndent = s.firstIndent;
        g.rightIndent = s.rightIndent;
        g.listBaseIndent = s.listBaseIndent;
        g.shading = s.shading;
        g.paraFlags = s.paraFlags;
        g.paraFlags2 = s.paraFlags2;
        g.paraKind = s.paraKind;
        g.ruleWidth = s.ruleWidth;
        g.styleFlags = s.styleFlags;
        g.ruleColorValue = s.ruleColorValue;
        g.direction = s.direction;
        g.blockBox = s.blockBox;
        g.textColor = s.textColor;
        g.highlightColor = s.highlightColor;
        g.paraBackground = s.paraBackground;
        g.ruleColor = s.ruleColor;
    }
    return 1;
}

// Any non-empty text counts, as do the listed tags, opening or closing. A cell tag counts only
// when it closes, so that a cell with nothing in it is still seen.
bool TeskReaderOutput::IsCellContent(const HtmlData& data)
{
    if (!data.isTag)
        return data.word[0] != 0;
    if (InCommaList("p,br,hr,img,ul,ol", data.word))
        return true;
    return data.closing && InCommaList("td,th", data.word);
}

int TeskReaderOutput::ReadMarginStyle(TeskContext* context, HtmlData& data, const char* style, int* left,
                                      int* right, int* indent, int* padding)
{
    HtmlGroup& g = data.Group();
    char value[TeskValues::ValueSize];
    // A percentage is taken as a negative number and measured against the text area's width in
    // pixels. For -10, a width of 600 and 96 dpi that is 60 pixels, or 60 * 1440 / 96 = 900.
    const auto length = [&](const char* text) {
        int percent = 0;
        const int v = TeskValues::ParseLength(context, &data, text, true, true, &percent);
        if (!percent)
            return v;
        const long long pixels = static_cast<long long>(-v) * data.textAreaWidth / 100;
        return int(pixels * 1440 / (context->dpiX > 0 ? context->dpiX : 96));
    };
    // Bits 0x100000 and 0x200000 tell EmitControlChar that the style gave a top or bottom margin.
    // They are cleared first so that they speak for this style text alone.
    g.styleFlags &= ~0x300000;
    if (TeskValues::GetCssProperty(context, style, "margin", value)) {
        // The values stand in the order top, right, bottom, left, and missing ones follow the CSS
        // rule: "10px 20px 5px" gives 10 above, 20 on both sides and 5 below.
        const QList<QByteArray> parts = QByteArray(value).simplified().split(' ');
        const int first = length(parts[0].constData());
        g.spaceBefore = g.spaceAfter = first;
        g.styleFlags |= 0x300000;
        int sideLeft = first, sideRight = first;
        if (parts.size() > 1)
            sideLeft = sideRight = length(parts[1].constData());
        if (parts.size() > 2)
            g.spaceAfter = std::max(0, length(parts[2].constData()));
        if (parts.size() > 3)
            sideLeft = length(parts[3].constData());
        if (left)
            *left = sideLeft;
        if (right)
            *right = sideRight;
    }
    // The single sides are read after the shorthand and so override it, wherever they stand in the
    // style text. An out value keeps what the caller put in it when nothing is declared for it.
    if (TeskValues::GetCssProperty(context, style, "margin-left", value) && left)
        *left = length(value);
    if (TeskValues::GetCssProperty(context, style, "margin-right", value) && right)
        *right = length(value);
    if (TeskValues::GetCssProperty(context, style, "margin-top", value)) {
        g.spaceBefore = length(value);
        g.styleFlags |= 0x100000;
    }
    if (TeskValues::GetCssProperty(context, style, "margin-bottom", value)) {
        // A negative bottom margin becomes 0, while a negative top margin is kept.
        g.spaceAfter = std::max(0, length(value));
        g.styleFlags |= 0x200000;
    }
    if (TeskValues::GetCssProperty(context, style, "text-indent", value) && indent)
        *indent = length(value);
    if (TeskValues::GetCssProperty(context, style, "padding-left", value) && padding)
        *padding = length(value);
    // Paragraph borders: the shorthand gives all four sides (and the box),
    // a side's own declaration that side; a border of no width takes it
    // away. A style that declares no border keeps those its class gave.
    if (TeskValues::GetCssProperty(context, style, "border", value)) {
        g.paraFlags &= ~ParaBoxBorders;
        if (TeskCssDeclarations::BorderWidthOf(context, &data, value) > 0)
            g.paraFlags |= ParaBoxBorders;
    }
    const struct
    {
        const char* name;
        int flag;
    } sides[] = {
        {"border-top", 0x10}, {"border-bottom", 0x20}, {"border-left", 0x40}, {"border-right", 0x80}};
    // A side without a border also ends the box, since a box needs all four. A full border
    // followed by a left border of no width goes from 0x100F0 to 0x100B0 and then to 0xB0.
    for (const auto& side : sides) {
        if (!TeskValues::GetCssProperty(context, style, side.name, value))
            continue;
        g.paraFlags &= ~side.flag;
        if (TeskCssDeclarations::BorderWidthOf(context, &data, value) > 0)
            g.paraFlags |= side.flag;
        else
            g.paraFlags &= ~ParaBoxFlag;
    }
    return 1;
}
