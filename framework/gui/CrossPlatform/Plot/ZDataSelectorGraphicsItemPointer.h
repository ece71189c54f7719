#pragma once

#include "Plot/ZDataSelectorGraphicsItem.h"

class QGraphicsSceneDragDropEvent;
class QGraphicsSceneHoverEvent;
class QGraphicsSceneMouseEvent;
class QMimeData;

// What the pointer does on a measurement label: the zone under it (the
// measurement or the run) and the cursor that shows it, a left click that
// opens the menu of that zone below the label (above it where the screen
// has no room), and measurements dropped on it, which it asks its owner to
// show. A label that shows a custom text takes no pointer input.
// GUI thread only.
class ZDataSelectorGraphicsItemPointer
{
public:
    // The mime format a dragged measurement travels in.
    static constexpr const char* kTokenFormat = "ZDataToken";

    explicit ZDataSelectorGraphicsItemPointer(ZDataSelectorGraphicsItem& owner);
    ZDataSelectorGraphicsItemPointer(const ZDataSelectorGraphicsItemPointer&) = delete;
    ZDataSelectorGraphicsItemPointer& operator=(const ZDataSelectorGraphicsItemPointer&) = delete;

    // False when the label ignores the event (custom text).
    bool HoverEnter(QGraphicsSceneHoverEvent* event);
    void HoverMove(QGraphicsSceneHoverEvent* event);
    void HoverLeave();
    void Press(QGraphicsSceneMouseEvent* event);
    QPoint MenuPosition() const;

    // A token that decodes, that the label accepts and that is no video
    // analysis; false otherwise.
    bool DecodeDroppable(const QMimeData* mime, ZDataToken& token) const;
    void DragEnter(QGraphicsSceneDragDropEvent* event);
    void DragMove(QGraphicsSceneDragDropEvent* event);
    void DragLeave();
    void Drop(QGraphicsSceneDragDropEvent* event);

private:
    ZDataSelectorGraphicsItem& m_label;
};
