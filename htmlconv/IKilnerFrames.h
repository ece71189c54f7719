#pragma once

#include "KilnerEditorTypes.h"

// The part of the editor control (IKilnerEditor) that covers frames: text
// frames and block boxes inside a document, and frame windows, the child
// editor windows of a frameset.
class IKilnerFrames
{
public:
    virtual ~IKilnerFrames() = default;

    virtual int KilnerCreateTextFrame(KilnerWnd wnd, int kind, int left, int top, int width, int height,
                                      int parentFrame, int borderWidth, KilnerColor borderColor, int flags,
                                      int flags2, int reserved, int* frameId, int reserved2) = 0;
    virtual int KilnerSetFrameParam(KilnerWnd wnd, int frameObject, int item, int value) = 0;
    virtual int KilnerCreateBlockBox(KilnerWnd wnd, int parentBox, int height, int leftIndent,
                                     int rightIndent, KilnerColor background, int flags) = 0;

    // Frame windows: a child editor window of another, of the control's
    // window class ("Kilner19Class"), with a title, window style bits and
    // a rectangle in the parent's pixels; 0 when it cannot be made. Frame
    // windows are closed with their parent.
    virtual KilnerWnd KilnerCreateChildWindow(KilnerWnd parent, const char* className, const char* title,
                                              int style, int x, int y, int width, int height) = 0;
    virtual int KilnerMoveWindow(KilnerWnd wnd, int x, int y, int width, int height, int repaint) = 0;
    // Closes a window as the user would: notification 2724 first.
    virtual int KilnerDestroyWindow(KilnerWnd wnd) = 0;
};
