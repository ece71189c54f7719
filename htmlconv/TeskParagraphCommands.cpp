/*
 * Turns the paragraphs at the caret or selection into another kind by reading each line's
 * paragraph attributes from the editor, changing them and giving the line a newly created
 * paragraph id. GetParaRange picks the lines, and GetDefaultParaSpacing the spacing that goes with
 * the new flags. The plain, header and block commands check their argument and share
 * ParagraphLoop; lists have a loop of their own, since they also need a list, an override and a
 * level in the editor. Headers and blocks then have their characters' fonts mapped by
 * RestyleParaChars. Nothing is kept here between calls: the state lives in the context and the
 * editor.
 */
#include "TeskParagraphCommands.h"

#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskLibrary.h"
#include "TeskStyleFonts.h"

#include <QByteArray>
#include <QHash>
#include <QPair>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

IKilnerEditor* ParaEditor()
{
    return TeskLibrary::Instance().Editor();
}

// Either bit is enough: the line that closes the document closes its last paragraph too.
bool EndsParagraphFlags(int flags)
{
    return (flags & (TeskParagraphCommands::EndsParagraphLine | TeskParagraphCommands::EndsDocumentLine)) !=
           0;
}

// The term bit counts only together with the definition list type; left over on another kind of
// paragraph it means nothing.
bool IsDefinitionTerm(int flags)
{
    return TeskStyleFonts::GetParaListType(flags) == TeskParagraphCommands::DefinitionListType &&
           (flags & TeskParagraphCommands::DefinitionTermFlag);
}

} // namespace

// The result indexes context->styleFonts. A header level wins over the misc type, so flags that
// carry both give the header's element. Rules have no element of their own and fall to 0.
int TeskParagraphCommands::ElementOfFlags(int paraFlags)
{
    const int header = TeskStyleFonts::GetParaHeaderLevel(paraFlags);
    if (header >= 1 && header <= 7)
        return header;
    switch (TeskStyleFonts::GetParaMiscType(paraFlags)) {
    case AddressMiscType:
        return 8;
    case BlockQuoteMiscType:
        return 9;
    case PreformattedMiscType:
        return 12;
    default:
        return 0;
    }
}

int TeskParagraphCommands::GetParaRange(TeskContext* context, int line, int* first, int* last)
{
    IKilnerEditor* editor = ParaEditor();
    if (!context || !editor)
        return 0;
    const KilnerWnd wnd = context->editorWnd;
    int from = line;
    int to = line;
    // A negative line asks for the caret or selection; any other value is taken as it is and
    // widened to its whole paragraph below.
    if (line < 0) {
        KilnerEditState state;
        if (!editor->KilnerGetEditState(wnd, state.Data()))
            return 0;
        if (state.GetInt(KilnerEditState::SelectionKind) == 0) {
            from = to = state.GetInt(KilnerEditState::CaretLine);
        } else {
            const int lineA = state.GetInt(KilnerEditState::SelectionStartLine);
            const int lineB = state.GetInt(KilnerEditState::SelectionEndLine);
            const int columnB = state.GetInt(KilnerEditState::SelectionEndColumn);
            if (lineB < lineA) {
                from = lineB;
                to = lineA;
            } else {
                from = lineA;
                to = lineB;
                // A selection ending at the very start of a line does not take it.
                if (to > from && columnB == 0)
                    --to;
            }
        }
    }
    if (from < 0)
        return 0;
    int flags = 0;
    int start = 0;
    for (int l = from - 1; l >= 0; --l) {
        if (!editor->KilnerGetLineFlags(wnd, l, nullptr, nullptr, &flags))
            return 0;
        if (EndsParagraphFlags(flags)) {
            start = l + 1;
            break;
        }
    }
    // The search starts at the last line itself, which may already end its paragraph. It has no
    // upper bound of its own: it stops at an end flag or when the editor refuses the line, and in
    // the second case first and last stay unwritten.
    for (int l = to;; ++l) {
        if (!editor->KilnerGetLineFlags(wnd, l, nullptr, nullptr, &flags))
            return 0;
        if (EndsParagraphFlags(flags)) {
            if (first)
                *first = start;
            if (last)
                *last = l;
            return 1;
        }
    }
}

