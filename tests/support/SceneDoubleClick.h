#pragma once

// A left double click sent straight to a graphics item at a point of its
// own, with the press and release events a real double click brings, for
// tests of items whose view passes no events on.

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPointF>

inline void DoubleClickItemAt(QGraphicsScene& scene, QGraphicsItem* item, const QPointF& local)
{
    const QPointF at = item->mapToScene(local);
    for (QEvent::Type type : {QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease,
                              QEvent::GraphicsSceneMouseDoubleClick, QEvent::GraphicsSceneMouseRelease}) {
        QGraphicsSceneMouseEvent event(type);
        event.setButton(Qt::LeftButton);
        event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
        event.setScenePos(at);
        event.setPos(item->mapFromScene(at));
        scene.sendEvent(item, &event);
    }
}
