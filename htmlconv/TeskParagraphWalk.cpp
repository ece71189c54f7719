/*
 * Writes a range of document lines as HTML by comparing each line's kind, list, form, frame and
 * table cell with those of the line written before it. Run makes a body pass, then a footnote pass
 * over the same range if the body met footnotes, and last a footer pass. Each Pass starts from
 * empty state, calls Line for every step and closes what is still open. Line closes what ended,
 * opens what begins and hands the characters to m_chars. The open-element flags in the context and
 * write state are shared with the other writers, so they must change together with the tags.
 */
#include "TeskParagraphWalk.h"

#include "KilnerEditState.h"
#include "TeskBlockWriter.h"
#include "TeskCharFormatWriter.h"
#include "TeskHtmlSink.h"
#include "TeskLibrary.h"
#include "TeskListWriter.h"
#include "TeskStyleFonts.h"
#include "TeskWriterHooks.h"

#include <algorithm>

namespace {

constexpr int PwPageBreakLine = 0x4;
constexpr int PwCellEndLine = 0x10;
constexpr int PwRowEndLine = 0x20;
constexpr int PwFootnoteParagraph = 0x10000;
constexpr int PwKeptWhenEmpty = 0xDE9000;
constexpr int PwParaAttrMask = int(0xFFF0BDC1u);
constexpr int PwHeaderParagraph = 0x1000;
constexpr int PwFooterParagraph = 0x2000;
constexpr int PwListParagraph = 0x8;
constexpr int PwBorderedParagraph = 0x30;
constexpr int PwAlignmentBits = 0x803;
constexpr int PwRuleObject = 0x100;
// The object attribute query's answer for no value. It is 0x270F, which contains the bit of
// PwRuleObject, so it has to be ruled out before that bit is tested.
constexpr int PwNotSet = 9999;
// Left indent that stands for one level of quoting.
constexpr int PwQuoteIndent = 520;

constexpr int PwBlockQuote = 1;
constexpr int PwAddress = 2;
constexpr int PwRule = 3;
constexpr int PwPre = 4;

constexpr int PwNoStylesFlag = 0x1000000;
constexpr int PwNoSpacingLinesFlag = 0x8;
constexpr int PwMarkedLinesFlag2 = 0x10000;
constexpr int PwNoFramesFlag2 = 0x2000;
constexpr int PwStyleWordEditorFlag8 = 0x100000;

// Levels count from 1 and the arrays from 0. Level 0, outside tables, shares index 0 with the
// outermost table, and levels deeper than the arrays share the last entry.
int PwTableIndex(int level)
{
    return std::clamp(level - 1, 0, TeskWriteTableLevels - 1);
}

IKilnerEditor* PwEditor()
{
    return TeskLibrary::Instance().Editor();
}

// What an empty paragraph holds: the form the escaping gives a non-breaking space.
const char* PwFiller(const TeskContext* context)
{
    return (context->flags & 0x2000000) ? "&#160;" : "&nbsp;";
}

bool PwIsOneOf(unsigned char c, std::initializer_list<unsigned char> set)
{
    return std::find(set.begin(), set.end(), c) != set.end();
}

} // namespace

TeskParagraphWalk::TeskParagraphWalk(TeskContext* context, HtmlWriteState& state,
                                     const TeskLinkSettings& links)
    : m_context(context), m_state(state), m_chars(context, state, links)
{
}

// Reports an error only if none is recorded yet, so the first cause is the one that stays. The 0
// lets callers return the call directly.
int TeskParagraphWalk::Fail(const char* message)
{
    if (m_context->lastErrorCode == 0)
        TeskLibrary::Instance().ReportError(m_context, message, 16);
    return 0;
}

// The box div encloses the paragraph element, so callers close the paragraph first.
int TeskParagraphWalk::CloseParaDiv()
{
    if (!m_state.boxDivOpen)
        return 1;
    m_state.boxDivOpen = 0;
    return TeskHtmlSink::PutHtmlTag(m_context, m_state, "div", false, true);
}

// For places outside the normal end of a paragraph, such as before a table, cell or header and at
// the end of a pass. It leaves the walk's containerOpen alone; CloseParagraphHere resets that too.
// If spacesAsNbsp is still set the paragraph counts as empty and gets a filler, so that browsers
// do not collapse it.
int TeskParagraphWalk::CloseParagraph(TeskContext* context, HtmlWriteState& state)
{
    if ((state.spacesAsNbsp && !TeskHtmlSink::PutHtmlRaw(context, state, PwFiller(context))) ||
        !TeskCharFormatWriter::CloseAllCharFormat(context, state) ||
        !TeskHtmlSink::PutHtmlTag(context, state, context->paraIsDiv ? "div" : "p", false, true))
        return 0;
    if (state.boxDivOpen) {
        state.boxDivOpen = 0;
        if (!TeskHtmlSink::PutHtmlTag(context, state, "div", false, true))
            return 0;
    }
    context->paraIsDiv = 0;
    context->paraOpen = 0;
    // The next paragraph counts as empty until something is written in it.
    state.spacesAsNbsp = 1;
    return 1;
}

// Looks back at the lines before the given one, so the first line of the document has nothing to
// fill. The result 1 also covers the case where no filler is needed; 0 is a failed write.
int TeskParagraphWalk::FillEmptyDivPara(int line)
{
    IKilnerEditor* editor = PwEditor();
    const KilnerWnd wnd = m_context->editorWnd;
    if (line <= 0 || editor->KilnerGetLineParam(wnd, line - 1, 3) != 1 ||
        !(editor->KilnerGetLineParam(wnd, line - 1, 1) & 0x1))
        return 1;
    if (line >= 3 && (editor->KilnerGetLineParam(wnd, line - 2, 1) & 0x80))
        return TeskHtmlSink::PutHtmlTag(m_context, m_state, "p", true, false) &&
               TeskHtmlSink::PutHtmlTag(m_context, m_state, "p", false, true);
    return TeskHtmlSink::PutHtmlRaw(m_context, m_state, PwFiller(m_context));
}

