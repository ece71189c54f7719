#pragma once

#include "IKilnerEditor.h"

// Whole-document commands on an editor window: emptying it after offering
// to save, opening an HTML or rich-text file the user picks, and writing
// the document out as HTML and reading it back (reformat).
class TeskFileCommands
{
public:
    // The result of emptying the window, or 0 when the user cancelled or the save failed.
    static int NewFile(KilnerWnd wnd);
    // Nonzero when a file was loaded; 0 when either question was cancelled or the load failed.
    static int OpenFile(KilnerWnd wnd);
    // 1, or 0 when the write, the emptying or the read failed. A failed
    // write leaves the document as it was; every setting is restored on
    // every path, and a modified document stays marked modified.
    static int Reformat(KilnerWnd wnd);
};
