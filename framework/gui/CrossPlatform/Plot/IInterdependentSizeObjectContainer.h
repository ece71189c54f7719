#pragma once

class QGraphicsItem;

// A layout that places items whose sizes depend on each other (the plot
// area); told when an axis's thickness changes.
class IInterdependentSizeObjectContainer
{
public:
    virtual ~IInterdependentSizeObjectContainer() = default;
    virtual void OnHorizontalObjectSizeChanged(QGraphicsItem* item, double weight) = 0;
    virtual void OnVerticalObjectSizeChanged(QGraphicsItem* item, double weight) = 0;
};
