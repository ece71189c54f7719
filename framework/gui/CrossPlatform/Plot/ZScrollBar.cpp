/*
 * Replaces QScrollBar's own minimum size hint with an empty one.
 */
#include "Plot/ZScrollBar.h"

ZScrollBar::ZScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

QSize ZScrollBar::minimumSizeHint() const
{
    return QSize(0, 0);
}