// When this returns 0 the outputs are not touched, so a caller that ignores the result keeps the
// spacing it had. The flags are passed in rather than read from the line, because callers ask
// before the new flags are in the editor.
int TeskParagraphCommands::GetDefaultParaSpacing(TeskContext* context, int line, int paraFlags, int* before,
                                                 int* after)
{
    IKilnerEditor* editor = ParaEditor();
    int cellId = 0;
    int lineFlags = 0;
    if (!context || !editor || !editor->KilnerGetLineFlags(context->editorWnd, line, nullptr, &cellId, &lineFlags))
        return 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    const int misc = TeskStyleFonts::GetParaMiscType(paraFlags);
    // Default spacing is for paragraphs outside table cells and lists that are neither
    // preformatted nor an address; the others get 0 and 0. One of the two bits in NoSpacingLines
    // is enough to rule a line out.
    if (cellId == 0 && !(lineFlags & NoSpacingLines) && TeskStyleFonts::GetParaListType(paraFlags) == 0 &&
        misc != PreformattedMiscType && misc != AddressMiscType) {
        spaceBefore = context->defaultSpaceBefore;
        spaceAfter = context->defaultSpaceAfter;
        // A header moves half of the space from below to above: 240 and 240 become 360 and 120.
        // The halves are rounded down, so 15 and 15 become 22 and 8.
        if (TeskStyleFonts::GetParaHeaderLevel(paraFlags) > 0) {
            spaceBefore += spaceBefore / 2;
            spaceAfter -= spaceAfter / 2;
        }
    }
    if (before)
        *before = spaceBefore;
    if (after)
        *after = spaceAfter;
    return 1;
}

