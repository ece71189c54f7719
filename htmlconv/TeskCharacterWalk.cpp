/*
 * Turns the characters of an editor line into XHTML, one at a time, with their formatting, links,
 * embedded objects and line or paragraph ends. A pass starts from neutral values; WriteLine then
 * loads a line's characters, fonts and wide codes into member buffers and hands each column to
 * Character, which either leaves it out or writes it. Formatting comes from comparing m_previous,
 * the state last written, with m_current, the state now wanted, so both persist across lines until
 * a paragraph or cell ends. Two flags track the anchor: one while its start tag is still being
 * filled from hidden text, the other once its content has begun. Both must be closed through
 * CloseLink before the enclosing paragraph or cell is closed.
 */
#include "TeskCharacterWalk.h"

#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskHtmlSink.h"
#include "TeskLibrary.h"
#include "TeskStyleFonts.h"
#include "TeskTableWriteState.h"
#include "TeskTables.h"
#include "TeskWriterHooks.h"

#include <QByteArray>

#include <cstring>

namespace {

constexpr int CwHiddenStyle = 0x40;
constexpr int CwDocumentEndLine = 0x2;
constexpr int CwObjectStyle = 0x80;
constexpr int CwLinkStyle = 0x4000;
constexpr int CwCapitalsStyle = 0x10000;
constexpr int CwRaisedStyle = 0x10;
constexpr int CwLoweredStyle = 0x20;
constexpr int CwFieldLinkType = 14;
// Tested against font parameter 21, not against the style bits above.
constexpr int CwFootnoteFontBit = 0x800;
constexpr int CwRightToLeft = 2;
constexpr int CwFieldTextMax = 2000;
// Types below this count as plain text when Character decides whether an open link has been left;
// link text with no type of its own is given this value.
constexpr int CwLinkTypeBase = 20;
// A character code in the line's text. It shares the value 14 with CwFieldLinkType, which is an
// object type, so the two must not be swapped.
constexpr int CwNonBreakingSpace = 14;
constexpr KilnerColor CwNoBackground = 0xFFFFFF;

// The names ending in Flag are tested against the context's flags; those ending in Flag2 below
// belong to flags2, where the same bit values mean other things.
constexpr int CwNoDefaultFaceFlag = 0x1;
constexpr int CwPlainLinksFlag = 0x2000;
constexpr int CwXhtmlFlag = 0x2000000;
constexpr int CwNeutralFormatFlag = 0x1000000;
constexpr int CwHiddenAttributesFlag2 = 0x20;
constexpr int CwParaBreakFlag2 = 0x40;
constexpr int CwLeaveOutFlag2 = 0x10000;

IKilnerEditor* CwWalkEditor()
{
    return TeskLibrary::Instance().Editor();
}

// Something was written into the line's cell.
void CwMarkCellContent(HtmlWriteState& state, const TeskWalkLine& walk)
{
    // The index is checked because a line outside a table, or one nested deeper than the level
    // array, has no entry to mark.
    if (walk.tableIndex >= 0 && walk.tableIndex < TeskTableWriteState::Levels)
        state.tables.tableLevels[walk.tableIndex].cellEmpty = 0;
}

bool CwIsNotWrittenControl(unsigned char c)
{
    return c == 18 || c == 22 || c == 20 || c == 12 || c == 17 || c == 16;
}

// Codes from 128 up become '?', which is enough here because the attribute names searched for are
// plain ASCII. Each input code gives exactly one byte, so positions stay the same.
QByteArray CwUpperLatin1(const QVector<quint16>& text)
{
    QByteArray out;
    for (quint16 c : text)
        out += char(c < 128 ? std::toupper(c) : '?');
    return out;
}

// The name has to stand at the start or after a blank, so a target such as page?xhref=1 is not
// taken for one that brings its own attribute.
bool CwNamesItsTarget(const QByteArray& upper)
{
    return upper.startsWith("HREF=") || upper.startsWith("NAME=") || upper.contains(" HREF=") ||
           upper.contains(" NAME=");
}

// A hidden-text link target gets ".htm" only when it is a bare page name:
// no scheme, no extension, no query.
bool CwIsBarePageName(const QByteArray& target)
{
    return !target.contains(':') && !target.contains('.') && !target.contains('?') && !target.contains('#') &&
           !target.isEmpty();
}

} // namespace

TeskCharacterWalk::TeskCharacterWalk(TeskContext* context, HtmlWriteState& state,
                                     const TeskLinkSettings& links)
    : m_context(context), m_state(state), m_links(links)
{
    // Leaves the object ready for WriteLine at once. Neutral reads the character set from the
    // context, so m_context has to be set by then.
    StartPass();
}

