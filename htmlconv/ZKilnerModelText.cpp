/*
 * Keeps the text of editor windows as a list of lines and answers questions about it. A line holds
 * its characters as bytes, as UTF-16 units and as font ids, three runs of equal length, plus one
 * paragraph, cell and frame id. The interface operations record their call first and look up the
 * window afterwards, so refused calls are in the record too. Text added at the end goes through
 * Append, which splits it into lines; KilnerSetLineText replaces one line in place. Searches and
 * caret moves share one number for a position, line * 65536 + column, and several queries are
 * handed on to the write queries, the form controls or the window's Ops.
 */
#include "ZKilnerModelText.h"

#include "TeskGlobalMemory.h"
#include "ZKilnerFormControls.h"
#include "ZKilnerModelPictures.h"
#include "ZKilnerModelWindow.h"
#include "ZKilnerWriteQueries.h"

namespace {

// The characters that close a line, each kept as the last character of the line it closes. Section
// marks are not among them, because whether a character is one depends on the paragraph's options;
// Append tests for those separately.
bool EndsTextLine(quint16 c)
{
    return c == KilnerParaEnd || c == KilnerLineBreak || c == KilnerPageBreak || c == KilnerRowEnd ||
           c == KilnerCellEnd;
}

} // namespace

ZKilnerModelText::ZKilnerModelText(ZKilnerModelCore& core, ZKilnerWriteQueries& writing,
                                   ZKilnerFormControls& formControls)
    : m_core(core), m_writing(writing), m_formControls(formControls)
{
}

// Checks everything before touching the lines, so a refused call changes nothing. Then it adds one
// character at a time to the last line, which must exist. Adding "ab", KilnerParaEnd, "c" to an
// empty last line gives two lines: "ab" with its mark, and an open line "c".
int ZKilnerModelText::Append(ZKilnerModelCore::Window* w, const QVector<quint16>& unicode, int font,
                             int paraId, int cellId, int frameId)
{
    if (paraId == -1)
        paraId = w->lines.last().paraId; // the format of the line being written
    // Cell 0 and frame 0 mean none and are not looked up; another id must already exist in the
    // structure. The format must exist even for empty text, since its options are read below.
    if (!w->formats.At(paraId) || (cellId != 0 && !w->structure.CellById(cellId)) ||
        (frameId != 0 && !w->structure.HasTextFrame(frameId)))
        return 0;
    // The font of an object character is the object's id; every other
    // character needs a font the window has.
    const bool onlyObjects =
        std::all_of(unicode.begin(), unicode.end(), [](quint16 c) { return c == KilnerObject; });
    // For empty text all_of is true, so no font is looked up then; the range test below still
    // applies.
    if (!onlyObjects && !w->fonts.At(font))
        return 0;
    // Font ids are stored in 16 bits: without this test 65536 would be stored as font 0. Object
    // ids pass through the same test.
    if (font < 0 || font > 0xFFFF)
        return 0;
    const int paraOptions = w->formats.At(paraId)->attributes.paraOptions;
    for (quint16 c : unicode) {
        const bool mark = ZKilnerWriteQueries::IsSectionMark(c, paraOptions);
        // A section mark stands on a line of its own: "ab", mark, "c" becomes three lines. If the
        // last line is still empty the mark goes into it, so no blank line appears before it.
        if (mark && !w->lines.last().text.isEmpty())
            w->lines.append(ZKilnerLine{QByteArray(), {}, {}, paraId, cellId, frameId});
        // Taken anew for each character, after the possible append above: appending may move the
        // vector's storage and leave an older reference dangling.
        ZKilnerLine& line = w->lines.last();
        // One byte per character keeps columns equal in the three runs. 0x20AC is stored as the
        // placeholder byte here and as 0x20AC in the UTF-16 run; 0xE9 stays 0xE9 in both.
        line.text.append(char(c > 255 ? quint16(KilnerWidePlaceholder) : c));
        line.unicode.append(c);
        line.fonts.append(quint16(font));
        // A line has a single format, cell and frame, so adding to an open line that already has
        // text moves the whole line to these ids.
        line.paraId = paraId;
        line.cellId = cellId;
        line.frameId = frameId;
        // The new line inherits the ids, so text ending in a mark leaves an empty open line for
        // the next call to fill.
        if (EndsTextLine(c) || mark)
            w->lines.append(ZKilnerLine{QByteArray(), {}, {}, paraId, cellId, frameId});
    }
    // Empty text succeeds without marking the document modified.
    w->modified = w->modified || !unicode.isEmpty();
    return 1;
}

