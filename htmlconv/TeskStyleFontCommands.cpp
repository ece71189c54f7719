/*
 * Reads and changes the element fonts kept in the context and the look of hyperlinks. A change
 * rewrites the matching entries of the editor's font table at their own index, found by auxiliary
 * id, and then stores the new values in the context. The two dialog methods collect values and
 * pass them on to SetFont and SetLinkInfo.
 */
#include "TeskStyleFontCommands.h"

#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskEditDialogs.h"
#include "TeskLibrary.h"
#include "TeskStyleFonts.h"
#include "TeskTables.h"
#include "TeskText.h"

namespace {

IKilnerEditor* StyleEditor()
{
    return TeskLibrary::Instance().Editor();
}

constexpr int PictureStyleBit = 0x80;

} // namespace

int TeskStyleFontCommands::GetFont(TeskContext* context, int element, char* typeface, int* points, int* style,
                                   KilnerColor* text, KilnerColor* background)
{
    if (element < 0 || element >= TeskTables::StyleCount)
        return 0;
    const TeskStyleFont& entry = context->styleFonts[element];
    // The caller's buffer must be as large as entry.typeface, since that size is the copy limit. A
    // null pointer skips its value.
    if (typeface)
        TeskText::CopyOut(typeface, int(sizeof entry.typeface), entry.typeface);
    if (points)
        *points = entry.points;
    if (style)
        *style = entry.style;
    if (text)
        *text = entry.text;
    if (background)
        *background = entry.background;
    return 1;
}

int TeskStyleFontCommands::SetFont(TeskContext* context, KilnerWnd wnd, int element, const char* typeface,
                                   int points, int style, KilnerColor text, KilnerColor background,
                                   int repaint)
{
    IKilnerEditor* editor = StyleEditor();
    KilnerEditState state;
    if (!editor || element < 0 || element >= TeskTables::StyleCount ||
        !editor->KilnerGetEditState(wnd, state.Data()))
        return 0;
    TeskStyleFont& entry = context->styleFonts[element];
    const char* face = typeface && *typeface ? typeface : entry.typeface;
    const int count = state.GetInt(KilnerEditState::FontCount);
    for (int font = 0; font < count; ++font) {
        int fontStyle = 0;
        int auxiliaryId = -1;
        KilnerColor fontText = 0;
        KilnerColor fontBackground = 0xFFFFFF;
        if (!editor->KilnerGetFontColors(wnd, font, &fontText, &fontBackground) ||
            !editor->FontStyleOf(wnd, font, &fontStyle, &auxiliaryId))
            continue;
        // For element 3 the ids 3, 23 and 43 match: its base, hyperlink and derived fonts. Picture
        // entries are left alone whatever their id.
        if ((fontStyle & PictureStyleBit) ||
            (auxiliaryId != element && auxiliaryId != element + 20 && auxiliaryId != element + 40))
            continue;
        // Links keep their own style and colour, which SetLinkInfo governs, but take the new
        // typeface, size and background.
        const bool link = auxiliaryId == element + 20;
        // Removing the old element style leaves the bits a font had on top of it: old style 2,
        // font style 6 and new style 1 give 1 | 4 = 5.
        const int newStyle = link ? fontStyle : style | (fontStyle & ~entry.style);
        const KilnerColor newText = link ? fontText : text;
        // A font with a size code is recomputed from that code, so in elements 1 to 7 a relative
        // size follows the new points, while code 0 takes them directly.
        const int newPoints = TeskStyleFonts::HtmlSizeToPoints(
            context, editor->KilnerGetFontHtmlSize(wnd, font), points, element);
        editor->KilnerSetFontEntry(wnd, font, 0, face, newPoints, newStyle, newText, background, 0,
                                   auxiliaryId, 1, 0, 0, context->charSet);
    }
    // The entry changes after the loop because the loop needs the old style to tell inherited bits
    // from added ones.
    TeskText::CopyOut(entry.typeface, int(sizeof entry.typeface), face);
    entry.points = points;
    entry.style = style;
    entry.text = text;
    entry.background = background;
    // Makes GetStyleFont register the base font again with these values on its next call for the
    // element.
    entry.created = 0;
    if (repaint)
        editor->KilnerRepaint(wnd, 0);
    return 1;
}

