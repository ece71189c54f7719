/*
 * Connects one curve item to its bundle, its owner, its two axes and its aggregator. Construction
 * registers with the axes and the bundle's events, and the destructor undoes this in an order that
 * keeps the token readable until the owner has been told. Axis and bundle notices end in a restart
 * of the incremental drawing, which maps the points again. Visibility goes through
 * FollowVisibility, so the aggregator link and the item change together. The hover marker is kept
 * in item pixels and is therefore dropped when an axis moves.
 */
#include "Render/ZTwoDimensionDataRender.h"

#include "DataBundles/ZDataBundleDeletedEventArgs.h"
#include "DataBundles/ZErrorOptionsChangedEventArgs.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "Foundation/ZEvent.h"
#include "Foundation/ZExperimentUIDManager.h"
#include "Plot/ZLinearAxis.h"
#include "Render/IRendererDataBundle.h"
#include "Render/ITwoDimensionDataRendererOwner.h"
#include "Render/ZPlotArea.h"
#include "Render/ZTwoDimensionDataRenderAggregator.h"

#include <QPainter>
#include <cmath>

namespace {

// Half the side of the hover marker, in pixels.
constexpr double kMarkerRadius = 5.0;

} // namespace

ZTwoDimensionDataRender::ZTwoDimensionDataRender(QGraphicsItem* parent, IRendererDataBundle* bundle,
                                                 ITwoDimensionDataRendererOwner* owner,
                                                 ZLinearAxis* independentAxis, ZLinearAxis* dependentAxis,
                                                 ZTwoDimensionDataRenderAggregator* aggregator)
    : QGraphicsWidget(parent), m_bundle(bundle), m_owner(owner), m_independentAxis(independentAxis),
      m_dependentAxis(dependentAxis), m_aggregator(aggregator)
{
    setFocusPolicy(Qt::NoFocus);
    setAcceptHoverEvents(false);
    if (m_dependentAxis)
        m_dependentAxis->AddCustomer(this);
    if (m_independentAxis)
        m_independentAxis->AddCustomer(this);
    SubscribeToBundleEvents();
    // The owner hears of the renderer before the aggregator does, and before the unique id below
    // is assigned, so a RendererCreated handler must not rely on either.
    if (m_owner)
        m_owner->RendererCreated(this);
    // Not the virtual: a derived renderer is not built yet.
    FollowVisibility();
    m_uniqueId = ZExperimentUIDManager::Instance().CreateUID();
}

ZTwoDimensionDataRender::~ZTwoDimensionDataRender()
{
    // The timer and image go first, so no further chunk is drawn while the links below are taken
    // apart.
    StopIncrementalDrawing();
    m_image.reset();
    if (m_aggregator)
        m_aggregator->RemoveRenderer(this);
    m_aggregator = nullptr;
    if (ITwoDimensionDataRendererOwner* owner = m_owner) {
        // Cleared before the call, so code reached from RendererDataDeleted finds no owner here.
        // GetToken still needs the bundle, which is why the bundle is released only afterwards.
        m_owner = nullptr;
        owner->RendererDataDeleted(this, GetToken());
    }
    UnsubscribeFromBundleEvents();
    m_bundle = nullptr;
    if (m_dependentAxis)
        m_dependentAxis->RemoveCustomer(this);
    // An axis serving both roles was already left through the dependent role above.
    if (m_independentAxis && m_independentAxis != m_dependentAxis)
        m_independentAxis->RemoveCustomer(this);
}

void ZTwoDimensionDataRender::SubscribeToBundleEvents()
{
    if (!m_bundle)
        return;
    ZData::IDataBundle& events = m_bundle->GetBundleEvents();
    events.BundleDeleted.AddHandler(MakeDelegate(this, &ZTwoDimensionDataRender::OnBundleDeleted));
    events.BundleDataChanged.AddHandler(
        MakeDelegate(this, &ZTwoDimensionDataRender::OnBundleDataChangedEvent));
    events.ErrorOptionsChanged.AddHandler(
        MakeDelegate(this, &ZTwoDimensionDataRender::OnErrorOptionsChanged));
}