void ZKilnerModelText::SetCaret(KilnerWnd wnd, int line, int column)
{
    if (ZKilnerModelCore::Window* w = m_core.FindEditor(wnd)) {
        // The line is clamped first because the column's limit comes from that line. The column
        // may equal the text length, which places the caret behind the last character. Both clamps
        // need at least one line in the window.
        w->caretLine = std::clamp(line, 0, w->lines.size() - 1);
        w->caretColumn = std::clamp(column, 0, w->lines[w->caretLine].text.size());
    }
}

// Only 1 (the number of lines) and 26 have an answer; other codes give 0, as does a window that is
// not an editor.
int ZKilnerModelText::KilnerGetDocValue(KilnerWnd wnd, int which)
{
    m_core.Record("KilnerGetDocValue", wnd, {which});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w)
        return 0;
    if (which == 26)
        return int(w->background); // the page background colour, 0xFFFFFF none
    return which == 1 ? w->lines.size() : 0;
}

int ZKilnerModelText::KilnerGetDocCharset(KilnerWnd wnd, int, int)
{
    m_core.Record("KilnerGetDocCharset", wnd, {});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? w->docCharset : 0;
}

int ZKilnerModelText::KilnerGetTabSpaces(KilnerWnd wnd, int line, int column)
{
    m_core.Record("KilnerGetTabSpaces", wnd, {line, column});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w || line < 0 || line >= w->lines.size() || column < 0)
        return 0;
    // The distance to the next stop runs from 8 down to 1 and is never 0: column 0 gives 8, 3
    // gives 5, 7 gives 1, 8 gives 8 again. A negative column is refused above because its
    // remainder would be negative and push the answer past 8.
    return TabWidth - column % TabWidth;
}

// Returns the length, or -1 on failure, so that 0 can mean an empty line. Either buffer may be
// null, and with both null the call just measures. The text buffer needs room for the length plus
// a terminator, the font buffer one byte per character.
int ZKilnerModelText::KilnerGetLineChars(KilnerWnd wnd, int line, char* text, std::uint8_t* fonts)
{
    m_core.Record("KilnerGetLineChars", wnd, {line});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w || line < 0 || line >= w->lines.size())
        return -1;
    const ZKilnerLine& l = w->lines[line];
    if (fonts) {
        // A font id that does not fit a byte cannot be given here: the caller
        // must ask for two-byte ids.
        if (std::any_of(l.fonts.begin(), l.fonts.end(), [](quint16 id) { return id > 255; }))
            return -1;
        for (int i = 0; i < l.fonts.size(); ++i)
            fonts[i] = std::uint8_t(l.fonts[i]);
    }
    if (text) {
        std::memcpy(text, l.text.constData(), size_t(l.text.size()));
        text[l.text.size()] = 0;
    }
    return l.text.size();
}

int ZKilnerModelText::KilnerGetLineText(KilnerWnd wnd, int line, char* text, std::uint16_t* fonts)
{
    m_core.Record("KilnerGetLineText", wnd, {line});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w || line < 0 || line >= w->lines.size())
        return -1;
    const ZKilnerLine& l = w->lines[line];
    // No font id is refused here, since the caller's array has 16 bits for each. Only the text
    // gets a terminator; the returned length bounds the fonts.
    if (text) {
        std::memcpy(text, l.text.constData(), size_t(l.text.size()));
        text[l.text.size()] = 0;
    }
    if (fonts)
        std::copy(l.fonts.begin(), l.fonts.end(), fonts);
    return l.text.size();
}

int ZKilnerModelText::KilnerAppendText(KilnerWnd wnd, const char* text, int font, int paraId, int cellId,
                                       int frameId, int tableCell, int parentFrame, int extra)
{
    m_core.Record("KilnerAppendText", wnd, {font, paraId, cellId, frameId, tableCell, parentFrame, extra},
                  QByteArray(text ? text : ""));
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w || !text)
        return 0;
    QVector<quint16> unicode;
    // Going through unsigned char keeps bytes above 127 as they are; where char is signed, 0xE9
    // would otherwise widen to 0xFFE9.
    for (const char* p = text; *p; ++p)
        unicode.append(quint16(static_cast<unsigned char>(*p)));
    return Append(w, unicode, font, paraId, cellId, frameId);
}

// Works in UTF-16 units, not code points: a surrogate pair takes two columns, each with its own
// font entry and placeholder byte. The last three arguments are only recorded.
int ZKilnerModelText::KilnerAppendTextW(KilnerWnd wnd, const std::uint16_t* text, int font, int paraId,
                                        int cellId, int frameId, int tableCell, int parentFrame, int extra)
{
    QVector<quint16> unicode;
    for (const std::uint16_t* p = text; p && *p; ++p)
        unicode.append(*p);
    m_core.Record("KilnerAppendTextW", wnd, {font, paraId, cellId, frameId, tableCell, parentFrame, extra},
                  QString::fromUtf16(unicode.constData(), unicode.size()).toUtf8());
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w || !text)
        return 0;
    return Append(w, unicode, font, paraId, cellId, frameId);
}

