#pragma once

#include "IKilnerEditor.h"

struct TeskContext;

// The paragraph kinds HTML can express, given to the paragraph at the caret
// or to every paragraph a selection touches: body text, headers 1-7, lists,
// block quotes, addresses and preformatted text. Each command changes the
// library's paragraph flags and the editor attributes that make the kind
// visible, and gives the paragraph a format with them. The range, default
// spacing and re-styling routines serve the other editing commands too.
class TeskParagraphCommands
{
public:
    // Editor and flag bits the commands use.
    static constexpr int EndsParagraphLine = 0x1;
    static constexpr int EndsDocumentLine = 0x2;
    static constexpr int RuleLine = 0x100;
    static constexpr int NoSpacingLines = 0x180;
    static constexpr int InFormFlag = 0x1000;
    static constexpr int ListSetFlag = 0x2000;
    static constexpr int DefinitionTermFlag = 0x4000;
    static constexpr int UnwrappedFlag2 = 0x10;
    static constexpr int ListItemOption = 0x8;
    static constexpr int RuleMiscType = 3;
    static constexpr int PreformattedMiscType = 4;
    static constexpr int AddressMiscType = 2;
    static constexpr int BlockQuoteMiscType = 1;
    static constexpr int DefinitionListType = 5;
    static constexpr int BulletNumbering = 23;
    static constexpr int ListIndentStep = 260;

    // The first and last line of the paragraphs of `line`, or with line < 0
    // of the caret's or the selection's. 0 when a line query fails.
    static int GetParaRange(TeskContext* context, int line, int* first, int* last);
    // Spacing before and after a paragraph of these flags at `line` (either
    // out may be null). 0 when the line does not exist.
    static int GetDefaultParaSpacing(TeskContext* context, int line, int paraFlags, int* before, int* after);
    // Gives the characters of a line the fonts of its paragraph's new style element.
    static int RestyleParaChars(TeskContext* context, int line, int oldFlags, int newFlags);
    // The first of "HTML-List0", "HTML-List2", ... (from `first` on) that
    // names no list of the editor.
    static void MakeUniqueListName(TeskContext* context, int first, char* buffer, int size);
    // The style element of a paragraph of these flags (0 body text).
    static int ElementOfFlags(int paraFlags);

    // The exports' work; the window is the one the context was found for.
    static int ParaNormal(TeskContext* context, KilnerWnd wnd, int repaint);
    static int SetHeader(TeskContext* context, KilnerWnd wnd, int level, int repaint);
    static int SetMiscParaType(TeskContext* context, KilnerWnd wnd, int type, int repaint);
    static int SetListEx(TeskContext* context, KilnerWnd wnd, int type, int level, int part, int style,
                         int repaint);
    static int SetParaSpace(TeskContext* context, KilnerWnd wnd, int useDefault, int repaint);
    static int GetParaAttrib(TeskContext* context, KilnerWnd wnd, int* headerLevel, int* listType,
                             int* listLevel, int* paraFlags, int* miscType);
    static int SetTableWidth(TeskContext* context, KilnerWnd wnd, int width, int repaint);

private:
    enum class LoopKind
    {
        Normal,
        Header,
        Misc
    };
    static int ParagraphLoop(TeskContext* context, KilnerWnd wnd, LoopKind kind, int value, int repaint);
    static int CaretLine(TeskContext* context, KilnerWnd wnd);
};
