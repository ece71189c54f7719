/*
 * Answers questions about a window's fonts and finds or makes the font ids that text carries.
 * Fonts live in the window's table and are looked up by id; a variant is made by copying an entry,
 * changing the copy and asking the table for an id with those values. An HTML size code has to be
 * set before the font definition it belongs to, since it waits in the window until then. Calls
 * that give a font id answer -1 on failure, while the caret font and the information calls answer
 * 0.
 */
#include "ZKilnerModelFonts.h"

#include "TeskCodePage.h"
#include "ZKilnerModelWindow.h"
#include "ZKilnerWriteQueries.h"

ZKilnerModelFonts::ZKilnerModelFonts(ZKilnerModelCore& core, ZKilnerWriteQueries& writing)
    : m_core(core), m_writing(writing)
{
}

int ZKilnerModelFonts::KilnerGetFontInfo(KilnerWnd wnd, int font, char* typeface, int* points, int* styleBits)
{
    m_core.Record("KilnerGetFontInfo", wnd, {font});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // An unknown window and an unknown font id both end as null, so one test covers the two.
    const ZKilnerFontTable::Font* f = w ? w->fonts.At(font) : nullptr;
    if (!f)
        return 0;
    // The terminator is copied too, and no length is checked: the caller's buffer must hold the
    // whole name plus one byte.
    if (typeface)
        std::memcpy(typeface, f->typeface.constData(), size_t(f->typeface.size()) + 1);
    if (points)
        *points = f->points;
    if (styleBits)
        *styleBits = f->style;
    return 1;
}

int ZKilnerModelFonts::KilnerGetFontColors(KilnerWnd wnd, int font, KilnerColor* text,
                                           KilnerColor* background)
{
    m_core.Record("KilnerGetFontColors", wnd, {font});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    const ZKilnerFontTable::Font* f = w ? w->fonts.At(font) : nullptr;
    if (!f)
        return 0;
    if (text)
        *text = f->text;
    if (background)
        *background = f->background;
    return 1;
}

int ZKilnerModelFonts::KilnerSetFontEntry(KilnerWnd wnd, int index, int create, const char* typeface,
                                          int points, int style, KilnerColor text, KilnerColor background,
                                          int reserved, int auxiliaryId, int scalable, int reserved2,
                                          int passThrough, int charSet)
{
    m_core.Record("KilnerSetFontEntry", wnd,
                  {index, create, points, style, text, background, reserved, auxiliaryId, scalable, reserved2,
                   passThrough, charSet},
                  QByteArray(typeface ? typeface : ""));
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // A refused call returns before the waiting HTML size code is touched, so the code stays for
    // the next definition.
    if (!w || !typeface || points < 0)
        return -1;
    ZKilnerFontTable::Font font;
    font.typeface = QByteArray(typeface);
    font.points = points;
    font.style = style;
    font.text = text;
    font.background = background;
    font.auxiliaryId = auxiliaryId;
    font.scalable = scalable;
    font.passThrough = passThrough;
    font.charSet = charSet;
    font.htmlSize = w->htmlSize;
    w->htmlSize = 0; // the code told goes with this one definition
    // Index -1 leaves the choice of id to the table: with create set, a font of these values is
    // found or added; without it, the table is only searched. The size code is used up either way.
    // Another index defines the font under that very id.
    if (index == -1)
        return create ? w->fonts.FindOrAdd(font) : w->fonts.Find(font);
    return w->fonts.Define(index, font);
}

int ZKilnerModelFonts::KilnerGetFontParam(KilnerWnd wnd, int font, int item)
{
    m_core.Record("KilnerGetFontParam", wnd, {font, item});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // Items 4 (height in twips) and 9 (drawing object) are a picture's.
    if (item == 4 || item == 9)
        return w ? w->pictures.Param(font, item) : 0;
    const ZKilnerFontTable::Font* f = w ? w->fonts.At(font) : nullptr;
    if (!f)
        return 0;
    // The model keeps no characters a write would leave out (item 16) and
    // no Unicode base (item 1: 8-bit fonts); item 25 is the direction.
    if (item == 21)
        return m_writing.IsFootnoteFont(wnd, font) ? 0x800 : 0;
    // Item 2 gives the character set and item 25 the direction. The rest fall through to 0, which
    // is also the answer for an unknown font, so 0 alone does not tell the two apart.
    return item == 2 ? f->charSet : item == 25 ? f->direction : 0;
}

