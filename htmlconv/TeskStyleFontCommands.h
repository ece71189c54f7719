#pragma once

#include "IKilnerEditor.h"

struct TeskContext;

// The fonts of the style elements and the look of hyperlinks, changed for
// every font of the document that belongs to them.
class TeskStyleFontCommands
{
public:
    static int GetFont(TeskContext* context, int element, char* typeface, int* points, int* style,
                       KilnerColor* text, KilnerColor* background);
    static int SetFont(TeskContext* context, KilnerWnd wnd, int element, const char* typeface, int points,
                       int style, KilnerColor text, KilnerColor background, int repaint);
    // Element outside 0-19: chosen with "SelectFontElement" first.
    static int SetFontDlg(TeskContext* context, KilnerWnd wnd, int element);
    static int SetLinkInfo(TeskContext* context, KilnerWnd wnd, int style, KilnerColor color);
    static int SetLinkInfoDlg(TeskContext* context, KilnerWnd wnd);
};
