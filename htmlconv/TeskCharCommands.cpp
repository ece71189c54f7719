/*
 * Applies character elements, font sizes and the document colours to the text in the editor. The
 * two text commands read the selection through ReadRange, fetch each line's characters and font
 * ids, and replace each font id with one from TeskStyleFonts::GetStyleFont. KeptBits decides what
 * survives of the old font and whether it may change at all. A line is written back only when one
 * of its ids changed. The colour commands work on the whole document and keep the context's copy
 * in step with the editor.
 */
#include "TeskCharCommands.h"

#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskEditDialogs.h"
#include "TeskLibrary.h"
#include "TeskParagraphCommands.h"
#include "TeskStyleFonts.h"

#include <QHash>

#include <vector>

namespace {

IKilnerEditor* CharEditor()
{
    return TeskLibrary::Instance().Editor();
}

// Either of the two bits is enough to exclude a character from formatting.
constexpr int HiddenOrPicture = 0xC0;
// HTML size codes above this are absolute, so 103 is size 3; lower codes count as relative ones.
constexpr int AbsoluteSizeBase = 100;

// The font facts the commands read once per run of equal fonts.
struct RunFont
{
    int style = 0;
    int auxiliaryId = 0;
    KilnerColor text = 0;
    KilnerColor background = 0xFFFFFF;
    char typeface[32] = {};
    int points = 0;
    int htmlCode = 0;
};

RunFont ReadRunFont(IKilnerEditor* editor, KilnerWnd wnd, int font)
{
    RunFont f;
    editor->FontStyleOf(wnd, font, &f.style, &f.auxiliaryId);
    editor->KilnerGetFontColors(wnd, font, &f.text, &f.background);
    editor->KilnerGetFontInfo(wnd, font, f.typeface, &f.points);
    f.htmlCode = editor->KilnerGetFontHtmlSize(wnd, font);
    return f;
}

} // namespace

// Gives the selection in document order, or the caret as an empty range when nothing is selected.
// False when the editor can't fill its state, in which case the range must not be used.
bool TeskCharCommands::ReadRange(KilnerWnd wnd, Range* range)
{
    KilnerEditState state;
    if (!CharEditor()->KilnerGetEditState(wnd, state.Data()))
        return false;
    range->kind = state.GetInt(KilnerEditState::SelectionKind);
    int lineA = state.GetInt(KilnerEditState::SelectionStartLine);
    int columnA = state.GetInt(KilnerEditState::SelectionStartColumn);
    int lineB = state.GetInt(KilnerEditState::SelectionEndLine);
    int columnB = state.GetInt(KilnerEditState::SelectionEndColumn);
    if (range->kind == 0) {
        lineA = lineB = state.GetInt(KilnerEditState::CaretLine);
        columnA = columnB = state.GetInt(KilnerEditState::CaretColumn);
    }
    if (lineB < lineA || (lineB == lineA && columnB < columnA)) {
        std::swap(lineA, lineB);
        std::swap(columnA, columnB);
    }
    range->startLine = lineA;
    range->startColumn = columnA;
    range->endLine = lineB;
    range->endColumn = columnB;
    return true;
}

// The outputs are set only when the answer is true. The auxiliary id tells which element the font
// belongs to, and with it which style bits come from the element and which were added by the user.
bool TeskCharCommands::KeptBits(TeskContext* context, int style, int auxiliaryId, int* bits,
                                KilnerColor* textColor)
{
    if (style & HiddenOrPicture)
        return false;
    // Link text takes the context's link style and colour instead of its own bits.
    if (auxiliaryId >= 20 && auxiliaryId < 40) {
        *bits = context->linkStyle | TeskStyleFonts::HyperlinkStyle;
        *textColor = context->linkColor;
    } else if (auxiliaryId < 60) {
        // Ids 40 to 59 stand for the same elements as 0 to 19, so 45 looks at style font 5, and a
        // negative id falls back to entry 0. Bits the element itself supplies are taken out, since
        // the new element brings its own: bold italic text in a bold element keeps only italic.
        const int own = auxiliaryId >= 40 ? auxiliaryId - 40 : qMax(0, auxiliaryId);
        *bits = style & ~context->styleFonts[own].style;
        *textColor = 0;
    } else {
        *bits = 0;
        *textColor = 0;
    }
    return true;
}

