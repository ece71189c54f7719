#pragma once

class IAxisDataBundle;
class ZDataToken;
class ZLinearAxis;

// What an axis asks of its owner (a render set or a plot area).
class ILinearAxisOwner
{
public:
    virtual ~ILinearAxisOwner() = default;
    // Whether new data may rescale the axes now.
    virtual bool IsAutoScalingAllowed(ZLinearAxis* axis) = 0;
    // 0 lets drags, pinches and the wheel change the axes.
    virtual int GetOwnerInteractionMode() = 0;
    virtual bool IsDependentAxis(ZLinearAxis* axis) = 0;
    // A bundle the owner shares with a new horizontal axis; null for none.
    virtual IAxisDataBundle* GetOwnerDataBundle() = 0;
    virtual bool ShouldResetRangeOnMeasurement() = 0;
    // Seconds since the epoch at which a clock-time axis starts.
    virtual double GetClockTimeOrigin() = 0;
    virtual void OnAxisTokenAssigned(ZLinearAxis* axis, const ZDataToken& token) = 0;
    virtual void OnAxisUnitTypeChanged(ZLinearAxis* axis, int unitType) = 0;
};
