// ZPlotArea: its own painting, hover with the nearest-point marker, keys and
// the mouse wheel.
#include "Render/PlotArea/ZPlotAreaPointer.h"

#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoMacroScope.h"
#include "Plot/ZUndoStack.h"
#include "Render/Contracts/IPlotAreaOwner.h"

#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "Render/RenderSets/ZRenderSetAggregator.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "Render/UndoCommands/ZRedoUndoDataPropertiesStatisticsChange.h"
#include "Render/UndoCommands/ZUndoPlotAreaMouseWheelZoom.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QKeyEvent>
#include <QPainter>

namespace {
constexpr double kWheelZoomFactor = 1.1;
}

bool ZPlotAreaPointer::ShowsHoverHighlight() const
{
    return m_plot.m_owner && m_plot.m_owner->GetInteractionMode() != 0 && m_plot.m_hovered &&
           m_plot.m_owner->GetHighlightOnHover() && !m_plot.AnyDependentAxisHighlighted();
}

void ZPlotAreaPointer::paint(QPainter* painter)
{
    if (!ShowsHoverHighlight())
        return;
    const QRectF r = m_plot.rect().adjusted(3, 3, -3, -3);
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

void ZPlotAreaPointer::hoverEnterEvent()
{
    m_plot.m_hovered = true;
    if (m_plot.m_owner && m_plot.m_owner->GetHighlightOnHover()) {
        m_plot.update();
        m_plot.m_owner->OnHoverHighlightChanged(&m_plot, ShowsHoverHighlight());
    }
}

void ZPlotAreaPointer::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    m_plot.m_hovered = true;
    // The point nearest the pointer over every render set; the answer
    // (OnNearestPointFound) may come at once or once the bundles' searches
    // finish.
    if (event && m_plot.m_aggregator && m_plot.m_aggregator->GetManagedRenderSetCount() > 0) {
        m_plot.m_hoverMarker.SetHoverPosition(event->scenePos());
        m_plot.m_aggregator->FindNearestPoint(event, &m_plot);
    }
}

void ZPlotAreaPointer::hoverLeaveEvent()
{
    m_plot.m_hovered = false;
    m_plot.m_hoverMarker.Clear();
    if (m_plot.m_owner && m_plot.m_owner->GetHighlightOnHover()) {
        m_plot.update();
        m_plot.m_owner->OnHoverHighlightChanged(&m_plot, false);
    }
}

void ZPlotAreaPointer::OnNearestPointFound(ZRenderSetAggregator* aggregator,
                                           ZTwoDimensionDataRender* renderer,
                                           const ZData::ZFindNearestPointEventArgs& answer, int distance)
{
    if (!aggregator || !renderer)
        return;
    // A search that ends after the pointer left shows nothing.
    if (!m_plot.m_hovered)
        return;
    const int code = m_plot.m_hoverMarker.Show(renderer, answer.PointIndex);
    m_plot.m_hoverMarker.SetStatisticsSelection(code != 0 ? renderer : nullptr);
    m_plot.OnHoverPointShown(code, renderer, answer, distance);
}

void ZPlotAreaPointer::OnDataRangesFound(int requesterCode)
{
    if (requesterCode == 1 && m_plot.m_owner)
        m_plot.m_owner->OnDataRangesReady(true);
}

void ZPlotAreaPointer::RequestDataRangesFromRenderSets(int requesterCode)
{
    if (!m_plot.m_aggregator)
        return;
    m_plot.m_aggregator->SetOwner(&m_plot);
    // The aggregator counts the sets' answers and combines them only for a
    // plot-wide request; the sets' own requests answer the sets alone.
    m_plot.m_aggregator->RequestDataRanges(requesterCode, &m_plot);
}

void ZPlotAreaPointer::ApplyColorChoiceStrategyToRenderers()
{
    for (ZRenderSet* set : m_plot.m_renderSets) {
        for (ZTwoDimensionDataRender* renderer : set->GetActiveRenderers()) {
            renderer->colorChoiceStrategy = m_plot.m_rendererDefaults.colorChoiceStrategy;
            renderer->ApplyColorChoiceStrategy();
        }
    }
}

