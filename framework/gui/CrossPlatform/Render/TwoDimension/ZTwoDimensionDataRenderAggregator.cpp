/*
 * Collects the data ranges and the nearest-point answers of a changing set of renderers and
 * reports each finished request once to the user of the owner. Renderers with data have a record
 * in the active list; parking moves that record aside and adding the renderer again brings it
 * back. A request opens, asks a snapshot of the active records, and merges answers that come at
 * once or later through the Record...Answered methods. It closes when no shown active renderer is
 * still waited for, so parking and removal also run that check.
 */
#include "Render/TwoDimension/ZTwoDimensionDataRenderAggregator.h"

#include "Render/Contracts/ITwoDimensionDataRenderAggregatorOwner.h"
#include "Render/Contracts/ITwoDimensionDataRenderAggregatorUser.h"
#include "Render/TwoDimension/ZManagedDataRenderer.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <QGraphicsSceneHoverEvent>
#include <algorithm>

namespace {

// Merges one list into a combined list: entry 0 keeps the smallest usable
// minimum, entry 1 the largest usable maximum (values without unit).
void CombineInto(QList<ZPhysicalQuantity>& combined, const QList<ZPhysicalQuantity>& entries)
{
    // Only the minimum and the maximum are combined: a list without both
    // takes no part.
    if (entries.size() < 2)
        return;
    // Padding gives both slots a value to compare with, so at(0) and at(1) stay within the list.
    // Merging {2, 8} and then {-1, 5} gives {-1, 8}.
    while (combined.size() < 2)
        combined.append(ZPhysicalQuantity());
    const ZPhysicalQuantity& minimum = entries.at(0);
    // An empty slot takes the first valid value whatever its size; an invalid value leaves the
    // slot as it is.
    if (minimum.IsValid() && (combined.at(0).IsEmpty() || combined.at(0).ToDouble() > minimum.ToDouble()))
        combined[0] = ZPhysicalQuantity(minimum.ToDouble(), ZData::UnitType(0));
    const ZPhysicalQuantity& maximum = entries.at(1);
    if (maximum.IsValid() && (combined.at(1).IsEmpty() || combined.at(1).ToDouble() < maximum.ToDouble()))
        combined[1] = ZPhysicalQuantity(maximum.ToDouble(), ZData::UnitType(0));
}

} // namespace

ZTwoDimensionDataRenderAggregator::ZTwoDimensionDataRenderAggregator(
    ITwoDimensionDataRenderAggregatorOwner* owner, IRenderSetRangeReceiver* renderSet)
    : m_renderSet(renderSet)
{
    SetOwner(owner);
}

ZTwoDimensionDataRenderAggregator::~ZTwoDimensionDataRenderAggregator()
{
    // Dropping the owner first also clears the user, so nothing below can lead to a report from a
    // half-destroyed object.
    SetOwner(nullptr);
    m_active.clear();
    m_parked.clear();
    // Renderers can outlive the aggregator, so their back pointers are cleared, but only where
    // they still point here and not to another aggregator.
    for (ZTwoDimensionDataRender* renderer : m_linked)
        if (renderer->GetAggregator() == this)
            renderer->SetAggregator(nullptr);
}

void ZTwoDimensionDataRenderAggregator::SetOwner(ITwoDimensionDataRenderAggregatorOwner* owner)
{
    if (m_owner)
        m_owner->UnregisterRendererAggregator(this);
    m_owner = owner;
    // The user belongs to the previous owner. It is cleared before the new registration, and
    // finished requests are closed without a report while it is null.
    m_user = nullptr;
    if (m_owner)
        m_owner->RegisterRendererAggregator(this);
}

// Compares addresses only and never dereferences the argument, so it can be asked about a record
// that has already been destroyed.
bool ZTwoDimensionDataRenderAggregator::IsActive(const ZManagedDataRenderer* record) const
{
    return std::any_of(
        m_active.begin(), m_active.end(),
        [record](const std::unique_ptr<ZManagedDataRenderer>& r) { return r.get() == record; });
}

ZManagedDataRenderer* ZTwoDimensionDataRenderAggregator::FindRecord(ZTwoDimensionDataRender* renderer) const
{
    for (const Records* list : {&m_active, &m_parked})
        for (const auto& record : *list)
            if (record->GetRenderer() == renderer)
                return record.get();
    return nullptr;
}

