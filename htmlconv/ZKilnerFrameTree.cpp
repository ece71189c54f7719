/*
 * Keeps each frame's data in a hash by window and the windows' order in a separate list, because a
 * hash has no stable order for Children to follow. Add and Remove keep the two in step.
 */
#include "ZKilnerFrameTree.h"

void ZKilnerFrameTree::Add(KilnerWnd wnd, const Frame& frame)
{
    // Adding a known window again replaces its data but keeps its place.
    if (!m_frames.contains(wnd))
        m_order.append(wnd);
    m_frames.insert(wnd, frame);
}

void ZKilnerFrameTree::Remove(KilnerWnd wnd)
{
    if (m_frames.remove(wnd))
        m_order.removeAll(wnd);
}

bool ZKilnerFrameTree::Move(KilnerWnd wnd, const QRect& rect)
{
    auto it = m_frames.find(wnd);
    if (it == m_frames.end())
        return false;
    it->rect = rect;
    ++it->moves;
    return true;
}

const ZKilnerFrameTree::Frame* ZKilnerFrameTree::FrameOf(KilnerWnd wnd) const
{
    auto it = m_frames.constFind(wnd);
    return it == m_frames.constEnd() ? nullptr : &it.value();
}

QVector<KilnerWnd> ZKilnerFrameTree::Children(KilnerWnd parent) const
{
    QVector<KilnerWnd> children;
    for (KilnerWnd wnd : m_order)
        if (m_frames.value(wnd).parent == parent)
            children.append(wnd);
    return children;
}
