/*
 * Keeps each window's clip-children style and frame-change count until ReleaseWindow drops both.
 */
#include "ZKilnerWindowStyles.h"

int ZKilnerWindowStyles::SetClipChildren(KilnerWnd wnd, bool on)
{
    m_clipChildren.insert(wnd, on);
    // Counted even when the style stays the same.
    m_frameChanges[wnd] += 1;
    return 1;
}

void ZKilnerWindowStyles::ReleaseWindow(KilnerWnd wnd)
{
    m_clipChildren.remove(wnd);
    m_frameChanges.remove(wnd);
}
