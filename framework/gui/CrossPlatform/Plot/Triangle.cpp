/*
 * Paints a filled triangle across the whole widget on a translucent background. SetDirection
 * stores the direction and schedules a repaint, and paintEvent derives the corners from the
 * current size each time.
 */
#include "Plot/Triangle.h"

#include <QPainter>
#include <QPolygon>

namespace {
const QColor kPointerBlue(0x00, 0x55, 0x96);
}

Triangle::Triangle(QWidget* parent) : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("background:transparent;"));
}

void Triangle::SetDirection(int direction)
{
    m_direction = direction;
    update();
}

void Triangle::paintEvent(QPaintEvent*)
{
    const QRect r = rect();
    QPoint p1, p2, p3;
    // Any value other than ApexUp points down.
    if (m_direction == ApexUp) {
        p1 = r.bottomLeft();
        p2 = QPoint(r.center().x(), r.top());
        p3 = r.bottomRight();
    } else {
        p1 = r.topLeft();
        p2 = QPoint(r.center().x(), r.bottom());
        p3 = r.topRight();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(kPointerBlue);
    painter.setPen(Qt::white);
    painter.drawPolygon(QPolygon({p1, p2, p3}));
    // Cover the white outline of the base edge, where the pointer meets the menu.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipping(false);
    painter.setPen(kPointerBlue);
    // For a 20 by 10 widget with the apex up, the base runs from (0,9) to (19,9), and the two
    // lines cover x 2 to 17 at y 8 and x 0 to 18 at y 9.
    painter.drawLine(p1.x() + 2, p1.y() - 1, p3.x() - 2, p3.y() - 1);
    painter.drawLine(p1.x(), p1.y(), p3.x() - 1, p3.y());
}