// Works on a text selection (kind 2) and answers 0 for any other. The element range is checked
// before character editing begins.
int TeskCharCommands::SetMiscCharType(TeskContext* context, KilnerWnd wnd, int element, int repaint)
{
    IKilnerEditor* editor = CharEditor();
    if (!editor || (element != 0 && (element < FirstCharElement || element > LastCharElement)))
        return 0;
    editor->KilnerBeginCharEdit(wnd);
    Range range;
    if (!ReadRange(wnd, &range) || range.kind != 2)
        return 0;
    const KilnerWnd editorWnd = context->editorWnd;
    for (int line = range.startLine; line <= range.endLine; ++line) {
        KilnerParaAttributes a;
        if (!editor->KilnerGetParaAttribs(editorWnd, line, &a))
            continue;
        // With element 0 the target follows each line's own paragraph, so a selection over a
        // heading and body text gives each its own element.
        const int target = element ? element : TeskParagraphCommands::ElementOfFlags(a.paraFlags);
        // Two-byte font ids: a document may hold more than 256 fonts.
        const int count = editor->KilnerGetLineText(editorWnd, line, nullptr, nullptr);
        if (count <= 0)
            continue;
        // One byte more than the count leaves room for a terminator; the font ids need none.
        std::vector<char> text(static_cast<size_t>(count) + 1);
        std::vector<std::uint16_t> fonts(static_cast<size_t>(count));
        editor->KilnerGetLineText(editorWnd, line, text.data(), fonts.data());
        // Only the first and last lines are cut by the selection's columns. The end column is
        // exclusive and limited to the line's length, so the loop can't run past the buffers.
        const int from = line == range.startLine ? range.startColumn : 0;
        const int to = line == range.endLine ? qMin(range.endColumn, count) : count;
        // The table must start afresh on each line because the target element may differ from line
        // to line.
        QHash<int, int> made; // old font -> new font, one lookup per run
        bool changed = false;
        for (int i = qMax(0, from); i < to; ++i) {
            // An object's place in the text is skipped, so its font value goes back as it was
            // read.
            if (static_cast<unsigned char>(text[size_t(i)]) == KilnerObject)
                continue;
            const int font = fonts[size_t(i)];
            auto found = made.constFind(font);
            if (found == made.constEnd()) {
                const RunFont f = ReadRunFont(editor, editorWnd, font);
                int bits = 0;
                KilnerColor textColor = 0;
                // Hidden text and pictures keep this value, and it is cached like the others, so
                // their font is examined once per line.
                int newFont = font;
                // The point size and HTML size are both handed on, so changing the element leaves
                // the run's size information in place. The text colour comes from KeptBits and the
                // background is set to white.
                if (KeptBits(context, f.style, f.auxiliaryId, &bits, &textColor))
                    newFont = TeskStyleFonts::GetStyleFont(context, target, bits, textColor, 0xFFFFFF,
                                                           f.auxiliaryId >= 20 ? 1 : 0, f.htmlCode, f.points,
                                                           f.typeface, context->charSet, 0);
                found = made.insert(font, newFont);
            }
            // Ids are compared in the 16 bits in which the line stores them.
            if (fonts[size_t(i)] != std::uint16_t(*found)) {
                fonts[size_t(i)] = std::uint16_t(*found);
                changed = true;
            }
        }
        if (changed)
            editor->KilnerSetLineText(editorWnd, line, text.data(), fonts.data());
    }
    if (repaint)
        editor->KilnerRepaint(wnd, 0);
    return 1;
}

