#pragma once

#include "IKilnerEditor.h"

#include <QHash>

// The window styles of the in-memory editor's windows that the library
// changes: whether a window keeps its child windows out of its painting
// (clip children), and how often it was made to take its frame anew.
class ZKilnerWindowStyles
{
public:
    // Sets or clears the clip-children style and counts a frame change. 1.
    int SetClipChildren(KilnerWnd wnd, bool on);
    bool ClipsChildren(KilnerWnd wnd) const { return m_clipChildren.value(wnd, false); }
    int FrameChangeCount(KilnerWnd wnd) const { return m_frameChanges.value(wnd, 0); }
    // The window goes.
    void ReleaseWindow(KilnerWnd wnd);

private:
    QHash<KilnerWnd, bool> m_clipChildren;
    QHash<KilnerWnd, int> m_frameChanges;
};
