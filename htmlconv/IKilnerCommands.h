#pragma once

#include "KilnerEditorTypes.h"

// The part of the editor control (IKilnerEditor) that covers editing
// commands: the editor's menu commands and their states, character and
// paragraph changes to the selection, and the undo mark of a character edit.
class IKilnerCommands
{
public:
    virtual ~IKilnerCommands() = default;

    // The fonts of characters are about to be rewritten (for undo).
    virtual int KilnerBeginCharEdit(KilnerWnd wnd) = 0;
    // Menu commands: the editor's own commands and operations, passed through.
    virtual int KilnerRunCommand(KilnerWnd wnd, int command) = 0;
    // Alignment 1024 left, 2 right, 1 centre, 2048 justify for the caret's paragraphs.
    virtual int KilnerSetParaAlignment(KilnerWnd wnd, int alignment, int set, int repaint) = 0;
    // Style bits of the selection: set 1 adds them, 0 removes them.
    virtual int KilnerSetCharStyle(KilnerWnd wnd, int style, int set, int repaint) = 0;
    virtual int KilnerIsCommandGrayed(KilnerWnd wnd, int command) = 0;
    virtual int KilnerGetCommandCheck(KilnerWnd wnd, int command) = 0;
    virtual int KilnerEditorOp40(KilnerWnd wnd, int value) = 0;
    virtual int KilnerEditorOp71(KilnerWnd wnd, int value, int value2, int repaint) = 0;
};
