#pragma once

#include <QUuid>
#include <QtGlobal>

struct ZCurveFitSelections;
class ZAxisUsage;
class ZDataToken;
class ZPlotArea;
class ZRenderSet;

// The one owner of a plot area (the application's graph item): told what
// happens to the plot area and asked for margins and modes. Every operation
// has a default body, so an owner overrides only what it needs. The numbers
// in the comments are the operation numbers the owner's recorders use.
class IPlotAreaOwner
{
public:
    virtual ~IPlotAreaOwner() = default;

    // 1: first step of the plot area's destructor.
    virtual void OnPlotAreaDestroying(ZPlotArea* plotArea) {}
    // 2: the identity of the display that shows the plot (bundles carry it).
    virtual QUuid GetDisplayId() { return QUuid(); }
    // 3: a vertical axis reported a new size (only while the self-layout flag is clear).
    virtual void OnVerticalAxisSizeChanged(ZPlotArea* plotArea) {}
    // 4: the horizontal axis reported a new size (only while the self-layout flag is clear).
    virtual void OnHorizontalAxisSizeChanged(ZPlotArea* plotArea) {}
    // 5: the owner must lay the plot out again (self-layout flag clear).
    virtual void OnLayoutChanged(ZPlotArea* plotArea) {}
    // 6: the left and right margins of the data area (self-layout flag clear).
    virtual void GetDataAreaMargins(double& left, double& right) {}
    // 9: a data-range request of the plot-level aggregator is complete.
    virtual void OnDataRangesReady(bool ready) {}
    // 11: the plot area or its data area gained or lost keyboard focus.
    virtual void OnPlotFocusChanged(ZPlotArea* plotArea, bool hasFocus) {}
    // 13: one render set of a saved plot was loaded; the token is the set's
    // first measurement (the null token when it has none).
    virtual void OnRenderSetLoaded(ZPlotArea* plotArea, const ZDataToken& token) {}
    // 17: a dependent axis was removed (self-layout flag clear).
    virtual void OnDependentAxisRemoved(ZPlotArea* plotArea, const ZAxisUsage& usage) {}
    // 20: a dependent axis was added (self-layout flag clear).
    virtual void OnDependentAxisAdded(ZPlotArea* plotArea, const ZAxisUsage& usage) {}
    // The render-set query a plot area passes on: whether its render set
    // shows the new data sets of its sources itself.
    virtual bool AcceptsNewDataSets(ZPlotArea* plotArea, ZRenderSet* set) { return false; }
    // 37: a render set received a new data set; its answer is passed back.
    virtual int OnDataSetAdded(const ZDataToken& token) { return 0; }
    // 41: a render set asked for a renderer of the run (whether or not one was made).
    virtual void OnRendererRequested(ZPlotArea* plotArea, const ZDataToken& token, int flag) {}
    // 45: the curve-fit type saved for a checked curve-fit menu entry.
    virtual int GetCurveFitTypeForMenuIndex(int menuIndex) { return 17; }
    // 46: the menu index of an entry of the older selection format.
    virtual int GetMenuIndexForLegacyIndex(int itemIndex) { return -1; }
    // 47: the menu index of a saved curve-fit type.
    virtual int GetMenuIndexForCurveFitType(int curveFitType) { return -1; }
    // 48: whether the independent axis restarts from 0..10 on a new measurement.
    virtual bool ShouldResetRangeOnMeasurement() { return false; }
    // 49: the pointer interaction mode; 0 lets gestures change the axes.
    virtual int GetInteractionMode() { return 0; }
    // 50: whether the plot area highlights itself under the pointer.
    virtual bool GetHighlightOnHover() { return false; }
    // 52: a measurement request forwarded by the plot area.
    virtual int OnMeasurementRequest(ZPlotArea* plotArea, int request, const ZDataToken& token) { return 0; }
    // A render set left the plot through an undo step, and came back.
    virtual void OnRenderSetRemoved(ZPlotArea* plotArea, ZRenderSet* set) {}
    virtual void OnRenderSetRestored(ZPlotArea* plotArea, ZRenderSet* set) {}
    // 53: a render set reported a measurement.
    virtual void OnRenderSetMeasurement(ZPlotArea* plotArea, ZRenderSet* set, const ZDataToken& token) {}
    // 55: the independent measurement changed.
    virtual void OnIndependentMeasurementChanged(ZPlotArea* plotArea, const ZDataToken& token) {}
    // 56: the independent axis's unit changed through an undo command.
    virtual void OnIndependentUnitChanged(ZPlotArea* plotArea, int unitType) {}
    // 59: a saved plot carries no curve-fit selections: the owner fills in its defaults.
    virtual void GetDefaultCurveFitSelections(ZCurveFitSelections& selections) {}
    // 61: whether fitting an axis to the data widens the range to include zero.
    virtual bool ShouldIncludeZero() { return false; }
    // 63: seconds since the epoch at which a clock-time independent axis starts.
    virtual qint64 GetClockTimeOrigin() { return 0; }

    // The user asked the plot to fit its axes to the data (a double click on
    // the data area): true when the owner did it its own way; false lets
    // the plot fit them itself.
    virtual bool RequestAutoScale(ZPlotArea* plotArea) { return false; }
    // Repaint notices: the plot fitted its axes to the data; its font or
    // colours changed; its hover highlight went on (true) or off (false).
    virtual void OnPlotAreaRescaled(ZPlotArea* plotArea) {}
    virtual void OnPlotAreaAppearanceChanged(ZPlotArea* plotArea) {}
    virtual void OnHoverHighlightChanged(ZPlotArea* plotArea, bool shown) {}
    // Whether the owner is busy rebinding what the plot shows; a busy owner
    // sets the axes itself, so the plot does not fit them to the data then.
    virtual bool IsOwnerBusy() { return false; }
};
