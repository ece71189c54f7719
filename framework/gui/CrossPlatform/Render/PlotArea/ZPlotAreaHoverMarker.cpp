/*
 * Moves a hover mark between renderers so that the plot marks the point found near the pointer on
 * one renderer at a time. The hover position and search flags must be set before Show, which
 * searches with them; Clear compares against the same position. Renderers are held through
 * QPointer, which turns null when one is destroyed, so each use tests for null first.
 */
#include "Render/PlotArea/ZPlotAreaHoverMarker.h"

#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <cmath>

namespace {

bool SameMarkerPoint(const QPointF& a, const QPointF& b)
{
    return std::abs(a.x() - b.x()) <= 1e-12 && std::abs(a.y() - b.y()) <= 1e-12;
}

} // namespace

ZPlotAreaHoverMarker::ZPlotAreaHoverMarker() = default;

ZPlotAreaHoverMarker::~ZPlotAreaHoverMarker() = default;

ZTwoDimensionDataRender* ZPlotAreaHoverMarker::GetStatisticsSelection() const
{
    return m_statisticsSelection.data();
}

void ZPlotAreaHoverMarker::SetStatisticsSelection(ZTwoDimensionDataRender* renderer)
{
    m_statisticsSelection = renderer;
}

ZTwoDimensionDataRender* ZPlotAreaHoverMarker::GetHoveredRenderer() const
{
    return m_renderer.data();
}

int ZPlotAreaHoverMarker::Show(ZTwoDimensionDataRender* renderer, int index)
{
    if (!renderer)
        return 0;
    ZTwoDimensionDataRender* previous = m_renderer.data();
    // The old renderer's marker is hidden before the reference moves on, because afterwards
    // nothing here could reach it.
    if (previous && previous != renderer)
        previous->SetHoverMarker(0, previous->mapFromScene(m_hoverPosition), m_hoverPosition);
    m_renderer = renderer;
    const bool curve = (m_searchFlags & kCurveSearchFlag) != 0;
    QPointF found;
    const int code = curve ? renderer->FindNearestPointOnCurve(index, m_hoverPosition, kCurveRadius, found)
                           : renderer->FindNearestDataPoint(index, m_hoverPosition, kDataPointRadius, found);
    if (code >= 0 && code <= 3) {
        // A data-point search marks only code 1: codes 2 and 3 hide the marker there, yet the
        // caller still receives the code unchanged.
        const int state = (code >= 2 && !curve) ? 0 : code;
        renderer->SetHoverMarker(state, renderer->mapFromScene(m_hoverPosition), found);
    }
    return code;
}

void ZPlotAreaHoverMarker::Clear()
{
    ZTwoDimensionDataRender* renderer = m_renderer.data();
    if (!renderer)
        return;
    // Skips the call when the marker is already hidden at this very position, so repeated clearing
    // causes no further marker updates.
    if (renderer->markerState == 0 && SameMarkerPoint(renderer->markerDataPoint, m_hoverPosition))
        return;
    renderer->SetHoverMarker(0, m_hoverPosition, m_hoverPosition);
}
