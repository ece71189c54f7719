#pragma once

#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

// How a ZTwoDimensionDataRender follows its bundle's data: new points extend
// the drawing window and move or widen the axes to stay in view; lost and
// returned sources, data sets, selections and adapters. GUI thread only.
class ZTwoDimensionDataRenderData
{
public:
    explicit ZTwoDimensionDataRenderData(ZTwoDimensionDataRender& owner);
    ZTwoDimensionDataRenderData(const ZTwoDimensionDataRenderData&) = delete;
    ZTwoDimensionDataRenderData& operator=(const ZTwoDimensionDataRenderData&) = delete;

    void OnBundleDataChanged(ZData::ZBundleDataChangedEventArgs& args);
    // The range of the newest points up to last (at most pointsPerPaint + 1
    // of them); false when none of their values is real.
    bool ComputeNewDataRange(QPointF& minimum, QPointF& maximum, bool& hasIndependent, bool& hasDependent,
                             uint32_t first, uint32_t last) const;
    // The room in pixels the marks and statistics labels need around the
    // data; false when no margin applies.
    bool GetPixelMargins(double& left, double& right, double& bottom, double& top) const;
    // Widens a data range by those margins in axis units.
    bool WidenRangeByPixelMargins(QPointF& minimum, QPointF& maximum) const;
    void FollowAxes(uint32_t first, uint32_t last);
    void HideForLostSource();
    void ShowForReturnedSource();
    void OnSourceDeleted(ZData::ZInputDataSourceDeletedEventArgs& args);
    void OnSourceUndeleted(ZData::ZInputDataSourceChangedEventArgs& args);
    // The colour and symbol of input 1's data set, when it reads one.
    void TakeDependentDataSetLook();
    // Input 1 takes its new data set's colour and symbol and makes or drops
    // the single-value line; input 0 recolours its statistics lines.
    void OnInputSourceChanged(ZData::ZInputDataSourceChangedEventArgs& args);
    void OnInputDataSetChanged();
    void OnNumberFormatterChanged(ZData::ZInputNumberFormatterChangedEventArgs& args);
    void OnDataSetDeletedEvent(ZData::IDataBundle& bundle, ZData::ZInputDataSetDeletedEventArgs& args);
    void OnDataSetRestoredEvent(ZData::IDataBundle& bundle, ZData::ZInputDataSetChangedEventArgs& args);
    // The dependent data set went (the renderer hides; the owner hears of it,
    // or releases the renderer when the deletion is final) and came back (it
    // shows again as it was, unless an undo command holds it).
    void OnInputDataSetDeleted(ZData::ZInputDataSetDeletedEventArgs& args);
    void OnInputDataSetUndeleted(ZData::ZInputDataSetChangedEventArgs& args);
    // A selection of the bundle changed: the owner hears notice 5 and the
    // drawing restarts; added, updated and changed selections arm the
    // statistics checks.
    void OnSelectionChanged(bool armsStatistics);
    void OnSelectionArming(ZData::IDataBundle& bundle);
    void OnSelectionUpdated(ZData::IDataBundle& bundle);
    void OnSelectionQuiet(ZData::IDataBundle& bundle);
    // The offset and smoothing properties as adapters of the bundle's inputs:
    // a zero (or NaN) offset removes the offset adapter, a span below 2 the
    // smoothing adapter; anything else adds or updates it.
    void ApplyOffsetAdapter(int input, double offset);
    void ApplySmoothingAdapter(int input, int pointCount);

private:
    ZTwoDimensionDataRender& m_render;
};
