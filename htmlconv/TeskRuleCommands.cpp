/*
 * Builds horizontal rules out of paragraph attributes. ComputeRuleGeometry turns width, thickness
 * and alignment into indents, line spacing, shading and options, and Apply copies these over the
 * attributes read from the caret line. InsertRule adds a full-width thin rule at a paragraph
 * start, while EditRule gives an existing rule line a new paragraph id and can first work back
 * from its attributes to fill a dialog.
 */
#include "TeskRuleCommands.h"

#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskEditDialogs.h"
#include "TeskLibrary.h"
#include "TeskParagraphCommands.h"
#include "TeskStyleFonts.h"

#include <algorithm>

namespace {

IKilnerEditor* RuleEditor()
{
    return TeskLibrary::Instance().Editor();
}

int RuleDpi(const TeskContext* context)
{
    return context->dpiX > 0 ? context->dpiX : TeskLibrary::ScreenDpi;
}

} // namespace

int TeskRuleCommands::TextWidth(TeskContext* context)
{
    KilnerEditState state;
    if (!RuleEditor() || !RuleEditor()->KilnerGetEditState(context->editorWnd, state.Data()))
        return 0;
    return state.GetInt(KilnerEditState::TextAreaRight) - state.GetInt(KilnerEditState::TextAreaLeft);
}

int TeskRuleCommands::ComputeRuleGeometry(TeskContext* context, int width, int thickness, int alignment,
                                          Geometry* g)
{
    // Points become twips before the comparison with ThinLimit: -1 gives 20 and a thin rule, -2
    // gives 40 and a thick one with line spacing -40.
    if (thickness < 0)
        thickness = -thickness * 20;
    *g = Geometry();
    if (thickness > ThinLimit) {
        g->shading = ThickRuleShading;
        g->options = ThickRuleOptions;
        g->lineSpacing = -thickness;
    } else {
        g->options = ThinRuleOptions;
        g->lineSpacing = -20;
        g->spaceAfter = 150;
    }
    const int pixels = TextWidth(context);
    const int dpi = RuleDpi(context);
    int right = 0;
    if (width < 0) {
        const int total = int(static_cast<long long>(pixels) * 1440 / dpi);
        // The cap at the text width keeps the indents from going negative. At 600 pixels and 96
        // dpi the total is 9000 twips, so a width of -4320 leaves 2340 on both sides.
        const int wanted = std::min(-width, total);
        right = (total - wanted) / 2;
    } else {
        width = std::min(width, 100);
        // With 600 pixels at 96 dpi, 50 per cent leaves 300 spare, which is 150 pixels or 2250
        // twips a side.
        const int spare = pixels * (100 - width) / 100;
        right = int(static_cast<long long>(spare / 2) * 1440 / dpi);
    }
    // Equal sides are the centred case; the other two alignments move the whole spare width to one
    // side.
    int left = right;
    if (alignment == AlignLeft) {
        right += left;
        left = 0;
    } else if (alignment == AlignRight) {
        left += right;
        right = 0;
    }
    g->leftIndent = left;
    g->rightIndent = right;
    g->firstIndent = 0;
    return 1;
}

void TeskRuleCommands::Apply(const Geometry& g, KilnerParaAttributes* a)
{
    a->leftIndent = g.leftIndent;
    a->rightIndent = g.rightIndent;
    a->firstIndent = g.firstIndent;
    a->spaceBefore = g.spaceBefore;
    a->spaceAfter = g.spaceAfter;
    a->lineSpacing = g.lineSpacing;
    a->shading = g.shading;
    a->paraOptions = g.options;
}

