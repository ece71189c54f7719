#pragma once

#include "HtmlWriteState.h"
#include "IKilnerEditor.h"

struct TeskContext;

// Writes the formatting of the document's character runs as XHTML
// Transitional: a font element for face, colour and HTML size, a style span
// for point size and background, b/i/u/strike/sup/sub for the style bits, an
// element for the character type (code, var, kbd, samp, hv, tt) and a span
// for the text direction. What it opens is recorded on the context and the
// write state, so that the next change or a close at a paragraph, link or
// cell boundary closes exactly that, innermost first.
class TeskCharFormatWriter
{
public:
    // Style bits of the editor's fonts.
    enum StyleBit
    {
        Underline = 0x1,
        Bold = 0x2,
        Italic = 0x4,
        StrikeOut = 0x8,
        Superscript = 0x10,
        Subscript = 0x20,
        DoubleStrike = 0x80000,
    };

    // One run's formatting. A background of 0xFFFFFF is none; the HTML size
    // is 0 for none, 1-7 relative to the base size or 101-107 absolute;
    // points 0 for none.
    struct RunFormat
    {
        int type;
        KilnerColor color;
        KilnerColor background;
        int htmlSize;
        int points;
        char face[32];
        int style;
    };

    // Writes the changes from previous to next. The previous run keeps its
    // values, but takes next's face (and a white background after a restart):
    // the caller updates the rest. With closeOnly, only closes. 0 when a
    // write failed.
    static int WriteCharFormat(TeskContext* context, HtmlWriteState& state, RunFormat& previous,
                               const RunFormat& next, bool keepColor, bool closeOnly, int fontId);
    // Closes everything open, the direction span too with closeDirection.
    static int CloseCharFormat(TeskContext* context, HtmlWriteState& state, bool closeDirection);
    static int CloseAllCharFormat(TeskContext* context, HtmlWriteState& state);

    // The element of a character type, or null.
    static const char* TypeElement(int type);
};
