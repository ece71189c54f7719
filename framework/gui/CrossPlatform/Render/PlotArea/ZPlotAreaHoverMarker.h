#pragma once

#include <QPointF>
#include <QPointer>
#include <cstdint>

class ZTwoDimensionDataRender;

// The plot area's marker of the data point nearest the pointer: the renderer
// that shows it, the pointer position (scene coordinates) the last search
// used, and whether the search snaps to the drawn curve or to data points.
// The renderer is referred to weakly. GUI thread only.
class ZPlotAreaHoverMarker
{
public:
    // A search-flags bit: search the drawn curve's segments, not only the
    // data points.
    static constexpr uint32_t kCurveSearchFlag = 0x08000000;
    // Squared pixel distances within which a point counts as under the pointer.
    static constexpr double kDataPointRadius = 100.0;
    static constexpr double kCurveRadius = 50000.0;

    ZPlotAreaHoverMarker();
    ~ZPlotAreaHoverMarker();
    ZPlotAreaHoverMarker(const ZPlotAreaHoverMarker&) = delete;
    ZPlotAreaHoverMarker& operator=(const ZPlotAreaHoverMarker&) = delete;

    void SetHoverPosition(const QPointF& scenePosition) { m_hoverPosition = scenePosition; }
    QPointF GetHoverPosition() const { return m_hoverPosition; }
    void SetSearchFlags(uint32_t flags) { m_searchFlags = flags; }
    uint32_t GetSearchFlags() const { return m_searchFlags; }
    // The renderer that showed the marker last; null when none or gone.
    ZTwoDimensionDataRender* GetHoveredRenderer() const;
    // The statistics-selection reference: the renderer whose point the
    // marker shows, which the plot's statistics request (the S key) applies
    // to alone. A search that marks nothing and a press on the data area
    // clear it; null when none or gone.
    ZTwoDimensionDataRender* GetStatisticsSelection() const;
    void SetStatisticsSelection(ZTwoDimensionDataRender* renderer);

    // The answer of a nearest-point search over the plot: the marker leaves
    // the renderer that showed it before, then the renderer's points around
    // the found index (the curve's segments too with the curve flag) are
    // searched near the hover position. A point within reach is marked
    // (state 1 for a data point; 2 or 3 for a point on the segment before or
    // after it, in the curve search only); otherwise the renderer's marker is
    // hidden. Returns the search's result code (0 nothing within reach).
    int Show(ZTwoDimensionDataRender* renderer, int index);
    // Hides the hovered renderer's marker, its position and point set to the
    // hover position, when it shows one or its point is elsewhere; the
    // renderer stays the hovered one.
    void Clear();

private:
    QPointer<ZTwoDimensionDataRender> m_renderer;
    QPointer<ZTwoDimensionDataRender> m_statisticsSelection;
    QPointF m_hoverPosition{-1.0, -1.0};
    uint32_t m_searchFlags = 0;
};