int TeskRuleCommands::InsertRule(TeskContext* context, KilnerWnd wnd, int repaint)
{
    IKilnerEditor* editor = RuleEditor();
    KilnerEditState state;
    if (!editor || !editor->KilnerGetEditState(wnd, state.Data()))
        return 0;
    const int line = state.GetInt(KilnerEditState::CaretLine);
    int flags = 0;
    // The rule becomes a paragraph of its own, so a caret line that continues a paragraph is
    // refused.
    if (!editor->KilnerGetLineFlags(wnd, line, nullptr, nullptr, &flags) || !(flags & StartsParagraphLine))
        return 0;
    KilnerParaAttributes a;
    if (!editor->KilnerGetParaAttribs(wnd, line, &a))
        return 0;
    TeskStyleFonts::SetParaHeaderLevel(a.paraFlags, 0);
    TeskStyleFonts::SetParaListType(a.paraFlags, 0);
    TeskStyleFonts::SetParaListLevel(a.paraFlags, 0);
    TeskStyleFonts::SetParaMiscType(a.paraFlags, TeskParagraphCommands::RuleMiscType);
    a.paraFlags2 &= ~TeskParagraphCommands::UnwrappedFlag2;
    Geometry g;
    ComputeRuleGeometry(context, 100, 0, AlignLeft, &g);
    Apply(g, &a);
    // Apply has just written the geometry's spacing, so the defaults are looked up after it. The
    // flags must be final by now too, as the lookup takes them.
    TeskParagraphCommands::GetDefaultParaSpacing(context, line, a.paraFlags, &a.spaceBefore, &a.spaceAfter);
    const int id = editor->KilnerCreateParaIdPlain(wnd, -1, 1, a);
    editor->KilnerSetCaretPos(wnd, line << 16, 0, 0);
    editor->KilnerInsertTextPara(wnd, "\r\n", 0, id, repaint);
    return 1;
}

int TeskRuleCommands::EditRule(TeskContext* context, KilnerWnd wnd, int width, int thickness, int alignment,
                               int repaint)
{
    IKilnerEditor* editor = RuleEditor();
    KilnerEditState state;
    if (!editor || !editor->KilnerGetEditState(wnd, state.Data()))
        return 0;
    const int line = state.GetInt(KilnerEditState::CaretLine);
    int flags = 0;
    KilnerParaAttributes a;
    if (!editor->KilnerGetLineFlags(wnd, line, nullptr, nullptr, &flags) ||
        !(flags & TeskParagraphCommands::RuleLine) || !editor->KilnerGetParaAttribs(wnd, line, &a))
        return 0;
    if (width < 1 || thickness < 1) {
        TeskDialogExchange& x = context->dialog;
        int current = 0;
        // A thin rule shows as 0. For a thick one the added 10 rounds twips to the nearest point:
        // line spacing -45 gives 55 / 20 = 2.
        if (!(a.paraOptions & 0x10))
            current = std::max(1, (-a.lineSpacing + 10) / 20);
        const int pixels = TextWidth(context);
        int percent = 100;
        if ((a.leftIndent != 0 || a.rightIndent != 0) && pixels > 0) {
            // Undoes the percentage calculation: indents totalling 4500 twips at 96 dpi are 300
            // pixels, which in 600 leaves 50 per cent.
            const long long used =
                static_cast<long long>(a.leftIndent + a.rightIndent) * RuleDpi(context) / 1440;
            percent = std::clamp(int((pixels - used) * 100 / pixels), 0, 100);
        }
        int currentAlignment = AlignLeft;
        if (a.leftIndent > 0)
            currentAlignment = a.rightIndent > 0 ? AlignCentre : AlignRight;
        x.param1 = percent;
        x.param2 = current;
        x.param3 = currentAlignment;
        if (TeskEditDialogs::Run(context, TeskEditDialogs::RuleParam, 0) <= 0)
            return 0;
        width = x.param1;
        thickness = x.param2;
        alignment = x.param3;
    }
    thickness = std::clamp(thickness, 0, 50);
    // ComputeRuleGeometry would read a negative width as twips, so the lower bound of 1 keeps this
    // a percentage.
    width = std::clamp(width, 1, 100);
    if (!(alignment & (AlignCentre | AlignRight)))
        alignment = AlignLeft;
    Geometry g;
    // The minus sign marks points. One point is 20 twips and still thin, so such a rule shows as 0
    // in the next dialog.
    ComputeRuleGeometry(context, width, -thickness, alignment, &g);
    Apply(g, &a);
    TeskParagraphCommands::GetDefaultParaSpacing(context, line, a.paraFlags, &a.spaceBefore, &a.spaceAfter);
    const int id = editor->KilnerCreateParaIdPlain(wnd, -1, 1, a);
    editor->KilnerSetParaId(wnd, line, line, id);
    if (repaint)
        editor->KilnerRepaint(wnd, 0);
    return 1;
}
