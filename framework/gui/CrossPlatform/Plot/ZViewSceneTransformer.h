#pragma once

#include <QPoint>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

class QGraphicsItem;
class QGraphicsView;
class QMenu;
class QWidget;

// Keeps the process-wide graphics view of the plot and converts points and
// rectangles between item, widget, scene, view, window and screen
// coordinates, also for widgets embedded in the scene through proxies; pops
// up menus at the right screen place. The application's view derives from it
// and registers itself. Without a registered view every mapping answers
// (0, 0), a null rectangle or an empty polygon. GUI thread only.
class ZViewSceneTransformer
{
public:
    // Registers nothing.
    ZViewSceneTransformer() = default;
    // Registers this object and the view as the process-wide pair.
    explicit ZViewSceneTransformer(QWidget* view);
    virtual ~ZViewSceneTransformer();
    ZViewSceneTransformer(const ZViewSceneTransformer&) = delete;
    ZViewSceneTransformer& operator=(const ZViewSceneTransformer&) = delete;

    virtual bool ShowMenuAtItemPoint(QGraphicsItem* item, QMenu* menu, const QPointF& itemPoint);
    virtual bool ShowMenuForWidget(QWidget* widget, QMenu* menu, const QPoint& widgetPoint);
    virtual QPoint MapItemPointToGlobal(QGraphicsItem* item, const QPointF& itemPoint);
    virtual QPoint MapWidgetPointToGlobal(QWidget* widget, const QPoint& widgetPoint);
    virtual QRectF MapItemRectOut(QGraphicsItem* item, const QRectF& rect, bool toScreen);
    virtual QRectF MapWidgetRectOut(QWidget* widget, const QRect& rect, bool toScreen);
    virtual QPolygonF MapViewPolygonToScene(const QPolygon& viewPolygon);

    QPointF MapItemPointOut(QGraphicsItem* item, const QPointF& point, bool toScreen);

    static ZViewSceneTransformer* Instance();
    static QGraphicsView* GetView();
    // Stores both as the process-wide pair; logs " - View widget not set."
    // when either is null.
    static void ChangeInstance(QGraphicsView* view, ZViewSceneTransformer* transformer);
    // Clears the registration when it names this transformer.
    static void Unregister(ZViewSceneTransformer* transformer);

    // Whether the widget's top-level ancestor sits in a scene through a proxy.
    static bool IsEmbedded(QWidget* widget);

private:
    // The point in scene coordinates for a point of an embedded widget.
    static QPointF EmbeddedWidgetPointToScene(QWidget* widget, const QPointF& widgetPoint,
                                              QGraphicsView* view);
    static QRectF ViewRectOut(QGraphicsView* view, const QPolygonF& scenePolygon, bool toScreen);

    static ZViewSceneTransformer* s_instance;
    static QWidget* s_view;
};
