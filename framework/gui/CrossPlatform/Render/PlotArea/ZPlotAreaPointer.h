#pragma once

#include "Render/PlotArea/ZPlotArea.h"

// A plot area's own painting, hover with the nearest-point marker, keys and
// the mouse wheel. GUI thread only.
class ZPlotAreaPointer
{
public:
    explicit ZPlotAreaPointer(ZPlotArea& owner);
    ZPlotAreaPointer(const ZPlotAreaPointer&) = delete;
    ZPlotAreaPointer& operator=(const ZPlotAreaPointer&) = delete;

    // Whether paint draws the hover highlight now.
    bool ShowsHoverHighlight() const;
    // Paints only the hover highlight of a non-ordinary interaction mode;
    // the data area, axes and renderers paint themselves.
    void paint(QPainter* painter);
    void hoverEnterEvent();
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event);
    void hoverLeaveEvent();
    // IRenderSetAggregatorOwner: the nearest point over every render set
    // moves the hover marker to it (OnHoverPointShown follows); a completed
    // plot-wide range request of requester code 1 tells the owner that the
    // data ranges are ready (the extents stay with the aggregator).
    void OnNearestPointFound(ZRenderSetAggregator* aggregator, ZTwoDimensionDataRender* renderer,
                             const ZData::ZFindNearestPointEventArgs& answer, int distance);
    void OnDataRangesFound(int requesterCode);
    // Asks every render set, in list order, for its data ranges with the
    // code; the aggregator answers to this plot area again.
    void RequestDataRangesFromRenderSets(int requesterCode);
    // Copies the plot-wide colour-choice strategy into every renderer of
    // every render set and lets each apply it.
    void ApplyColorChoiceStrategyToRenderers();
    // A press first clears the statistics-selection reference.
    void OnDataAreaMousePressed(QGraphicsSceneMouseEvent* event);
    // S (without modifiers) toggles the statistics lines (ToggleSelectedStatistics).
    void keyPressEvent(QKeyEvent* event);
    // The statistics request: the renderer of the statistics-selection
    // reference, or without one every active renderer, shows its minimum,
    // maximum and mean lines, or hides its lines when one of them shows
    // some, as one undo macro ("ZPA Update Selected Statistics"). False,
    // doing nothing, without a renderer to apply to.
    bool ToggleSelectedStatistics();
    void keyReleaseEvent(QKeyEvent* event);
    // One wheel event zooms the axes by one step of 1.1 as one undo step.
    void wheelEvent(QGraphicsSceneWheelEvent* event);

private:
    ZPlotArea& m_plot;
};
