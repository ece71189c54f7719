#pragma once

struct ZAvailableDataSetListItem;
struct ZCurveFitUpdate;

// The plot-wide user operations that change every render set of a plot at
// once, each as undo steps (one macro where it says so). Menus, dialogs and
// the application reach a plot area through it. GUI thread only.
class IPlotAreaUndoableControls
{
public:
    virtual ~IPlotAreaUndoableControls() = default;

    // One macro that changes what the render sets do when a measurement
    // gains a data set.
    virtual void UndoableSetBehaviorWhenNewDataSetAdded(int behavior) = 0;
    // One macro: every render set shows or hides the item's data sets.
    virtual void SetDataSetVisible(const ZAvailableDataSetListItem& item) = 0;
    // One macro: the curve-fit menu's state, then every render set adds or
    // removes the fit.
    virtual void UpdateCurveFit(const ZCurveFitUpdate& update) = 0;
    // One macro around every render set's offset steps.
    virtual void OffsetRenderers(int axisChoice, int mode, double value) = 0;
    // Every render set's own steps, no macro.
    virtual void SetDataSmoothingSpan(int count) = 0;
    virtual void SetShowAreaUnderCurve(bool show) = 0;
};
