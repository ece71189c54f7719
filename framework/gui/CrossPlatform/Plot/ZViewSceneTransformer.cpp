/*
 * Maps points and rectangles through one registered pair, a transformer and its view, held in two
 * static pointers. Item geometry goes to the scene, then to viewport pixels, then to the screen or
 * the view's window. Widget geometry takes the same path only if its top-level ancestor sits in a
 * proxy; otherwise Qt's own widget mapping is used. The menu methods reuse the point mappings, and
 * the view is looked up again on each call.
 */
#include "Plot/ZViewSceneTransformer.h"

#include <QGraphicsItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QMenu>
#include <QMessageLogger>
#include <QWidget>

ZViewSceneTransformer* ZViewSceneTransformer::s_instance = nullptr;
QWidget* ZViewSceneTransformer::s_view = nullptr;

namespace {

QWidget* TopLevelAncestor(QWidget* widget)
{
    QWidget* top = widget;
    // Climbs past window boundaries too, as a dialog's parentWidget() is its owner; a null widget
    // gives null.
    while (top && top->parentWidget())
        top = top->parentWidget();
    return top;
}

} // namespace

ZViewSceneTransformer::ZViewSceneTransformer(QWidget* view)
{
    s_instance = this;
    s_view = view;
}

ZViewSceneTransformer::~ZViewSceneTransformer()
{
    // Does nothing if another transformer has been registered since, so the newer pair survives.
    Unregister(this);
}

ZViewSceneTransformer* ZViewSceneTransformer::Instance()
{
    return s_instance;
}

QGraphicsView* ZViewSceneTransformer::GetView()
{
    // Gives null both when nothing is registered and when the registered widget is no
    // QGraphicsView.
    return qobject_cast<QGraphicsView*>(s_view);
}

void ZViewSceneTransformer::ChangeInstance(QGraphicsView* view, ZViewSceneTransformer* transformer)
{
    // The warning does not stop the call: a null view is stored too, and GetView() then returns
    // null.
    if (!view || !transformer)
        QMessageLogger("ZViewSceneTransformer", __LINE__, Q_FUNC_INFO).warning() << " - View widget not set.";
    s_view = view;
    s_instance = transformer;
}

void ZViewSceneTransformer::Unregister(ZViewSceneTransformer* transformer)
{
    if (transformer && s_instance == transformer) {
        s_instance = nullptr;
        s_view = nullptr;
    }
}

bool ZViewSceneTransformer::IsEmbedded(QWidget* widget)
{
    QWidget* top = TopLevelAncestor(widget);
    return top && top->graphicsProxyWidget();
}

bool ZViewSceneTransformer::ShowMenuAtItemPoint(QGraphicsItem* item, QMenu* menu, const QPointF& itemPoint)
{
    QGraphicsView* view = GetView();
    if (!item || !menu || !view)
        return false;
    // exec() blocks until the menu closes; true means it was shown, not that an entry was chosen.
    menu->exec(MapItemPointToGlobal(item, itemPoint));
    return true;
}

bool ZViewSceneTransformer::ShowMenuForWidget(QWidget* widget, QMenu* menu, const QPoint& widgetPoint)
{
    if (!widget || !menu || !GetView() || !IsEmbedded(widget))
        return false;
    menu->exec(MapWidgetPointToGlobal(widget, widgetPoint));
    return true;
}

QPoint ZViewSceneTransformer::MapItemPointToGlobal(QGraphicsItem* item, const QPointF& itemPoint)
{
    QGraphicsView* view = GetView();
    if (!item || !view)
        return QPoint();
    // mapFromScene() answers in viewport pixels, so the viewport, not the view with its frame,
    // must do the global mapping.
    const QPoint viewPoint = view->mapFromScene(item->mapToScene(itemPoint));
    return view->viewport()->mapToGlobal(viewPoint);
}