int TeskStyleFontCommands::SetFontDlg(TeskContext* context, KilnerWnd wnd, int element)
{
    if (element < 0 || element >= TeskTables::StyleCount) {
        element = TeskEditDialogs::Run(context, TeskEditDialogs::SelectFontElement, 0);
        // Leaving the selection without a valid element returns 1 with nothing changed, whereas a
        // font dialog that fails or is dismissed returns 0.
        if (element < 0 || element >= TeskTables::StyleCount)
            return 1;
    }
    const TeskStyleFont& entry = context->styleFonts[element];
    TeskFontChoice choice{};
    TeskText::CopyOut(choice.typeface, int(sizeof choice.typeface), entry.typeface);
    // The dialog works in tenths of a point: 12 goes out as 120, and 105 comes back as 10 because
    // the division drops the rest.
    choice.tenths = entry.points * 10;
    choice.weight = (entry.style & 2) ? 700 : 400;
    choice.italic = entry.style & 4;
    choice.underline = entry.style & 1;
    choice.strikeOut = entry.style & 8;
    choice.color = entry.text;
    ITeskDialogHost* host = TeskEditDialogs::Host();
    if (!host || !host->ChooseFont(&choice))
        return 0;
    const int style = (choice.weight > 500 ? 2 : 0) | (choice.italic ? 4 : 0) | (choice.underline ? 1 : 0) |
                      (choice.strikeOut ? 8 : 0);
    SetFont(context, wnd, element, choice.typeface, choice.tenths / 10, style, choice.color, entry.background,
            1);
    return 1;
}

int TeskStyleFontCommands::SetLinkInfo(TeskContext* context, KilnerWnd wnd, int style, KilnerColor color)
{
    IKilnerEditor* editor = StyleEditor();
    KilnerEditState state;
    if (!editor || !editor->KilnerGetEditState(wnd, state.Data()))
        return 0;
    const int count = state.GetInt(KilnerEditState::FontCount);
    for (int font = 0; font < count; ++font) {
        char typeface[32] = {};
        int points = 0;
        int fontStyle = 0;
        int auxiliaryId = -1;
        KilnerColor fontText = 0;
        KilnerColor background = 0xFFFFFF;
        if (!editor->KilnerGetFontInfo(wnd, font, typeface, &points) ||
            !editor->KilnerGetFontColors(wnd, font, &fontText, &background) ||
            !editor->FontStyleOf(wnd, font, &fontStyle, &auxiliaryId))
            continue;
        if ((fontStyle & PictureStyleBit) || auxiliaryId < 20 || auxiliaryId > 39)
            continue;
        // The hyperlink bit is added because the caller's style replaces the whole old one.
        // Typeface, size and background go back as they were read.
        editor->KilnerSetFontEntry(wnd, font, 0, typeface, points, style | TeskStyleFonts::HyperlinkStyle,
                                   color, background, 0, auxiliaryId, 1, 0, 0, context->charSet);
    }
    context->linkStyle = style;
    context->linkColor = color;
    // Read again so that the state written back is not the copy taken before the fonts changed.
    if (!editor->KilnerGetEditState(wnd, state.Data()))
        return 0;
    editor->KilnerSetEditState(wnd, state.Data());
    editor->KilnerRepaint(wnd, 0);
    return 1;
}

int TeskStyleFontCommands::SetLinkInfoDlg(TeskContext* context, KilnerWnd wnd)
{
    if (TeskEditDialogs::Run(context, TeskEditDialogs::SelectLinkAttrib, 0) == 0)
        return 1;
    return SetLinkInfo(context, wnd, context->dialog.param1, context->dialog.color);
}