void ZTwoDimensionDataRenderAggregator::AddRenderer(ZTwoDimensionDataRender* renderer)
{
    if (!renderer)
        return;
    // The link is noted once even for a renderer without data, because the destructor needs it to
    // clear the back pointer. Such a renderer gets no record until it is added again with a data
    // bundle.
    if (std::find(m_linked.begin(), m_linked.end(), renderer) == m_linked.end())
        m_linked.push_back(renderer);
    if (!renderer->GetDataBundle())
        return;
    for (const auto& record : m_active)
        if (record->GetRenderer() == renderer)
            return;
    const auto parked = std::find_if(m_parked.begin(), m_parked.end(), [renderer](const auto& record) {
        return record->GetRenderer() == renderer;
    });
    if (parked != m_parked.end()) {
        // Reusing the parked record keeps its state. The move leaves an empty pointer in the
        // parked list, which the erase then takes out.
        m_active.push_back(std::move(*parked));
        m_parked.erase(parked);
        return;
    }
    m_active.push_back(std::make_unique<ZManagedDataRenderer>(this, renderer));
}

void ZTwoDimensionDataRenderAggregator::ParkRenderer(ZTwoDimensionDataRender* renderer)
{
    if (!renderer)
        return;
    if (std::find(m_linked.begin(), m_linked.end(), renderer) == m_linked.end())
        m_linked.push_back(renderer);
    for (auto it = m_active.begin(); it != m_active.end();) {
        if ((*it)->GetRenderer() == renderer) {
            // The record stays alive but is no longer active, so answers it still delivers are
            // ignored.
            m_parked.push_back(std::move(*it));
            it = m_active.erase(it);
        } else {
            ++it;
        }
    }
    // A request that waited only for this renderer is complete now.
    FinishDataRanges();
    FinishNearestPoint();
}

void ZTwoDimensionDataRenderAggregator::RemoveRenderer(ZTwoDimensionDataRender* renderer)
{
    m_linked.erase(std::remove(m_linked.begin(), m_linked.end(), renderer), m_linked.end());
    const auto ofRenderer = [renderer](const std::unique_ptr<ZManagedDataRenderer>& record) {
        return record->GetRenderer() == renderer;
    };
    m_active.erase(std::remove_if(m_active.begin(), m_active.end(), ofRenderer), m_active.end());
    m_parked.erase(std::remove_if(m_parked.begin(), m_parked.end(), ofRenderer), m_parked.end());
    // The best renderer is a raw pointer that would otherwise be handed to the user after removal.
    // With the flag reset, the next answer wins at any distance.
    if (m_bestRenderer == renderer) {
        m_bestRenderer = nullptr;
        m_hasBest = false;
    }
    FinishDataRanges();
    FinishNearestPoint();
}

// Copies raw pointers so that handlers may change the active list while a caller loops. Callers
// must check each pointer with IsActive before using it; a null argument selects all active
// records.
std::vector<ZManagedDataRenderer*>
ZTwoDimensionDataRenderAggregator::ActiveSnapshot(ZTwoDimensionDataRender* only) const
{
    std::vector<ZManagedDataRenderer*> snapshot;
    for (const auto& record : m_active)
        if (!only || record->GetRenderer() == only)
            snapshot.push_back(record.get());
    return snapshot;
}

// Starting again before the previous request was reported replaces it: the merged lists are
// emptied and the report carries the new requester code.
void ZTwoDimensionDataRenderAggregator::RequestDataRanges(int requesterCode)
{
    m_requesterCode = requesterCode;
    m_combinedIndependent.clear();
    m_combinedDependent.clear();
    m_rangesOpen = true;
    // Holds back the report during the loop. Otherwise an immediate answer from the first record
    // could close the request before the next ones were asked.
    m_askingRanges = true;
    for (ZManagedDataRenderer* record : ActiveSnapshot(nullptr)) {
        // A handler inside the loop may have removed a record.
        if (!IsActive(record))
            continue;
        ZTwoDimensionDataRender* renderer = record->GetRenderer();
        if (renderer && renderer->showRenderer) {
            // True means the ranges can be merged now; other answers arrive through
            // RecordRangesAnswered. Merging the same ranges twice does no harm, since minimum and
            // maximum do not change.
            if (record->RequestDataRange(true))
                CombineRecord(*record);
        } else {
            record->MarkRangesNotValid();
        }
    }
    m_askingRanges = false;
    FinishDataRanges();
}

