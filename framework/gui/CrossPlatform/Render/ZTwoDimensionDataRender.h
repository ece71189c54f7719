#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "Foundation/ZEventHandlerHost.h"
#include "Render/ZDataRenderBasicProperties.h"

#include <QGraphicsItem>
#include <QPointF>

class IRendererDataBundle;
class ITwoDimensionDataRendererOwner;
class ZLinearAxis;
class ZTwoDimensionDataRenderAggregator;

namespace ZData {
class IDataBundle;
class ZDataBundleDeletedEventArgs;
} // namespace ZData

// Draws one run of a render set: the independent data of its bundle's
// input 0 against the dependent data of input 1, through its two axes, with
// the appearance of its property set. This class holds what the render set
// and the aggregators rely on: the owner notices, the bundle (forgotten when
// it is deleted), the aggregator link kept in step with the visibility, the
// extents queries and the hover marker. The curve drawing is added on top.
// GUI thread only.
class ZTwoDimensionDataRender : public QGraphicsItem,
                                public ZDataRenderBasicProperties,
                                public ZEventHandlerHost
{
public:
    // Tells the owner RendererCreated, then links to the aggregator as
    // shown (the default) or hidden. The bundle, axes and aggregator are not
    // owned.
    ZTwoDimensionDataRender(QGraphicsItem* parent, IRendererDataBundle* bundle,
                            ITwoDimensionDataRendererOwner* owner, ZLinearAxis* independentAxis,
                            ZLinearAxis* dependentAxis, ZTwoDimensionDataRenderAggregator* aggregator);
    // Leaves the aggregator, then tells an owner still set RendererDataDeleted.
    ~ZTwoDimensionDataRender() override;

    IRendererDataBundle* GetDataBundle() const { return m_bundle; }
    ITwoDimensionDataRendererOwner* GetRendererOwner() const { return m_owner; }
    // Null detaches.
    void SetRendererOwner(ITwoDimensionDataRendererOwner* owner) { m_owner = owner; }
    ZTwoDimensionDataRenderAggregator* GetAggregator() const { return m_aggregator; }
    // The aggregator's destructor clears the link with null.
    void SetAggregator(ZTwoDimensionDataRenderAggregator* aggregator) { m_aggregator = aggregator; }
    ZLinearAxis* GetIndependentAxis() const { return m_independentAxis; }
    ZLinearAxis* GetDependentAxis() const { return m_dependentAxis; }
    // The token of the bundle's dependent input (data set resolved); the
    // default token without a bundle.
    ZDataToken GetToken() const;

    // Shown: the aggregator manages it and the item is visible; hidden: its
    // record is parked and the item hidden. The owner is told.
    void ApplyRendererVisibility() override;
    // The owner is told of the new active and lock states.
    void ApplyActive() override;
    void ApplyRendererLock() override;

    // Extra extents of what the renderer draws (minimum and maximum points,
    // independent and dependent, NaN where none); false when it has none.
    virtual bool GetAdditionalExtents(QPointF& minimum, QPointF& maximum) const;
    // The reach of its uncertainty bars; false while no uncertainty is shown
    // or none is known.
    virtual bool GetUncertaintyExtents(QPointF& minimum, QPointF& maximum) const;

    // Sets the hover marker (state 0 hides it). Nothing changes when the
    // state is the same and the data point moved by at most 1e-12 on both
    // axes; otherwise the renderer repaints.
    void SetHoverMarker(int state, const QPointF& itemPosition, const QPointF& dataPoint);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Read and written by the plot area.
    int markerState = 0;
    QPointF markerPosition;
    QPointF markerDataPoint;
    // Written by the render set while undo commands hold the renderer.
    bool savedShowState = true;
    bool savedActiveState = true;
    bool held = false;

private:
    // Keeps the aggregator link and the item's visibility in step with the
    // show-renderer property.
    void FollowVisibility();
    static QRectF MarkerRect(const QPointF& position);
    void OnBundleDeleted(ZData::IDataBundle& bundle, ZData::ZDataBundleDeletedEventArgs& args);

    IRendererDataBundle* m_bundle;
    ITwoDimensionDataRendererOwner* m_owner;
    ZLinearAxis* m_independentAxis;
    ZLinearAxis* m_dependentAxis;
    ZTwoDimensionDataRenderAggregator* m_aggregator;
};