// Must run while m_bundle is still set: once the pointer is null this returns early and the
// handlers would stay registered.
void ZTwoDimensionDataRender::UnsubscribeFromBundleEvents()
{
    if (!m_bundle)
        return;
    ZData::IDataBundle& events = m_bundle->GetBundleEvents();
    events.BundleDeleted.RemoveHandler(MakeDelegate(this, &ZTwoDimensionDataRender::OnBundleDeleted));
    events.BundleDataChanged.RemoveHandler(
        MakeDelegate(this, &ZTwoDimensionDataRender::OnBundleDataChangedEvent));
    events.ErrorOptionsChanged.RemoveHandler(
        MakeDelegate(this, &ZTwoDimensionDataRender::OnErrorOptionsChanged));
}

ZDataToken ZTwoDimensionDataRender::GetToken() const
{
    return m_bundle ? m_bundle->GetResolvedInputToken(1) : ZDataToken::DefaultToken();
}

void ZTwoDimensionDataRender::SetIndependentAxis(ZLinearAxis* axis)
{
    if (axis == m_independentAxis)
        return;
    // An axis that also serves as the dependent axis stays registered, because that role still
    // needs its notices. Only registrations move here; pixels already collected keep the old
    // mapping until drawing restarts.
    if (m_independentAxis && m_independentAxis != m_dependentAxis)
        m_independentAxis->RemoveCustomer(this);
    m_independentAxis = axis;
    if (m_independentAxis)
        m_independentAxis->AddCustomer(this);
}

// Null forgets the plot area but leaves the item's parent and geometry as they were.
void ZTwoDimensionDataRender::SetPlotArea(ZPlotArea* plotArea)
{
    m_plotArea = plotArea;
    m_dataArea = plotArea ? plotArea->GetDataArea() : nullptr;
    if (m_dataArea) {
        setParentItem(m_dataArea);
        UpdateGeometryFromDataArea();
    }
}

void ZTwoDimensionDataRender::UpdateGeometryFromDataArea()
{
    if (!m_dataArea)
        return;
    // The geometry is set first because the fitted curves copy it in LayoutOverlayItems. A changed
    // size also reaches resizeEvent, which remakes the off-screen image if one is in use.
    setGeometry(m_dataArea->rect());
    LayoutOverlayItems();
}

void ZTwoDimensionDataRender::FollowVisibility()
{
    if (m_aggregator) {
        if (showRenderer)
            m_aggregator->AddRenderer(this);
        else
            m_aggregator->ParkRenderer(this);
    }
    setVisible(showRenderer);
}

void ZTwoDimensionDataRender::ApplyRendererVisibility()
{
    FollowVisibility();
    if (m_owner)
        m_owner->OnRendererTokenNotice(this, GetToken(), showRenderer);
    // Data notices are ignored while the renderer is hidden, so showing it rebuilds the window
    // from the bundle instead of continuing the old one.
    if (showRenderer)
        StartIncrementalDrawing();
}

void ZTwoDimensionDataRender::ApplyActive()
{
    if (m_owner)
        m_owner->OnRendererSelected(this, active);
    update();
}

void ZTwoDimensionDataRender::ApplyRendererLock()
{
    if (m_owner)
        m_owner->RelayRendererTokenNoticeB(this, GetToken(), lockRenderer);
}

void ZTwoDimensionDataRender::SetShowDependentUncertainty(bool show)
{
    if (m_bundle)
        m_bundle->SetShowUncertainty(1, show);
    // Bars are collected as points are processed, so points already collected have none until the
    // drawing starts over.
    StartIncrementalDrawing();
}

bool ZTwoDimensionDataRender::GetShowDependentUncertainty() const
{
    return m_bundle && m_bundle->GetShowUncertainty(1);
}

void ZTwoDimensionDataRender::SetShowIndependentUncertainty(bool show)
{
    if (m_bundle)
        m_bundle->SetShowUncertainty(0, show);
    StartIncrementalDrawing();
}

bool ZTwoDimensionDataRender::GetShowIndependentUncertainty() const
{
    return m_bundle && m_bundle->GetShowUncertainty(0);
}

bool ZTwoDimensionDataRender::GetAdditionalExtents(QPointF&, QPointF&) const
{
    return false;
}

bool ZTwoDimensionDataRender::GetUncertaintyExtents(QPointF&, QPointF&) const
{
    // The reach of the bars is not part of the aggregated extents yet; the
    // axis following widens by the pixel margins of the marks instead.
    return false;
}