void TeskCharacterWalk::Neutral(Values& values) const
{
    // Clearing by memset works only while RunFormat holds plain data; a member with a constructor
    // would need another way.
    std::memset(&values.run, 0, sizeof values.run);
    // Zero would be a real colour, so the value for no background has to be put back after the
    // clearing.
    values.run.background = CwNoBackground;
    values.fontId = 0;
    values.unicodeBase = 0;
    values.charSet = m_context->charSet;
    values.direction = 0;
    values.objectType = 0;
    values.fieldText.clear();
}

void TeskCharacterWalk::StartPass()
{
    Neutral(m_current);
    Neutral(m_previous);
    // With -1 no font matches, so the first character reads its font and writes its formatting in
    // full. With 0, text in font 0 matches at once and keeps the neutral values, so the default
    // font gets no elements.
    m_previous.fontId = (m_context->flags & CwNoDefaultFaceFlag) ? -1 : 0;
    m_previousType = 0;
    if (!m_context->oneShot && m_previous.fontId >= 0)
        if (IKilnerEditor* editor = CwWalkEditor())
            editor->KilnerGetFontStyle(m_context->editorWnd, m_previous.fontId, nullptr, nullptr, nullptr,
                                       &m_previousType);
    m_previous.run.type = m_previousType;
    m_linkOpen = false;
    m_attributeLinkOpen = false;
    m_skipFont = false;
    m_previousChar = 0;
}

// Unlike StartPass this leaves the link flags alone and sets the previous type to 0 instead of
// asking the editor for it.
void TeskCharacterWalk::ResetAtLineEnd()
{
    Neutral(m_current);
    Neutral(m_previous);
    m_previous.fontId = (m_context->flags & CwNoDefaultFaceFlag) ? -1 : 0;
    m_previousType = 0;
}

// Returns 0 in every case, so a caller can report and give up in one statement.
int TeskCharacterWalk::Fail(const char* message)
{
    // A failure of the sink has been reported already, with its own code.
    if (m_context->lastErrorCode == 0)
        TeskLibrary::Instance().ReportError(m_context, message, 16);
    return 0;
}

// Fills values from the editor for one font id, starting from neutral so that nothing of an
// earlier font remains. It reads m_previous for the size of raised or lowered text, so m_previous
// must still describe the preceding run.
void TeskCharacterWalk::ReadFont(int font, Values& values)
{
    IKilnerEditor* editor = CwWalkEditor();
    const KilnerWnd wnd = m_context->editorWnd;
    Neutral(values);
    values.fontId = font;
    const int offset = editor->KilnerGetFontOffset(wnd, font);
    int points = 0;
    int style = 0;
    editor->KilnerGetFontInfo(wnd, font, values.run.face, &points, &style);
    values.run.face[sizeof values.run.face - 1] = 0;
    if (!(style & CwObjectStyle)) {
        if (offset > 0)
            style |= CwRaisedStyle;
        else if (offset < 0)
            style |= CwLoweredStyle;
    }
    // Raised or lowered text keeps the preceding run's size: after 12-point text, a superscript
    // font of 8 points is recorded as 12, so no size change is written beside the sup or sub
    // element. The HTML size below still starts from the font's own points.
    values.run.points = offset != 0 ? m_previous.run.points : points;
    values.run.style = style;
    values.objectType = editor->KilnerGetFontObjectType(wnd, font);
    if (values.objectType == CwFieldLinkType) {
        // One element more than the maximum, all zero, so the search for the end finds a zero even
        // after a text of full length.
        QVector<quint16> field(CwFieldTextMax + 1, 0);
        editor->KilnerGetFieldTextW(wnd, font, reinterpret_cast<std::uint16_t*>(field.data()), field.size());
        values.fieldText = field.mid(0, field.indexOf(0));
    }
    // 0 means the font names no HTML size, and the size is then worked out from its points and the
    // paragraph style.
    int htmlSize = m_context->oneShot ? 0 : editor->KilnerGetFontHtmlSize(wnd, font);
    if (htmlSize == 0)
        htmlSize = TeskStyleFonts::PointsToHtmlSize(m_context, points, m_state.paraStyle);
    values.run.htmlSize = htmlSize;
    editor->KilnerGetFontColors(wnd, font, &values.run.color, &values.run.background);
    values.unicodeBase = editor->KilnerGetFontParam(wnd, font, 1);
    values.charSet = editor->KilnerGetFontParam(wnd, font, 2);
    values.direction = editor->KilnerGetFontParam(wnd, font, 25);
}

// Finishes the start tag that hidden text has been filling. The anchor changes from the attribute
// state to the open state, so CloseLink will write its end tag later.
int TeskCharacterWalk::EndAttributeLink()
{
    if (!m_attributeLinkOpen)
        return 1;
    m_attributeLinkOpen = false;
    m_linkOpen = true;
    return TeskHtmlSink::EndHtmlTag(m_context, m_state, false);
}

