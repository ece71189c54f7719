/*
 * Adds two options to a pop-up menu. For the first, the menu installs itself as its own event
 * filter, so it can drop mouse events before QMenu handles them. For the second, showing the menu
 * compares its geometry with the anchor widget's global rectangle and places a small triangle
 * accordingly, and hiding the menu hides the triangle.
 */
#include "Plot/ZMenu.h"

#include "Plot/Triangle.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScreen>

#include <cmath>

namespace {
const int kPointerWidth = 15;
const int kPointerHeight = 10;
const int kPointerGap = 8;
} // namespace

ZMenu::ZMenu(QWidget* parent) : QMenu(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    m_pointer = new Triangle(this);
    m_pointer->setFrameShape(QFrame::NoFrame);
    m_pointer->hide();
}

void ZMenu::SetIgnoreEmptyClicks(bool ignore)
{
    // Removing before installing keeps a single filter however often this is called.
    m_ignoreEmptyClicks = ignore;
    removeEventFilter(this);
    if (ignore)
        installEventFilter(this);
}

bool ZMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (m_ignoreEmptyClicks && watched == this) {
        switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            // Returning true ends the event here, so QMenu never sees the click.
            if (!actionAt(static_cast<QMouseEvent*>(event)->pos()))
                return true;
            break;
        default:
            break;
        }
    }
    return QMenu::eventFilter(watched, event);
}

void ZMenu::showEvent(QShowEvent* event)
{
    QMenu::showEvent(event);
    if (m_showPointer && QGuiApplication::primaryScreen())
        PlacePointer();
}

void ZMenu::hideEvent(QHideEvent* event)
{
    QMenu::hideEvent(event);
    if (m_showPointer)
        m_pointer->hide();
}

void ZMenu::PlacePointer()
{
    QWidget* anchor = parentWidget();
    // A menu without a parent takes the widget under the cursor as its anchor.
    if (!anchor)
        anchor = QApplication::widgetAt(QCursor::pos());
    if (!anchor)
        return;
    const QRect g = geometry();
    const QPoint tl = anchor->mapToGlobal(anchor->rect().topLeft());
    const QPoint br = anchor->mapToGlobal(anchor->rect().bottomRight());
    // The pointer sits a tenth of the anchor's width in from one side: for an anchor from x 100 to
    // 299 that is 19.9, giving 119 at the left.
    const double c = 0.1 * std::abs(br.x() - tl.x());
    double x = 0, y = 0;
    int direction = Triangle::ApexUp;
    if (g.top() > br.y() && g.left() >= tl.x()) {
        x = tl.x() + c;
        // The menu starts left of the anchor here, so the pointer moves to the anchor's right end.
        y = g.y() - kPointerGap;
    } else if (g.top() > br.y() && g.left() <= tl.x()) {
        x = br.x() - c - kPointerWidth;
        y = g.y() - kPointerGap;
    } else if (g.top() < tl.y() && g.left() >= tl.x()) {
        x = tl.x() + c;
        y = g.bottom() - 1;
        direction = Triangle::ApexDown;
    } else if (g.top() < tl.y() && g.left() <= tl.x()) {
        x = br.x() - c - kPointerWidth;
        y = g.bottom() - 1;
        direction = Triangle::ApexDown;
    } else {
        // The menu is neither wholly below the anchor's bottom nor starting above its top, so
        // there is no edge to point from.
        m_pointer->hide();
        return;
    }
    m_pointer->SetDirection(direction);
    m_pointer->setGeometry(int(x), int(y), kPointerWidth, kPointerHeight);
    m_pointer->show();
}
