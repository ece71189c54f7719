#pragma once

#include "Analysis/ZFindNearestPointEventArgs.h"
#include "DataStore/Values/ZPhysicalQuantity.h"
#include "Render/Contracts/ITwoDimensionDataRenderAggregatorOwner.h"
#include "Render/Contracts/ITwoDimensionDataRenderAggregatorUser.h"

#include <QList>
#include <QPointF>
#include <memory>
#include <vector>

class IRenderSetAggregatorOwner;
class QGraphicsSceneHoverEvent;

// The plot area's collector over its render sets: every render set's
// renderer aggregator registers here; a plot-wide question goes to all of
// them, their answers are counted back and combined (the overall extents,
// the nearest point over all sets) and handed once to whoever asked. An
// answer a render set asked for itself (requester code 2) goes straight back
// to that set and is not combined. GUI thread only.
class ZRenderSetAggregator : public ITwoDimensionDataRenderAggregatorOwner
{
public:
    // The record of one registered renderer aggregator; it is that
    // aggregator's user.
    class ZManagedRenderSet : public ITwoDimensionDataRenderAggregatorUser
    {
    public:
        ZManagedRenderSet(ZRenderSetAggregator* aggregator,
                          ZTwoDimensionDataRenderAggregator* rendererAggregator);

        void OnNearestPointFound(ZTwoDimensionDataRender* renderer,
                                 const ZData::ZFindNearestPointEventArgs& answer, int distance) override;
        void OnDataRangesFound(const QList<ZPhysicalQuantity>& independent,
                               const QList<ZPhysicalQuantity>& dependent, int requesterCode) override;

        ZTwoDimensionDataRenderAggregator* GetRendererAggregator() const { return m_rendererAggregator; }

        bool nearestPending = false;
        bool rangesPending = false;
        QList<ZPhysicalQuantity> independent;
        QList<ZPhysicalQuantity> dependent;
        ZTwoDimensionDataRender* renderer = nullptr;
        ZData::ZFindNearestPointEventArgs point;
        int distance = 0;

    private:
        ZRenderSetAggregator* m_aggregator;
        ZTwoDimensionDataRenderAggregator* m_rendererAggregator;
    };

    explicit ZRenderSetAggregator(IRenderSetAggregatorOwner* owner);
    ZRenderSetAggregator(const ZRenderSetAggregator&) = delete;
    ZRenderSetAggregator& operator=(const ZRenderSetAggregator&) = delete;
    // Detaches every registered renderer aggregator (owner and user cleared).
    ~ZRenderSetAggregator() override;

    // Registering twice adds a second record: callers detach first.
    void RegisterRendererAggregator(ZTwoDimensionDataRenderAggregator* aggregator) override;
    // Deletes every record of the aggregator; a request in progress no
    // longer waits for it.
    void UnregisterRendererAggregator(ZTwoDimensionDataRenderAggregator* aggregator) override;

    void SetOwner(IRenderSetAggregatorOwner* owner) { m_owner = owner; }
    IRenderSetAggregatorOwner* GetOwner() const { return m_owner; }

    // Asks every render set for its data ranges; the combined extents go to
    // the receiver once all asked sets answered (at once without sets).
    void RequestDataRanges(int requesterCode, IRenderSetAggregatorOwner* receiver);
    // Asks every render set for the point nearest to a position (scene
    // coordinates); at a position, optionally only one renderer's records.
    void FindNearestPoint(QGraphicsSceneHoverEvent* event, IRenderSetAggregatorOwner* receiver);
    void FindNearestPointAt(const QPointF& scenePosition, ZTwoDimensionDataRender* renderer,
                            IRenderSetAggregatorOwner* receiver);
    // Clears the current requester when it is this one.
    void ForgetRequester(IRenderSetAggregatorOwner* receiver);

    const QList<ZPhysicalQuantity>& GetIndependentExtents() const { return m_independentExtents; }
    const QList<ZPhysicalQuantity>& GetDependentExtents() const { return m_dependentExtents; }
    int GetManagedRenderSetCount() const { return int(m_managed.size()); }

    // Merges an answer list into an extents list: entry 0 takes a smaller
    // minimum, entry 1 a larger maximum; an empty extents entry takes any
    // value. A list without both entries, or an entry without a number,
    // takes no part.
    static void CombineExtents(QList<ZPhysicalQuantity>& extents, const QList<ZPhysicalQuantity>& answer);

private:
    bool IsManaged(const ZManagedRenderSet* set) const;
    void RangesAnswered(ZManagedRenderSet* set);
    void NearestAnswered(ZManagedRenderSet* set);
    void CheckRangesComplete();
    void CheckNearestComplete();
    std::vector<ZManagedRenderSet*> StartNearestRequest(IRenderSetAggregatorOwner* receiver);

    IRenderSetAggregatorOwner* m_owner;
    int m_requesterCode = 0;
    std::vector<std::unique_ptr<ZManagedRenderSet>> m_managed;
    QList<ZPhysicalQuantity> m_independentExtents;
    QList<ZPhysicalQuantity> m_dependentExtents;
    int m_bestDistance = 0;
    ZTwoDimensionDataRender* m_bestRenderer = nullptr;
    ZData::ZFindNearestPointEventArgs m_bestPoint;
    IRenderSetAggregatorOwner* m_currentRequester = nullptr;
    bool m_rangesOpen = false;
    bool m_nearestOpen = false;
    bool m_askingRanges = false;
    bool m_askingNearest = false;
};