void ZPlotAreaPointer::OnDataAreaMousePressed(QGraphicsSceneMouseEvent* event)
{
    m_plot.m_hoverMarker.SetStatisticsSelection(nullptr);
    // A press on the point under the pointer: an active renderer's grid is
    // drawn again, any other renderer's set tells the plot's owner side.
    ZTwoDimensionDataRender* hovered = m_plot.m_hoverMarker.GetHoveredRenderer();
    if (!m_plot.GetSelfLayout() && hovered && hovered->markerState != 0) {
        if (hovered->active) {
            m_plot.m_dataArea.RecomputeGridlines();
        } else if (auto* set = dynamic_cast<ZRenderSet*>(hovered->GetRendererOwner())) {
            const Qt::KeyboardModifiers keys = event ? event->modifiers() : Qt::NoModifier;
            set->RelayRendererNoticeB(hovered, true, keys.testFlag(Qt::ControlModifier),
                                      keys.testFlag(Qt::ShiftModifier));
        }
    }
    // Pending changes begin in both layout modes: a drag must leave one
    // undo step per axis however the plot is laid out.
    for (ZLinearAxis* axis : m_plot.m_leftAxes)
        axis->EnsurePendingChange();
    for (ZLinearAxis* axis : m_plot.m_rightAxes)
        axis->EnsurePendingChange();
    if (m_plot.m_independentAxis)
        m_plot.m_independentAxis->EnsurePendingChange();
    if (event)
        event->ignore();
}

void ZPlotAreaPointer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_S && event->modifiers() == Qt::NoModifier && ToggleSelectedStatistics()) {
        event->accept();
        return;
    }
    event->ignore();
}

bool ZPlotAreaPointer::ToggleSelectedStatistics()
{
    QList<ZTwoDimensionDataRender*> targets;
    if (ZTwoDimensionDataRender* selected = m_plot.m_hoverMarker.GetStatisticsSelection()) {
        targets.append(selected);
    } else {
        for (ZRenderSet* set : m_plot.m_renderSets) {
            for (ZTwoDimensionDataRender* renderer : set->GetActiveRenderers()) {
                if (renderer->active)
                    targets.append(renderer);
            }
        }
    }
    if (targets.isEmpty())
        return false;
    bool anyShown = false;
    for (ZTwoDimensionDataRender* renderer : targets)
        anyShown = anyShown || renderer->showSelectedStatistics;
    ZUndoMacroScope macro(m_plot.GetUIText(ZPlotArea::UpdateSelectedStatistics));
    for (ZTwoDimensionDataRender* renderer : targets) {
        // Shown: the minimum, maximum and mean lines; hidden: every line
        // goes, the choice of lines stays as it was.
        const bool minimum = anyShown ? renderer->showMinimumStatistic : true;
        const bool maximum = anyShown ? renderer->showMaximumStatistic : true;
        const bool mean = anyShown ? renderer->showMeanStatistic : true;
        ZUndoStack::Instance()->Push(new ZRedoUndoDataPropertiesStatisticsChange(
            renderer, !anyShown, minimum, maximum, mean, renderer->showStandardDeviationStatistic));
    }
    return true;
}

void ZPlotAreaPointer::keyReleaseEvent(QKeyEvent* event)
{
    event->ignore();
}

void ZPlotAreaPointer::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    if (m_plot.GetOwnerInteractionMode() != 0)
        return;
    // Only the sign counts; a delta of 0 (some touchpads) zooms nowhere.
    const int delta = event->delta();
    if (delta == 0)
        return;
    QPointF anchor = event->pos();
    if (event->modifiers() & Qt::AltModifier)
        anchor = m_plot.rect().center();
    const bool zoomDependent = !(event->modifiers() & Qt::ShiftModifier);
    const bool zoomIndependent = !(event->modifiers() & Qt::ControlModifier);
    const double factor = delta > 0 ? kWheelZoomFactor : 1.0 / kWheelZoomFactor;
    ZUndoStack::Instance()->Push(
        new ZUndoPlotAreaMouseWheelZoom(&m_plot, zoomDependent, zoomIndependent, factor, anchor));
    event->accept();
}

ZPlotAreaPointer::ZPlotAreaPointer(ZPlotArea& owner) : m_plot(owner) {}
