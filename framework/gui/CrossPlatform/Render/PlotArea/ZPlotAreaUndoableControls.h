#pragma once

#include "Render/PlotArea/ZPlotArea.h"

// Fitting a plot area's axes to the data and the plot-wide changes that
// every render set makes inside one undo macro. GUI thread only.
class ZPlotAreaUndoableControls
{
public:
    explicit ZPlotAreaUndoableControls(ZPlotArea& owner);
    ZPlotAreaUndoableControls(const ZPlotAreaUndoableControls&) = delete;
    ZPlotAreaUndoableControls& operator=(const ZPlotAreaUndoableControls&) = delete;

    // Sets the independent axis to the aggregator's independent extents
    // (-6.6 to 66.6 without them) as one undo step, then, when asked, fits
    // the dependent axes.
    void ScaleIndependentAxis(bool rescaleDependentAxes, bool scaleIndependentAxis);
    // The user's request to fit the axes to the data: nothing while the
    // owner is busy; the owner's own fitting when it takes the request;
    // otherwise both axes fitted as one undo macro ("AutoScale"). False
    // when nothing was done.
    bool AutoScale();
    // Fits the dependent axes by the multi-axis lock mode: 1 the first set
    // takes the plot's extents; 2 and 4 the origins are arranged together;
    // otherwise every set fits its own data.
    void RescaleDependentAxes();
    // The origin-locked fitting of several dependent axes (modes 2 and 4).
    void ArrangeLockedOrigins();
    // The division search over every set's dependent axis towards the
    // positive (direction 0) or negative (direction 1) side.
    void ArrangeDivisionCounts(int direction);
    // The division count that the origin-locked arrangement settles on:
    // counts 1..limit (direction 0) or -1..limit (direction 1) are tried in
    // turn and the last one whose round fits is kept; 1 when none fits.
    static int SearchDivisionCount(int limit, int direction, const std::function<bool(int)>& roundFits);
    // The text of the show or lock macro of an item.
    QString GetDataSetItemText(const ZAvailableDataSetListItem& item, bool lock) const;
    // The text of the offset macro of a mode and axis choice.
    QString GetOffsetText(int axisChoice, int mode, double value) const;
    // One macro each (text by the item's data group and checked flag); every
    // render set in turn gets the item.
    void SetDataSetVisible(const ZAvailableDataSetListItem& item);
    void SetDataSetLocked(const ZAvailableDataSetListItem& item);
    // One macro around every render set's offset steps.
    void OffsetRenderers(int axisChoice, int mode, double value);
    // Every render set's own steps; no macro.
    void SetDataSmoothingSpan(int count);
    void SetShowAreaUnderCurve(bool show);
    // One macro ("ZPA Add Curve Fit: %1" or "ZPA Remove Curve Fit: %1" with
    // the fit's name): the curve-fit menu state of the request, then every
    // render set's step adding or removing that fit on its active renderers.
    void UpdateCurveFit(const ZCurveFitUpdate& update);
    // One macro around every render set's step that shows or hides the
    // curve fits of its active renderers.
    void SetCurveFitsShownForActiveData(bool show);

private:
    ZPlotArea& m_plot;
};