int TeskCharacterWalk::CloseLink()
{
    // A start tag still being filled has to be finished first; this also sets m_linkOpen, so the
    // test below goes on to write the end tag.
    if (!EndAttributeLink())
        return 0;
    if (!m_linkOpen)
        return 1;
    m_linkOpen = false;
    // Formatting elements opened inside the anchor are closed before it, which keeps the nesting
    // valid.
    return TeskCharFormatWriter::CloseAllCharFormat(m_context, m_state) &&
           TeskHtmlSink::PutHtmlTag(m_context, m_state, "a", false, false);
}

// Writes the anchor's start tag from the field's text. Formatting is closed first so that the
// anchor encloses whatever is opened after it. m_linkOpen is set only when the whole tag has been
// written.
int TeskCharacterWalk::OpenFieldLink(const Values& values)
{
    if (!TeskCharFormatWriter::CloseAllCharFormat(m_context, m_state) ||
        !TeskHtmlSink::BeginHtmlTag(m_context, m_state, "a") ||
        !TeskHtmlSink::PutHtmlRaw(m_context, m_state, " "))
        return 0;
    const QByteArray upper = CwUpperLatin1(values.fieldText);
    // A field text of page.htm needs href= in front of it, while HREF=page.htm brings its own
    // attribute and gets no prefix.
    const bool named = CwNamesItsTarget(upper);
    if (!named && !TeskHtmlSink::PutHtmlRaw(m_context, m_state, "href="))
        return 0;
    // The extra element stays zero and ends the text, since the sink receives only a pointer.
    QVector<char16_t> text(values.fieldText.size() + 1, 0);
    std::copy(values.fieldText.begin(), values.fieldText.end(), text.begin());
    // Text that names its attributes or starts with its own quote must not get a second pair
    // around it, so only the other branch adds quotes.
    if (named || (!values.fieldText.isEmpty() && values.fieldText[0] == '"')) {
        const bool quote = !named && (m_context->flags & CwXhtmlFlag);
        if (!TeskHtmlSink::PutHtmlQuotedTextW(m_context, m_state, text.constData(), quote))
            return 0;
    } else {
        // Tells the sink that it is inside an attribute value. The result is kept in ok so that
        // the mark is cleared after a failure too.
        m_state.inQuotedValue = 1;
        const int ok = TeskHtmlSink::PutHtmlRaw(m_context, m_state, "\"") &&
                       TeskHtmlSink::PutHtmlTextW(m_context, m_state, text.constData(), true) &&
                       TeskHtmlSink::PutHtmlRaw(m_context, m_state, "\"");
        m_state.inQuotedValue = 0;
        if (!ok)
            return 0;
    }
    if (!TeskHtmlSink::EndHtmlTag(m_context, m_state, false))
        return 0;
    m_linkOpen = true;
    return 1;
}

// Looks up the hidden text that holds the target of a link and writes the start tag from it.
// Returns 1 when the tag was written, 0 when there is no such text and nothing was written, and -1
// when a write failed; the caller must tell the last two apart.
int TeskCharacterWalk::WriteHiddenLink(int line, int column)
{
    IKilnerEditor* editor = CwWalkEditor();
    const KilnerWnd wnd = m_context->editorWnd;
    int startLine = line;
    int startColumn = column;
    int length = 0;
    if (!editor->KilnerFindStyledText(wnd, CwHiddenStyle, &startLine, &startColumn, &length))
        return 0;
    int endLine = startLine;
    int endColumn = startColumn;
    if (!editor->KilnerFindStyleEnd(wnd, CwHiddenStyle, &endLine, &endColumn))
        return 0;
    if (!TeskHtmlSink::BeginHtmlTag(m_context, m_state, "a") ||
        !TeskHtmlSink::PutHtmlRaw(m_context, m_state, " "))
        return -1;
    bool quoteOpen = false;
    QByteArray first;
    for (int l = startLine; l <= endLine; ++l) {
        // The first call, without a buffer, only asks for the length, which then sizes the buffer
        // for the second.
        const int count = editor->KilnerGetLineText(wnd, l, nullptr, nullptr);
        if (count < 0)
            break;
        QByteArray text(count, '\0');
        editor->KilnerGetLineText(wnd, l, text.data(), nullptr);
        text.truncate(count);
        // The end is cut before the start because both columns count from the beginning of the
        // line. With start 3 and end 8 on one line, cutting to 8 and then dropping 3 leaves the 5
        // characters wanted.
        if (l == endLine)
            text.truncate(endColumn);
        if (l == startLine)
            text = text.mid(startColumn);
        // The line's own end character is no part of the target.
        while (!text.isEmpty() && static_cast<unsigned char>(text.back()) < 32)
            text.chop(1);
        if (l == startLine) {
            first = text;
            // Decided on the first line only: a target that spans several lines goes into a single
            // value, with one opening quote here and one closing quote after the loop.
            if (!text.toUpper().contains("HREF=")) {
                if (!TeskHtmlSink::PutHtmlRaw(m_context, m_state, "href=\""))
                    return -1;
                quoteOpen = true;
            }
        }
        // Inside the quoted value the target is text: escaped.
        if (!TeskHtmlSink::PutHtmlText(m_context, m_state, text.constData(), quoteOpen))
            return -1;
    }
    if (quoteOpen) {
        const char* end = CwIsBarePageName(first) ? ".htm\"" : "\"";
        if (!TeskHtmlSink::PutHtmlRaw(m_context, m_state, end))
            return -1;
    }
    if (!TeskHtmlSink::EndHtmlTag(m_context, m_state, false))
        return -1;
    return 1;
}

