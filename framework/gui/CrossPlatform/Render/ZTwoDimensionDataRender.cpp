#include "Render/ZTwoDimensionDataRender.h"

#include "DataStore/Contracts/IDataBundle.h"
#include "Foundation/ZEvent.h"
#include "Render/IRendererDataBundle.h"
#include "Render/ITwoDimensionDataRendererOwner.h"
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
    : QGraphicsItem(parent), m_bundle(bundle), m_owner(owner), m_independentAxis(independentAxis),
      m_dependentAxis(dependentAxis), m_aggregator(aggregator)
{
    if (m_bundle)
        m_bundle->GetBundleEvents().BundleDeleted.AddHandler(
            MakeDelegate(this, &ZTwoDimensionDataRender::OnBundleDeleted));
    if (m_owner)
        m_owner->RendererCreated(this);
    // Not the virtual: a derived renderer is not built yet.
    FollowVisibility();
}

ZTwoDimensionDataRender::~ZTwoDimensionDataRender()
{
    if (m_aggregator)
        m_aggregator->RemoveRenderer(this);
    m_aggregator = nullptr;
    if (ITwoDimensionDataRendererOwner* owner = m_owner) {
        m_owner = nullptr;
        owner->RendererDataDeleted(this, GetToken());
    }
}

ZDataToken ZTwoDimensionDataRender::GetToken() const
{
    return m_bundle ? m_bundle->GetResolvedInputToken(1) : ZDataToken::DefaultToken();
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
}

void ZTwoDimensionDataRender::ApplyActive()
{
    if (m_owner)
        m_owner->OnRendererSelected(this, active);
}

void ZTwoDimensionDataRender::ApplyRendererLock()
{
    if (m_owner)
        m_owner->RelayRendererTokenNoticeB(this, GetToken(), lockRenderer);
}

bool ZTwoDimensionDataRender::GetAdditionalExtents(QPointF&, QPointF&) const
{
    return false;
}

bool ZTwoDimensionDataRender::GetUncertaintyExtents(QPointF&, QPointF&) const
{
    // The reach of the bars comes from the bundle's error options, which the
    // curve drawing reads; until a renderer draws bars it has no reach.
    return false;
}

void ZTwoDimensionDataRender::SetHoverMarker(int state, const QPointF& itemPosition, const QPointF& dataPoint)
{
    if (state == markerState && std::abs(dataPoint.x() - markerDataPoint.x()) <= 1e-12 &&
        std::abs(dataPoint.y() - markerDataPoint.y()) <= 1e-12)
        return;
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
    if (markerState == 0)
        return QRectF();
    // The pen reaches one pixel beyond the marker.
    return MarkerRect(markerPosition).adjusted(-1, -1, 1, 1);
}

void ZTwoDimensionDataRender::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (markerState == 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, antialiasedDrawing);
    QColor color = GetEffectiveColor();
    color.setAlpha(255);
    painter->setPen(QPen(color, 2.0));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(MarkerRect(markerPosition));
    painter->restore();
}

void ZTwoDimensionDataRender::OnBundleDeleted(ZData::IDataBundle&, ZData::ZDataBundleDeletedEventArgs&)
{
    if (m_bundle)
        m_bundle->GetBundleEvents().BundleDeleted.RemoveHandler(
            MakeDelegate(this, &ZTwoDimensionDataRender::OnBundleDeleted));
    m_bundle = nullptr;
}
