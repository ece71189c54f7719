/*
 * Owns the windows by handle and keeps the bounded log of calls. A window given to AddWindow
 * belongs to the map until EraseWindow destroys it, so a pointer from Find or FindEditor must not
 * be used after that.
 */
#include "ZKilnerModelCore.h"

#include "ZKilnerModelWindow.h"

#include <algorithm>
#include <cstring>

// Defined here, where the window type is complete: the map's owning pointers need that to destroy
// their windows.
ZKilnerModelCore::ZKilnerModelCore() = default;
ZKilnerModelCore::~ZKilnerModelCore() = default;

ZKilnerModelCore::Window* ZKilnerModelCore::Find(KilnerWnd wnd) const
{
    const auto it = m_windows.find(wnd);
    return it == m_windows.end() ? nullptr : it->second.get();
}

ZKilnerModelCore::Window* ZKilnerModelCore::FindEditor(KilnerWnd wnd) const
{
    Window* w = Find(wnd);
    return (w && w->editor) ? w : nullptr;
}

KilnerWnd ZKilnerModelCore::AddWindow(std::unique_ptr<Window> window)
{
    const KilnerWnd handle = m_nextHandle;
    // Handles run 0x1000, 0x1004 and so on, and erasing does not turn the counter back.
    m_nextHandle += 4;
    m_windows.emplace(handle, std::move(window));
    return handle;
}

void ZKilnerModelCore::EraseWindow(KilnerWnd wnd)
{
    m_windows.erase(wnd);
}

void ZKilnerModelCore::Record(const char* name, KilnerWnd wnd, std::initializer_list<qint64> args,
                              const QByteArray& text)
{
    if (!m_recording)
        return;
    // A long document makes millions of calls: the log stays bounded.
    if (m_calls.size() >= CallLogLimit)
        m_calls.erase(m_calls.begin(), m_calls.begin() + CallLogLimit / 2);
    m_calls.append(Call{QByteArray(name), wnd, QVector<qint64>(args), text});
}

int ZKilnerModelCore::CallCount(const QByteArray& name) const
{
    // Counts what the log still holds, so calls trimmed away or made with recording off are
    // missing.
    return int(std::count_if(m_calls.begin(), m_calls.end(), [&](const Call& c) { return c.name == name; }));
}

ZKilnerEditingOps ZKilnerModelCore::Ops(Window& w)
{
    return ZKilnerEditingOps({w.lines, w.fonts, w.formats, w.facts, w.structure, w.lists, w.editing,
                              w.pictures, w.caretLine, w.caretColumn, w.modified});
}

void ZKilnerModelCore::CopyOutText(char* buffer, const QByteArray& text)
{
    if (!buffer)
        return;
    // One byte is kept for the terminator; the caller's buffer must hold KilnerTextSize bytes for
    // the longest text.
    const int n = std::min(int(text.size()), IKilnerEditor::KilnerTextSize - 1);
    std::memcpy(buffer, text.constData(), size_t(n));
    buffer[n] = 0;
}

QByteArray ZKilnerModelCore::TextOf(const char* text)
{
    return text ? QByteArray(text, int(qstrnlen(text, IKilnerEditor::KilnerTextSize - 1))) : QByteArray();
}