// Answers false for a negative line or one past the end, so callers can ask about line + 1 without
// checking that it exists.
bool TeskCharacterWalk::IsHangingListLine(TeskContext* context, int line)
{
    IKilnerEditor* editor = CwWalkEditor();
    if (!editor || line < 0)
        return false;
    KilnerEditState record;
    if (!editor->KilnerGetEditState(context->editorWnd, record.Data()) ||
        line >= record.GetInt(KilnerEditState::LineCount))
        return false;
    if (!editor->KilnerGetLineInfo(context->editorWnd, record.Data(), line))
        return false;
    // Both are needed: the paragraph flag 0x8 and a first line that starts to the left of the
    // rest.
    return (record.GetInt(KilnerEditState::LineParaFlags) & 0x8) &&
           record.GetInt(KilnerEditState::LineFirstIndent) < 0;
}

int TeskCharacterWalk::WriteParaBreak(TeskContext* context, HtmlWriteState& state)
{
    if (!TeskHtmlSink::PutHtmlTag(context, state, "br/", true, false) ||
        !TeskHtmlSink::PutHtmlRaw(context, state, "\r\n") || !TeskHtmlSink::FlushHtmlLine(context, state))
        return 0;
    state.spacesAsNbsp = 0;
    return 1;
}

// Expects m_text to hold the loaded line. The buffer is one longer than the line, so a size below
// 2 means the line has no characters.
bool TeskCharacterWalk::IsEmptyCellLine(const TeskWalkLine& walk) const
{
    if (m_text.size() < 2 || static_cast<unsigned char>(m_text[0]) != KilnerCellEnd || !walk.plainCellOpened ||
        m_state.tables.cellSkipped)
        return false;
    return walk.tableIndex >= 0 && walk.tableIndex < TeskTableWriteState::Levels &&
           m_state.tables.tableLevels[walk.tableIndex].cellEmpty;
}