int ZKilnerModelFonts::KilnerTextToUnicode(KilnerWnd wnd, const char* text, std::uint16_t* buffer,
                                           int charSet)
{
    m_core.Record("KilnerTextToUnicode", wnd, {charSet});
    if (!m_core.FindEditor(wnd) || !text || !buffer)
        return 0;
    // At most 99 UTF-16 units are kept, so with the terminator the caller's buffer needs room for
    // 100. A text of 150 units is cut to 99, and 99 is returned.
    const QString unicode = TeskCodePage::ToUnicode(QByteArray(text), charSet).left(99);
    std::memcpy(buffer, unicode.utf16(), size_t(unicode.size()) * sizeof(std::uint16_t));
    // Only the converted units were copied, so the end is written here; the count returned leaves
    // it out.
    buffer[unicode.size()] = 0;
    return unicode.size();
}

int ZKilnerModelFonts::KilnerSetFontHtmlSize(KilnerWnd wnd, int code)
{
    m_core.Record("KilnerSetFontHtmlSize", wnd, {code});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w)
        return 0;
    // Held in the window until KilnerSetFontEntry takes it; a second code set before that replaces
    // the first.
    w->htmlSize = code;
    return 1;
}

int ZKilnerModelFonts::KilnerIsFixedPitchFont(KilnerWnd wnd, const char* typeface)
{
    m_core.Record("KilnerIsFixedPitchFont", wnd, {}, QByteArray(typeface ? typeface : ""));
    if (!m_core.FindEditor(wnd) || !typeface)
        return 0;
    // Lower case makes the comparison ignore case: "Courier New" becomes "courier new" and matches
    // by its beginning. The test goes by name alone and does not ask whether such a font is
    // installed.
    const QByteArray face = QByteArray(typeface).toLower();
    return face.startsWith("courier") || face.contains("mono") || face == "fixedsys" || face == "terminal" ||
           face == "consolas" || face == "lucida console";
}

int ZKilnerModelFonts::KilnerFontIdWithDirection(KilnerWnd wnd, int font, int direction)
{
    m_core.Record("KilnerFontIdWithDirection", wnd, {font, direction});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    const ZKilnerFontTable::Font* base = w ? w->fonts.At(font) : nullptr;
    if (!base)
        return -1;
    // A changed copy is looked up or added, so the base font and the text that uses it keep their
    // direction. Asking again for the same direction can find the entry made before.
    ZKilnerFontTable::Font derived = *base;
    derived.direction = direction;
    return w->fonts.FindOrAdd(derived);
}

int ZKilnerModelFonts::KilnerGetFontObjectType(KilnerWnd wnd, int font)
{
    m_core.Record("KilnerGetFontObjectType", wnd, {font});
    // The write queries decide the type; this only keeps windows that are not editors away from
    // them.
    return m_core.FindEditor(wnd) ? m_writing.FontObjectType(wnd, font) : 0;
}

int ZKilnerModelFonts::KilnerGetFontHtmlSize(KilnerWnd wnd, int font)
{
    m_core.Record("KilnerGetFontHtmlSize", wnd, {font});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? ZKilnerModelCore::Ops(*w).GetFontHtmlSize(font) : 0;
}

int ZKilnerModelFonts::KilnerGetCaretFont(KilnerWnd wnd)
{
    m_core.Record("KilnerGetCaretFont", wnd, {});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // The caret's font is part of the window's editing state, so it can be read without building
    // the editing operations; setting it below goes through them.
    return w ? w->editing.CaretFont() : 0;
}

int ZKilnerModelFonts::KilnerSetCaretFont(KilnerWnd wnd, int font)
{
    m_core.Record("KilnerSetCaretFont", wnd, {font});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? ZKilnerModelCore::Ops(*w).SetCaretFont(font) : 0;
}

int ZKilnerModelFonts::KilnerGetFontIdAt(KilnerWnd wnd, int line, int column)
{
    m_core.Record("KilnerGetFontIdAt", wnd, {line, column});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // Here -1 stands for an unknown window, unlike the caret font calls above, which answer 0.
    return w ? ZKilnerModelCore::Ops(*w).GetFontIdAt(line, column) : -1;
}