// Ends the paragraph from within Line. Filler, character formats, the paragraph element and the
// box div go out in that order, from the inside to the outside. Clearing containerOpen makes the
// next text start an element of its own.
int TeskParagraphWalk::CloseParagraphHere()
{
    if (m_state.spacesAsNbsp && !TeskHtmlSink::PutHtmlRaw(m_context, m_state, PwFiller(m_context)))
        return 0;
    if (!TeskCharFormatWriter::CloseAllCharFormat(m_context, m_state))
        return 0;
    if (m_context->paraIsDiv) {
        if (!FillEmptyDivPara(m_curLine) || !TeskHtmlSink::PutHtmlTag(m_context, m_state, "div", false, true))
            return 0;
    } else if (!TeskHtmlSink::PutHtmlTag(m_context, m_state, "p", false, true)) {
        return 0;
    }
    if (!CloseParaDiv())
        return 0;
    m_context->paraOpen = 0;
    m_walk.containerOpen = false;
    m_context->paraIsDiv = 0;
    m_state.spacesAsNbsp = 1;
    return 1;
}

// Each pass begins as if no line came before it. With the previous values at zero, the first line
// finds nothing to close and opens whatever it needs.
void TeskParagraphWalk::StartPass()
{
    m_walk = TeskWalkLine();
    m_walk.footnotesPresent = m_footnotesPresent;
    // True for the pass right after the body if footnotes were met. The footer pass comes once
    // m_footnotesDone is set, so it is not limited to footnote lines.
    m_walk.footnotePass = m_pass > 0 && m_footnotesPresent && !m_footnotesDone;
    m_pendingBreak = false;
    m_headerLevel = m_prevHeaderLevel = 0;
    m_blockKind = m_prevBlockKind = 0;
    m_openQuotes = 0;
    m_listType = m_prevListType = 0;
    m_listLevel = m_prevListLevel = 0;
    m_override = m_prevOverride = 0;
    m_listId = m_prevListId = 0;
    m_inForm = m_prevInForm = false;
    m_currentForm = 0;
    m_frameId = m_prevFrameId = 0;
    m_tableLevel = m_prevTableLevel = 0;
    m_now = Levels();
    m_prev = Levels();
    m_tableCentred = 0;
    m_state.spacesAsNbsp = 1;
    m_context->paraOpen = 0;
    m_chars.StartPass();
}

int TeskParagraphWalk::Separator()
{
    const char* element = m_context->paraIsDiv ? "div" : "p";
    return TeskHtmlSink::PutHtmlTag(m_context, m_state, element, true, false) &&
           TeskHtmlSink::PutHtmlRaw(m_context, m_state, "-------------------------") &&
           TeskHtmlSink::PutHtmlTag(m_context, m_state, element, false, true);
}

// The body pass also collects what the later passes need: whether there are footnotes, and the
// first and last line of the footer. It therefore has to run first. If a pass fails, the ones
// after it are not started.
int TeskParagraphWalk::Run(int startLine, int startColumn, int endLine, int endColumn)
{
    KilnerEditState record;
    PwEditor()->KilnerGetEditState(m_context->editorWnd, record.Data());
    m_lineCount = record.GetInt(KilnerEditState::LineCount);
    m_pass = 0;
    m_footnotesPresent = false;
    m_footnotesDone = false;
    m_footerStart = m_footerEnd = -1;
    m_inFooter = m_footerOver = m_footerWritten = false;
    m_inHeaderSection = m_headerSeen = false;

    if (!Pass(startLine, startColumn, endLine, endColumn))
        return 0;
    if (m_footnotesPresent) {
        ++m_pass;
        if (!Separator() || !Pass(startLine, startColumn, endLine, endColumn))
            return 0;
        // Must be set before the footer pass, because StartPass reads it. A separator goes before
        // the footer only when footnotes were written.
        m_footnotesDone = true;
        if (m_footerStart >= 0 && !Separator())
            return 0;
    }
    if (m_footerStart >= 0 && !m_footerWritten) {
        m_footerWritten = true;
        ++m_pass;
        // Every line of the footer is written whole (a mark that ends it is
        // not written); the pass ends past the document's last line, so
        // that its end closes what the footer opened and opens nothing.
        const int footerEnd = std::max(m_footerEnd, m_footerStart);
        if (!Pass(m_footerStart, 0, m_lineCount, -1, footerEnd))
            return 0;
    }
    return 1;
}

// The range stops before endLine: the step at endLine handles elements that end there but writes
// no characters. A lastLine of 0 or more cuts the pass short without losing that step.
int TeskParagraphWalk::Pass(int startLine, int startColumn, int endLine, int endColumn, int lastLine)
{
    StartPass();
    for (int line = startLine; line <= endLine; ++line) {
        if (lastLine >= 0 && line > lastLine && line < endLine)
            line = endLine;
        if (Line(line, startLine, startColumn, endLine, endColumn) < 0)
            return 0;
    }
    // The pass's end.
    if (m_chars.LinkOpen() && !m_chars.CloseLink())
        return 0;
    // What the characters left open is closed before the paragraph, which encloses it. Each flag
    // is cleared before its tag goes out.
    if (m_context->spanOpen) {
        m_context->spanOpen = 0;
        if (!TeskHtmlSink::PutHtmlTag(m_context, m_state, "span", false, false))
            return Fail("Span tag write error.");
    }
    if (m_context->fontOpen) {
        m_context->fontOpen = 0;
        if (!TeskHtmlSink::PutHtmlTag(m_context, m_state, "font", false, false))
            return Fail("Font tag write error.");
    }
    if (m_context->dirSpan) {
        m_context->dirSpan = 0;
        if (!TeskHtmlSink::PutHtmlTag(m_context, m_state, "span", false, false))
            return Fail("Flow Span tag write error.");
    }
    if (m_context->paraOpen && !CloseParagraph(m_context, m_state))
        return 0;
    return 1;
}