// Writes the columns from startColumn up to, but not including, count, so count is an end column
// and not a number of characters: start 3, count 10 on a line of 8 writes columns 3 to 7. Returns
// 0 only when a write failed; a line the editor cannot give counts as written.
int TeskCharacterWalk::WriteLine(int line, int startColumn, int count, TeskWalkLine& walk)
{
    IKilnerEditor* editor = CwWalkEditor();
    const KilnerWnd wnd = m_context->editorWnd;
    int length = editor->KilnerGetLineCharsEx(wnd, line, nullptr, nullptr, nullptr);
    if (length < 0)
        return 1;
    m_text.resize(length + 1);
    m_leads.resize(length + 1);
    m_fonts.resize(length + 1);
    m_unicode.resize(length + 1);
    editor->KilnerGetLineCharsEx(wnd, line, m_text.data(), reinterpret_cast<std::uint8_t*>(m_leads.data()),
                                 reinterpret_cast<std::uint16_t*>(m_fonts.data()));
    // If the wide codes do not match the line they are all cleared, and wide placeholders then
    // write nothing instead of a wrong character.
    if (editor->KilnerGetLineUnicode(wnd, line, reinterpret_cast<std::uint16_t*>(m_unicode.data())) != length)
        m_unicode.fill(0);
    int end = std::min(count, length);
    if (length == 1 && startColumn <= 0 && count >= 1 && IsEmptyCellLine(walk)) {
        // An empty cell holds a non-breaking space in the font of its mark,
        // written as such a character is: the page reads back to a cell
        // holding that character, which is written the same way.
        m_text.prepend(char(CwNonBreakingSpace));
        // All the buffers are shifted together because Character reads them by the same column;
        // the space is now column 0 and the cell mark column 1.
        m_leads.prepend(0);
        m_fonts.prepend(m_fonts[0]);
        m_unicode.prepend(CwNonBreakingSpace);
        length = end = 2;
    }

    // At the start of a paragraph or cell the style's colours and size are taken as already in
    // force. Text in a 12-point style that is itself 12 points then shows no difference and needs
    // no size element.
    if (walk.atParaStart || walk.lineContinues) {
        if (m_state.styleTextColor != 0)
            m_previous.run.color = m_state.styleTextColor;
        if (m_state.styleBkColor != CwNoBackground)
            m_previous.run.background = m_state.styleBkColor;
        // Text in the size of the paragraph's style needs no size of its own.
        if (m_previous.run.points == 0 && m_state.paraStyle >= 0 &&
            m_state.paraStyle < TeskTables::StyleCount) {
            const TeskStyleFont& style = m_context->styleFonts[m_state.paraStyle];
            m_previous.run.points = style.points;
            if (!m_previous.run.face[0])
                std::memcpy(m_previous.run.face, style.typeface, sizeof m_previous.run.face);
        }
    }
    m_previousChar = 0;
    // Both are cleared after their use above, so that after the loop they tell whether this line
    // ended a paragraph or cell.
    walk.atParaStart = false;
    walk.lineContinues = false;
    m_skipFont = false;
    const int savedNoLineEnd = m_state.noLineEnd;
    // Set while the characters are written and put back on the failure path as well, so the
    // caller's value always returns.
    m_state.noLineEnd = 1;

    bool stopLine = false;
    for (int column = std::max(0, startColumn); column < end && !stopLine; ++column) {
        if (!Character(line, column, length, walk, stopLine)) {
            m_state.noLineEnd = savedNoLineEnd;
            return 0;
        }
    }

    m_state.noLineEnd = savedNoLineEnd;
    if (m_state.noWrap)
        return TeskHtmlSink::FlushHtmlLine(m_context, m_state);
    // The paragraph goes on in the next line, so its formatting stays open and m_previous is kept
    // for the next comparison.
    if (!walk.atParaStart && !walk.lineContinues)
        return m_previousChar == ' ' ? TeskHtmlSink::FlushHtmlLine(m_context, m_state) : 1;
    // Target values for the closing write: neutral, but with the style's own colours.
    Values closing;
    Neutral(closing);
    closing.run.color = m_state.styleTextColor;
    closing.run.background = m_state.styleBkColor;
    if (!TeskCharFormatWriter::WriteCharFormat(m_context, m_state, m_previous.run, closing.run, m_linkOpen,
                                               true, m_previous.fontId))
        return 0;
    // Only after the closing write, which needs m_previous to know what the last run looked like.
    ResetAtLineEnd();
    return 1;
}