// Reads the line's characters with their font ids, maps each font to one that fits the new
// element, and writes the line back if an id changed. The result is 1 even when the line is empty
// or could not be read, so it tells nothing about success.
int TeskParagraphCommands::RestyleParaChars(TeskContext* context, int line, int oldFlags, int newFlags)
{
    IKilnerEditor* editor = ParaEditor();
    if (!context || !editor)
        return 1;
    const KilnerWnd wnd = context->editorWnd;
    const int oldElement = ElementOfFlags(oldFlags);
    const int newElement = ElementOfFlags(newFlags);
    // The bits the old element gave its characters. They are taken out of each font's style, so
    // that what remains was set on the characters themselves, and then the new element's bits are
    // added. A style of 0x3 with old bits 0x1 and new bits 0x4 becomes 0x6, if the character's own
    // element adds none.
    const int oldBits = context->styleFonts[oldElement].style | (IsDefinitionTerm(oldFlags) ? 0x2 : 0);
    const int newBits = context->styleFonts[newElement].style | (IsDefinitionTerm(newFlags) ? 0x2 : 0);
    // Headers and preformatted text bring their own typeface and size, so the font request below
    // leaves these out. Other elements pass on the typeface, points and size code the characters
    // had.
    const bool styled = (newElement >= 1 && newElement <= 7) || newElement == 12;
    int inUse = newElement;

    // Two-byte font ids: documents may hold more than 256 fonts.
    const int count = editor->KilnerGetLineText(wnd, line, nullptr, nullptr);
    if (count <= 0)
        return 1;
    std::vector<char> text(static_cast<size_t>(count) + 1);
    std::vector<std::uint16_t> fonts(static_cast<size_t>(count));
    // The buffers were sized by the first call, so a different count here means they do not match
    // the line, which is then left alone.
    if (editor->KilnerGetLineText(wnd, line, text.data(), fonts.data()) != count)
        return 1;

    int previous = -1;
    int style = 0;
    int auxiliaryId = 0;
    KilnerColor fontText = 0;
    KilnerColor fontBackground = 0xFFFFFF;
    char typeface[32] = {};
    int points = 0;
    int htmlCode = 0;
    // New font and element in use by (old font, element in use): a run of
    // equal fonts is looked up once.
    QHash<qint64, QPair<int, int>> made;
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        if (static_cast<unsigned char>(text[size_t(i)]) == KilnerObject)
            continue; // an object's id travels as its font id
        const int font = fonts[size_t(i)];
        // Font details are fetched again only where the font changes. The values are reset first,
        // so a query that fills in nothing cannot leave the previous font's values behind.
        if (font != previous) {
            previous = font;
            style = auxiliaryId = points = htmlCode = 0;
            fontText = 0;
            fontBackground = 0xFFFFFF;
            typeface[0] = 0;
            editor->FontStyleOf(wnd, font, &style, &auxiliaryId);
            editor->KilnerGetFontColors(wnd, font, &fontText, &fontBackground);
            editor->KilnerGetFontInfo(wnd, font, typeface, &points);
            htmlCode = editor->KilnerGetFontHtmlSize(wnd, font);
        }
        if (style & 0xC0)
            continue; // hidden text and pictures keep their fonts
        // The element sits in the low eight bits and the font above it: font 3 with element 9
        // gives 3 * 256 + 9 = 777. Elements stay below 20 here, so two pairs cannot share a key.
        const qint64 key = (qint64(font) << 8) | inUse;
        auto found = made.constFind(key);
        if (found == made.constEnd()) {
            // A text color of 0 and a background of 0xFFFFFF in the style count as not set; the
            // character's own color is then kept.
            KilnerColor textColor =
                context->styleFonts[inUse].text ? context->styleFonts[inUse].text : fontText;
            const KilnerColor background = context->styleFonts[inUse].background != 0xFFFFFF
                                               ? context->styleFonts[inUse].background
                                               : fontBackground;
            int bits = 0;
            int element = inUse;
            // Ids 20 to 39 mark link text, which takes the link style and color whatever the
            // paragraph is. Otherwise the id names the character's own element, directly below 20
            // or with 40 added: 47 stands for element 7.
            if (auxiliaryId >= 20 && auxiliaryId < 40) {
                bits = context->linkStyle | TeskStyleFonts::HyperlinkStyle;
                textColor = context->linkColor;
            } else if (auxiliaryId < 60) {
                const int own = auxiliaryId >= 40 ? auxiliaryId - 40 : qMax(0, auxiliaryId);
                bits = (style & ~oldBits & ~context->styleFonts[own].style) | newBits;
                if (!styled)
                    element = own;
            }
            const int id = TeskStyleFonts::GetStyleFont(
                context, element, bits, textColor, background, auxiliaryId >= 20 ? 1 : 0,
                styled ? 0 : htmlCode, styled ? 0 : points, styled ? nullptr : typeface, context->charSet, 0);
            found = made.insert(key, qMakePair(id, element));
        }
        const int newFont = found->first;
        // In a paragraph without a forced font the element found for this character carries over
        // to the next one, which is why it is part of the cache key.
        inUse = found->second;
        if (fonts[size_t(i)] != std::uint16_t(newFont)) {
            fonts[size_t(i)] = std::uint16_t(newFont);
            changed = true;
        }
    }
    if (changed)
        editor->KilnerSetLineText(wnd, line, text.data(), fonts.data());
    return 1;
}

// Numbers go up in steps of two, so if "HTML-List0" is taken the next try is "HTML-List2". Without
// an editor or context the first name is returned unchecked.
void TeskParagraphCommands::MakeUniqueListName(TeskContext* context, int first, char* buffer, int size)
{
    IKilnerEditor* editor = ParaEditor();
    for (int n = first;; n += 2) {
        std::snprintf(buffer, size_t(size), "HTML-List%d", n);
        // The editor answers the list's id, or 0 or -1 for a free name.
        if (!editor || !context || editor->KilnerFindList(context->editorWnd, buffer) <= 0)
            return;
    }
}

