// The measurement label's pointer input: zones, the menu a click opens and
// where, and measurements dropped on it.

#include "Plot/ZDataSelectorGraphicsItemPointer.h"

#include "Plot/ZViewSceneTransformer.h"

#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// The video analysis source types, which a label does not take by drag.
bool IsVideoSourceType(int type)
{
    // Both ends belong to the range: 200 and 202 count as video, 199 and 203 do not.
    return type >= 200 && type <= 202;
}

} // namespace

ZDataSelectorGraphicsItemPointer::ZDataSelectorGraphicsItemPointer(ZDataSelectorGraphicsItem& owner)
    : m_label(owner)
{
}

bool ZDataSelectorGraphicsItemPointer::HoverEnter(QGraphicsSceneHoverEvent* event)
{
    // An ignored event leaves both the hover flag and the zone as they were, and the false result
    // tells the caller that nothing changed.
    if (m_label.m_customTextDisplay) {
        event->ignore();
        return false;
    }
    // Entering only marks the label as hovered. The zone stays empty until HoverMove has a
    // position to test, so a press before the first move opens nothing.
    m_label.m_zone = ZDataSelectorGraphicsItem::NoZone;
    m_label.m_hovered = true;
    return true;
}

void ZDataSelectorGraphicsItemPointer::HoverMove(QGraphicsSceneHoverEvent* event)
{
    ZDataSelectorGraphicsItem& label = m_label;
    if (label.m_customTextDisplay) {
        event->ignore();
        return;
    }
    // A unit counts as shown when units are switched on and there is either a data source for the
    // channel or a custom unit list. It closes the measurement zone below, though the run zone can
    // still apply.
    const bool unitShown =
        (label.HasDataSource(label.m_channel) || !label.m_customUnitList.isEmpty()) && label.m_showUnits;
    const bool inside = label.LabelRect().contains(event->pos());
    // The measurement is tested first, so it wins where both selections are enabled. The run zone
    // is reached when measurement selection is off or a unit is shown, and only if the label
    // displays the run's name or symbol.
    if (inside && !unitShown && label.m_measurementSelectionEnabled)
        label.m_zone = ZDataSelectorGraphicsItem::MeasurementZone;
    else if (inside && label.m_runSelectionEnabled && (label.m_showDataSetName || label.m_showDataSetSymbol))
        label.m_zone = ZDataSelectorGraphicsItem::RunZone;
    else
        label.m_zone = ZDataSelectorGraphicsItem::NoZone;
    if (label.m_zone != ZDataSelectorGraphicsItem::NoZone) {
        label.setCursor(Qt::PointingHandCursor);
    } else {
        // Outside a zone the label takes over its parent's cursor shape, so it does not stand out
        // from the widget around it. A label without a parent gets the arrow.
        const QGraphicsWidget* parent = label.parentWidget();
        label.setCursor(parent ? parent->cursor().shape() : Qt::ArrowCursor);
    }
    label.update();
}

void ZDataSelectorGraphicsItemPointer::HoverLeave()
{
    m_label.m_hovered = false;
    // While the menu is open the pointer may leave the label, yet the zone must survive because it
    // says what the menu is for. Press clears the zone and repaints once the menu is done.
    if (!m_label.m_menuOpen) {
        m_label.m_zone = ZDataSelectorGraphicsItem::NoZone;
        m_label.update();
    }
}

void ZDataSelectorGraphicsItemPointer::Press(QGraphicsSceneMouseEvent* event)
{
    ZDataSelectorGraphicsItem& label = m_label;
    QMenu* menu = label.m_mainMenu;
    // An ignored press goes on to the items beneath, as Qt does for mouse events. The zone must
    // already have been set by HoverMove, since the press does not work it out from its own
    // position.
    if (!label.m_bundle || !menu || menu->isVisible() || event->button() != Qt::LeftButton ||
        label.m_zone == ZDataSelectorGraphicsItem::NoZone || label.m_customTextDisplay) {
        event->ignore();
        return;
    }
    // The flag goes up before the menu is filled, so a HoverLeave from here on keeps the zone. The
    // signal comes after PopulateMenu, which lets listeners change the finished menu. If it ends
    // up empty nothing is shown, but the state is still reset below.
    label.m_menuOpen = true;
    label.PopulateMenu();
    emit label.AboutToShowMenu(&label, menu);
    if (!menu->actions().isEmpty()) {
        QRectF r = label.LabelRect();
        const int left = int(r.left());
        const int right = int(r.right());
        // The anchor never lies left of the item's own zero: a label rectangle from -30 to 50
        // gives 0, one from 10 to 50 gives 10.
        r.setLeft(std::max(0, std::min(left, right)));
        const QPointF anchor =
            label.m_orientation == ZDataSelectorGraphicsItem::Vertical ? r.topLeft() : r.bottomLeft();
        // The press made this label the scene's mouse grabber. It lets go before the menu appears,
        // so that the label does not hold on to mouse events meant for others.
        if (label.scene() && label.scene()->mouseGrabberItem() == &label)
            label.ungrabMouse();
        ZViewSceneTransformer* transformer = ZViewSceneTransformer::Instance();
        // ExecMenu is the fallback when there is no transformer or the transformer reports that it
        // did not show the menu.
        if (!transformer || !transformer->ShowMenuAtItemPoint(&label, menu, anchor))
            label.ExecMenu();
    }
    label.m_menuOpen = false;
    label.m_zone = ZDataSelectorGraphicsItem::NoZone;
    event->accept();
    label.update();
}

