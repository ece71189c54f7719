#pragma once

#include "IKilnerEditor.h"
#include "IKilnerPrompt.h"
#include "TeskContext.h"

#include <QByteArray>

#include <vector>

// The library in one process: the editor control and the prompt it works
// through, the library-wide settings, the registry of hooked windows, and the
// per-window contexts (found from a window, created, released). Every export
// runs on the thread that owns the editor windows; nothing here is locked.
class TeskLibrary
{
public:
    // Notification of the editor that a window is closing.
    static constexpr unsigned NotifyClosing = 2724;
    // Bit of the editor's first flag word that keeps error boxes away.
    static constexpr int QuietErrorsFlag = 0x10;
    static constexpr int DefaultFlags = 0x3002400;
    static constexpr int DefaultFlags2 = 1;
    static constexpr KilnerColor DefaultBackground = 0xFFFFFF;
    static constexpr KilnerColor GreyBackground = 0xC0C0C0;
    static constexpr int FormCapacity = 100;
    static constexpr int FieldCapacity = 200;
    static constexpr int FirstControlId = 2000;
    // Option bit of a context: no script engine for the window's forms.
    static constexpr int NoScriptsFlag = 0x400;
    // The screen the library lays out for: 96 dots per inch, a fixed font of
    // 8 × 16 pixels, scroll bars 17 pixels across.
    static constexpr int ScreenDpi = 96;
    static constexpr int FixedFontWidth = 8;
    static constexpr int FixedFontHeight = 16;
    static constexpr int ScrollBarExtent = 17;

    static TeskLibrary& Instance();

    // The editor control and the prompt the library works through; a null
    // prompt logs every error and box instead of showing it.
    void Attach(IKilnerEditor* editor, IKilnerPrompt* prompt);
    IKilnerEditor* Editor() const { return m_editor; }
    IKilnerPrompt* Prompt() const { return m_prompt; }

    // Process start: the library-wide state as it is when the library is loaded.
    void ProcessStart();
    // Process end: unhook every registered window, empty the registry. Answers 1.
    int Wep();

    // Library-wide settings.
    KilnerColor DefaultBkColor() const { return m_defaultBkColor; }
    void SetDefaultBkColor(KilnerColor color) { m_defaultBkColor = color; }
    int DefaultFlagsValue() const { return m_defaultFlags; }
    int DefaultFlags2Value() const { return m_defaultFlags2; }
    void SetDefaultFlags(int flags) { m_defaultFlags = flags; }
    void SetDefaultFlags2(int flags) { m_defaultFlags2 = flags; }
    const QByteArray& PictFileBase() const { return m_pictFileBase; }
    const QByteArray& DownloadDir() const { return m_downloadDir; }
    const QByteArray& PictPrefix() const { return m_pictPrefix; }
    const QByteArray& PictFolder() const { return m_pictFolder; }
    const QByteArray& ImageSrcFolder() const { return m_imageSrcFolder; }
    void SetPictFileBase(const QByteArray& base) { m_pictFileBase = base; }
    void SetDownloadDir(const QByteArray& folder) { m_downloadDir = folder; }
    void SetPictPrefix(const QByteArray& prefix) { m_pictPrefix = prefix; }
    void SetPictFolder(const QByteArray& folder) { m_pictFolder = folder; }
    void SetImageSrcFolder(const QByteArray& folder) { m_imageSrcFolder = folder; }
    const std::vector<KilnerWnd>& Registry() const { return m_registry; }
    int RegisteredCount() const;

    // The window's context. With follow set, a lookup from a frameset's top
    // window goes on to the frame named by the target, or else to the active
    // frame, and replaces `wnd` by that window.
    TeskContext* GetContext(KilnerWnd& wnd, bool follow);
    TeskContext* GetContext(KilnerWnd wnd) { return GetContext(wnd, false); }
    TeskContext* GetRootContext(KilnerWnd wnd);
    // GetContext, reporting `message` (code 2) when the window has none.
    TeskContext* ContextOrReport(KilnerWnd& wnd, bool follow, const char* message = "Html Not initialized!");
    KilnerWnd FindFrameByName(TeskContext* root, const TeskFrameNode& frameSet, const char* name);

    // Sends (or posts) a notification to the host: the host's callback, else
    // its notify window. 0 when the window has no context.
    std::intptr_t NotifyHost(TeskContext* context, unsigned message, std::uintptr_t wparam,
                             std::intptr_t lparam);

    // Keeps the code and "Quillon Error Code: <code>, <message>" in the
    // context and shows the message unless the window's editor asks for quiet
    // errors or there is no prompt (then it is logged). Always 0.
    int ReportError(TeskContext* context, const char* message, int code);
    // A box with an OK button, or a log line when there is no prompt.
    int ShowBox(KilnerWnd owner, const QByteArray& text, const QByteArray& caption);

    // Creates the window's context. Interactive windows are hooked and
    // registered. Script texts count only when non-null and non-empty.
    int InitContext(KilnerWnd wnd, KilnerWnd notifyWnd, bool interactive, const char* scriptName,
                    const char* parentScriptName, const char* windowId, void* scriptObject);
    // Frees what the context owns (form tables, user tags, the frameset's
    // children). Answers 1.
    int ReleaseContextData(TeskContext* context);
    // The end of a one-shot conversion on a window that had no context:
    // the window is told it closes, and the context made for it released
    // and detached.
    void EndOneShotContext(KilnerWnd wnd);
    // The editor closes the window: release the context's data, tell the
    // notify window, free the registry slot.
    std::intptr_t WindowClosing(KilnerWnd wnd, std::uintptr_t wparam, std::intptr_t lparam);

    int SetTopWindow(KilnerWnd wnd, KilnerWnd top);
    int SetParentWindow(KilnerWnd wnd, KilnerWnd parent);

private:
    TeskLibrary();
    void Register(KilnerWnd wnd);
    void Unregister(KilnerWnd wnd);
    void FreeFormTables(TeskContext* context);
    void DestroyFrameSet(TeskFrameNode& node);

    IKilnerEditor* m_editor = nullptr;
    IKilnerPrompt* m_prompt = nullptr;
    KilnerColor m_defaultBkColor = DefaultBackground;
    int m_defaultFlags = DefaultFlags;
    int m_defaultFlags2 = DefaultFlags2;
    QByteArray m_pictFileBase;
    QByteArray m_downloadDir;
    QByteArray m_pictPrefix;
    QByteArray m_pictFolder;
    QByteArray m_imageSrcFolder;
    // Hooked windows; an empty slot is 0. It grows as windows come: a window
    // that is not here is never unhooked when the library goes.
    std::vector<KilnerWnd> m_registry;
};
