#pragma once

class ZLinearAxis;

// The few services of a plot area that its axes use; the plot area (in the
// render library) implements it, so the axis never sees that library.
class IAxisPlotArea
{
public:
    virtual ~IAxisPlotArea() = default;
    // Makes the other dependent axes follow one that changed quietly.
    virtual void FollowAxis(ZLinearAxis* axis) = 0;
    virtual bool GetScalesLockedForMultiAxis() const = 0;
    virtual void SetScalesLockedForMultiAxis(bool locked) = 0;
    virtual void SetOriginLockedForMultiAxis(bool locked) = 0;
    virtual bool AnyDependentAxisScalingLocked() const = 0;
};