// The edits go to the context's editor window; wnd is used for the repaint. An unreadable line is
// passed over by the Normal kind, while for the other kinds it ends the command with 0, and lines
// handled before it keep their new format.
int TeskParagraphCommands::ParagraphLoop(TeskContext* context, KilnerWnd wnd, LoopKind kind, int value,
                                         int repaint)
{
    IKilnerEditor* editor = ParaEditor();
    int first = 0;
    int last = 0;
    if (!editor || !GetParaRange(context, -1, &first, &last))
        return 0;
    const KilnerWnd editorWnd = context->editorWnd;
    for (int line = first; line <= last; ++line) {
        if (!editor->KilnerIsTextLine(editorWnd, line))
            continue;
        KilnerParaAttributes a;
        if (!editor->KilnerGetParaAttribs(editorWnd, line, &a)) {
            if (kind == LoopKind::Normal)
                continue;
            return 0;
        }
        if (TeskStyleFonts::GetParaMiscType(a.paraFlags) == RuleMiscType)
            continue; // rules keep their kind
        const int oldFlags = a.paraFlags;
        int flags = a.paraFlags;
        switch (kind) {
        case LoopKind::Normal:
            TeskStyleFonts::SetParaHeaderLevel(flags, 0);
            TeskStyleFonts::SetParaListType(flags, 0);
            TeskStyleFonts::SetParaListLevel(flags, 0);
            TeskStyleFonts::SetParaMiscType(flags, 0);
            flags &= ~(ListSetFlag | DefinitionTermFlag);
            editor->KilnerSetParaFlags(editorWnd, line, line, flags);
            a.leftIndent = 0;
            a.firstIndent = 0;
            a.paraFlags2 &= ~UnwrappedFlag2;
            // Bits 0x1, 0x2, 0x8 and 0x800 go and 0x400 comes in, whatever was there: 0x80B
            // becomes 0x400.
            a.paraOptions = (a.paraOptions & ~(0x1 | 0x2 | ListItemOption | 0x800)) | 0x400;
            break;
        // The list fields are not cleared here, so a header may stand in a list. Level 0 also
        // comes this way and takes a header or block back to body text.
        case LoopKind::Header:
            TeskStyleFonts::SetParaHeaderLevel(flags, value);
            TeskStyleFonts::SetParaMiscType(flags, 0);
            a.paraFlags2 &= ~UnwrappedFlag2;
            break;
        case LoopKind::Misc:
            // The header level has to go first: ElementOfFlags prefers it, and the block's style
            // would not show.
            TeskStyleFonts::SetParaHeaderLevel(flags, 0);
            TeskStyleFonts::SetParaListType(flags, 0);
            TeskStyleFonts::SetParaListLevel(flags, 0);
            flags &= ~(ListSetFlag | DefinitionTermFlag);
            TeskStyleFonts::SetParaMiscType(flags, value);
            if (value == PreformattedMiscType)
                a.paraFlags2 |= UnwrappedFlag2;
            else
                a.paraFlags2 &= ~UnwrappedFlag2;
            break;
        }
        a.paraFlags = flags;
        // The spacing follows the new flags, so it is worked out after the switch and before the
        // paragraph id is made from the attributes.
        GetDefaultParaSpacing(context, line, flags, &a.spaceBefore, &a.spaceAfter);
        const int id = editor->KilnerCreateParaIdPlain(editorWnd, -1, 1, a);
        editor->KilnerSetParaId(editorWnd, line, line, id);
        // Runs after the flags are in place and needs the old ones as well, to know which style
        // bits the former element had given. Body text set by the Normal kind keeps its
        // characters' fonts.
        if (kind != LoopKind::Normal)
            RestyleParaChars(context, line, oldFlags, flags);
    }
    if (repaint)
        editor->KilnerRepaint(wnd, 0);
    return 1;
}

int TeskParagraphCommands::ParaNormal(TeskContext* context, KilnerWnd wnd, int repaint)
{
    return ParagraphLoop(context, wnd, LoopKind::Normal, 0, repaint);
}

