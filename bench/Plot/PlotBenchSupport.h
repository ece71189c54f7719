#pragma once

#include "Plot/ILinearAxisOwner.h"

#include <qcustomplot.h>

// An owner that always lets the axis scale itself; the benchmarks make no
// label requests, so it drops them.
class AllowingAxisOwner : public ILinearAxisOwner
{
public:
    void UserRequestMeasurementChange(ZLinearAxis*, const ZDataToken&, const ZDataToken&) override {}
    void UserRequestAddMeasurement(ZLinearAxis*, const ZDataToken&) override {}
    void UserRequestRemoveMeasurement(ZLinearAxis*, const ZDataToken&) override {}
    void ReplaceMeasurement(ZLinearAxis*, const ZDataToken&, const ZDataToken&) override {}
    void ReplaceAddedMeasurement(ZLinearAxis*, const ZDataToken&, const ZDataToken&, bool) override {}
    void UserRequestUnitChange(ZLinearAxis*, int) override {}
    void UserRequestAdapterChange(ZLinearAxis*, const ZDataAdapterDescriptor&) override {}
    bool IsAutoScalingAllowed(ZLinearAxis*) override { return true; }
    int GetOwnerInteractionMode() override { return 0; }
    bool IsDependentAxis(ZLinearAxis*) override { return false; }
    IAxisDataBundle* GetOwnerDataBundle() override { return nullptr; }
    bool ShouldResetRangeOnMeasurement() override { return false; }
    double GetClockTimeOrigin() override { return 0.0; }
    void OnAxisTokenAssigned(ZLinearAxis*, const ZDataToken&) override {}
    void OnAxisUnitTypeChanged(ZLinearAxis*, int) override {}
};

// The reference's axis with its per-layout work reachable: tick vectors
// (ticker, sub-ticks, label texts) and the margin it needs for its labels.
class ReferenceAxis : public QCPAxis
{
public:
    ReferenceAxis(QCPAxisRect* rect, AxisType type) : QCPAxis(rect, type) {}
    void SetUpTicks() { setupTickVectors(); }
    int Margin() { return calculateMargin(); }
};
