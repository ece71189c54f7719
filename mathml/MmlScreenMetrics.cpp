/*
 * Works out the screen's pixels per millimetre from a replaceable source of widths or the primary
 * screen. The source is shared by the whole process and asked again on each call, so replacing it
 * takes effect at once.
 */
#include "MmlScreenMetrics.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

// About 3.78 pixels.
constexpr double kFallbackPixelsPerMillimetre = 96.0 / 25.4;

MmlScreenMetrics::Source& source()
{
    static MmlScreenMetrics::Source instance;
    return instance;
}

QSizeF primaryScreenWidths()
{
    // The cast gives null both without an application object and with one that has no GUI.
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    if (!screen)
        return QSizeF();
    return QSizeF(screen->geometry().width(), screen->physicalSize().width());
}

} // namespace

double MmlScreenMetrics::pixelsPerMillimetre()
{
    const QSizeF widths = source() ? source()() : primaryScreenWidths();
    const double ratio = widths.width() / widths.height();
    // The negated comparisons also refuse NaN. The size tests are needed beside the finite one: an
    // empty QSizeF is -1 by -1, whose ratio of 1 would otherwise pass.
    if (!(widths.width() > 0) || !(widths.height() > 0) || !std::isfinite(ratio))
        return kFallbackPixelsPerMillimetre;
    return ratio;
}

void MmlScreenMetrics::setSource(Source newSource)
{
    source() = std::move(newSource);
}
