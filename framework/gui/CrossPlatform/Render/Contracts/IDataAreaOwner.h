#pragma once

class QFocusEvent;
class QGraphicsSceneMouseEvent;
class QUndoCommand;

// What a data area asks of the plot area that embeds it: the undo steps of
// its drags and clicks, whether the plot is active, and the axis moves.
class IDataAreaOwner
{
public:
    virtual ~IDataAreaOwner() = default;
    // A drag ended: every axis pushes its pending change.
    virtual void OnDataAreaDragEnded(int) {}
    // A press ended without a drag: every axis discards its pending change.
    virtual void OnDataAreaClicked(int) {}
    // Takes ownership; null is ignored.
    virtual void PushUndoCommand(QUndoCommand* command) {}
    virtual bool IsPlotActive() { return false; }
    virtual bool GetShowDataAreaFrame() { return true; }
    virtual void OnDataAreaMousePressed(QGraphicsSceneMouseEvent* event) {}
    // A left double click in the ordinary pointer mode.
    virtual void OnDataAreaDoubleClicked(QGraphicsSceneMouseEvent* event) {}
    virtual void OnDataAreaFocusIn(QFocusEvent* event) = 0;
    virtual void OnDataAreaFocusOut(QFocusEvent* event) = 0;
    // Moves the dependent axes (independent false) or the independent axis
    // by a pixel distance; true when an axis moved.
    virtual bool TranslateAxesByPixels(double pixels, bool notify, bool independent) { return false; }
};
