/*
 * Puts one plot-wide question, for data ranges or for the nearest point, to the registered
 * renderer aggregators and folds their answers into a single reply. A request marks each record
 * pending and then asks it; a record stores its answer, clears its mark and reports back, and the
 * completion check replies once no record is pending. The asking flags hold that check back during
 * the loop, so the reply leaves only after it. Both kinds of request share one requester pointer,
 * so starting either one also redirects the reply of the other if that is still open.
 */
#include "Render/RenderSets/ZRenderSetAggregator.h"

#include "Render/Contracts/IRenderSetAggregatorOwner.h"
#include "Render/Contracts/IRenderSetRangeReceiver.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderAggregator.h"

#include <algorithm>
#include <cmath>

namespace {

// The requester code of a render set asking for itself.
constexpr int kRenderSetRequester = 2;

// NaN is refused because it compares false with every number: once inside an extent, it would not
// give way to later values by comparison.
bool HoldsNumber(const ZPhysicalQuantity& entry)
{
    return !entry.IsEmpty() && !std::isnan(entry.ToDouble());
}

} // namespace

ZRenderSetAggregator::ZManagedRenderSet::ZManagedRenderSet(
    ZRenderSetAggregator* aggregator, ZTwoDimensionDataRenderAggregator* rendererAggregator)
    : m_aggregator(aggregator), m_rendererAggregator(rendererAggregator)
{
}

void ZRenderSetAggregator::ZManagedRenderSet::OnDataRangesFound(
    const QList<ZPhysicalQuantity>& independentRange, const QList<ZPhysicalQuantity>& dependentRange,
    int requesterCode)
{
    // The answer is stored in the record first, because RangesAnswered combines from the record
    // and gets no lists of its own.
    independent = independentRange;
    dependent = dependentRange;
    // The mark is read and cleared before reporting: the completion check run by RangesAnswered
    // would otherwise still count this set as pending.
    const bool wasAsked = rangesPending;
    rangesPending = false;
    if (requesterCode == kRenderSetRequester) {
        if (m_rendererAggregator && m_rendererAggregator->GetRenderSet())
            m_rendererAggregator->GetRenderSet()->AutoScaleDependentAxis(independent, dependent);
        return;
    }
    // An answer for a question this set was never asked is not counted.
    if (wasAsked)
        m_aggregator->RangesAnswered(this);
}

void ZRenderSetAggregator::ZManagedRenderSet::OnNearestPointFound(
    ZTwoDimensionDataRender* foundRenderer, const ZData::ZFindNearestPointEventArgs& answer,
    int foundDistance)
{
    renderer = foundRenderer;
    point = answer;
    distance = foundDistance;
    // Same order as for the ranges: clear the mark, then report, so that this set does not hold up
    // its own completion check.
    const bool wasAsked = nearestPending;
    nearestPending = false;
    if (wasAsked)
        m_aggregator->NearestAnswered(this);
}

ZRenderSetAggregator::ZRenderSetAggregator(IRenderSetAggregatorOwner* owner) : m_owner(owner) {}

ZRenderSetAggregator::~ZRenderSetAggregator()
{
    // The renderer aggregators stay with their render sets: they must not
    // call this aggregator once it is gone.
    for (const auto& set : m_managed) {
        // Only a link that still leads here is cut; an aggregator that has since been given
        // another owner and user is left alone. The records are still alive at this point, since
        // members are destroyed after the destructor body.
        ZTwoDimensionDataRenderAggregator* aggregator = set->GetRendererAggregator();
        if (aggregator && aggregator->GetOwner() == this)
            aggregator->ForgetOwner();
        else if (aggregator && aggregator->GetUser() == set.get())
            aggregator->SetUser(nullptr);
    }
}

void ZRenderSetAggregator::RegisterRendererAggregator(ZTwoDimensionDataRenderAggregator* aggregator)
{
    if (!aggregator)
        return;
    // Each record has its own heap allocation, so the user pointer handed out below stays valid
    // when the vector grows and moves its elements.
    m_managed.push_back(std::make_unique<ZManagedRenderSet>(this, aggregator));
    aggregator->SetUser(m_managed.back().get());
}

void ZRenderSetAggregator::UnregisterRendererAggregator(ZTwoDimensionDataRenderAggregator* aggregator)
{
    const auto before = m_managed.size();
    m_managed.erase(std::remove_if(m_managed.begin(), m_managed.end(),
                                   [aggregator](const std::unique_ptr<ZManagedRenderSet>& set) {
                                       return set->GetRendererAggregator() == aggregator;
                                   }),
                    m_managed.end());
    // The removed record may have been the last one pending. With A answered and B pending,
    // unregistering B completes the request and the reply carries A's values alone.
    if (m_managed.size() != before) {
        CheckRangesComplete();
        CheckNearestComplete();
    }
}

bool ZRenderSetAggregator::IsManaged(const ZManagedRenderSet* set) const
{
    // Compares addresses without dereferencing the argument, so it can be asked about a record
    // that has already been deleted.
    return std::any_of(m_managed.begin(), m_managed.end(),
                       [set](const std::unique_ptr<ZManagedRenderSet>& s) { return s.get() == set; });
}

void ZRenderSetAggregator::ForgetRequester(IRenderSetAggregatorOwner* receiver)
{
    // An open request goes on and still combines its answers; on completion it simply finds nobody
    // to tell.
    if (m_currentRequester == receiver)
        m_currentRequester = nullptr;
}

