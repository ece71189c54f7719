#pragma once

#include "KilnerEditorTypes.h"

// The part of the editor control (IKilnerEditor) that covers fonts: their
// definitions, parameters, colours and HTML sizes, the font of a character
// and of the caret.
class IKilnerFonts
{
public:
    virtual ~IKilnerFonts() = default;

    // Fonts: typeface (32 bytes with the terminator), points and style bits
    // (each out pointer may be null); colours.
    virtual int KilnerGetFontInfo(KilnerWnd wnd, int font, char* typeface, int* points,
                                  int* styleBits = nullptr) = 0;
    virtual int KilnerGetFontColors(KilnerWnd wnd, int font, KilnerColor* text, KilnerColor* background) = 0;
    // Defines font `index`, or with index -1 and create 1 finds a font of
    // these values or creates one. Answers the font id, or -1.
    virtual int KilnerSetFontEntry(KilnerWnd wnd, int index, int create, const char* typeface, int points,
                                   int style, KilnerColor text, KilnerColor background, int reserved,
                                   int auxiliaryId, int scalable, int reserved2, int passThrough,
                                   int charSet) = 0;
    // A font's parameter: 2 its character set, 16 greater than 0 for the
    // kind of characters a write may leave out.
    virtual int KilnerGetFontParam(KilnerWnd wnd, int font, int item) = 0;
    // text in the code page of charSet as UTF-16 into buffer (at most 99
    // characters and a terminator); the count of characters.
    virtual int KilnerTextToUnicode(KilnerWnd wnd, const char* text, std::uint16_t* buffer, int charSet) = 0;
    // The HTML size code (1-7, 101-107) of the fonts the next definitions make.
    virtual int KilnerSetFontHtmlSize(KilnerWnd wnd, int code) = 0;
    virtual int KilnerIsFixedPitchFont(KilnerWnd wnd, const char* typeface) = 0;
    // A font like `font` with a writing direction (1 left to right, 2 right
    // to left); its id, -1 for an unknown font.
    virtual int KilnerFontIdWithDirection(KilnerWnd wnd, int font, int direction) = 0;
    // A font's object type (14: a field holding a hyperlink; 6 and 15:
    // characters not written), field text (UTF-16 into size units with the
    // terminator) and HTML size (0 none).
    virtual int KilnerGetFontObjectType(KilnerWnd wnd, int font) = 0;
    virtual int KilnerGetFontHtmlSize(KilnerWnd wnd, int font) = 0;
    // The font of text typed next at the caret.
    virtual int KilnerGetCaretFont(KilnerWnd wnd) = 0;
    virtual int KilnerSetCaretFont(KilnerWnd wnd, int font) = 0;
    // The font id of the character at a line and column (-1: none).
    virtual int KilnerGetFontIdAt(KilnerWnd wnd, int line, int column) = 0;
};
