#pragma once

#include "Analysis/ZFindNearestPointEventArgs.h"
#include "DataStore/Values/ZPhysicalQuantity.h"

#include <QList>
#include <QPointF>
#include <memory>
#include <vector>

class IRenderSetRangeReceiver;
class ITwoDimensionDataRenderAggregatorOwner;
class ITwoDimensionDataRenderAggregatorUser;
class QGraphicsSceneHoverEvent;
class ZManagedDataRenderer;
class ZTwoDimensionDataRender;

// One per render set: keeps a record for each shown renderer (parked while
// the renderer is hidden, reused when it is shown again), fans the data-range
// and nearest-point questions out to the records, counts the answers back
// and reports once per request, when every shown renderer has answered, to
// the user its owner (the plot-level aggregator) gave it. Answers may come
// inside the request or later; a renderer or bundle that goes away counts as
// answered. GUI thread only.
class ZTwoDimensionDataRenderAggregator
{
public:
    // Registers with the owner (which then sets the user), when there is one.
    ZTwoDimensionDataRenderAggregator(ITwoDimensionDataRenderAggregatorOwner* owner,
                                      IRenderSetRangeReceiver* renderSet);
    ZTwoDimensionDataRenderAggregator(const ZTwoDimensionDataRenderAggregator&) = delete;
    ZTwoDimensionDataRenderAggregator& operator=(const ZTwoDimensionDataRenderAggregator&) = delete;
    // Unregisters, deletes every record and unlinks every renderer.
    virtual ~ZTwoDimensionDataRenderAggregator();

    // Unregisters from the current owner and registers with the new one; a
    // null owner only detaches.
    void SetOwner(ITwoDimensionDataRenderAggregatorOwner* owner);
    ITwoDimensionDataRenderAggregatorOwner* GetOwner() const { return m_owner; }
    void SetUser(ITwoDimensionDataRenderAggregatorUser* user) { m_user = user; }
    // The owner goes away first: forget it and its user without calling it.
    void ForgetOwner()
    {
        m_owner = nullptr;
        m_user = nullptr;
    }
    ITwoDimensionDataRenderAggregatorUser* GetUser() const { return m_user; }
    IRenderSetRangeReceiver* GetRenderSet() const { return m_renderSet; }

    // A renderer is shown: its parked record comes back, or a new one is
    // made. Nothing for a null renderer, one without a bundle or one already
    // active.
    void AddRenderer(ZTwoDimensionDataRender* renderer);
    // A renderer is hidden: its record is parked.
    void ParkRenderer(ZTwoDimensionDataRender* renderer);
    // A renderer goes away: its records are deleted and the requests in
    // progress no longer wait for it.
    void RemoveRenderer(ZTwoDimensionDataRender* renderer);

    // Asks every active record for its data ranges; the combined ranges go
    // to the user with the requester code once all shown renderers answered.
    void RequestDataRanges(int requesterCode);
    // Asks every active record for the point nearest to the event's position.
    void FindNearestPoint(QGraphicsSceneHoverEvent* event);
    // The same at a scene position, limited to one renderer's records when
    // one is given.
    void FindNearestPointAt(const QPointF& scenePosition, ZTwoDimensionDataRender* renderer);

    // Called by the records.
    void RecordRangesAnswered(ZManagedDataRenderer* record);
    // A null answer: the record answered without a point.
    void RecordNearestPointAnswered(ZManagedDataRenderer* record,
                                    const ZData::ZFindNearestPointEventArgs* answer, int distance);

    const QList<ZPhysicalQuantity>& GetCombinedIndependentRange() const { return m_combinedIndependent; }
    const QList<ZPhysicalQuantity>& GetCombinedDependentRange() const { return m_combinedDependent; }
    int GetRequesterCode() const { return m_requesterCode; }
    int GetActiveRecordCount() const { return int(m_active.size()); }
    int GetParkedRecordCount() const { return int(m_parked.size()); }
    // The renderer's active or parked record; null when it has none.
    ZManagedDataRenderer* FindRecord(ZTwoDimensionDataRender* renderer) const;
    ZTwoDimensionDataRender* GetBestRenderer() const { return m_bestRenderer; }
    int GetBestDistance() const { return m_bestDistance; }

private:
    using Records = std::vector<std::unique_ptr<ZManagedDataRenderer>>;

    bool IsActive(const ZManagedDataRenderer* record) const;
    std::vector<ZManagedDataRenderer*> ActiveSnapshot(ZTwoDimensionDataRender* only) const;
    void CombineRecord(const ZManagedDataRenderer& record);
    void StartNearestPointRequest();
    void FinishDataRanges();
    void FinishNearestPoint();

    IRenderSetRangeReceiver* m_renderSet;
    ITwoDimensionDataRenderAggregatorOwner* m_owner = nullptr;
    ITwoDimensionDataRenderAggregatorUser* m_user = nullptr;
    int m_requesterCode = 0;
    Records m_active;
    Records m_parked;
    // Every renderer that linked itself here (shown or hidden), so that the
    // destructor can unlink it.
    std::vector<ZTwoDimensionDataRender*> m_linked;
    QList<ZPhysicalQuantity> m_combinedIndependent;
    QList<ZPhysicalQuantity> m_combinedDependent;
    int m_bestDistance = 0;
    QPointF m_queryPosition;
    ZTwoDimensionDataRender* m_bestRenderer = nullptr;
    ZData::ZFindNearestPointEventArgs m_bestAnswer;
    bool m_hasBest = false;
    // A request is open until it reported; the loops that send a request out
    // hold the report back until every record was asked.
    bool m_rangesOpen = false;
    bool m_nearestOpen = false;
    bool m_askingRanges = false;
    bool m_askingNearest = false;
};