int TeskParagraphCommands::SetHeader(TeskContext* context, KilnerWnd wnd, int level, int repaint)
{
    if (level < 0 || level > 7)
        return 0;
    return ParagraphLoop(context, wnd, LoopKind::Header, level, repaint);
}

// Rules are refused, as they are not a format that text can take.
int TeskParagraphCommands::SetMiscParaType(TeskContext* context, KilnerWnd wnd, int type, int repaint)
{
    if (type != BlockQuoteMiscType && type != AddressMiscType && type != PreformattedMiscType)
        return 0;
    return ParagraphLoop(context, wnd, LoopKind::Misc, type, repaint);
}

// Type 0 with level 0 takes the paragraphs out of their list. Type 0 with a higher level keeps the
// kind they have and changes the level. The first paragraph handled settles the list, and the
// following ones join it through firstList. The part argument matters for definition lists alone.
int TeskParagraphCommands::SetListEx(TeskContext* context, KilnerWnd wnd, int type, int level, int part,
                                     int style, int repaint)
{
    IKilnerEditor* editor = ParaEditor();
    if (!editor || (type != 0 && type != 1 && type != 2 && type != DefinitionListType) || level < 0 ||
        level > 7 || part < 0 || part > 2)
        return 0;
    if (style < 0 || style > 4)
        style = 0;
    // Must be worked out before level is raised to 1, or a removal could not be told from a
    // request for level 1.
    const bool remove = type == 0 && level == 0;
    if (level < 1)
        level = 1;
    int first = 0;
    int last = 0;
    if (!GetParaRange(context, -1, &first, &last))
        return 0;
    const KilnerWnd editorWnd = context->editorWnd;

    // What the first handled line ended up with. It is filled once, at the end of that line's
    // turn, so the lines of one command share a list, its level reference and its indents.
    struct FirstList
    {
        bool set = false;
        int listId = 0;
        int overrideId = 0;
        int listRef = 0;
        int leftIndent = 0;
        int firstIndent = 0;
    } firstList;

    for (int line = first; line <= last; ++line) {
        if (!editor->KilnerIsTextLine(editorWnd, line))
            continue;
        KilnerParaAttributes a;
        if (!editor->KilnerGetParaAttribs(editorWnd, line, &a))
            continue;
        if (TeskStyleFonts::GetParaMiscType(a.paraFlags) == RuleMiscType)
            continue;
        TeskStyleFonts::SetParaMiscType(a.paraFlags, 0);
        a.paraFlags2 &= ~UnwrappedFlag2;
        int listRef = 0;

        // The kind the paragraph has now.
        int bullet = 0;
        int paraLevel = 0;
        int overrideId = 0;
        int listId = 0;
        int overridden = 0;
        int levels = 0;
        const bool hasList =
            editor->KilnerGetParaList(editorWnd, line, &bullet, &paraLevel, &overrideId, nullptr) != 0;
        int current = 0;
        if (hasList) {
            if (bullet) {
                current = 2;
            } else if (overrideId == 0) {
                current = 1;
            } else {
                editor->KilnerGetOverrideList(editorWnd, overrideId, &listId, &overridden);
                editor->KilnerGetListInfo(editorWnd, listId, &levels);
                int code = 0;
                // The level's number code comes from the override if that covers the paragraph's
                // level, else from the list. With no level overridden, level 0 is read from the
                // list; with one overridden, level 0 is read from the override.
                if (overridden <= paraLevel)
                    editor->KilnerGetListLevel(editorWnd, 1, listId, paraLevel, &code, nullptr);
                else
                    editor->KilnerGetListLevel(editorWnd, 0, overrideId, paraLevel, &code, nullptr);
                current = code == BulletNumbering ? 2 : 1;
            }
        } else {
            // Without an editor list the flags still tell the kind; definition lists are found
            // this way.
            current = TeskStyleFonts::GetParaListType(a.paraFlags);
        }

        bool keepKind = false;
        if (type == 0 && hasList && overrideId != 0 && overridden == 0 && levels == 9) {
            if (current != 1 && current != 2 && current != DefinitionListType)
                continue;
            type = current;
            keepKind = true;
        }
        if (!keepKind) {
            TeskStyleFonts::SetParaListType(a.paraFlags, type);
            if (current != type) {
                if (type == 0)
                    type = current;
                a.paraFlags |= ListSetFlag;
                if (type == DefinitionListType)
                    a.paraOptions &= ~ListItemOption;
                else
                    a.firstIndent = -ListIndentStep;
                if (type == 1 || type == 2) {
                    // One new list serves the whole command: the first line that changes its kind
                    // makes it, later ones reuse its ids. If the list cannot be made the override
                    // stays 0, and the item option below is not set.
                    if (firstList.set) {
                        listId = firstList.listId;
                        overrideId = firstList.overrideId;
                    } else {
                        char name[64];
                        MakeUniqueListName(context, 0, name, int(sizeof name));
                        listId = editor->KilnerCreateList(editorWnd, 1, 0, 0, name, 1, 0);
                        overrideId =
                            listId ? editor->KilnerCreateListOverride(editorWnd, 1, 0, 0, listId, 0, 0) : 0;
                    }
                }
            }
        }

        TeskStyleFonts::SetParaListLevel(a.paraFlags, level);
        // At level 1 a definition list is indented 260 and the others 520; at level 2 it is 520
        // and 780. The extra step leaves room for the number or bullet, which hangs in the
        // negative first indent.
        a.leftIndent = type == DefinitionListType ? level * ListIndentStep : (level + 1) * ListIndentStep;
        // The level is set up once, with the first line. Levels count from 1 here and from 0 in
        // the editor, hence level - 1. A numbered list at level 2 gets the text "~2~.", and style
        // 1 picks code 3.
        if (!firstList.set && (type == 1 || type == 2) && listId) {
            int code = 0;
            char levelText[32] = "";
            if (type == 2) {
                code = BulletNumbering;
            } else {
                static const int Codes[5] = {0, 3, 4, 1, 2};
                code = Codes[style];
                std::snprintf(levelText, sizeof levelText, "~%d~.", level);
            }
            editor->KilnerSetListLevel(editorWnd, 1, listId, level - 1, 1, code, 0, levelText, 0, 0);
        }
        if (type == DefinitionListType && part == 1) {
            a.paraFlags |= DefinitionTermFlag;
            a.firstIndent = -ListIndentStep;
        } else if (type == DefinitionListType && part == 2) {
            a.paraFlags &= ~DefinitionTermFlag;
            a.firstIndent = 0;
        }
        if (remove) {
            // With the override gone the block below sets neither the item option nor a level
            // reference, so the new paragraph id no longer ties the line to a list.
            if (overrideId != 0) {
                overrideId = 0;
            } else if (line > 0) {
                int previousLevel = 0;
                if (editor->KilnerGetParaList(editorWnd, line - 1, nullptr, &previousLevel, nullptr, nullptr))
                    level = previousLevel + 1;
            }
            // The paragraph leaves its list: no list type or level (the
            // "list set" bit says a command did it), no item option, no
            // list indents.
            TeskStyleFonts::SetParaListType(a.paraFlags, 0);
            TeskStyleFonts::SetParaListLevel(a.paraFlags, 0);
            a.paraFlags = (a.paraFlags & ~DefinitionTermFlag) | ListSetFlag;
            a.paraOptions &= ~ListItemOption;
            a.leftIndent = 0;
            a.firstIndent = 0;
        }
        GetDefaultParaSpacing(context, line, a.paraFlags, &a.spaceBefore, &a.spaceAfter);
        if (overrideId != 0) {
            a.paraOptions |= ListItemOption;
            listRef = firstList.set ? firstList.listRef
                                    : editor->KilnerGetListLevelRef(editorWnd, overrideId, level - 1);
        }
        // Later lines line up with the first one even if their own indents came out differently; a
        // removal keeps the zeros set above.
        if (firstList.set && !remove) {
            a.leftIndent = firstList.leftIndent;
            a.firstIndent = firstList.firstIndent;
        }
        const int id = editor->KilnerCreateParaId(editorWnd, -1, 1, a, listRef, 0xFFFFFF);
        editor->KilnerSetParaId(editorWnd, line, line, id);
        if (!firstList.set) {
            firstList = {true, listId, overrideId, listRef, a.leftIndent, a.firstIndent};
        }
    }
    if (repaint)
        editor->KilnerReformat(wnd, 1);
    return 1;
}