// Relative sizes are steps from the base size and absolute ones are 1 to 7. Answers 0 when the
// dialog is not confirmed or the selection is of another kind, 1 otherwise, even when no character
// changed.
int TeskCharCommands::SetFontSize(TeskContext* context, KilnerWnd wnd, int size, int relative, int repaint)
{
    IKilnerEditor* editor = CharEditor();
    if (!editor)
        return 0;
    if (size == 0 || size < -7 || size > 7) {
        int caretRelative = 0;
        // The exchange carries values both ways: the caret's present size goes in as the dialog's
        // start, and the choice is read back from the same two fields.
        TeskDialogExchange& exchange = TeskEditDialogs::Exchange(context);
        exchange.param1 = GetFontSize(context, wnd, &caretRelative);
        exchange.param2 = caretRelative;
        if (TeskEditDialogs::Run(context, TeskEditDialogs::FontSizeParam, 0) <= 0)
            return 0;
        size = exchange.param1;
        relative = exchange.param2;
    }
    // The limits are applied after the dialog so that they also hold for a size chosen there.
    if (size > 7)
        size = 7;
    int absoluteCode = 0;
    if (relative) {
        if (size < -7)
            size = -7;
        // A relative step of 0 changes nothing, so this ends before an edit is begun.
        if (size == 0)
            return 1;
    } else {
        if (size < 1)
            size = 1;
        absoluteCode = size + AbsoluteSizeBase;
    }
    editor->KilnerBeginCharEdit(wnd);
    Range range;
    if (!ReadRange(wnd, &range) || (range.kind != 0 && range.kind != 2))
        return 0;
    const KilnerWnd editorWnd = context->editorWnd;
    // Maps one font to its counterpart with the new size, or returns it unchanged for hidden text
    // and pictures. Unlike SetMiscCharType it carries over the run's own text and background
    // colours and ignores the colour KeptBits offers.
    const auto newFontFor = [&](int font, int element) {
        const RunFont f = ReadRunFont(editor, editorWnd, font);
        int bits = 0;
        KilnerColor ignored = 0;
        if (!KeptBits(context, f.style, f.auxiliaryId, &bits, &ignored))
            return font;
        int code = absoluteCode;
        if (relative) {
            // An absolute size is the base of its own step, any other run starts from the
            // document's base size. A step of 2 on code 104 gives 6; a step of 5 would give 9 and
            // is held at 7.
            const int base =
                f.htmlCode > AbsoluteSizeBase ? f.htmlCode - AbsoluteSizeBase : context->baseFontSize;
            code = qBound(1, base + size, 7);
        }
        // The point size is passed as 0, so the run's old one is not carried into the new font.
        return TeskStyleFonts::GetStyleFont(context, element, bits, f.text, f.background,
                                            f.auxiliaryId >= 20 ? 1 : 0, code, 0, f.typeface,
                                            context->charSet, 0);
    };
    bool changedSelection = false;
    for (int line = range.startLine; line <= range.endLine; ++line) {
        KilnerParaAttributes a;
        if (!editor->KilnerGetParaAttribs(editorWnd, line, &a))
            continue;
        const int element = TeskParagraphCommands::ElementOfFlags(a.paraFlags);
        // Without a selection only the caret's font changes, which leaves the existing characters
        // alone. The range is then the caret's line alone, read here for its element.
        if (range.kind == 0) {
            editor->KilnerSetCaretFont(editorWnd, newFontFor(editor->KilnerGetCaretFont(editorWnd), element));
            break;
        }
        const int count = editor->KilnerGetLineText(editorWnd, line, nullptr, nullptr);
        if (count <= 0)
            continue;
        std::vector<char> text(static_cast<size_t>(count) + 1);
        std::vector<std::uint16_t> fonts(static_cast<size_t>(count));
        editor->KilnerGetLineText(editorWnd, line, text.data(), fonts.data());
        const int from = line == range.startLine ? range.startColumn : 0;
        const int to = line == range.endLine ? qMin(range.endColumn, count) : count;
        QHash<int, int> made;
        bool changed = false;
        for (int i = qMax(0, from); i < to; ++i) {
            if (static_cast<unsigned char>(text[size_t(i)]) == KilnerObject)
                continue;
            const int font = fonts[size_t(i)];
            auto found = made.constFind(font);
            if (found == made.constEnd())
                found = made.insert(font, newFontFor(font, element));
            if (fonts[size_t(i)] != std::uint16_t(*found)) {
                fonts[size_t(i)] = std::uint16_t(*found);
                changed = true;
            }
        }
        if (changed) {
            editor->KilnerSetLineText(editorWnd, line, text.data(), fonts.data());
            changedSelection = true;
        }
    }
    // Changing the caret's font doesn't set the flag, so that case causes no repaint.
    if (changedSelection && repaint)
        editor->KilnerRepaint(wnd, 0);
    return 1;
}

// Code 105 gives 5, absolute; code -2 gives -2, relative. Code 0, or no editor, gives the usual
// HTML size 3 as an absolute one.
int TeskCharCommands::GetFontSize(TeskContext* context, KilnerWnd wnd, int* relative)
{
    (void)context;
    IKilnerEditor* editor = CharEditor();
    const int code = editor ? editor->KilnerGetFontHtmlSize(wnd, editor->KilnerGetCaretFont(wnd)) : 0;
    int size = 3;
    int isRelative = 0;
    if (code > AbsoluteSizeBase) {
        size = code - AbsoluteSizeBase;
    } else if (code != 0) {
        isRelative = 1;
        size = code < -7 ? -7 : code;
    }
    // This upper limit serves both branches, so 109 gives 7.
    if (size > 7)
        size = 7;
    if (relative)
        *relative = isRelative;
    return size;
}

// With useColor 0 the document goes back to its default background. The wanted colour is recorded
// even without an editor, while bkColor follows only once the editor has been given the colour.
int TeskCharCommands::SetNewBkColor(TeskContext* context, KilnerWnd wnd, KilnerColor color, int useColor)
{
    IKilnerEditor* editor = CharEditor();
    context->pendingBkColor = useColor ? color : context->defaultBkColor;
    if (context->pendingBkColor != context->bkColor && editor) {
        editor->KilnerSetBackgroundColor(wnd, context->pendingBkColor);
        context->bkColor = context->pendingBkColor;
        editor->KilnerRepaint(wnd, 0);
    }
    // Worked out from the result, so choosing the default colour explicitly also counts as not
    // set.
    context->bkColorSet = context->bkColor != context->defaultBkColor ? 1 : 0;
    return 1;
}

// The flag is raised only by a real change; setting the colour already in use leaves it as it was.
int TeskCharCommands::SetNewTextColor(TeskContext* context, KilnerWnd wnd, KilnerColor color)
{
    IKilnerEditor* editor = CharEditor();
    if (color != context->textColor && editor) {
        editor->KilnerSetTextColor(wnd, color, 1);
        context->textColor = color;
        context->textColorSet = 1;
    }
    return 1;
}
