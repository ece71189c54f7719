#pragma once

#include "IKilnerEditor.h"

#include <QByteArray>
#include <QHash>
#include <QRect>
#include <QVector>

// The frame windows of the in-memory editor: child editor windows laid over
// a parent editor window, each with its class name, title, style bits and
// rectangle in the parent's pixels. Each frame window holds a document of
// its own; the tree only knows where the windows stand.
class ZKilnerFrameTree
{
public:
    struct Frame
    {
        KilnerWnd parent = 0;
        QByteArray className;
        QByteArray title;
        int style = 0;
        QRect rect;
        int moves = 0;
    };

    void Add(KilnerWnd wnd, const Frame& frame);
    void Remove(KilnerWnd wnd);
    bool Move(KilnerWnd wnd, const QRect& rect);
    const Frame* FrameOf(KilnerWnd wnd) const;
    // The frame windows of a parent in the order they were made.
    QVector<KilnerWnd> Children(KilnerWnd parent) const;
    int Count() const { return m_order.size(); }

private:
    QHash<KilnerWnd, Frame> m_frames;
    QVector<KilnerWnd> m_order;
};
