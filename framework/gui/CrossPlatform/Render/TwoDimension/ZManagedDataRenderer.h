#pragma once

#include "Analysis/ZDataStatsResult.h"
#include "Foundation/Events/ZEventHandlerHost.h"

#include <QPointF>

class IRendererDataBundle;
class QGraphicsSceneHoverEvent;
class ZTwoDimensionDataRenderAggregator;
class ZTwoDimensionDataRender;

namespace ZData {
class IDataBundle;
class ZDataBundleDeletedEventArgs;
class ZDataStatsEventArgs;
class ZFindNearestPointEventArgs;
} // namespace ZData

// A renderer aggregator's record of one renderer: it asks the renderer's
// data bundle for the data ranges and the nearest point, waits for the
// bundle's events when the answer is not ready, and hands each answer to its
// aggregator. It is subscribed to the bundle only while it waits, and
// forgets a bundle that is deleted (a pending question then counts as
// answered with nothing). GUI thread only.
class ZManagedDataRenderer : public ZEventHandlerHost
{
public:
    ZManagedDataRenderer(ZTwoDimensionDataRenderAggregator* aggregator, ZTwoDimensionDataRender* renderer);
    ZManagedDataRenderer(const ZManagedDataRenderer&) = delete;
    ZManagedDataRenderer& operator=(const ZManagedDataRenderer&) = delete;
    ~ZManagedDataRenderer() override;

    // Takes the bundle's current statistics of both inputs. True when both
    // are complete (the ranges are then extended and normalised); otherwise
    // waits for the statistics events and answers the aggregator later.
    bool RequestDataRange(bool wait);
    // The renderer is hidden: both ranges are marked not valid, no wait.
    void MarkRangesNotValid();
    // Starts a search at the event's scene position, or at a scene position
    // (rounded to whole pixels); the answer goes to the aggregator.
    void FindNearestPoint(bool wait, QGraphicsSceneHoverEvent* event);
    void FindNearestPointAt(bool wait, const QPointF& scenePosition);

    ZTwoDimensionDataRender* GetRenderer() const { return m_renderer; }
    IRendererDataBundle* GetDataBundle() const { return m_bundle; }
    const ZDataStatsResult& GetIndependentRange() const { return m_independentRange; }
    const ZDataStatsResult& GetDependentRange() const { return m_dependentRange; }
    bool IsWaitingForRanges() const { return m_waitingForRanges; }
    bool IsWaitingForNearestPoint() const { return m_waitingForNearestPoint; }
    QPointF GetSearchPosition() const { return m_searchPosition; }
    QPointF GetSearchValue() const { return m_searchValue; }
    double GetDependentWeight() const { return m_dependentWeight; }

    // The pixel distance from the search position to a point in data values:
    // the Manhattan length through the renderer's axes, kept within int
    // (INT_MAX for a distance that is not a number).
    int DistanceTo(double independentValue, double dependentValue) const;

private:
    void StartSearch(bool wait, const QPointF& itemPosition);
    void FinishRanges();
    void SetStatisticsSubscribed(bool subscribed);
    void SetNearestSubscribed(bool subscribed);
    void OnStatistics(ZData::IDataBundle& bundle, ZData::ZDataStatsEventArgs& args);
    void OnNearestPoint(ZData::IDataBundle& bundle, ZData::ZFindNearestPointEventArgs& args);
    void OnBundleDeleted(ZData::IDataBundle& bundle, ZData::ZDataBundleDeletedEventArgs& args);

    QPointF m_searchPosition;
    ZTwoDimensionDataRenderAggregator* m_aggregator;
    ZTwoDimensionDataRender* m_renderer;
    IRendererDataBundle* m_bundle;
    ZDataStatsResult m_independentRange;
    ZDataStatsResult m_dependentRange;
    bool m_waitingForRanges = false;
    bool m_waitingForNearestPoint = false;
    QPointF m_searchValue;
    double m_independentWeight = 1.0;
    double m_dependentWeight = 1.0;
};