// Handles one column, where count is the length of the line. Returns 0 only for a failed write; a
// character left out returns 1. Most of those exits leave m_previous alone, so the next character
// is compared with what was last written and not with what was skipped. The order of the steps
// matters: ends of lines first, then links, objects, omissions and finally formatting and text.
int TeskCharacterWalk::Character(int line, int column, int count, TeskWalkLine& walk, bool& stopLine)
{
    IKilnerEditor* editor = CwWalkEditor();
    const KilnerWnd wnd = m_context->editorWnd;
    const unsigned char c = static_cast<unsigned char>(m_text[column]);
    const int font = m_fonts[column];
    const unsigned char next = column + 1 < count ? static_cast<unsigned char>(m_text[column + 1]) : 0;
    if (c == 0)
        return 1;
    m_state.curChar = c;
    if (CwIsNotWrittenControl(c)) {
        m_state.spacesAsNbsp = 0;
        return 1;
    }

    if (walk.footnotesPresent && c != KilnerObject) {
        // A line with footnotes is walked once for its body and once for its footnote text; each
        // pass leaves the other's characters out.
        const bool footnote = editor->KilnerGetFontParam(wnd, font, 21) & CwFootnoteFontBit;
        if (walk.footnotePass != footnote)
            return 1;
        // In the footnote pass a line break goes before each footnote that follows body text,
        // which separates several footnotes of one line.
        if (walk.footnotePass && column > 0 &&
            !(editor->KilnerGetFontParam(wnd, m_fonts[column - 1], 21) & CwFootnoteFontBit) &&
            !TeskHtmlSink::PutHtmlTag(m_context, m_state, "br /", true, true))
            return 0;
    }

    // An object character's font id is the object's id, not a font.
    const bool objectChar = c == KilnerObject;
    // Skipped characters do not update m_previous. With fonts 5, 9, 5 where 9 is skipped, the
    // second 5 equals the previous font, so only the m_skipFont test makes it be looked at again.
    if (!objectChar && (font != m_previous.fontId || m_skipFont)) {
        const int type = editor->KilnerGetFontObjectType(wnd, font);
        m_skipFont = type == 6 || type == 15;
    }
    if (m_skipFont && !objectChar)
        return 1;

    if (objectChar) {
        // Placed below with the other objects.
    } else if (font == m_previous.fontId) {
        m_current = m_previous;
        if (m_linkOpen && font != 0) {
            // The link bits were removed from the style before it was saved in m_previous. Without
            // putting them back, the second character of a link would look like plain text and
            // close the anchor.
            m_current.run.style |= m_links.linkStyleMask | CwLinkStyle;
            if (!(m_context->flags & CwPlainLinksFlag))
                m_current.run.color = m_context->linkColor;
        }
    } else {
        ReadFont(font, m_current);
    }

    m_state.textDir = m_current.direction;
    m_state.prevTextDir = m_previous.direction;
    int nextDirection = m_current.direction;
    if (column + 1 < count)
        nextDirection = editor->KilnerGetFontParam(wnd, m_fonts[column + 1], 25);

    bool breakParagraph = false;
    // A paragraph mark alone on its line may be written as a line break, unless it or the next
    // line is a hanging list line. The next line must exist and lie in the same cell, and either
    // share the paragraph id or find a paragraph element still open.
    if (c == m_context->paraChar && count == 1 && !IsHangingListLine(m_context, line) &&
        !IsHangingListLine(m_context, line + 1)) {
        int paraId = 0;
        int cellId = 0;
        int nextParaId = 0;
        int nextCellId = 0;
        if (editor->KilnerGetLineFlags(wnd, line + 1, &nextParaId, &nextCellId, nullptr) &&
            editor->KilnerGetLineFlags(wnd, line, &paraId, &cellId, nullptr))
            breakParagraph = nextCellId == cellId && (nextParaId == paraId || m_context->paraOpen);
    }

    if (c == KilnerLineBreak || breakParagraph) {
        if (walk.blockKind == 4) {
            // In preformatted text a line break is a line end.
            if (!TeskHtmlSink::PutHtmlRaw(m_context, m_state, "\r\n") ||
                !TeskHtmlSink::FlushHtmlLine(m_context, m_state))
                return 0;
        } else {
            if (!CloseLink())
                return 0;
            if (!TeskCharFormatWriter::WriteCharFormat(m_context, m_state, m_previous.run, m_current.run,
                                                       false, false, font) ||
                !TeskHtmlSink::PutHtmlTag(m_context, m_state, "br /", true, true))
                return 0;
            m_state.spacesAsNbsp = 0;
        }
        if (breakParagraph && !IsHangingListLine(m_context, line + 1)) {
            if (m_context->paraOpen) {
                const char* filler = (m_context->flags & CwXhtmlFlag) ? "&#160;" : "&nbsp;";
                // The filler depends on spacesAsNbsp, which the br branch above has just cleared.
                // Formatting closes before the paragraph, and the box div, which encloses the
                // paragraph, after it.
                if ((m_state.spacesAsNbsp && !TeskHtmlSink::PutHtmlRaw(m_context, m_state, filler)) ||
                    !TeskCharFormatWriter::CloseAllCharFormat(m_context, m_state) ||
                    !TeskHtmlSink::PutHtmlTag(m_context, m_state, m_context->paraIsDiv ? "div" : "p", false,
                                              true))
                    return 0;
                if (m_state.boxDivOpen) {
                    m_state.boxDivOpen = 0;
                    if (!TeskHtmlSink::PutHtmlTag(m_context, m_state, "div", false, true))
                        return 0;
                }
            }
            walk.atParaStart = true;
            walk.containerOpen = false;
            m_context->paraOpen = 0;
            // Marks that nothing has been written yet since this break; the first character or
            // object written clears it.
            m_state.spacesAsNbsp = 1;
        }
        m_previous = m_current;
        return 1;
    }

    if (c == m_context->paraChar && m_attributeLinkOpen) {
        int style = 0;
        editor->KilnerGetFontInfo(wnd, font, nullptr, nullptr, &style);
        // A hidden paragraph mark inside a start tag still being filled is passed over, so the
        // attributes can continue on the next line.
        if (style & CwHiddenStyle)
            return 1;
    }
    if (c == m_context->paraChar || c == KilnerCellEnd) {
        if (c == KilnerCellEnd) {
            walk.lineContinues = true;
        } else {
            walk.atParaStart = true;
            walk.containerOpen = false;
        }
        if (!CloseLink())
            return 0;
        if ((m_context->flags2 & CwParaBreakFlag2) && !WriteParaBreak(m_context, m_state))
            return 0;
        stopLine = true;
        return 1;
    }

    int style = m_current.run.style;
    // Hidden text is the target and not content here. WriteHiddenLink reads it when the
    // link-styled text is reached.
    if (m_links.hiddenTextLinks && (style & CwHiddenStyle) && !objectChar)
        return 1;

    int type = 0;
    if (!objectChar && !m_context->oneShot) {
        if (font == m_previous.fontId)
            type = m_previousType;
        else
            editor->KilnerGetFontStyle(wnd, font, nullptr, nullptr, nullptr, &type);
    }

    if (m_linkOpen) {
        // Neighbouring fonts with the same field text share one anchor. A font without a field has
        // an empty text, so moving to plain text also counts as a change.
        const bool fieldChanged = m_previous.objectType == CwFieldLinkType &&
                                  CwUpperLatin1(m_previous.fieldText) != CwUpperLatin1(m_current.fieldText);
        // For links that did not come from a field: the anchor ends at the first character with
        // neither a link type nor a link or object style.
        const bool leftLink = m_previous.objectType != CwFieldLinkType && type < CwLinkTypeBase &&
                              !(style & (CwLinkStyle | CwObjectStyle)) && !objectChar;
        if (fieldChanged || leftLink) {
            if (!TeskCharFormatWriter::CloseAllCharFormat(m_context, m_state))
                return 0;
            m_previousType = 0;
            m_previous.run.type = 0;
            // All formatting was closed with the anchor, so m_previous no longer describes open
            // elements and the next write has to start afresh.
            m_state.restartFormat = 1;
            if (!TeskHtmlSink::PutHtmlTag(m_context, m_state, "a", false, false))
                return 0;
            m_linkOpen = false;
        }
    }

    // The hidden text itself becomes the attributes of the anchor: hidden HREF="x.htm" followed by
    // visible Go gives a link with that attribute around Go.
    if (!m_attributeLinkOpen && (style & CwHiddenStyle) && !m_links.hiddenTextLinks &&
        (m_context->flags2 & CwHiddenAttributesFlag2) && !objectChar) {
        if (!(style & CwObjectStyle) && !TeskCharFormatWriter::CloseAllCharFormat(m_context, m_state))
            return 0;
        if (!TeskHtmlSink::BeginHtmlTag(m_context, m_state, "a") ||
            !TeskHtmlSink::PutHtmlRaw(m_context, m_state, " "))
            return 0;
        m_attributeLinkOpen = true;
    }
    if (!m_linkOpen && !m_attributeLinkOpen && m_current.objectType == CwFieldLinkType && !objectChar &&
        !OpenFieldLink(m_current))
        return 0;
    // The first visible character ends the start tag. This comes before the search for a hidden
    // target, which is then skipped because m_linkOpen is set.
    if (m_attributeLinkOpen && !(style & CwHiddenStyle) && !EndAttributeLink())
        return 0;
    if (m_links.hiddenTextLinks && !m_linkOpen && (style & (m_links.linkStyleMask | CwLinkStyle)) &&
        !objectChar) {
        const int written = WriteHiddenLink(line, column);
        if (written < 0)
            return 0;
        // With 0 there is no target, so the text goes on without an anchor and keeps its link
        // style bits.
        if (written > 0)
            m_linkOpen = true;
    }

    if (m_linkOpen) {
        // The anchor already shows that this is a link, so the bits that marked it are not written
        // as formatting too.
        style &= ~(m_links.linkStyleMask | CwLinkStyle);
        m_current.run.style = style;
    }
    if (m_attributeLinkOpen || (m_linkOpen && !(m_context->flags & CwPlainLinksFlag))) {
        // Giving both sides the same colour leaves no difference to write, so no colour element
        // appears for the link text.
        m_current.run.color = m_state.styleTextColor;
        m_previous.run.color = m_state.styleTextColor;
    }

    if ((objectChar || (style & CwObjectStyle)) && !m_attributeLinkOpen) {
        const int control = editor->KilnerGetFontControl(wnd, font);
        Values neutral;
        Neutral(neutral);
        bool wroteNeutral = false;
        if (m_context->flags & CwNeutralFormatFlag) {
            if (!TeskCharFormatWriter::WriteCharFormat(m_context, m_state, m_previous.run, neutral.run,
                                                       m_linkOpen, false, font))
                return 0;
            wroteNeutral = true;
        }
        int stop = 0;
        int wrote = 0;
        // A control number of 0 or more is a form field; anything else goes to the object hook,
        // which gets the line's record with the line number entered.
        if (control >= 0) {
            if (!TeskWriterHooks::FormField(m_context, m_state, control, 0, &wrote))
                return 0;
        } else {
            KilnerEditState record;
            editor->KilnerGetLineInfo(wnd, record.Data(), line);
            record.SetInt(KilnerEditState::CaretLine, line);
            if (!TeskWriterHooks::Object(m_context, m_state, font, record.Data(), &stop, &wrote))
                return 0;
        }
        // The request to stop counts only when the line holds the object and one more character.
        if (stop && count == 2)
            stopLine = true;
        // An object that wrote nothing leaves the paragraph (and the cell) empty.
        if (wrote) {
            m_state.spacesAsNbsp = 0;
            CwMarkCellContent(m_state, walk);
        }
        // The neutral format has just been written, so it is what the next character must be
        // compared with.
        if (wroteNeutral)
            m_previous = neutral;
        // No font matches -1, so the character after the object reads its own font even if its id
        // equals the one before.
        m_previous.fontId = -1;
        m_current = m_previous;
        return 1;
    }

    if ((style & CwHiddenStyle) && !(m_context->flags2 & CwHiddenAttributesFlag2))
        return 1;
    // A blank where the direction changes to or from right-to-left is left out.
    if (c == ' ' && m_current.direction != nextDirection &&
        (m_current.direction == CwRightToLeft || nextDirection == CwRightToLeft))
        return 1;
    if ((m_context->flags2 & CwLeaveOutFlag2) && editor->KilnerGetFontParam(wnd, font, 16) > 0)
        return 1;
    // Blanks that end a paragraph show nothing (outside preformatted text).
    if (c == ' ' && walk.blockKind != 4) {
        // Looks past the whole group of blanks: in ab followed by two blanks and a paragraph mark
        // both are dropped, while blanks before another word stay.
        int rest = column + 1;
        while (rest < count && m_text[rest] == ' ')
            ++rest;
        if (rest < count && (static_cast<unsigned char>(m_text[rest]) == m_context->paraChar ||
                             static_cast<unsigned char>(m_text[rest]) == KilnerCellEnd))
            return 1;
        // Here the blanks reach the end of the line without a mark, and are dropped only if the
        // line carries the end flag.
        if (rest == count && (editor->KilnerGetLineParam(wnd, line, 1) & CwDocumentEndLine))
            return 1;
    }
    // Control characters other than those the escaping knows are no text.
    if (c < 32 && c != '\t' && c != 14 && c != 6 && c != 23 && c != KilnerWidePlaceholder)
        return 1;

    // Nothing may be formatted while a start tag is being filled, because an element would land
    // among its attributes.
    if (!m_attributeLinkOpen) {
        // Stored as the previous type below, this keeps further text in the same font from
        // counting as having left the link.
        if (m_linkOpen && type == 0)
            type = CwLinkTypeBase;
        m_current.run.type = type;
        if (!TeskCharFormatWriter::WriteCharFormat(m_context, m_state, m_previous.run, m_current.run,
                                                   m_linkOpen, false, font))
            return 0;
    }
    // The characters of a cell that a span covers have no cell to go in.
    if (m_state.tables.cellSkipped)
        return 1;
    const unsigned char lead = static_cast<unsigned char>(m_leads[column]);
    // A character of two bytes is written as its lead byte and then its second, both without
    // escaping, since the second may look like a markup character.
    if (lead) {
        if (!TeskHtmlSink::PutHtmlChar(m_context, m_state, lead) ||
            !TeskHtmlSink::PutHtmlChar(m_context, m_state, c))
            return Fail("Character output error.");
    } else if (c == KilnerWidePlaceholder) {
        const quint16 wide = m_unicode[column];
        // A code of 255 or less, such as the 0 of a cleared buffer, writes nothing, yet the steps
        // below still count it as written.
        if (wide > 255 && !TeskHtmlSink::PutHtmlCharW(m_context, m_state, char16_t(wide)))
            return Fail("Hex character output error.");
    } else {
        unsigned char out = c;
        // Only a to z are raised; other letters go out as they are.
        if ((style & CwCapitalsStyle) && out >= 'a' && out <= 'z')
            out = static_cast<unsigned char>(out - 'a' + 'A');
        // Attribute text goes out unescaped, so the quotes that delimit its values keep their
        // meaning.
        if (m_attributeLinkOpen) {
            if (!TeskHtmlSink::PutHtmlChar(m_context, m_state, out))
                return Fail("Character output error.");
        } else if (!TeskHtmlSink::PutHtmlEscapedChar(
                       m_context, m_state, out, m_previousChar, next, quint16(m_current.unicodeBase),
                       quint16(m_previous.unicodeBase), m_current.charSet, line, column)) {
            return Fail("Hex character output error.");
        }
    }
    m_state.spacesAsNbsp = 0;
    CwMarkCellContent(m_state, walk);
    // Reached only once a character has been handled as output, so m_previous, its type and the
    // previous character move on together.
    m_previous = m_current;
    m_previousType = type;
    m_previousChar = c;
    return 1;
}
