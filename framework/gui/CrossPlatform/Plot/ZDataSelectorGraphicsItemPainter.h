#pragma once

#include "Plot/ZDataSelectorGraphicsItem.h"

class QPainter;

// Paints a measurement label: the frame while the pointer is over it (or
// always, or while it has nothing to show), the text, and left of it the
// run's symbol or the warning icon of a sensor that is not there.
// GUI thread only.
class ZDataSelectorGraphicsItemPainter
{
public:
    explicit ZDataSelectorGraphicsItemPainter(ZDataSelectorGraphicsItem& owner);
    ZDataSelectorGraphicsItemPainter(const ZDataSelectorGraphicsItemPainter&) = delete;
    ZDataSelectorGraphicsItemPainter& operator=(const ZDataSelectorGraphicsItemPainter&) = delete;

    void Paint(QPainter& painter) const;
    // Whether an icon goes left of the text: the run's symbol or the warning.
    bool DrawsLeftIcon() const;
    // Whether the frame is drawn now.
    bool DrawsFrame() const;

private:
    QRectF TextRect() const;
    void PaintIcon(QPainter& painter, const QRectF& label, bool sensorIcon) const;

    ZDataSelectorGraphicsItem& m_label;
};
