#pragma once

#include "Plot/ZToolButtonController.h"

#include <QIcon>

// A panel controller that paints one more icon over its top-left corner (a
// badge on the arrow button).
class ZToolButtonControllerWithIcon : public ZToolButtonController
{
    Q_OBJECT

public:
    ZToolButtonControllerWithIcon(QWidget* controlledWidget, QWidget* parent);
    ZToolButtonControllerWithIcon(QWidget* controlledWidget, bool expanded, QWidget* parent);

    void SetOverlayIcon(const QIcon& icon, const QSize& size);
    void ClearOverlayIcon();
    QIcon GetOverlayIcon() const { return m_overlayIcon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_overlayIcon;
    QSize m_overlayIconSize;
};
