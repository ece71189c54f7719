#pragma once

class IAxisDataBundle;
class ZDataToken;
class ZLinearAxis;
struct ZDataAdapterDescriptor;

// What an axis asks of its owner (a render set or a plot area). The
// requests come from the axis's measurement label: the user picked, added,
// removed or replaced a measurement, or chose another unit or adapter; the
// owner turns each into an undo step. GUI thread only.
class ILinearAxisOwner
{
public:
    virtual ~ILinearAxisOwner() = default;
    // The label asks for another measurement; current is the one the axis
    // shows now (the null token when it shows none).
    virtual void UserRequestMeasurementChange(ZLinearAxis* axis, const ZDataToken& newToken,
                                              const ZDataToken& current) = 0;
    virtual void UserRequestAddMeasurement(ZLinearAxis* axis, const ZDataToken& token) = 0;
    virtual void UserRequestRemoveMeasurement(ZLinearAxis* axis, const ZDataToken& token) = 0;
    // A data source took the place of the one the axis shows.
    virtual void ReplaceMeasurement(ZLinearAxis* axis, const ZDataToken& newToken,
                                    const ZDataToken& current) = 0;
    // A source that replaced one of the measurements added beside the shown one.
    virtual void ReplaceAddedMeasurement(ZLinearAxis* axis, const ZDataToken& addToken,
                                         const ZDataToken& removeToken, bool flag) = 0;
    virtual void UserRequestUnitChange(ZLinearAxis* axis, int unitType) = 0;
    virtual void UserRequestAdapterChange(ZLinearAxis* axis, const ZDataAdapterDescriptor& descriptor) = 0;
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