void ZRenderSetAggregator::CombineExtents(QList<ZPhysicalQuantity>& extents,
                                          const QList<ZPhysicalQuantity>& answer)
{
    if (answer.size() < 2)
        return;
    // Missing entries are filled with empty quantities, which give way to the first usable number.
    while (extents.size() < 2)
        extents.append(ZPhysicalQuantity());
    const ZPhysicalQuantity& minimum = answer.at(0);
    // With extents 2 and 8, an answer of 1 and 5 leaves 1 and 8: the minimum drops and the maximum
    // stays. The number is stored under unit type 0, so the answer's unit is not carried over.
    if (HoldsNumber(minimum) && (extents.at(0).IsEmpty() || minimum.ToDouble() < extents.at(0).ToDouble()))
        extents[0] = ZPhysicalQuantity(minimum.ToDouble(), ZData::UnitType(0));
    const ZPhysicalQuantity& maximum = answer.at(1);
    if (HoldsNumber(maximum) && (extents.at(1).IsEmpty() || maximum.ToDouble() > extents.at(1).ToDouble()))
        extents[1] = ZPhysicalQuantity(maximum.ToDouble(), ZData::UnitType(0));
}

void ZRenderSetAggregator::RequestDataRanges(int requesterCode, IRenderSetAggregatorOwner* receiver)
{
    // A request made while another is open replaces it: the extents start empty, all sets are
    // pending again and the earlier receiver gets no reply unless it is also the new one.
    m_requesterCode = requesterCode;
    m_currentRequester = receiver;
    m_independentExtents.clear();
    m_dependentExtents.clear();
    m_rangesOpen = true;
    // The loop walks a snapshot, because an answer may register or unregister sets and so
    // invalidate iterators into m_managed. IsManaged then skips records deleted meanwhile, and
    // sets registered meanwhile are not asked.
    std::vector<ZManagedRenderSet*> asked;
    for (const auto& set : m_managed) {
        set->rangesPending = true;
        asked.push_back(set.get());
    }
    m_askingRanges = true;
    for (ZManagedRenderSet* set : asked)
        if (IsManaged(set) && set->GetRendererAggregator())
            set->GetRendererAggregator()->RequestDataRanges(requesterCode);
    m_askingRanges = false;
    // Without render sets (or with answers all given inside the loop) the
    // request is complete now.
    CheckRangesComplete();
}

void ZRenderSetAggregator::RangesAnswered(ZManagedRenderSet* set)
{
    if (!IsManaged(set) || !m_rangesOpen)
        return;
    CombineExtents(m_independentExtents, set->independent);
    CombineExtents(m_dependentExtents, set->dependent);
    CheckRangesComplete();
}

void ZRenderSetAggregator::CheckRangesComplete()
{
    if (!m_rangesOpen || m_askingRanges)
        return;
    for (const auto& set : m_managed)
        if (set->rangesPending)
            return;
    // Closed before the requester is called, so that a new request started from its handler is not
    // shut by this one.
    m_rangesOpen = false;
    if (m_currentRequester)
        m_currentRequester->OnDataRangesFound(this, m_independentExtents, m_dependentExtents, true,
                                              m_requesterCode);
}

std::vector<ZRenderSetAggregator::ZManagedRenderSet*>
ZRenderSetAggregator::StartNearestRequest(IRenderSetAggregatorOwner* receiver)
{
    m_currentRequester = receiver;
    m_bestRenderer = nullptr;
    // The distance means nothing until m_bestRenderer is set, so 0 here does not act as an
    // unbeatable best.
    m_bestDistance = 0;
    m_bestPoint = ZData::ZFindNearestPointEventArgs();
    m_nearestOpen = true;
    std::vector<ZManagedRenderSet*> asked;
    for (const auto& set : m_managed) {
        set->nearestPending = true;
        asked.push_back(set.get());
    }
    return asked;
}

void ZRenderSetAggregator::FindNearestPoint(QGraphicsSceneHoverEvent* event,
                                            IRenderSetAggregatorOwner* receiver)
{
    const std::vector<ZManagedRenderSet*> asked = StartNearestRequest(receiver);
    m_askingNearest = true;
    for (ZManagedRenderSet* set : asked)
        if (IsManaged(set) && set->GetRendererAggregator())
            set->GetRendererAggregator()->FindNearestPoint(event);
    m_askingNearest = false;
    CheckNearestComplete();
}

void ZRenderSetAggregator::FindNearestPointAt(const QPointF& scenePosition, ZTwoDimensionDataRender* renderer,
                                              IRenderSetAggregatorOwner* receiver)
{
    const std::vector<ZManagedRenderSet*> asked = StartNearestRequest(receiver);
    m_askingNearest = true;
    for (ZManagedRenderSet* set : asked)
        if (IsManaged(set) && set->GetRendererAggregator())
            set->GetRendererAggregator()->FindNearestPointAt(scenePosition, renderer);
    m_askingNearest = false;
    CheckNearestComplete();
}

// With distances 7, 4 and 4 the first is taken for want of a best, the second because 4 is below
// 7, and the third is refused. A set that found no renderer counts as answered but does not
// compete.
void ZRenderSetAggregator::NearestAnswered(ZManagedRenderSet* set)
{
    if (!IsManaged(set) || !m_nearestOpen)
        return;
    // A later answer with an equal distance keeps the earlier best.
    if (set->renderer && (!m_bestRenderer || set->distance < m_bestDistance)) {
        m_bestRenderer = set->renderer;
        m_bestPoint = set->point;
        m_bestDistance = set->distance;
    }
    CheckNearestComplete();
}

void ZRenderSetAggregator::CheckNearestComplete()
{
    if (!m_nearestOpen || m_askingNearest)
        return;
    for (const auto& set : m_managed)
        if (set->nearestPending)
            return;
    // If no set found a point, the requester still gets its reply, with a null renderer and
    // distance 0.
    m_nearestOpen = false;
    if (m_currentRequester)
        m_currentRequester->OnNearestPointFound(this, m_bestRenderer, m_bestPoint, m_bestDistance);
}