// Returns -1 on failure, 0 when the line was handled and 1 when it was passed over. The returns of
// 1 come before the current values move to the previous ones, so the next line is compared with
// the last one handled, not with a skipped one.
int TeskParagraphWalk::Line(int l, int startLine, int startColumn, int endLine, int endColumn)
{
    IKilnerEditor* editor = PwEditor();
    const KilnerWnd wnd = m_context->editorWnd;
    const bool endStep = l == endLine;
    // The end step may lie past the last line, where the editor must not be asked; zeros then
    // stand for the line's values, and open lists, forms and tables end.
    const bool pastEnd = l >= m_lineCount;

    // 1. Lines that are not written.
    if (!pastEnd) {
        // The break is remembered and written with the next line that is handled, after the
        // elements of the earlier text are closed.
        if (editor->KilnerTestLineFlags(wnd, l, PwPageBreakLine)) {
            m_pendingBreak = true;
            return 1;
        }
        const int lineFlags = editor->KilnerGetLineParam(wnd, l, 1);
        if (m_walk.footnotePass && !(lineFlags & PwFootnoteParagraph))
            return 1;
        // 0x34 joins the page break, cell end and row end bits, so a line that ends a cell or row
        // is not dropped by this test.
        if (editor->KilnerGetLineParam(wnd, l, 14) == 0 && !editor->KilnerTestLineFlags(wnd, l, 0x34) &&
            !(lineFlags & PwKeptWhenEmpty))
            return 1;
        if (!endStep && (m_context->flags2 & PwMarkedLinesFlag2) && editor->KilnerIsLineMarked(wnd, l))
            return 1;
        // This test and the one before it spare the end step, which has to close what earlier
        // lines opened.
        if (!endStep) {
            const int g = editor->KilnerGetParaAttr(wnd, l, 0, 8);
            if (!(g & PwParaAttrMask) && (g & 0x80000) && editor->KilnerGetLineParam(wnd, l, 3) == 1)
                return 1;
        }
    }

    // 3. The line's record.
    KilnerEditState record;
    // A fresh record stands in when there is no line to read, so the code below can use the record
    // without asking again.
    if (pastEnd || !editor->KilnerGetLineInfo(wnd, record.Data(), l))
        record = KilnerEditState();
    record.SetInt(KilnerEditState::CaretLine, l);
    const int charCount = record.GetInt(KilnerEditState::LineCharCount);
    const unsigned char first = static_cast<unsigned char>(record.Data()[KilnerEditState::LineText]);
    const int paraFlags = record.GetInt(KilnerEditState::LineParaFlags);
    // Capped to the number of levels the table arrays hold; text in deeper tables is written at
    // the last level.
    const int tableLevel = pastEnd ? 0 : std::min(editor->KilnerGetTableLevel(wnd, l), TeskWriteTableLevels);
    const bool rowEndLine = l > 0 && !pastEnd && editor->KilnerTestLineFlags(wnd, l, PwRowEndLine);
    const int lineFlags = pastEnd ? 0 : editor->KilnerGetLineParam(wnd, l, 1);
    const bool oneChar = charCount == 1;

    // 5-7. Page headers, footnotes and footers (the body pass).
    if (m_pass == 0 && !pastEnd) {
        // Inside the header section, a line holding one of these marks alone ends it. The mark
        // itself is then skipped further down.
        if (m_inHeaderSection && oneChar && PwIsOneOf(first, {25, 17, 2, 7}))
            m_inHeaderSection = false;
        // The first header section is written in place, at the point where it stands. Once
        // m_headerSeen is set, header lines outside an open section are passed over, so later
        // headers do not appear.
        if (paraFlags & PwHeaderParagraph) {
            if (!m_headerSeen && oneChar && first == editor->KilnerGetSpecialChar(wnd, 0, 11)) {
                m_inHeaderSection = true;
                m_headerSeen = true;
            } else if (!m_inHeaderSection) {
                return 1;
            }
        }
        if (!m_footnotesPresent && (lineFlags & PwFootnoteParagraph)) {
            m_footnotesPresent = true;
            m_walk.footnotesPresent = true;
        }
        // The body pass writes no footer line; it notes where the first footer begins and ends,
        // and Run writes it afterwards. Without an opening mark m_footerStart stays -1 and there
        // is no footer pass. Footers after the first are ignored.
        if (paraFlags & PwFooterParagraph) {
            if (m_footerOver)
                return 1;
            if (!m_inFooter) {
                if (oneChar && first == editor->KilnerGetSpecialChar(wnd, 0, 12)) {
                    m_inFooter = true;
                    m_footerStart = l;
                }
                m_footerEnd = l;
                return 1;
            }
            m_footerEnd = l;
            if (oneChar && PwIsOneOf(first, {26, 16, 3, 8})) {
                m_inFooter = false;
                m_footerOver = true;
            }
            return 1;
        }
        // A line that is not part of the footer ends it as well, even if no closing mark was seen.
        if (m_inFooter) {
            m_inFooter = false;
            m_footerOver = true;
        }
    }
    // Applies in every pass: the marks that open and close headers and footers are control
    // characters on a line of their own, not text.
    if ((paraFlags & (PwHeaderParagraph | PwFooterParagraph)) && oneChar &&
        PwIsOneOf(first, {17, 25, 16, 26, 2, 7, 3, 8}))
        return 1;

    // 2. The current values become the previous ones.
    m_curLine = l;
    m_prevHeaderLevel = m_headerLevel;
    m_prevListType = m_listType;
    m_prevListLevel = m_listLevel;
    m_prevListId = m_listId;
    m_prevOverride = m_override;
    m_prevInForm = m_inForm;
    m_prevFrameId = m_frameId;
    m_prevBlockKind = m_blockKind;
    m_prevTableLevel = m_tableLevel;
    // Copies the levels the previous line used. Entries of deeper levels are set up afresh below
    // when a line enters them.
    for (int i = 0; i <= PwTableIndex(m_prevTableLevel); ++i) {
        m_prev.rowId[i] = m_now.rowId[i];
        m_prev.cellId[i] = m_now.cellId[i];
    }
    m_tableLevel = tableLevel;
    // A table entered at a new depth must not inherit ids or open flags from an earlier table of
    // that depth, or its first cell could pass for one already open.
    for (int level = m_prevTableLevel + 1; level <= m_tableLevel; ++level) {
        const int i = PwTableIndex(level);
        if (level == 1 && m_prevTableLevel == 0)
            continue; // index 0 carries the outer table's ids
        m_prev.rowId[i] = m_prev.cellId[i] = m_now.rowId[i] = m_now.cellId[i] = 0;
        m_context->cellIsHeader[i] = m_context->rowOpen[i] = m_context->cellOpen[i] = 0;
    }

    // 8. Text frames.
    m_frameId = pastEnd ? 0 : editor->KilnerGetLineParam(wnd, l, 7);
    // The end step counts as outside a frame, so a frame still open is closed there.
    if (m_frameId == PwNotSet || endStep || (m_context->flags2 & PwNoFramesFlag2))
        m_frameId = 0;
    if (m_frameId > 0) {
        // An object that is a rule is not a frame; it is left to the rule step below.
        const int objectFlags = editor->KilnerGetObjectAttr(wnd, m_frameId, 12);
        if (objectFlags != PwNotSet && (objectFlags & PwRuleObject))
            m_frameId = 0;
    }

    // 9-14. The paragraph's kind.
    int styleWord = record.GetInt(KilnerEditState::LineStyleWord);
    // In this mode the style word counts only if the editor's flag allows it; with 0 the line has
    // no header, list type, block or form from it.
    if (m_context->oneShot && !(editor->KilnerSetFlags8(wnd, 1, 0) & PwStyleWordEditorFlag8))
        styleWord = 0;
    m_headerLevel = TeskStyleFonts::GetParaHeaderLevel(styleWord);
    m_listType = TeskStyleFonts::GetParaListType(styleWord);
    // The field holds the level from 1 (the first list level) on.
    m_listLevel = std::max(0, TeskStyleFonts::GetParaListLevel(styleWord) - 1);
    m_blockKind = TeskStyleFonts::GetParaMiscType(styleWord);
    bool term = styleWord & 0x4000;
    // Without styles, numbered and bulleted lists, quotes, rules and preformatted text survive.
    // Addresses and definition lists become plain text, while header levels are not affected.
    if (m_context->flags & PwNoStylesFlag) {
        if (m_listType != 1 && m_listType != 2)
            m_listType = 0;
        if (m_blockKind != PwBlockQuote && m_blockKind != PwRule && m_blockKind != PwPre)
            m_blockKind = 0;
        term = false;
    }
    // A paragraph mark alone in a bordered paragraph is written as a rule, but only if both line
    // bits are set.
    if (m_context->oneShot && oneChar && first == m_context->paraChar && (paraFlags & PwBorderedParagraph) &&
        (lineFlags & 0x200) && (lineFlags & 0x400))
        m_blockKind = PwRule;
    bool listItem = styleWord & 0x2000;
    m_override = 0;
    m_listId = 0;
    if (!rowEndLine && !endStep && (paraFlags & PwListParagraph)) {
        int bullet = 0, level = 0, overrideId = 0, listFlags = 0;
        if (editor->KilnerGetParaList(wnd, l, &bullet, &level, &overrideId, &listFlags)) {
            // The editor's own list replaces the type and level from the style word. The level is
            // clamped because it indexes the open-item flags.
            if (overrideId > 0) {
                m_override = overrideId;
                m_listType = bullet ? 2 : 1;
                m_listLevel = std::clamp(level, 0, HtmlWriteState::ListLevels - 1);
                editor->KilnerGetOverrideList(wnd, overrideId, &m_listId, nullptr);
                listItem = true;
            } else if (record.GetInt(KilnerEditState::LineFirstIndent) <= 0 && !(listFlags & 0x1)) {
                // A bullet or number without an override has no list id or level, so it counts as
                // a list of one level. A positive first indent or the flag bit keeps the line out
                // of this.
                m_listType = bullet ? 2 : 1;
                m_listLevel = 0;
                listItem = true;
            }
        }
    }
    if (rowEndLine) {
        m_listType = 0;
        m_listLevel = 0;
        listItem = false;
    }
    if (m_listType == 0)
        m_listLevel = 0;
    m_listLevel = std::min(m_listLevel, HtmlWriteState::ListLevels - 1);
    m_inForm = styleWord & 0x1000;

    // 15. The table cell and row of the line at its level.
    const int ti = PwTableIndex(m_tableLevel);
    bool newTable = false;
    // Outside tables both ids are 0, which the steps below read as no cell and no row.
    m_now.cellId[ti] = m_tableLevel > 0 ? record.GetInt(KilnerEditState::LineCellId) : 0;
    m_now.rowId[ti] = 0;
    if (m_now.cellId[ti] > 0) {
        KilnerCellInfo cell;
        if (editor->KilnerGetCellInfo(wnd, m_now.cellId[ti], &cell))
            m_now.rowId[ti] = cell.rowId;
        // An enclosing table opened for a deeper line has its row and cell
        // open already: they are this line's.
        if (m_prev.rowId[ti] < 0) {
            m_prev.rowId[ti] = m_now.rowId[ti];
            m_prev.cellId[ti] = m_now.cellId[ti];
        }
        // A different row at the same depth is either the next row or a new table. It is a new
        // table if there was no row before, if the row carries bit 0x8000, or if the editor says
        // that the two rows differ.
        if (m_now.rowId[ti] != m_prev.rowId[ti] && m_tableLevel == m_prevTableLevel) {
            KilnerRowInfo row;
            const int rowFlags = editor->KilnerGetRowInfo(wnd, -m_now.cellId[ti], &row) ? row.flags : 0;
            newTable = m_prev.rowId[ti] == 0 || (rowFlags & 0x8000);
            if (!newTable && m_prev.rowId[ti] > 0 &&
                editor->KilnerRowsDiffer(wnd, m_now.rowId[ti], m_prev.rowId[ti]))
                newTable = true;
        }
    }

    // 17. What ends here.
    const bool formStart = !m_prevInForm && m_inForm;
    const bool previousCellEnded = l > 0 && editor->KilnerTestLineFlags(wnd, l - 1, PwCellEndLine);
    const bool previousRowEnded = l > 0 && editor->KilnerTestLineFlags(wnd, l - 1, PwRowEndLine);
    // The list of the line before cannot go on. A new form, cell, table or frame ends it, as does
    // another list id or type. The same list and level with a different override also counts, so
    // the list is written as a new one.
    const bool listChanged =
        m_prevListType != 0 &&
        (m_listType != m_prevListType || formStart || previousCellEnded || newTable || previousRowEnded ||
         (m_listId == m_prevListId && m_listLevel == m_prevListLevel && m_override != m_prevOverride) ||
         m_frameId != m_prevFrameId || m_listId != m_prevListId);
    // A new item at the same type and level closes the one before. Going from level 0 to level 1
    // of the same list does not, so the deeper list nests inside the open item.
    const bool closeItem = (m_walk.atParaStart && m_listType && listItem && m_listType == m_prevListType &&
                            m_listLevel == m_prevListLevel) ||
                           listChanged;
    // Forces headers and blocks to close even if the next line has the same kind, because that
    // line starts a new one or stands in another container.
    const bool paragraphChange = (m_headerLevel != m_prevHeaderLevel && m_headerLevel != 0) ||
                                 (m_walk.atParaStart && m_prevHeaderLevel) || formStart ||
                                 previousCellEnded || closeItem;
    // An open paragraph ends when the next one starts, when a table begins, or when its list item
    // is closed, since it lies inside these.
    const bool closeParagraph =
        m_context->paraOpen &&
        (m_walk.atParaStart || (m_prev.rowId[ti] == 0 && m_now.rowId[ti] > 0) || closeItem);

    // 18-19.
    if ((closeParagraph || closeItem || previousCellEnded) && !m_chars.CloseLink())
        return -1;
    if (closeParagraph && !CloseParagraphHere())
        return -1;
    if (m_prevBlockKind == PwRule)
        m_walk.atParaStart = true;
    // 21. Headers.
    if (m_headerLevel != m_prevHeaderLevel || paragraphChange) {
        if (m_prevHeaderLevel && !TeskBlockWriter::WriteHeaderTag(m_context, m_state, m_prevHeaderLevel, 0,
                                                                  paraFlags & PwAlignmentBits, false))
            return -1;
        // Setting the previous level to 0 makes the opening step below see a change. Two level 2
        // headers in a row thus become two elements: the first is closed here, and 2 against 0
        // opens the second.
        if (m_prevHeaderLevel) {
            m_prevHeaderLevel = 0;
            m_state.paraStyle = 0;
            // The header held its text: a paragraph starting here needs an element of its own.
            m_walk.containerOpen = !m_walk.atParaStart;
        }
    }
    // 22. Blocks.
    const auto closeBlock = [&](const char* tag) {
        if (!TeskHtmlSink::PutHtmlTag(m_context, m_state, tag, false, true))
            return false;
        // With the previous kind cleared, the opening step writes the tag again if the new line
        // has the same kind of block.
        m_prevBlockKind = 0;
        m_state.paraStyle = 0;
        m_walk.containerOpen = !m_walk.atParaStart;
        return true;
    };
    // An indent of 1560 gives depth 3; indents below 520 still give one level, as the line is a
    // quote by its kind.
    const int quoteDepth = std::max(1, record.GetInt(KilnerEditState::LineLeftIndent) / PwQuoteIndent);
    // Paragraphs of one block kind that follow each other share the element. It closes when the
    // kind changes or something else, such as a new cell or list item, forces a break.
    if (m_prevBlockKind == PwAddress && (m_blockKind != PwAddress || paragraphChange) &&
        !closeBlock("address"))
        return -1;
    if (m_prevBlockKind == PwBlockQuote) {
        if (m_blockKind != PwBlockQuote || paragraphChange) {
            while (m_openQuotes > 0) {
                --m_openQuotes;
                if (!closeBlock("blockquote"))
                    return -1;
            }
        } else {
            // A quote that goes on at a smaller depth loses just the surplus: with three open and
            // a depth of 1, two are closed.
            while (m_openQuotes > quoteDepth) {
                --m_openQuotes;
                if (!closeBlock("blockquote"))
                    return -1;
                // closeBlock cleared the kind, but an outer quote is still open. Without this the
                // opening step would start counting from zero and open it again.
                m_prevBlockKind = PwBlockQuote;
            }
        }
    }
    if (m_prevBlockKind == PwPre && (m_blockKind != PwPre || paragraphChange)) {
        if (!closeBlock("pre"))
            return -1;
        // Line wrapping in the output was off while the pre element was open, because its line
        // breaks show.
        m_state.noWrap = 0;
    }
    // 23-24. Lists.
    if (closeItem && m_context->liOpen[m_prevListLevel] &&
        !TeskListWriter::CloseListItem(m_context, m_state, m_prevListLevel))
        return -1;
    if (m_prevListType && (m_walk.atParaStart || listChanged)) {
        // A restart closes the old lists completely instead of stepping down to the new level.
        // From level 3 to level 2 of the same list only the inner one ends, as 2 + 1 < 3 is false;
        // from 3 to 1 it is true and they are closed and opened afresh.
        const bool restart =
            m_frameId != m_prevFrameId || newTable || previousCellEnded || m_override != m_prevOverride ||
            m_listLevel + 1 < m_prevListLevel ||
            ((m_listType != m_prevListType || m_listId != m_prevListId) && m_listLevel <= m_prevListLevel);
        const int type = restart ? 0 : m_listType;
        const int level = restart ? 0 : m_listLevel;
        if (!TeskListWriter::CloseLists(m_context, m_state, m_prevListType, type, m_prevListLevel, level,
                                        m_listTags, m_prevListId, m_listId, m_prevOverride, m_override))
            return -1;
        if (restart) {
            // Tells the opening steps that no list is open, so they build the new one from its
            // first level.
            m_prevListLevel = 0;
            m_prevListType = 0;
        }
        if (m_listType) {
            m_walk.containerOpen = true;
        } else {
            // Text after the last list needs a paragraph element, even if the line is not the
            // start of one in the editor.
            m_walk.atParaStart = true;
            m_walk.containerOpen = false;
        }
    }
    // 25-27. Cells, rows and tables that end.
    for (int level = m_prevTableLevel; level > m_tableLevel; --level) {
        if (!TeskWriterHooks::TableClose(m_context, m_state, PwTableIndex(level)))
            return -1;
        // Tables left behind are closed from the innermost outward, and their entries are zeroed
        // so that nothing below takes a row or cell in them for open.
        const int i = PwTableIndex(level);
        m_prev.rowId[i] = m_prev.cellId[i] = 0;
        m_context->rowOpen[i] = m_context->cellOpen[i] = 0;
    }
    // The ends of cells and rows of a deeper table closed above belong to it.
    if (m_tableLevel > 0 && m_prevTableLevel == m_tableLevel) {
        if (previousCellEnded && m_context->cellOpen[ti]) {
            // The nesting sets the order here and in the next two blocks: paragraph first, then
            // cell, then row, then table.
            if (m_context->paraOpen && !CloseParagraph(m_context, m_state))
                return -1;
            if (!TeskWriterHooks::CellClose(m_context, m_state, ti))
                return -1;
        }
        if (previousRowEnded && m_context->rowOpen[ti]) {
            if (m_context->paraOpen && !CloseParagraph(m_context, m_state))
                return -1;
            if (m_context->cellOpen[ti] && !TeskWriterHooks::CellClose(m_context, m_state, ti))
                return -1;
            m_context->rowOpen[ti] = 0;
            if (!TeskHtmlSink::PutHtmlTag(m_context, m_state, "tr", false, true))
                return -1;
        }
        // The line stands at the same depth but in no row or in a new table, so the earlier table
        // is closed. The previous ids are zeroed, which lets the opening steps start the new
        // table, row and cell.
        if (m_prev.rowId[ti] > 0 && (m_now.rowId[ti] == 0 || newTable)) {
            if (m_context->paraOpen && !CloseParagraph(m_context, m_state))
                return -1;
            if (!TeskWriterHooks::TableClose(m_context, m_state, ti))
                return -1;
            m_context->rowOpen[ti] = m_context->cellOpen[ti] = 0;
            m_prev.rowId[ti] = 0;
            m_prev.cellId[ti] = 0;
            if (!newTable) {
                m_walk.atParaStart = true;
                m_walk.containerOpen = false;
            }
        }
    }
    if (m_prevTableLevel > 0 && m_tableLevel < m_prevTableLevel && m_tableLevel == 0) {
        m_walk.atParaStart = true;
        m_walk.containerOpen = false;
    }
    // 28. A form ends.
    if (m_prevInForm && !m_inForm) {
        // Pending output is flushed first, so the form's closing tag does not end up before text
        // that belongs to the form.
        if (!TeskHtmlSink::FlushHtmlLine(m_context, m_state) ||
            !TeskHtmlSink::PutHtmlTag(m_context, m_state, "form", false, true))
            return -1;
        m_walk.atParaStart = true;
        m_walk.containerOpen = true;
    }
    // 29. A text frame ends.
    if (m_prevFrameId > 0 && m_prevFrameId != m_frameId &&
        !TeskHtmlSink::PutHtmlTag(m_context, m_state, "div", false, true))
        return -1;
    // 30. A page break.
    if (m_pendingBreak) {
        // The break goes out in the body pass. The later passes meet break lines too, but drop
        // them here.
        if (m_pass == 0) {
            if (m_context->paraOpen && !CloseParagraph(m_context, m_state))
                return -1;
            if (!TeskHtmlSink::PutHtmlTag(m_context, m_state,
                                          "br clear='all' style='page-break-before:always' /", true, true))
                return -1;
            m_state.spacesAsNbsp = 0;
        }
        m_pendingBreak = false;
    }
    // The first line of the range needs an element even if it lies in the middle of an editor
    // paragraph.
    if (l == startLine)
        m_walk.atParaStart = true;
    bool headerOpened = false;

    // 32-37. What begins here.
    if (m_frameId > 0 && m_frameId != m_prevFrameId &&
        !TeskWriterHooks::TextFrameStart(m_context, m_state, l, m_frameId))
        return -1;
    if (formStart && !TeskWriterHooks::FormStart(m_context, m_state, l, endLine, &m_currentForm,
                                                 record.GetInt(KilnerEditState::ParaId)))
        return -1;
    // When the depth grows by more than one, the tables in between have no line of their own. From
    // depth 0 to 3, NestedTables opens levels 1 and 2, and the code below opens level 3.
    if (m_tableLevel > m_prevTableLevel + 1) {
        if (!TeskWriterHooks::NestedTables(m_context, m_state, l, m_prevTableLevel, m_tableLevel - 1,
                                           &m_tableCentred))
            return -1;
        // Their rows and cells are open, not yet known by id.
        for (int level = m_prevTableLevel + 1; level < m_tableLevel; ++level) {
            // The mark -1 stays until a line at that level arrives; its real ids are then filled
            // in, and the open row and cell are used instead of being opened again.
            m_now.rowId[PwTableIndex(level)] = -1;
            m_now.cellId[PwTableIndex(level)] = -1;
        }
    }
    if (m_tableLevel > 0) {
        // A table opens at the first row of a depth. Zeroing the previous ids makes the row and
        // cell steps below treat theirs as new.
        if ((m_prev.rowId[ti] == 0 || m_tableLevel > m_prevTableLevel) && m_now.rowId[ti] > 0) {
            if (m_context->paraOpen && !CloseParagraph(m_context, m_state))
                return -1;
            if (!TeskWriterHooks::TableOpen(m_context, m_state, m_now.cellId[ti], &m_tableCentred, ti))
                return -1;
            m_prev.rowId[ti] = 0;
            m_prev.cellId[ti] = 0;
        }
        // Within a table that goes on, a changed row id ends the old row, with its paragraph and
        // cell if these are still open, before the new one starts.
        if (m_now.rowId[ti] > 0 && m_now.rowId[ti] != m_prev.rowId[ti]) {
            if (m_context->paraOpen && !CloseParagraph(m_context, m_state))
                return -1;
            if (m_context->cellOpen[ti] && !TeskWriterHooks::CellClose(m_context, m_state, ti))
                return -1;
            if (m_context->rowOpen[ti] && !TeskHtmlSink::PutHtmlTag(m_context, m_state, "tr", false, true))
                return -1;
            m_context->rowOpen[ti] = m_context->cellOpen[ti] = 0;
            if (!TeskHtmlSink::PutHtmlTag(m_context, m_state, "tr", true, true))
                return -1;
            m_context->rowOpen[ti] = 1;
        }
        // A row's end mark stands after its last cell and opens none.
        m_walk.plainCellOpened = false;
        // A cell opens when the id changes, and also when the id is the same but the cell was
        // closed in the meantime.
        if (m_now.cellId[ti] > 0 && !rowEndLine &&
            (m_now.cellId[ti] != m_prev.cellId[ti] || !m_context->cellOpen[ti])) {
            if (m_context->paraOpen && !CloseParagraph(m_context, m_state))
                return -1;
            if (m_context->cellOpen[ti] && !TeskWriterHooks::CellClose(m_context, m_state, ti))
                return -1;
            int containerOpen = 0;
            int cellAlign = 0;
            const bool plain = !m_listType && !m_blockKind && !m_headerLevel;
            if (!TeskWriterHooks::CellOpen(m_context, m_state, l, m_now.cellId[ti], record.Data(), paraFlags,
                                           &containerOpen, ti, plain, &cellAlign))
                return -1;
            m_walk.plainCellOpened = plain;
            m_walk.containerOpen = containerOpen != 0;
            // The first text in a cell starts a paragraph; containerOpen tells whether the cell
            // itself may hold it without another element.
            m_walk.atParaStart = true;
        }
    }
    // 38-39. Lists and items.
    if ((m_walk.atParaStart || m_walk.lineContinues || !m_prevListType || m_listId != m_prevListId ||
         m_override != m_prevOverride) &&
        m_listType) {
        // Opens the levels missing between the previous list position and this one. The tag
        // records in m_listTags are the ones CloseLists was given above.
        int opened = 0;
        if (!TeskListWriter::OpenLists(m_context, m_state, m_prevListType, m_listType, m_prevListLevel,
                                       m_listLevel, m_listTags, &opened, l, m_prevListId, m_listId,
                                       m_prevOverride, m_override, record.Data()))
            return -1;
        if (opened)
            m_walk.containerOpen = true;
    }
    if ((m_walk.atParaStart || m_walk.lineContinues || !m_prevListType) && m_listType && listItem) {
        if (m_context->liOpen[m_listLevel] && !TeskListWriter::CloseListItem(m_context, m_state, m_listLevel))
            return -1;
        if (!TeskHtmlSink::FlushHtmlLine(m_context, m_state))
            return -1;
        // Definition entries do not set liOpen, so the item closing steps pass them over.
        if (m_listType == 5) {
            if (!TeskHtmlSink::PutHtmlTag(m_context, m_state, term ? "dt" : "dd", true, false))
                return -1;
        } else {
            if (!TeskListWriter::WriteListItem(m_context, m_state, l, m_listLevel, record.Data()))
                return -1;
            m_context->liOpen[m_listLevel] = 1;
        }
        m_walk.containerOpen = true;
    }
    // 40. Blocks that begin.
    if (m_blockKind == PwAddress && m_prevBlockKind != PwAddress) {
        // The paraStyle numbers 8, 9 and 12 for address, quote and preformatted text are the same
        // entries of the style font table that are picked near the end of this method.
        if (!TeskHtmlSink::PutHtmlTag(m_context, m_state, "address", true, false))
            return -1;
        m_state.paraStyle = 8;
    }
    if (m_blockKind == PwBlockQuote) {
        // A quote that goes on opens just the missing levels: with one open and a depth of 3, two
        // tags are written. After another kind of block it starts from none.
        const int from = m_prevBlockKind == PwBlockQuote ? m_openQuotes : 0;
        for (int q = from; q < quoteDepth; ++q) {
            if (!TeskHtmlSink::PutHtmlTag(m_context, m_state, "blockquote", true, false))
                return -1;
        }
        m_openQuotes = std::max(m_openQuotes, quoteDepth);
        m_state.paraStyle = 9;
    }
    if (m_blockKind == PwPre && m_prevBlockKind != PwPre) {
        if (!TeskHtmlSink::PutHtmlTag(m_context, m_state, "pre", true, false))
            return -1;
        m_state.noWrap = 1;
        m_state.paraStyle = 12;
    }
    // 41. A header begins.
    if (m_headerLevel > 0 && m_headerLevel != m_prevHeaderLevel) {
        // A header cannot stand inside a p element, so a paragraph still open is closed first.
        if (m_context->paraOpen && !CloseParagraph(m_context, m_state))
            return -1;
        if (!TeskBlockWriter::WriteHeaderTag(m_context, m_state, 0, m_headerLevel,
                                             paraFlags & PwAlignmentBits, true))
            return -1;
        // The header's tag was given the alignment, so the paragraph step need not open an element
        // just to carry it.
        headerOpened = true;
        m_walk.containerOpen = true;
        m_state.paraStyle = m_headerLevel;
    }
    if (m_headerLevel == 0 && m_blockKind == 0)
        m_state.paraStyle = 0;
    // 42.
    if (endStep)
        return 0;

    // 43. Rules.
    bool rule = m_blockKind == PwRule;
    // A rule is found in three ways: by the paragraph's kind, by a bordered line of one character
    // with both line bits set, or by an object marked as a rule.
    if (!rule && (paraFlags & PwBorderedParagraph) && !rowEndLine && oneChar) {
        int flags = 0;
        editor->KilnerGetLineFlags(wnd, l, nullptr, nullptr, &flags);
        rule = (flags & 0x200) && (flags & 0x400);
    }
    const int objectId = record.GetInt(KilnerEditState::LineObjectId);
    if (!rule && objectId > 0) {
        // The marked object must also be less than 60 in both measured attributes, whatever their
        // sign; a larger one is not written as a rule.
        const int objectFlags = editor->KilnerGetObjectAttr(wnd, objectId, 12);
        rule = objectFlags != PwNotSet && (objectFlags & PwRuleObject) &&
               std::abs(editor->KilnerGetObjectAttr(wnd, objectId, 8)) < 60 &&
               std::abs(editor->KilnerGetObjectAttr(wnd, objectId, 19)) < 60;
    }
    if (rule) {
        if (m_context->paraOpen && !CloseParagraph(m_context, m_state))
            return -1;
        if (!TeskBlockWriter::WriteRule(m_context, m_state, paraFlags,
                                        record.GetInt(KilnerEditState::LineLeftIndent),
                                        record.GetInt(KilnerEditState::LineRightIndent),
                                        record.GetInt(KilnerEditState::LineRuleThickness), 0,
                                        record.GetInt(KilnerEditState::LineAuxId), record.Data(), 0))
            return -1;
        // The rule is the line's whole paragraph: the next line starts another.
        m_walk.atParaStart = true;
        m_walk.containerOpen = false;
        return 0;
    }

    // 44. A paragraph begins.
    if (m_walk.atParaStart && !rowEndLine) {
        const bool onlyBreak = oneChar && first == KilnerLineBreak;
        // A cell's or row's end mark alone is no paragraph.
        const bool onlyEndMark = oneChar && (first == KilnerCellEnd || first == KilnerRowEnd);
        const bool noSpacing =
            !record.GetInt(KilnerEditState::SpaceBefore) && !record.GetInt(KilnerEditState::SpaceAfter);
        // A line break alone opens a paragraph only if the flag allows it and the line has no
        // spacing before or after.
        if (!onlyEndMark && (!onlyBreak || (!(m_context->flags & PwNoSpacingLinesFlag) && noSpacing))) {
            // A paragraph element is written for an alignment that no header carries yet, or when
            // no container is open. Unaligned text that starts a list item goes straight into the
            // item.
            if (((paraFlags & PwAlignmentBits) && !headerOpened) || !m_walk.containerOpen) {
                if (!TeskBlockWriter::WriteParaStart(m_context, m_state, record.Data()))
                    return -1;
                m_context->paraOpen = 1;
            }
            m_walk.containerOpen = true;
        }
    }

    // 45. The style's defaults for the characters.
    const TeskStyleFont* styles = m_context->styleFonts;
    // These bits and colors describe what the surrounding element already gives the text, as the
    // defaults for writing its characters.
    m_state.paraStyleBits = term ? 2 : 0;
    int styleEntry = 0;
    if (m_headerLevel >= 1 && m_headerLevel <= 7)
        styleEntry = m_headerLevel;
    else if (m_blockKind == PwAddress)
        styleEntry = 8;
    else if (m_blockKind == PwBlockQuote)
        styleEntry = 9;
    else if (m_blockKind == PwPre)
        styleEntry = 12;
    if (styleEntry)
        m_state.paraStyleBits |= styles[styleEntry].style;
    // Body text values are the base. A header replaces both colors, while address, quote and
    // preformatted text replace the text color and keep the body background.
    m_state.styleTextColor = styles[0].text;
    m_state.styleBkColor = styles[0].background;
    if (m_headerLevel >= 1 && m_headerLevel <= 7) {
        m_state.styleTextColor = styles[m_headerLevel].text;
        m_state.styleBkColor = styles[m_headerLevel].background;
    } else if (styleEntry) {
        m_state.styleTextColor = styles[styleEntry].text;
    }

    // 46. The characters.
    m_walk.blockKind = m_blockKind;
    // -1 tells the character writer that the line is outside any table, which index 0 could not
    // do.
    m_walk.tableIndex = m_tableLevel > 0 ? ti : -1;
    const int fromColumn = l == startLine ? startColumn : 0;
    int count = charCount;
    if (l == endLine - 1 && endColumn >= 0)
        count = std::min(count, endColumn);
    return m_chars.WriteLine(l, fromColumn, count, m_walk) ? 0 : -1;
}
