#include "TeskFormCommands.h"

#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskLibrary.h"
#include "TeskParagraphCommands.h"
#include "TeskStyleFonts.h"

namespace {

IKilnerEditor* FormEditor()
{
    return TeskLibrary::Instance().Editor();
}

} // namespace

int TeskFormCommands::SetForm(TeskContext* context, KilnerWnd wnd, int on, int repaint)
{
    IKilnerEditor* editor = FormEditor();
    int first = 0;
    int last = 0;
    if (!editor || !TeskParagraphCommands::GetParaRange(context, -1, &first, &last))
        return 0;
    editor->KilnerRepaint(wnd, 0);
    const bool readOnly = editor->KilnerIsReadOnly(wnd) != 0;
    const KilnerWnd editorWnd = context->editorWnd;
    for (int line = first; line <= last; ++line) {
        if (!editor->KilnerIsTextLine(editorWnd, line))
            continue;
        KilnerParaAttributes a;
        if (!editor->KilnerGetParaAttribs(editorWnd, line, &a))
            return 0;
        if (on)
            a.paraFlags |= InFormFlag;
        else
            a.paraFlags &= ~InFormFlag;
        if (TeskStyleFonts::GetParaMiscType(a.paraFlags) != TeskParagraphCommands::RuleMiscType && !readOnly)
            a.shading = (a.paraFlags & InFormFlag) && !(context->flags & NoFormShadingFlag) ? FormShading : 0;
        TeskParagraphCommands::GetDefaultParaSpacing(context, line, a.paraFlags, &a.spaceBefore,
                                                     &a.spaceAfter);
        const int id = editor->KilnerCreateParaIdPlain(editorWnd, -1, 1, a);
        editor->KilnerSetParaId(editorWnd, line, line, id);
    }
    if (repaint)
        editor->KilnerRepaint(wnd, 0);
    return 1;
}

int TeskFormCommands::CheckInForm(TeskContext* context, KilnerWnd wnd, bool withMessage)
{
    IKilnerEditor* editor = FormEditor();
    KilnerEditState state;
    if (!editor || !editor->KilnerGetEditState(wnd, state.Data()))
        return 0;
    const int line = state.GetInt(KilnerEditState::CaretLine);
    int lineFlags = 0;
    KilnerParaAttributes a;
    editor->KilnerGetLineFlags(wnd, line, nullptr, nullptr, &lineFlags);
    if ((lineFlags & TeskParagraphCommands::RuleLine) || !editor->KilnerGetParaAttribs(wnd, line, &a))
        return 0;
    if (!(a.paraFlags & InFormFlag)) {
        if (withMessage)
            TeskLibrary::Instance().ReportError(context, "Must be positioned in a Form", FormStructureCode);
        return 0;
    }
    const int column = state.GetInt(KilnerEditState::CaretColumn);
    const int count = editor->KilnerGetLineText(wnd, line, nullptr, nullptr);
    if (column >= 0 && column < count) {
        QVector<std::uint16_t> fonts(count);
        QByteArray text(count + 1, '\0');
        editor->KilnerGetLineText(wnd, line, text.data(), fonts.data());
        int style = 0;
        editor->FontStyleOf(wnd, fonts[column], &style, nullptr);
        if (style & (0x4000 | 0x40)) {
            if (withMessage && TeskLibrary::Instance().Prompt())
                TeskLibrary::Instance().Prompt()->Beep();
            return 0;
        }
    }
    return 1;
}

int TeskFormCommands::NewFormField(TeskContext*, KilnerWnd, int)
{
    return -1;
}