void ZTwoDimensionDataRender::SetHoverMarker(int state, const QPointF& itemPosition, const QPointF& dataPoint)
{
    // The data point is compared rather than the pixel position. This suffices because an axis
    // notice resets the state to 0, so the next marker passes this test and gets a fresh position.
    if (state == markerState && std::abs(dataPoint.x() - markerDataPoint.x()) <= 1e-12 &&
        std::abs(dataPoint.y() - markerDataPoint.y()) <= 1e-12)
        return;
    // boundingRect depends on the marker, so the scene has to be told before the state or position
    // changes; otherwise it could leave the old marker's pixels behind.
    prepareGeometryChange();
    markerState = state;
    markerPosition = itemPosition;
    markerDataPoint = dataPoint;
    update();
}

QRectF ZTwoDimensionDataRender::MarkerRect(const QPointF& position)
{
    return QRectF(position.x() - kMarkerRadius, position.y() - kMarkerRadius, 2 * kMarkerRadius,
                  2 * kMarkerRadius);
}

QRectF ZTwoDimensionDataRender::boundingRect() const
{
    QRectF area = rect();
    // A marker at x = 0 spans -5 to 5, and with the pen -6 to 6, so near an edge it extends the
    // item beyond its own rectangle.
    if (markerState != 0)
        // The pen reaches one pixel beyond the marker.
        area = area.united(MarkerRect(markerPosition).adjusted(-1, -1, 1, 1));
    return area;
}

void ZTwoDimensionDataRender::DrawNearestPointHighlight(QPainter* painter)
{
    if (markerState == 0)
        return;
    // The painter is shared with the symbols and the head of the data drawn after this, so its
    // state is restored at the end.
    painter->save();
    painter->setOpacity(1.0);
    painter->setRenderHint(QPainter::Antialiasing, antialiasedDrawing);
    QColor color = baseColor.isValid() ? baseColor : QColor(Qt::black);
    // The marker stays opaque even when the curve's colour is translucent.
    color.setAlpha(255);
    painter->setPen(QPen(color, 2.0));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(MarkerRect(markerPosition));
    painter->restore();
}

void ZTwoDimensionDataRender::RangeChanged(ZLinearAxis*)
{
    OnAxisRangeNotice();
}

void ZTwoDimensionDataRender::GeometryChanged(ZLinearAxis*)
{
    OnAxisRangeNotice();
}

void ZTwoDimensionDataRender::Translated(ZLinearAxis*)
{
    OnAxisRangeNotice();
}

void ZTwoDimensionDataRender::OnAxisRangeNotice()
{
    // The stored position belongs to the old axis range and would now point at the wrong place.
    if (markerState != 0) {
        prepareGeometryChange();
        markerState = 0;
        update();
    }
    StartIncrementalDrawing();
}

void ZTwoDimensionDataRender::AxisDestroyed(ZLinearAxis* axis)
{
    // One axis may fill both roles, so both pointers are tested. Clearing them keeps the
    // destructor from calling RemoveCustomer on an axis that is gone.
    if (axis == m_independentAxis)
        m_independentAxis = nullptr;
    if (axis == m_dependentAxis)
        m_dependentAxis = nullptr;
}

void ZTwoDimensionDataRender::OnBundleDeleted(ZData::IDataBundle&, ZData::ZDataBundleDeletedEventArgs&)
{
    UnsubscribeFromBundleEvents();
    m_bundle = nullptr;
    StopIncrementalDrawing();
    // With no window, paint finds nothing to read, and the reset geometry removes the curve
    // already collected.
    windowStartIndex = NoIndex;
    windowEndIndex = NoIndex;
    m_geometry.Reset();
    update();
}

void ZTwoDimensionDataRender::OnErrorOptionsChanged(ZData::IDataBundle&,
                                                    ZData::ZErrorOptionsChangedEventArgs&)
{
    StartIncrementalDrawing();
}

void ZTwoDimensionDataRender::OnBundleDataChangedEvent(ZData::IDataBundle& bundle,
                                                       ZData::ZBundleDataChangedEventArgs& args)
{
    OnBundleDataChanged(bundle, args);
}
