#pragma once

#include "IKilnerFonts.h"
#include "ZKilnerModelCore.h"

class ZKilnerWriteQueries;

// The fonts of the in-memory editor's documents: each operation of the font
// interface recorded and run on the window's font table (ZKilnerFontTable),
// the caret's font and the fonts' write facts.
class ZKilnerModelFonts : public virtual IKilnerFonts
{
public:
    // The windows and call record of `core` and the collaborators named;
    // all outlive this.
    ZKilnerModelFonts(ZKilnerModelCore& core, ZKilnerWriteQueries& writing);
    ZKilnerModelFonts(const ZKilnerModelFonts&) = delete;
    ZKilnerModelFonts& operator=(const ZKilnerModelFonts&) = delete;

    int KilnerGetFontInfo(KilnerWnd wnd, int font, char* typeface, int* points,
                          int* styleBits = nullptr) override;
    int KilnerGetFontColors(KilnerWnd wnd, int font, KilnerColor* text, KilnerColor* background) override;
    int KilnerSetFontEntry(KilnerWnd wnd, int index, int create, const char* typeface, int points, int style,
                           KilnerColor text, KilnerColor background, int reserved, int auxiliaryId,
                           int scalable, int reserved2, int passThrough, int charSet) override;
    int KilnerGetFontParam(KilnerWnd wnd, int font, int item) override;
    int KilnerTextToUnicode(KilnerWnd wnd, const char* text, std::uint16_t* buffer, int charSet) override;
    int KilnerSetFontHtmlSize(KilnerWnd wnd, int code) override;
    int KilnerIsFixedPitchFont(KilnerWnd wnd, const char* typeface) override;
    int KilnerFontIdWithDirection(KilnerWnd wnd, int font, int direction) override;
    int KilnerGetFontObjectType(KilnerWnd wnd, int font) override;
    int KilnerGetFontHtmlSize(KilnerWnd wnd, int font) override;
    int KilnerGetCaretFont(KilnerWnd wnd) override;
    int KilnerSetCaretFont(KilnerWnd wnd, int font) override;
    int KilnerGetFontIdAt(KilnerWnd wnd, int line, int column) override;

private:
    ZKilnerModelCore& m_core;
    ZKilnerWriteQueries& m_writing;
};