// Answers -1 both without an editor and when the state cannot be read. Callers that test for a
// negative line first may therefore use the editor pointer without a check of their own.
int TeskParagraphCommands::CaretLine(TeskContext* context, KilnerWnd wnd)
{
    (void)context;
    KilnerEditState state;
    IKilnerEditor* editor = ParaEditor();
    if (!editor || !editor->KilnerGetEditState(wnd, state.Data()))
        return -1;
    return state.GetInt(KilnerEditState::CaretLine);
}

int TeskParagraphCommands::SetParaSpace(TeskContext* context, KilnerWnd wnd, int useDefault, int repaint)
{
    IKilnerEditor* editor = ParaEditor();
    const int line = CaretLine(context, wnd);
    KilnerParaAttributes a;
    // Acts on plain body text alone: a header, list or other flag in the paragraph makes the
    // command return 0.
    if (line < 0 || !editor->KilnerGetParaAttribs(wnd, line, &a) || a.paraFlags != 0)
        return 0;
    if (useDefault)
        editor->KilnerSetParaSpacing(wnd, context->defaultSpaceBefore, context->defaultSpaceAfter, 0,
                                     repaint);
    else
        editor->KilnerSetParaSpacing(wnd, 0, 0, 0, repaint);
    return 1;
}

// Reports the paragraph at the caret, even when a selection covers others. Each output may be
// null, and none is written on failure.
int TeskParagraphCommands::GetParaAttrib(TeskContext* context, KilnerWnd wnd, int* headerLevel, int* listType,
                                         int* listLevel, int* paraFlags, int* miscType)
{
    IKilnerEditor* editor = ParaEditor();
    const int line = CaretLine(context, wnd);
    KilnerParaAttributes a;
    if (line < 0 || !editor->KilnerGetParaAttribs(wnd, line, &a))
        return 0;
    if (headerLevel)
        *headerLevel = TeskStyleFonts::GetParaHeaderLevel(a.paraFlags);
    if (listType)
        *listType = TeskStyleFonts::GetParaListType(a.paraFlags);
    if (listLevel)
        *listLevel = TeskStyleFonts::GetParaListLevel(a.paraFlags);
    if (paraFlags)
        *paraFlags = a.paraFlags;
    if (miscType)
        *miscType = TeskStyleFonts::GetParaMiscType(a.paraFlags);
    return 1;
}

int TeskParagraphCommands::SetTableWidth(TeskContext* context, KilnerWnd wnd, int width, int repaint)
{
    IKilnerEditor* editor = ParaEditor();
    if (!editor)
        return 0;
    // Converts device dots to 1/1440 inch, rounded to the nearest: 100 at 96 dpi is (144000 + 48)
    // / 96 = 1500. The product is taken in 64 bits because it can pass the int range. Zero and
    // negative widths go to the editor unchanged.
    if (width > 0) {
        const int dpi = context->dpiX > 0 ? context->dpiX : TeskLibrary::ScreenDpi;
        width = int((static_cast<long long>(width) * 1440 + dpi / 2) / dpi);
    }
    // A refused width returns before the tables are laid out again or the document is marked as
    // modified.
    if (!editor->KilnerSetTableWidth(context->editorWnd, -1, width))
        return 0;
    editor->KilnerRecalcTables(wnd);
    editor->KilnerReformat(wnd, repaint);
    editor->KilnerSetModified(wnd, 1);
    return 1;
}
