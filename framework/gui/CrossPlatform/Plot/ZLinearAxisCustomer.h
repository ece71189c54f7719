#pragma once

class ZDataToken;
class ZLinearAxis;

// An observer of a linear axis, told synchronously, in order of
// registration, of every change. Only AxisDestroyed must be answered.
class ZLinearAxisCustomer
{
public:
    virtual ~ZLinearAxisCustomer() = default;
    virtual void DivisionsChanged(ZLinearAxis* axis) {}
    virtual void RangeChanged(ZLinearAxis* axis) {}
    virtual void GeometryChanged(ZLinearAxis* axis) {}
    virtual void Translated(ZLinearAxis* axis) {}
    virtual void RemovedFromPlot(ZLinearAxis* axis) {}
    virtual void AddedToPlot(ZLinearAxis* axis) {}
    virtual void AxisDestroyed(ZLinearAxis* axis) = 0;
    virtual void OwnerChanged(ZLinearAxis* axis) {}
    virtual void MeasurementChanging(ZLinearAxis* axis, const ZDataToken& current) {}
    virtual void MeasurementChanged(ZLinearAxis* axis, const ZDataToken& token) {}
    virtual void UnitChanged(ZLinearAxis* axis, int oldUnit, int newUnit) {}
    virtual void FocusChanged(ZLinearAxis* axis, bool hasFocus) {}
    virtual void HoverChanged(ZLinearAxis* axis, bool hovered) {}
    // Asked for the data range the customer shows on this axis; false when
    // it has none.
    virtual bool GetDataRange(ZLinearAxis* axis, double& minimum, double& maximum) { return false; }
};
