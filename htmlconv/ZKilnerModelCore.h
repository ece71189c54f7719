#pragma once

#include "IKilnerEditor.h"
#include "ZKilnerEditingOps.h"

#include <QByteArray>
#include <QList>
#include <QVector>

#include <initializer_list>
#include <memory>
#include <unordered_map>

class IKilnerControlView;
struct ZKilnerModelWindow;

// What every area of the in-memory editor shares: its windows by handle and
// the record of the editor interface's calls. The areas find their windows
// and record their calls here.
class ZKilnerModelCore
{
public:
    // One call of the editor interface: the operation's name, its integer
    // arguments after the window, and its text argument when it has one.
    struct Call
    {
        QByteArray name;
        KilnerWnd wnd = 0;
        QVector<qint64> args;
        QByteArray text;
    };

    using Window = ZKilnerModelWindow;

    ZKilnerModelCore();
    ~ZKilnerModelCore();
    ZKilnerModelCore(const ZKilnerModelCore&) = delete;
    ZKilnerModelCore& operator=(const ZKilnerModelCore&) = delete;

    // The window of a handle; null for an unknown one.
    Window* Find(KilnerWnd wnd) const;
    // The window of a handle when it is an editor window, else null.
    Window* FindEditor(KilnerWnd wnd) const;
    // Takes a window in under a new handle; the handle.
    KilnerWnd AddWindow(std::unique_ptr<Window> window);
    // Lets a window go; its handle is not given again.
    void EraseWindow(KilnerWnd wnd);

    // The log keeps the latest calls: past this many, the older half goes.
    static constexpr int CallLogLimit = 100000;

    // Records a call of the editor interface (unless recording is off).
    void Record(const char* name, KilnerWnd wnd, std::initializer_list<qint64> args,
                const QByteArray& text = {});
    const QList<Call>& Calls() const { return m_calls; }
    int CallCount(const QByteArray& name) const;
    void ClearCalls() { m_calls.clear(); }
    // Calls are recorded unless this is switched off (long timed runs).
    void SetRecording(bool recording) { m_recording = recording; }

    // Copies a text into a buffer of the editor's text size (null: none).
    static void CopyOutText(char* buffer, const QByteArray& text);
    // A text argument, at most the editor's text size less its terminator.
    static QByteArray TextOf(const char* text);

    // The window that has the keyboard (0: none).
    KilnerWnd Focus() const { return m_focus; }
    void SetFocusWindow(KilnerWnd wnd) { m_focus = wnd; }

    // A view of the child controls (null: none); the view outlives its use here.
    void SetControlView(IKilnerControlView* view) { m_controlView = view; }
    IKilnerControlView* ControlView() const { return m_controlView; }

    // The editing operations over one window's lines, fonts and formats.
    static ZKilnerEditingOps Ops(Window& w);

private:
    std::unordered_map<KilnerWnd, std::unique_ptr<Window>> m_windows;
    KilnerWnd m_nextHandle = 0x1000;
    QList<Call> m_calls;
    bool m_recording = true;
    IKilnerControlView* m_controlView = nullptr;
    KilnerWnd m_focus = 0;
};
