/*
 * Draws a second icon over the panel controller's own painting; setting or clearing it asks for a
 * repaint.
 */
#include "Plot/ZToolButtonControllerWithIcon.h"

#include <QPainter>

ZToolButtonControllerWithIcon::ZToolButtonControllerWithIcon(QWidget* controlledWidget, QWidget* parent)
    : ZToolButtonController(controlledWidget, parent)
{
}

ZToolButtonControllerWithIcon::ZToolButtonControllerWithIcon(QWidget* controlledWidget, bool expanded,
                                                             QWidget* parent)
    : ZToolButtonController(controlledWidget, expanded, parent)
{
}

void ZToolButtonControllerWithIcon::SetOverlayIcon(const QIcon& icon, const QSize& size)
{
    m_overlayIcon = icon;
    m_overlayIconSize = size;
    update();
}

void ZToolButtonControllerWithIcon::ClearOverlayIcon()
{
    m_overlayIcon = QIcon();
    update();
}

void ZToolButtonControllerWithIcon::paintEvent(QPaintEvent* event)
{
    // The base goes first, so the icon lands on top, and its painter has ended before another
    // opens on this widget.
    ZToolButtonController::paintEvent(event);
    if (m_overlayIcon.isNull())
        return;
    QPainter painter(this);
    // This painter has none of the base's rotation or opacity.
    painter.drawPixmap(0, 0, m_overlayIcon.pixmap(m_overlayIconSize, QIcon::Normal, QIcon::Off));
}
