#pragma once

#include "Render/PlotArea/ZPlotArea.h"

// A plot area's behaviour requests for the axes as a whole (locks, limits,
// automatic scaling, multi-axis locking) and the plot-wide appearance.
// GUI thread only.
class ZPlotAreaBehavior
{
public:
    explicit ZPlotAreaBehavior(ZPlotArea& owner);
    ZPlotAreaBehavior(const ZPlotAreaBehavior&) = delete;
    ZPlotAreaBehavior& operator=(const ZPlotAreaBehavior&) = delete;

    // The axes an AffectedAxisChoice names for a setter, in the order they
    // are changed; false (after the log line) for an invalid choice.
    bool AxesForSetter(int choice, QList<ZLinearAxis*>& axes) const;
    // The one axis a getter reads; null for a missing axis or an invalid
    // choice (which is logged).
    ZLinearAxis* AxisForGetter(int choice) const;
    // Behaviour (IPlotAreaBehaviorControl)
    void ApplyAutoScalingBehaviorWhenDataPointChanges(int code);
    void SetAxisAutoScalingBehaviorWhenDataPointChanges(int choice, int mechanism);
    bool GetAxisAutoScalingBehaviorWhenDataPointChanges(int choice, int& mechanism);
    template <typename Value>
    void SetOnAxes(int choice, void (IAxisBehaviorControl::*set)(Value), Value value);
    void SetTranslationLocked(int choice, bool locked);
    bool GetTranslationLocked(int choice);
    void SetScalingLocked(int choice, bool locked);
    bool GetScalingLocked(int choice);
    void SetEnforceMinimumAllowableUnitValue(int choice, bool enforce);
    bool GetEnforceMinimumAllowableUnitValue(int choice);
    void SetMinimumAllowableUnitValue(int choice, double value);
    double GetMinimumAllowableUnitValue(int choice);
    void SetEnforceMaximumAllowableUnitValue(int choice, bool enforce);
    bool GetEnforceMaximumAllowableUnitValue(int choice);
    void SetMaximumAllowableUnitValue(int choice, double value);
    double GetMaximumAllowableUnitValue(int choice);
    void SetMaximumNumberOfMajorDivisions(int choice, double count);
    void SetNumberOfMinorDivisions(int choice, double count);
    void SetMultiAxisLockMode(int mode);
    void LinkIndependentAxis(ZLinearAxis* axis, int mode);
    void ResynchronizeDependentAxes();
    void ApplyLockModeToDependentAxes();
    void SetOriginLockedForMultiAxis(bool locked);
    void SetScalesLockedForMultiAxis(bool locked);
    // Appearance (ZPlotAreaAppearanceControl)
    void SetShowIndependentAxis(bool show);
    void ApplyFont();
    // One undo step (a macro of its own text) that changes which runs the
    // render sets show when a measurement gains a data set.
    void UndoableSetBehaviorWhenNewDataSetAdded(int behavior);

private:
    ZPlotArea& m_plot;
};
