/*
 * Supplies editor fonts for the style elements, converts between points and HTML size codes, and
 * packs the paragraph flags. GetStyleFont registers an element's base font once, returns it when
 * no override matters, and otherwise asks the editor for a variant, sized by HtmlSizeToPoints
 * unless points are given. The created mark in the context entry lasts between calls until SetFont
 * clears it.
 */
#include "TeskStyleFonts.h"

#include "TeskContext.h"
#include "TeskLibrary.h"
#include "TeskTables.h"

int TeskStyleFonts::GetStyleFont(TeskContext* context, int element, int extraStyle, KilnerColor text,
                                 KilnerColor background, int derived, int sizeCode, int points,
                                 const char* typeface, int charSet, int passThrough)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    if (!context || !editor || element < 0 || element >= TeskTables::StyleCount)
        return 0;
    TeskStyleFont& entry = context->styleFonts[element];
    const KilnerWnd wnd = context->editorWnd;
    if (!entry.created) {
        const int id = editor->KilnerSetFontEntry(wnd, element, 0, entry.typeface, entry.points, entry.style,
                                                  entry.text, entry.background, 0, element, 1, 0, 0,
                                                  context->charSet);
        if (id < 0)
            return 0;
        entry.fontId = id;
        entry.created = 1;
    }
    const bool ownTypeface = !typeface || !typeface[0];
    // The base font serves if the overrides are neutral or repeat the element's own values. Extra
    // style bits are neutral when the element already has them all.
    if ((entry.style & extraStyle) == extraStyle && (text == 0 || text == entry.text)
        && (background == 0xFFFFFF || background == entry.background) && derived == 0 && sizeCode == 0
        && points == 0 && ownTypeface && charSet == context->charSet && passThrough == 0)
        return entry.fontId;

    const int style = entry.style | extraStyle;
    // The hyperlink test comes first, so a derived link of element 3 gets id 23, not 43. SetFont
    // and SetLinkInfo find fonts by these ids.
    const int auxiliaryId = (style & HyperlinkStyle) ? element + LinkAuxiliaryOffset
        : derived                                    ? element + DerivedAuxiliaryOffset
                                                     : element;
    const int fontPoints = points ? points : HtmlSizeToPoints(context, sizeCode, entry.points, element);
    const int id = editor->KilnerSetFontEntry(wnd, -1, 1, ownTypeface ? entry.typeface : typeface, fontPoints,
                                              style, text ? text : entry.text,
                                              background != 0xFFFFFF ? background : entry.background, 0,
                                              auxiliaryId, 1, 0, passThrough, charSet);
    return id < 0 ? 0 : id;
}

int TeskStyleFonts::HtmlSizeToPoints(TeskContext* context, int code, int basePoints, int element)
{
    if (code == 0)
        return basePoints;
    // GetStyleFont and SetFont both convert before they set the font entry, so the editor has been
    // given the raw code by then.
    if (IKilnerEditor* editor = TeskLibrary::Instance().Editor(); editor && context)
        editor->KilnerSetFontHtmlSize(context->editorWnd, code);
    const bool absolute = code > 100;
    if (absolute)
        code -= 100;
    code = code < 1 ? 1 : code > 7 ? 7 : code;
    if (absolute || element < 1 || element > 7)
        return TeskTables::FontSize(code);
    int base = (context ? context->baseFontSize : 3) + 1;
    base = base < 1 ? 1 : base > 7 ? 7 : base;
    // Heading elements shift their own points by the table step from the base size. With
    // baseFontSize 3 the base is 4, so code 4 changes nothing and code 5 adds FontSize(5) -
    // FontSize(4).
    return basePoints + TeskTables::FontSize(code) - TeskTables::FontSize(base);
}

int TeskStyleFonts::PointsToHtmlSize(TeskContext* context, int points, int element)
{
    if (context && (context->flags2 & PixelSizesFlag2)) {
        const long long product = static_cast<long long>(points) * context->dpiY;
        // The 36 is half the divisor and rounds to the nearest pixel: 11 points at 96 dpi give
        // 1092 / 72 = 15.
        return int((product + (product >= 0 ? 36 : -36)) / 72);
    }
    if (element < 0)
        element = 0;
    // Text at its element's own size needs no code, except while the conversion from RTF has
    // oneShot set.
    if (context && element < TeskTables::StyleCount && points == context->styleFonts[element].points
        && !context->oneShot)
        return 0;
    for (int n = 6; n >= 0; --n) {
        if (points >= TeskTables::FontSize(n + 1))
            return 101 + n;
    }
    return 0;
}

int TeskStyleFonts::GetBitField(int value, int shift, int width)
{
    return int((unsigned(value) >> shift) & ((1u << width) - 1));
}

int TeskStyleFonts::SetBitField(int value, int shift, int width, int field)
{
    const unsigned mask = ((1u << width) - 1) << shift;
    // The field is masked too, so a value that is too wide loses its high bits instead of spilling
    // into the next field: 9 in three bits is stored as 1.
    return int((unsigned(value) & ~mask) | ((unsigned(field) << shift) & mask));
}

int TeskStyleFonts::SetParaListLevel(int& flags, int value)
{
    flags = SetBitField(flags, 0, 3, value);
    return 1;
}

int TeskStyleFonts::SetParaListType(int& flags, int value)
{
    flags = SetBitField(flags, 3, 3, value);
    return 1;
}

// Level 2 is stored as 2 << 6 = 128, and level 0 clears the field without touching the list and
// misc bits.
int TeskStyleFonts::SetParaHeaderLevel(int& flags, int value)
{
    flags = SetBitField(flags, 6, 3, value);
    return 1;
}

int TeskStyleFonts::SetParaMiscType(int& flags, int value)
{
    flags = SetBitField(flags, 9, 3, value);
    return 1;
}