QPointF ZViewSceneTransformer::EmbeddedWidgetPointToScene(QWidget* widget, const QPointF& widgetPoint,
                                                          QGraphicsView* view)
{
    QWidget* top = TopLevelAncestor(widget);
    QGraphicsProxyWidget* proxy = top->graphicsProxyWidget();
    // mapTo() works here on whole pixels, so the rounding remainder is added back: x 10.6 in a
    // widget 5 from the top's left gives 11 + 5 - 0.4 = 15.6.
    QPointF point =
        QPointF(widget->mapTo(top, widgetPoint.toPoint())) + (widgetPoint - widgetPoint.toPoint());
    point.ry() += 1.0;
    // Such a proxy keeps its pixel size at any zoom, so the offset inside it must be divided by
    // the view's scale before the position is added. At scale 2, offset (20, 10) in a proxy at
    // (100, 50) gives (110, 55).
    if (proxy->flags() & QGraphicsItem::ItemIgnoresTransformations) {
        point = view->transform().inverted().map(point) + proxy->pos();
        // pos() is in the parent's coordinates, so a child proxy needs one more step to reach the
        // scene.
        if (QGraphicsItem* parent = proxy->parentItem())
            return parent->mapToScene(point);
        return point;
    }
    return proxy->mapToScene(point);
}

QPoint ZViewSceneTransformer::MapWidgetPointToGlobal(QWidget* widget, const QPoint& widgetPoint)
{
    if (!widget)
        return QPoint();
    // This path needs no registered view.
    if (!IsEmbedded(widget))
        return widget->mapToGlobal(widgetPoint);
    QGraphicsView* view = GetView();
    if (!view)
        return QPoint();
    const QPointF scenePoint = EmbeddedWidgetPointToScene(widget, widgetPoint, view);
    return view->viewport()->mapToGlobal(view->mapFromScene(scenePoint));
}

QRectF ZViewSceneTransformer::ViewRectOut(QGraphicsView* view, const QPolygonF& scenePolygon, bool toScreen)
{
    // The bounding box keeps the result upright even if the view is rotated. Its corners are the
    // smallest and largest polygon points, so x from 10 to 30 comes out 20 wide.
    const QRect bounds = view->mapFromScene(scenePolygon).boundingRect();
    QPoint topLeft;
    QPoint bottomRight;
    if (toScreen) {
        topLeft = view->viewport()->mapToGlobal(bounds.topLeft());
        bottomRight = view->viewport()->mapToGlobal(bounds.bottomRight());
    } else {
        QWidget* window = view->window();
        topLeft = view->viewport()->mapTo(window, bounds.topLeft());
        bottomRight = view->viewport()->mapTo(window, bounds.bottomRight());
    }
    return QRectF(QPointF(topLeft), QPointF(bottomRight));
}

QRectF ZViewSceneTransformer::MapItemRectOut(QGraphicsItem* item, const QRectF& rect, bool toScreen)
{
    QGraphicsView* view = GetView();
    if (!item || !view)
        return QRectF();
    return ViewRectOut(view, item->mapToScene(rect), toScreen);
}

QRectF ZViewSceneTransformer::MapWidgetRectOut(QWidget* widget, const QRect& rect, bool toScreen)
{
    if (!widget)
        return QRectF();
    if (!IsEmbedded(widget)) {
        if (toScreen)
            return QRectF(QPointF(widget->mapToGlobal(rect.topLeft())),
                          QPointF(widget->mapToGlobal(rect.bottomRight())));
        QWidget* top = TopLevelAncestor(widget);
        return QRectF(QPointF(widget->mapTo(top, rect.topLeft())),
                      QPointF(widget->mapTo(top, rect.bottomRight())));
    }
    QGraphicsView* view = GetView();
    if (!view)
        return QRectF();
    const QPointF topLeft = EmbeddedWidgetPointToScene(widget, rect.topLeft(), view);
    const QPointF bottomRight = EmbeddedWidgetPointToScene(widget, rect.bottomRight(), view);
    // Only two corners were mapped; the polygon is rebuilt from them in scene coordinates.
    return ViewRectOut(view, QPolygonF(QRectF(topLeft, bottomRight)), toScreen);
}

QPolygonF ZViewSceneTransformer::MapViewPolygonToScene(const QPolygon& viewPolygon)
{
    QGraphicsView* view = GetView();
    if (!view)
        return QPolygonF();
    return view->mapToScene(viewPolygon);
}

QPointF ZViewSceneTransformer::MapItemPointOut(QGraphicsItem* item, const QPointF& point, bool toScreen)
{
    // A 1 by 1 rectangle lets the point share the window-or-screen choice of MapItemRectOut(); a
    // null rectangle yields (0, 0).
    return MapItemRectOut(item, QRectF(point, QSizeF(1.0, 1.0)), toScreen).topLeft();
}
