#pragma once

class QGraphicsSceneHoverEvent;
class QGraphicsSceneMouseEvent;
class QGraphicsSceneWheelEvent;
class QKeyEvent;
class QPointF;
class ZLinearAxis;

// The pointer, key and wheel gestures of an axis: a drag scales it about its
// zero line or translates it, keys toggle its display settings or step it,
// the wheel zooms or translates it. Every range change is recorded in the
// axis's pending undo command and pushed when the gesture ends; a gesture
// that changed nothing leaves no undo step (key steps excepted).
class ZAxisPointerHandler
{
public:
    ZAxisPointerHandler() = delete;

    static void Press(ZLinearAxis& axis, QGraphicsSceneMouseEvent* event);
    static void Move(ZLinearAxis& axis, QGraphicsSceneMouseEvent* event);
    static void Release(ZLinearAxis& axis, QGraphicsSceneMouseEvent* event);
    static void HoverMove(ZLinearAxis& axis, QGraphicsSceneHoverEvent* event);
    static void Key(ZLinearAxis& axis, QKeyEvent* event);
    static void Wheel(ZLinearAxis& axis, QGraphicsSceneWheelEvent* event);

    static void BeginDrag(ZLinearAxis& axis, const QPointF& position);
    static bool DragScale(ZLinearAxis& axis, const QPointF& position, bool notify);
    static bool DragTranslate(ZLinearAxis& axis, const QPointF& position, bool notify);

private:
    static void KeyStep(ZLinearAxis& axis, QKeyEvent* event, bool applies, double factor);
};
