// ZPlotArea: its own painting, hover with the nearest-point marker, keys and
// the mouse wheel.
#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoStack.h"
#include "Render/IPlotAreaOwner.h"
#include "Render/ZPlotArea.h"
#include "Render/ZRenderSet.h"
#include "Render/ZRenderSetAggregator.h"
#include "Render/ZTwoDimensionDataRender.h"
#include "Render/ZUndoPlotAreaMouseWheelZoom.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QKeyEvent>
#include <QPainter>

namespace {
constexpr double kWheelZoomFactor = 1.1;
}

bool ZPlotArea::ShowsHoverHighlight() const
{
    return m_owner && m_owner->GetInteractionMode() != 0 && m_hovered && m_owner->GetHighlightOnHover() &&
           !AnyDependentAxisHighlighted();
}

void ZPlotArea::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!ShowsHoverHighlight())
        return;
    const QRectF r = rect().adjusted(3, 3, -3, -3);
    QColor fill(QStringLiteral("lightYellow"));
    fill.setAlpha(128);
    QColor outline(QStringLiteral("darkRed"));
    outline.setAlpha(128);
    painter->save();
    painter->fillRect(r, fill);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(outline, 3, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawRect(r);
    painter->restore();
}

void ZPlotArea::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    m_hovered = true;
    if (m_owner && m_owner->GetHighlightOnHover())
        update();
}

void ZPlotArea::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    m_hovered = true;
    // The point nearest the pointer over every render set; the answer
    // (OnNearestPointFound) may come at once or once the bundles' searches
    // finish.
    if (event && m_aggregator && m_aggregator->GetManagedRenderSetCount() > 0) {
        m_hoverMarker.SetHoverPosition(event->scenePos());
        m_aggregator->FindNearestPoint(event, this);
    }
}

void ZPlotArea::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    m_hovered = false;
    m_hoverMarker.Clear();
    if (m_owner && m_owner->GetHighlightOnHover())
        update();
}

void ZPlotArea::OnNearestPointFound(ZRenderSetAggregator* aggregator, ZTwoDimensionDataRender* renderer,
                                    const ZData::ZFindNearestPointEventArgs& answer, int distance)
{
    if (!aggregator || !renderer)
        return;
    // A search that ends after the pointer left shows nothing.
    if (!m_hovered)
        return;
    const int code = m_hoverMarker.Show(renderer, answer.PointIndex);
    OnHoverPointShown(code, renderer, answer, distance);
}

void ZPlotArea::OnDataRangesFound(ZRenderSetAggregator*, const QList<ZPhysicalQuantity>&,
                                  const QList<ZPhysicalQuantity>&, bool, int requesterCode)
{
    if (requesterCode == 1 && m_owner)
        m_owner->OnDataRangesReady(true);
}

void ZPlotArea::RequestDataRangesFromRenderSets(int requesterCode)
{
    if (!m_aggregator)
        return;
    m_aggregator->SetOwner(this);
    // The aggregator counts the sets' answers and combines them only for a
    // plot-wide request; the sets' own requests answer the sets alone.
    m_aggregator->RequestDataRanges(requesterCode, this);
}

void ZPlotArea::ApplyColorChoiceStrategyToRenderers()
{
    for (ZRenderSet* set : m_renderSets) {
        for (ZTwoDimensionDataRender* renderer : set->GetActiveRenderers()) {
            renderer->colorChoiceStrategy = m_rendererDefaults.colorChoiceStrategy;
            renderer->ApplyColorChoiceStrategy();
        }
    }
}

void ZPlotArea::OnDataAreaMousePressed(QGraphicsSceneMouseEvent* event)
{
    // A press on the point under the pointer: an active renderer's grid is
    // drawn again, any other renderer's set tells the plot's owner side.
    ZTwoDimensionDataRender* hovered = m_hoverMarker.GetHoveredRenderer();
    if (!GetSelfLayout() && hovered && hovered->markerState != 0) {
        if (hovered->active) {
            m_dataArea.RecomputeGridlines();
        } else if (auto* set = dynamic_cast<ZRenderSet*>(hovered->GetRendererOwner())) {
            const Qt::KeyboardModifiers keys = event ? event->modifiers() : Qt::NoModifier;
            set->RelayRendererNoticeB(hovered, true, keys.testFlag(Qt::ControlModifier),
                                      keys.testFlag(Qt::ShiftModifier));
        }
    }
    // Pending changes begin in both layout modes: a drag must leave one
    // undo step per axis however the plot is laid out.
    for (ZLinearAxis* axis : m_leftAxes)
        axis->EnsurePendingChange();
    for (ZLinearAxis* axis : m_rightAxes)
        axis->EnsurePendingChange();
    if (m_independentAxis)
        m_independentAxis->EnsurePendingChange();
    if (event)
        event->ignore();
}

void ZPlotArea::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
}

void ZPlotArea::keyReleaseEvent(QKeyEvent* event)
{
    event->ignore();
}

void ZPlotArea::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    if (GetOwnerInteractionMode() != 0)
        return;
    // Only the sign counts; a delta of 0 (some touchpads) zooms nowhere.
    const int delta = event->delta();
    if (delta == 0)
        return;
    QPointF anchor = event->pos();
    if (event->modifiers() & Qt::AltModifier)
        anchor = rect().center();
    const bool zoomDependent = !(event->modifiers() & Qt::ShiftModifier);
    const bool zoomIndependent = !(event->modifiers() & Qt::ControlModifier);
    const double factor = delta > 0 ? kWheelZoomFactor : 1.0 / kWheelZoomFactor;
    ZUndoStack::Instance()->Push(
        new ZUndoPlotAreaMouseWheelZoom(this, zoomDependent, zoomIndependent, factor, anchor));
    event->accept();
}
