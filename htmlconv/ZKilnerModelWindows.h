#pragma once

#include "IKilnerWindows.h"
#include "ZKilnerModelCore.h"

class QByteArray;
class ZKilnerDocumentModel;
class ZKilnerDownloader;
class ZKilnerFormControls;
class ZKilnerWindowStyles;

// The windows of the in-memory editor as the library sees them: user data,
// callbacks, the state record, flag words, messages to windows and child
// controls, focus, the view, closing, downloads and folders, each operation
// recorded.
class ZKilnerModelWindows : public virtual IKilnerWindows
{
public:
    // The largest user-data block a window takes.
    static constexpr int UserDataMax = 64 * 1024 * 1024;

    // The windows and call record of `core` and the collaborators named;
    // all outlive this.
    ZKilnerModelWindows(ZKilnerModelCore& core, ZKilnerFormControls& formControls,
                        ZKilnerDownloader& downloader, QByteArray& tempFolder,
                        ZKilnerWindowStyles& windowStyles, ZKilnerDocumentModel& model);
    ZKilnerModelWindows(const ZKilnerModelWindows&) = delete;
    ZKilnerModelWindows& operator=(const ZKilnerModelWindows&) = delete;

    void* KilnerAllocUserData(KilnerWnd wnd, int size) override;
    void* KilnerGetUserData(KilnerWnd wnd) override;
    int KilnerSetCallback(KilnerWnd wnd, KilnerCallbackProc callback) override;
    KilnerCallbackProc KilnerGetHostCallback(KilnerWnd wnd) override;
    int KilnerGetEditState(KilnerWnd wnd, char* record) override;
    int KilnerGetLineInfo(KilnerWnd wnd, char* record, int line) override;
    int KilnerSetEditState(KilnerWnd wnd, const char* record) override;
    int KilnerIsReadOnly(KilnerWnd wnd) override;
    int KilnerEditorOp85(KilnerWnd wnd, int value, int extra) override;
    int KilnerDownloadUrl(KilnerWnd wnd, const char* url, const char* localFile, int flag) override;
    int KilnerGetTempFolder(KilnerWnd wnd, char* buffer, int size) override;
    int KilnerSetFlags(KilnerWnd wnd, int set, int mask) override;
    int KilnerSetFlags2(KilnerWnd wnd, int set, int mask) override;
    int KilnerSetFlags3(KilnerWnd wnd, int set, int mask) override;
    int KilnerSetFlags4(KilnerWnd wnd, int set, int mask) override;
    int KilnerSetFlags5(KilnerWnd wnd, int set, int mask) override;
    int KilnerSetFlags6(KilnerWnd wnd, int set, int mask) override;
    int KilnerSetFlags7(KilnerWnd wnd, int set, int mask) override;
    int KilnerSetFlags8(KilnerWnd wnd, int set, int mask) override;
    std::intptr_t SendMessage(KilnerWnd wnd, unsigned message, std::uintptr_t wparam,
                              std::intptr_t lparam) override;
    KilnerWnd GetDlgItem(KilnerWnd dialog, int id) override;
    int SetFocus(KilnerWnd wnd) override;
    int HasScrollBar(KilnerWnd wnd, bool vertical) override;
    int KilnerSetModified(KilnerWnd wnd, int modified) override;
    int KilnerSetReadOnly(KilnerWnd wnd, int readOnly) override;
    int KilnerGetZoom(KilnerWnd wnd, int which) override;
    int KilnerGetFileFolder(KilnerWnd wnd, const char* path, char* folder) override;
    int KilnerRepaint(KilnerWnd wnd, int reserved) override;
    int KilnerGetResolution(KilnerWnd wnd, int* x, int* y, int reserved) override;
    int KilnerPositionToPoint(KilnerWnd wnd, int mode, int position, int reserved, int* x, int* y) override;
    int KilnerSetCaretPos(KilnerWnd wnd, int position, int reserved, int scroll) override;
    int KilnerRedisplay(KilnerWnd wnd, int all) override;
    int GetDlgCtrlID(KilnerWnd control) override;
    KilnerWnd GetParent(KilnerWnd control) override;
    KilnerWnd GetFocus() override;
    int GetKeyState(int key) override;
    KilnerCallbackProc SetWindowProc(KilnerWnd control, KilnerCallbackProc proc) override;
    std::intptr_t CallWindowProc(KilnerCallbackProc proc, KilnerWnd wnd, unsigned message,
                                 std::uintptr_t wparam, std::intptr_t lparam) override;
    int PostMessageText(KilnerWnd wnd, unsigned message, std::uintptr_t wparam, const char* text) override;
    int KilnerCloseWindow(KilnerWnd wnd, int ask) override;
    int SetClipChildren(KilnerWnd wnd, int on) override;

private:
    // Sets or clears bits of flag word `word` (0-7); the word after it.
    int SetFlagWord(KilnerWnd wnd, int word, int set, int mask);
    // Fills the line fields of a state record from one line of a window.
    void FillLine(const ZKilnerModelCore::Window& w, int line, char* record) const;

    ZKilnerModelCore& m_core;
    ZKilnerFormControls& m_formControls;
    ZKilnerDownloader& m_downloader;
    QByteArray& m_tempFolder;
    ZKilnerWindowStyles& m_windowStyles;
    ZKilnerDocumentModel& m_model;
};