QPoint ZDataSelectorGraphicsItemPointer::MenuPosition() const
{
    const ZDataSelectorGraphicsItem& label = m_label;
    const QRectF local = label.LabelRect();
    const QSize menuSize = label.m_mainMenu ? label.m_mainMenu->sizeHint() : QSize();
    QRectF screenRect;
    ZViewSceneTransformer* transformer = ZViewSceneTransformer::Instance();
    if (transformer) {
        screenRect = transformer->MapItemRectOut(&m_label, local, true);
    } else if (label.scene() && !label.scene()->views().isEmpty()) {
        // Without a transformer: the first view that shows the label maps it.
        const QGraphicsView* view = label.scene()->views().first();
        const QRect viewRect = view->mapFromScene(label.mapToScene(local)).boundingRect();
        screenRect = QRectF(view->viewport()->mapToGlobal(viewRect.topLeft()), viewRect.size());
    } else {
        screenRect = local;
    }
    const QPoint topLeft = screenRect.topLeft().toPoint();
    int x = topLeft.x();
    int y = topLeft.y();
    const QScreen* screen = QGuiApplication::screenAt(topLeft);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Without any screen a very large area stands in, so the room test below still has something
    // to compare with.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
    const int height = int(std::lround(screenRect.height()));
    // QRect::bottom() is one less than the real edge, hence the + 1. With an available area from 0
    // to 1080, a label at y 1000 that is 20 high and a menu of 100 would end at 1120, so the menu
    // goes above, at 900.
    if (y + height + menuSize.height() <= available.bottom() + 1)
        y += height;
    else
        y -= menuSize.height();
    // In a right-to-left layout the right edges line up: x 300, a label 80 wide and a menu 120
    // wide give 260.
    if (label.layoutDirection() == Qt::RightToLeft)
        x = x + int(std::lround(screenRect.width())) - menuSize.width();
    return QPoint(x, y);
}

bool ZDataSelectorGraphicsItemPointer::DecodeDroppable(const QMimeData* mime, ZDataToken& token) const
{
    // The cheap format test comes before decoding, and decoding before the checks that read the
    // token. The token may therefore hold data even when the result is false, so callers use it
    // only on true.
    if (!mime || !mime->hasFormat(QString::fromLatin1(kTokenFormat)) || !token.ReadFromMimeData(mime))
        return false;
    return m_label.AcceptsToken(token) && !IsVideoSourceType(token.GetSourceType());
}

void ZDataSelectorGraphicsItemPointer::DragEnter(QGraphicsSceneDragDropEvent* event)
{
    ZDataToken token;
    if (DecodeDroppable(event->mimeData(), token))
        event->accept();
    else
        event->ignore();
}

void ZDataSelectorGraphicsItemPointer::DragMove(QGraphicsSceneDragDropEvent* event)
{
    ZDataToken token;
    if (DecodeDroppable(event->mimeData(), token)) {
        // The zone is set only for a token the label would take, and DragLeave clears it again.
        m_label.m_zone = ZDataSelectorGraphicsItem::MeasurementZone;
        event->accept();
    } else {
        event->ignore();
    }
}

void ZDataSelectorGraphicsItemPointer::DragLeave()
{
    m_label.m_zone = ZDataSelectorGraphicsItem::NoZone;
}

void ZDataSelectorGraphicsItemPointer::Drop(QGraphicsSceneDragDropEvent* event)
{
    // The drop applies the checks of enter and move: a video token or data
    // that do not decode are refused here too.
    ZDataToken token;
    if (!DecodeDroppable(event->mimeData(), token)) {
        event->ignore();
        return;
    }
    // The label does not switch the measurement itself. It only passes the token on, and whoever
    // listens to the signal decides.
    emit m_label.UserRequestMeasurementChange(&m_label, token);
    event->accept();
}
