#pragma once

#include "IKilnerEditor.h"

struct TeskContext;

// Character formatting in HTML terms: the character style elements and HTML
// font sizes of selected text, made by giving each character a font of the
// library's style-element table, and the two document colours.
class TeskCharCommands
{
public:
    static constexpr int FirstCharElement = 13;
    static constexpr int LastCharElement = 19;

    // Element 0 (the paragraph's own) or 13-19 for the selected text.
    static int SetMiscCharType(TeskContext* context, KilnerWnd wnd, int element, int repaint);
    // An HTML size for the selection or the caret; size 0 or outside -7..7
    // asks through the "FontSizeParam" dialog.
    static int SetFontSize(TeskContext* context, KilnerWnd wnd, int size, int relative, int repaint);
    // The HTML size of the caret's font: 1-7, or -7..-1 for a relative one.
    static int GetFontSize(TeskContext* context, KilnerWnd wnd, int* relative);
    static int SetNewBkColor(TeskContext* context, KilnerWnd wnd, KilnerColor color, int useColor);
    static int SetNewTextColor(TeskContext* context, KilnerWnd wnd, KilnerColor color);

private:
    struct Range
    {
        int kind = 0;
        int startLine = 0;
        int startColumn = 0;
        int endLine = 0;
        int endColumn = 0;
    };
    static bool ReadRange(KilnerWnd wnd, Range* range);
    // The style bits and text colour a character of this font keeps when it
    // changes element; false for hidden text and pictures.
    static bool KeptBits(TeskContext* context, int style, int auxiliaryId, int* bits, KilnerColor* textColor);
};
