#pragma once

// How many pixels make a millimetre on the desktop, for lengths given in cm,
// mm and in: the primary screen's width in pixels over its width in
// millimetres. Without a screen, or when the screen reports no physical size
// (as offscreen and virtual displays may), 96 dots per inch. Tests replace
// the screen through setSource. GUI thread.

#include <QSizeF>

#include <functional>

class MmlScreenMetrics
{
public:
    // The desktop's width in pixels and in millimetres.
    using Source = std::function<QSizeF()>;

    static double pixelsPerMillimetre();
    // An empty source goes back to the primary screen.
    static void setSource(Source source);
};