// Replaces a line's whole text, while its paragraph, cell and frame ids stay. All refusals come
// before the first write, so a failed call leaves the line as it was.
int ZKilnerModelText::KilnerSetLineText(KilnerWnd wnd, int line, const char* text, const std::uint16_t* fonts)
{
    m_core.Record("KilnerSetLineText", wnd, {line}, QByteArray(text ? text : ""));
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w || !text || line < 0 || line >= w->lines.size())
        return 0;
    ZKilnerLine& l = w->lines[line];
    // Read before the line is overwritten: without a font array, all new characters take the font
    // the old text ended with, or 0 if the line was empty.
    const quint16 lastFont = l.fonts.isEmpty() ? 0 : l.fonts.last();
    const int n = int(std::strlen(text));
    for (int i = 0; i < n; ++i)
        if (EndsTextLine(static_cast<unsigned char>(text[i])) && i != n - 1)
            return 0; // a line end inside the line would split it
    QVector<quint16> unicode(n), lineFonts(n);
    for (int i = 0; i < n; ++i) {
        // Placeholders are matched with the old line by index, so a caller has to leave wide
        // characters in their columns to keep their values.
        const auto c = static_cast<unsigned char>(text[i]);
        // A wide character kept in place keeps its UTF-16 value.
        unicode[i] = (c == KilnerWidePlaceholder && i < l.unicode.size()) ? l.unicode[i] : c;
        lineFonts[i] = fonts ? fonts[i] : lastFont;
    }
    const bool endedLine = !l.text.isEmpty() && EndsTextLine(static_cast<unsigned char>(l.text.back()));
    const bool endsLine = n > 0 && EndsTextLine(static_cast<unsigned char>(text[n - 1]));
    // A line end may go only from the line before an empty open last line,
    // and come only to the last line.
    const bool reopens =
        endedLine && !endsLine && line == w->lines.size() - 2 && w->lines.last().text.isEmpty();
    // If the last line is "ab" and the new text is "ab" plus KilnerParaEnd, the line closes and an
    // empty one is opened after it. Taking the mark away again is the reverse case, which removes
    // that empty line.
    const bool closes = !endedLine && endsLine && line == w->lines.size() - 1;
    // Elsewhere a line must keep its state, ended or open; otherwise an open line would stand in
    // the middle of the document or an ended one would have no line after it.
    if (endedLine != endsLine && !reopens && !closes)
        return 0;
    l.text = QByteArray(text, n);
    l.unicode = unicode;
    l.fonts = lineFonts;
    // Either branch changes the vector, so the reference to the line must not be used after this
    // point.
    if (reopens)
        w->lines.removeLast(); // the mark is gone: the line is open again
    else if (closes)
        w->lines.append(ZKilnerLine{QByteArray(), {}, {}, l.paraId, l.cellId, l.frameId});
    w->modified = true;
    return 1;
}

int ZKilnerModelText::KilnerLoadTextHandle(KilnerWnd wnd, std::uintptr_t block, int reserved, int reserved2,
                                           int reserved3)
{
    m_core.Record("KilnerLoadTextHandle", wnd, {qint64(block), reserved, reserved2, reserved3});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // An unknown window leaves the block unlocked, so both failures can return without an Unlock.
    const char* text = w ? TeskGlobalMemory::Lock(block) : nullptr;
    if (!text)
        return 0;
    // Stops at the first zero byte or at the block's size, so the block needs no terminator. The
    // bytes are copied because the block is unlocked before they are used.
    const QByteArray content(text, int(qstrnlen(text, uint(TeskGlobalMemory::Size(block)))));
    TeskGlobalMemory::Unlock(block);
    // One empty line, not none, because Append writes into the last line. The window's fonts and
    // formats stay, and the new text refers to entry 0 of each.
    w->lines = QVector<ZKilnerLine>(1);
    w->structure = ZKilnerDocumentStructure();
    w->pictures = ZKilnerPictureStore();
    w->tables.Clear();
    w->lists = ZKilnerListTable();
    w->caretLine = w->caretColumn = 0;
    w->editing.ClearSelection(); // it selected text that is gone
    QVector<quint16> unicode;
    for (char c : content)
        unicode.append(quint16(static_cast<unsigned char>(c)));
    return Append(w, unicode, 0, 0, 0, 0);
}

