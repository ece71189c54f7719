#pragma once

#include "KilnerEditorTypes.h"

// The part of the editor control (IKilnerEditor) that covers the editor's
// windows and what each keeps: user data, notifications, the state record,
// flag words, messages, focus and child lookup, control windows, the view and
// closing.
class IKilnerWindows
{
public:
    virtual ~IKilnerWindows() = default;

    // User data: a zero-filled block attached to the window; size 0 releases it.
    virtual void* KilnerAllocUserData(KilnerWnd wnd, int size) = 0;
    virtual void* KilnerGetUserData(KilnerWnd wnd) = 0;

    // Notifications.
    virtual int KilnerSetCallback(KilnerWnd wnd, KilnerCallbackProc callback) = 0;
    virtual KilnerCallbackProc KilnerGetHostCallback(KilnerWnd wnd) = 0;

    // The state record (KilnerEditState): document and caret, one line, write back.
    virtual int KilnerGetEditState(KilnerWnd wnd, char* record) = 0;
    virtual int KilnerGetLineInfo(KilnerWnd wnd, char* record, int line) = 0;
    virtual int KilnerSetEditState(KilnerWnd wnd, const char* record) = 0;

    virtual int KilnerIsReadOnly(KilnerWnd wnd) = 0;
    // Passed through unchanged at initialisation; the library gives it no meaning.
    virtual int KilnerEditorOp85(KilnerWnd wnd, int value, int extra) = 0;
    // Fetches a URL into a local file; non-zero when its content is there.
    virtual int KilnerDownloadUrl(KilnerWnd wnd, const char* url, const char* localFile, int flag) = 0;
    // The editor's folder for temporary files, cut to `size` bytes; 1 when given.
    virtual int KilnerGetTempFolder(KilnerWnd wnd, char* buffer, int size) = 0;

    // Flag words 1-8: set (1) or clear (0) the mask; answer the word after
    // the change; (1, 0) reads it.
    virtual int KilnerSetFlags(KilnerWnd wnd, int set, int mask) = 0;
    virtual int KilnerSetFlags2(KilnerWnd wnd, int set, int mask) = 0;
    virtual int KilnerSetFlags3(KilnerWnd wnd, int set, int mask) = 0;
    virtual int KilnerSetFlags4(KilnerWnd wnd, int set, int mask) = 0;
    virtual int KilnerSetFlags5(KilnerWnd wnd, int set, int mask) = 0;
    virtual int KilnerSetFlags6(KilnerWnd wnd, int set, int mask) = 0;
    virtual int KilnerSetFlags7(KilnerWnd wnd, int set, int mask) = 0;
    virtual int KilnerSetFlags8(KilnerWnd wnd, int set, int mask) = 0;

    // Windows and child controls: messages, child lookup, focus, scroll bars.
    virtual std::intptr_t SendMessage(KilnerWnd wnd, unsigned message, std::uintptr_t wparam,
                                      std::intptr_t lparam) = 0;
    virtual KilnerWnd GetDlgItem(KilnerWnd dialog, int id) = 0;
    virtual int SetFocus(KilnerWnd wnd) = 0;
    virtual int HasScrollBar(KilnerWnd wnd, bool vertical) = 0;
    virtual int KilnerSetModified(KilnerWnd wnd, int modified) = 0;
    virtual int KilnerSetReadOnly(KilnerWnd wnd, int readOnly) = 0;
    // The view's zoom in percent (which -2: the current one).
    virtual int KilnerGetZoom(KilnerWnd wnd, int which) = 0;
    // The folder part of a path (up to its last "/", "\" or ":") into folder
    // (KilnerTextSize bytes); 1 when there is one.
    virtual int KilnerGetFileFolder(KilnerWnd wnd, const char* path, char* folder) = 0;
    virtual int KilnerRepaint(KilnerWnd wnd, int reserved) = 0;
    // Pixels per inch of the editor's screen.
    virtual int KilnerGetResolution(KilnerWnd wnd, int* x, int* y, int reserved) = 0;
    // A position's point in window coordinates.
    virtual int KilnerPositionToPoint(KilnerWnd wnd, int mode, int position, int reserved, int* x,
                                      int* y) = 0;
    virtual int KilnerSetCaretPos(KilnerWnd wnd, int position, int reserved, int scroll) = 0;
    virtual int KilnerRedisplay(KilnerWnd wnd, int all) = 0;
    // A control window's id, its parent, the window that has the keyboard,
    // and whether a key (16 Shift) is held.
    virtual int GetDlgCtrlID(KilnerWnd control) = 0;
    virtual KilnerWnd GetParent(KilnerWnd control) = 0;
    virtual KilnerWnd GetFocus() = 0;
    virtual int GetKeyState(int key) = 0;
    // Replaces a control's window procedure; answers the one it had (null:
    // the control's own handling, which CallWindowProc reaches).
    virtual KilnerCallbackProc SetWindowProc(KilnerWnd control, KilnerCallbackProc proc) = 0;
    virtual std::intptr_t CallWindowProc(KilnerCallbackProc proc, KilnerWnd wnd, unsigned message,
                                         std::uintptr_t wparam, std::intptr_t lparam) = 0;
    // Posts a message whose lparam is text: the queued message keeps its
    // own copy of the text until it is delivered.
    virtual int PostMessageText(KilnerWnd wnd, unsigned message, std::uintptr_t wparam, const char* text) = 0;
    // Closes the window (ask 1: the editor may ask first); nonzero when closed.
    virtual int KilnerCloseWindow(KilnerWnd wnd, int ask) = 0;

    // Sets (on 1) or clears (0) the window's clip-children style, which keeps
    // its child windows (frames, controls) out of its own painting, and has
    // the window take its frame anew. 1; 0 for a window that is not an editor.
    virtual int SetClipChildren(KilnerWnd wnd, int on) = 0;
};