void ZTwoDimensionDataRenderAggregator::RecordRangesAnswered(ZManagedDataRenderer* record)
{
    if (!IsActive(record))
        return;
    if (!m_rangesOpen) {
        // An answer after its request was reported (or none was made).
        return;
    }
    CombineRecord(*record);
    FinishDataRanges();
}

void ZTwoDimensionDataRenderAggregator::CombineRecord(const ZManagedDataRenderer& record)
{
    CombineInto(m_combinedIndependent, record.GetIndependentRange().statistics);
    CombineInto(m_combinedDependent, record.GetDependentRange().statistics);
}

void ZTwoDimensionDataRenderAggregator::FinishDataRanges()
{
    if (!m_rangesOpen || m_askingRanges)
        return;
    for (const auto& record : m_active) {
        ZTwoDimensionDataRender* renderer = record->GetRenderer();
        if (renderer && renderer->showRenderer && record->IsWaitingForRanges())
            return;
    }
    // Closed before the callback, so a handler that starts a new request or removes a renderer
    // does not cause a second report. With no active records the lists are reported empty.
    m_rangesOpen = false;
    if (m_owner && m_user)
        m_user->OnDataRangesFound(m_combinedIndependent, m_combinedDependent, m_requesterCode);
}

// Forgets the previous result, so an earlier, smaller distance cannot beat the answers to the new
// request.
void ZTwoDimensionDataRenderAggregator::StartNearestPointRequest()
{
    m_bestRenderer = nullptr;
    m_hasBest = false;
    m_bestDistance = 0;
    m_bestAnswer = ZData::ZFindNearestPointEventArgs();
    m_nearestOpen = true;
}

void ZTwoDimensionDataRenderAggregator::FindNearestPoint(QGraphicsSceneHoverEvent* event)
{
    m_queryPosition = event ? event->scenePos() : QPointF();
    const std::vector<ZManagedDataRenderer*> asked = ActiveSnapshot(nullptr);
    StartNearestPointRequest();
    m_askingNearest = true;
    for (ZManagedDataRenderer* record : asked)
        if (IsActive(record))
            record->FindNearestPoint(true, event);
    m_askingNearest = false;
    FinishNearestPoint();
}

void ZTwoDimensionDataRenderAggregator::FindNearestPointAt(const QPointF& scenePosition,
                                                           ZTwoDimensionDataRender* renderer)
{
    m_queryPosition = scenePosition;
    // A null renderer asks all active records; otherwise only the record of that renderer is
    // asked.
    const std::vector<ZManagedDataRenderer*> asked = ActiveSnapshot(renderer);
    StartNearestPointRequest();
    m_askingNearest = true;
    for (ZManagedDataRenderer* record : asked)
        if (IsActive(record))
            record->FindNearestPointAt(true, scenePosition);
    m_askingNearest = false;
    FinishNearestPoint();
}

void ZTwoDimensionDataRenderAggregator::RecordNearestPointAnswered(
    ZManagedDataRenderer* record, const ZData::ZFindNearestPointEventArgs* answer, int distance)
{
    if (!IsActive(record) || !m_nearestOpen)
        return;
    // Ties keep the earlier answer.
    if (answer && (!m_hasBest || distance < m_bestDistance)) {
        m_hasBest = true;
        m_bestRenderer = record->GetRenderer();
        m_bestDistance = distance;
        m_bestAnswer = *answer;
    }
    FinishNearestPoint();
}

void ZTwoDimensionDataRenderAggregator::FinishNearestPoint()
{
    if (!m_nearestOpen || m_askingNearest)
        return;
    for (const auto& record : m_active) {
        ZTwoDimensionDataRender* renderer = record->GetRenderer();
        if (renderer && renderer->showRenderer && record->IsWaitingForNearestPoint())
            return;
    }
    m_nearestOpen = false;
    // When no answer was found, the user still gets a report, with a null renderer.
    if (m_owner && m_user)
        m_user->OnNearestPointFound(m_bestRenderer, m_bestAnswer, m_bestDistance);
}