// Looks from the start of the document, byte by byte and case-sensitively, and gives the first
// match. A match must lie within one line.
int ZKilnerModelText::KilnerFindTagText(KilnerWnd wnd, const char* text)
{
    m_core.Record("KilnerFindTagText", wnd, {}, QByteArray(text ? text : ""));
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w || !text || !*text)
        return -1;
    for (int i = 0; i < w->lines.size(); ++i) {
        const int column = w->lines[i].text.indexOf(text);
        if (column >= 0)
            return i * 65536 + column;
    }
    return -1;
}

int ZKilnerModelText::KilnerGoToPosition(KilnerWnd wnd, int position, int select)
{
    m_core.Record("KilnerGoToPosition", wnd, {position, select});
    if (!m_core.FindEditor(wnd) || position < 0)
        return 0;
    // SetCaret clamps, so a position past the end lands on the last line and still answers 1. The
    // select argument is only recorded.
    SetCaret(wnd, position / 65536, position % 65536);
    return 1;
}

int ZKilnerModelText::KilnerFindStyledText(KilnerWnd wnd, int kind, int* line, int* column, int* length)
{
    // The values behind the pointers are recorded on entry, before the search can overwrite them;
    // a null pointer is recorded as -1.
    m_core.Record("KilnerFindStyledText", wnd, {kind, line ? *line : -1, column ? *column : -1});
    // Object characters (pictures and controls) by their character; other
    // kinds by the style bits of the runs' fonts.
    if (kind == ZKilnerModelPictures::PictureFontStyle)
        return m_formControls.FindStyledText(wnd, kind, line, column, length);
    return m_writing.FindStyledText(wnd, kind, line, column, length);
}

// This and similar queries pass the handle on without looking the window up, so the answer for an
// unknown window is the query object's.
int ZKilnerModelText::KilnerTestLineFlags(KilnerWnd wnd, int line, int mask)
{
    m_core.Record("KilnerTestLineFlags", wnd, {line, mask});
    return m_writing.TestLineFlags(wnd, line, mask);
}

int ZKilnerModelText::KilnerIsLineMarked(KilnerWnd wnd, int line)
{
    m_core.Record("KilnerIsLineMarked", wnd, {line});
    return m_writing.IsLineMarked(wnd, line);
}

int ZKilnerModelText::KilnerGetLineCharsEx(KilnerWnd wnd, int line, char* text, std::uint8_t* leadBytes,
                                           std::uint16_t* fonts)
{
    m_core.Record("KilnerGetLineCharsEx", wnd, {line});
    return m_writing.GetLineCharsEx(wnd, line, text, leadBytes, fonts);
}

int ZKilnerModelText::KilnerGetLineUnicode(KilnerWnd wnd, int line, std::uint16_t* buffer)
{
    m_core.Record("KilnerGetLineUnicode", wnd, {line});
    return m_writing.GetLineUnicode(wnd, line, buffer);
}

int ZKilnerModelText::KilnerGetLineFlags(KilnerWnd wnd, int line, int* paraId, int* cellId, int* flags)
{
    m_core.Record("KilnerGetLineFlags", wnd, {line});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w || !ZKilnerModelCore::Ops(*w).GetLineFlags(line, cellId, flags))
        return 0;
    // The index has no range test of its own; it relies on GetLineFlags having refused a line that
    // does not exist.
    if (paraId)
        *paraId = w->lines[line].paraId;
    return 1;
}

int ZKilnerModelText::KilnerGetSpecialChar(KilnerWnd wnd, int reserved, int item)
{
    m_core.Record("KilnerGetSpecialChar", wnd, {reserved, item});
    return m_core.FindEditor(wnd) ? ZKilnerWriteQueries::GetSpecialChar(item) : 0;
}

int ZKilnerModelText::KilnerFindStyleEnd(KilnerWnd wnd, int style, int* line, int* column)
{
    m_core.Record("KilnerFindStyleEnd", wnd, {style, line ? *line : -1, column ? *column : -1});
    return m_writing.FindStyleEnd(wnd, style, line, column);
}

int ZKilnerModelText::KilnerIsTextLine(KilnerWnd wnd, int line)
{
    m_core.Record("KilnerIsTextLine", wnd, {line});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? ZKilnerModelCore::Ops(*w).IsTextLine(line) : 0;
}

// The unnamed argument is neither used nor recorded. Null text is recorded as empty but handed on
// as null.
int ZKilnerModelText::KilnerInsertTextPara(KilnerWnd wnd, const char* text, int, int paraId, int repaint)
{
    m_core.Record("KilnerInsertTextPara", wnd, {paraId, repaint}, QByteArray(text ? text : ""));
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? ZKilnerModelCore::Ops(*w).InsertTextPara(text, paraId, repaint) : 0;
}
