/*
 * Fetches the data ranges of one renderer and the data point nearest to a position from the
 * renderer's bundle, and passes what arrives to the aggregator. The two questions run
 * independently, each with its own waiting flag and event subscription, but they share the bundle
 * pointer. Ranges come either at once from stored statistics or piece by piece through events, and
 * are then widened by the renderer's extents and normalised. A search turns an item position into
 * axis values, asks the bundle, and measures the answer back in pixels. State is settled before
 * the aggregator is called, because that call may end the record's life.
 */
#include "Render/TwoDimension/ZManagedDataRenderer.h"

#include "Analysis/ZDataStatsEventArgs.h"
#include "Analysis/ZFindNearestPointEventArgs.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "Foundation/Events/ZEvent.h"
#include "Plot/ZLinearAxis.h"
#include "Render/Contracts/IRendererDataBundle.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderAggregator.h"

#include <QGraphicsSceneHoverEvent>
#include <cmath>
#include <limits>

namespace {

// Finite and neither the largest double nor its negative (the start values
// of a statistics result that saw no data).
bool IsOrdinary(double value)
{
    // isfinite rejects NaN and the infinities; abs lets one comparison cover the largest double
    // and its negative.
    return std::isfinite(value) && std::abs(value) != std::numeric_limits<double>::max();
}

// Entries written through here carry unit type 0, whatever unit the replaced entry had.
ZPhysicalQuantity Plain(double value)
{
    return ZPhysicalQuantity(value, ZData::UnitType(0));
}

// Widens entry `index` by a value: entry 0 takes a smaller one, entry 1 a
// larger one, an unusable entry any ordinary value.
void Widen(ZDataStatsList& list, int index, double value)
{
    // A NaN extent or a list too short to hold the entry changes nothing.
    if (!IsOrdinary(value) || list.size() <= index)
        return;
    const ZPhysicalQuantity& entry = list.at(index);
    // The comparison is strict, so an equal value keeps the entry and its unit. Entry 0 at 2.0
    // takes 1.5 but not 2.0; if it holds the largest double, any ordinary value is below it and
    // replaces it.
    const bool take = !entry.IsValid() || (index == 0 ? value < entry.ToDouble() : value > entry.ToDouble());
    if (take)
        list[index] = Plain(value);
}

// An answer the record accepts: complete, or still filling (a live run
// without data answers only so).
bool IsAnswered(const ZDataStatsResult& range)
{
    return range.complete || range.live1;
}

// Widens the ranges by an extent box (NaN where there is no value).
void ExtendRanges(ZDataStatsResult& independent, ZDataStatsResult& dependent, const QPointF& minimum,
                  const QPointF& maximum)
{
    Widen(independent.statistics, 0, minimum.x());
    Widen(dependent.statistics, 0, minimum.y());
    Widen(independent.statistics, 1, maximum.x());
    Widen(dependent.statistics, 1, maximum.y());
}

// An unusable minimum becomes infiniteMinimum; an unusable maximum, or one
// not above the minimum, becomes the minimum plus 10.
void NormalizeRange(ZDataStatsResult& range, double infiniteMinimum)
{
    ZDataStatsList& list = range.statistics;
    if (list.size() < 2)
        return;
    // Only a minimum that is valid but unusable is replaced; an invalid one stays invalid and
    // decides below what happens to the maximum.
    if (list.at(0).IsValid() && !IsOrdinary(list.at(0).ToDouble()))
        list[0] = Plain(infiniteMinimum);
    if (!list.at(1).IsValid())
        return;
    // Read after the replacement above, so a substituted minimum counts here. With -10 put in and
    // an unusable maximum, the range becomes -10 to 0; a single value of 3 gives 3 to 13.
    const ZPhysicalQuantity& minimum = list.at(0);
    const bool minimumIsReal = minimum.IsRealNumber();
    const double maximum = list.at(1).ToDouble();
    bool replace = !IsOrdinary(maximum);
    // Values closer than the data tolerance count as equal.
    if (!replace && minimumIsReal)
        replace = !(maximum - minimum.ToDouble() > ZDataValue::Tolerance);
    if (!replace)
        return;
    if (minimumIsReal) {
        list[1] = Plain(minimum.ToDouble() + 10.0);
    } else {
        // Without a real minimum there is nothing to add 10 to, so the maximum is marked invalid
        // instead.
        ZPhysicalQuantity none;
        none.SetValid(false);
        list[1] = none;
    }
}

} // namespace

// The aggregator must not be null, as it is called unchecked. The bundle is read from the renderer
// once, here. Its deletion is watched from the start, not just during a wait, because m_bundle is
// a raw pointer that has to be cleared in time.
ZManagedDataRenderer::ZManagedDataRenderer(ZTwoDimensionDataRenderAggregator* aggregator,
                                           ZTwoDimensionDataRender* renderer)
    : m_aggregator(aggregator), m_renderer(renderer), m_bundle(renderer ? renderer->GetDataBundle() : nullptr)
{
    if (m_bundle)
        m_bundle->GetBundleEvents().BundleDeleted.AddHandler(
            MakeDelegate(this, &ZManagedDataRenderer::OnBundleDeleted));
}

ZManagedDataRenderer::~ZManagedDataRenderer() = default;

void ZManagedDataRenderer::SetStatisticsSubscribed(bool subscribed)
{
    if (m_bundle)
        SetSubscribed(m_bundle->GetBundleEvents().InputStatisticsChanged,
                      MakeDelegate(this, &ZManagedDataRenderer::OnStatistics), subscribed);
}

void ZManagedDataRenderer::SetNearestSubscribed(bool subscribed)
{
    if (m_bundle)
        SetSubscribed(m_bundle->GetBundleEvents().NearestPointFound,
                      MakeDelegate(this, &ZManagedDataRenderer::OnNearestPoint), subscribed);
}

// A true result is itself the answer: the aggregator is not called, and the caller reads the
// ranges from the getters. After false, OnStatistics calls it.
bool ZManagedDataRenderer::RequestDataRange(bool wait)
{
    if (!m_bundle) {
        MarkRangesNotValid();
        return true;
    }
    m_independentRange = m_bundle->GetInputStatistics(0);
    m_dependentRange = m_bundle->GetInputStatistics(1);
    if (m_independentRange.complete && m_dependentRange.complete) {
        // Ends a subscription left by an earlier unfinished request, so that no later event
        // reports these ranges again.
        SetStatisticsSubscribed(false);
        m_waitingForRanges = false;
        FinishRanges();
        return true;
    }
    // The flag matters when the bundle is deleted: only then does it decide whether the aggregator
    // is told. Statistics that arrive are reported either way.
    m_waitingForRanges = wait;
    SetStatisticsSubscribed(true);
    return false;
}

void ZManagedDataRenderer::MarkRangesNotValid()
{
    SetStatisticsSubscribed(false);
    m_waitingForRanges = false;
    m_independentRange = ZDataStatsResult();
    m_dependentRange = ZDataStatsResult();
}

// Widening must come before normalising. For unusable dependent statistics and extents of 2 to 5,
// the result is 2 to 5; normalising first would give -10 to 0, widened to -10 to 5.
void ZManagedDataRenderer::FinishRanges()
{
    QPointF minimum;
    QPointF maximum;
    if (m_renderer && m_renderer->GetAdditionalExtents(minimum, maximum))
        ExtendRanges(m_independentRange, m_dependentRange, minimum, maximum);
    if (m_renderer && m_renderer->GetUncertaintyExtents(minimum, maximum))
        ExtendRanges(m_independentRange, m_dependentRange, minimum, maximum);
    NormalizeRange(m_independentRange, -1.0);
    NormalizeRange(m_dependentRange, -10.0);
}

void ZManagedDataRenderer::OnStatistics(ZData::IDataBundle&, ZData::ZDataStatsEventArgs& args)
{
    const ZDataStatsResult& result = args.GetResult();
    if (result.inputIndex == 0)
        m_independentRange = result;
    else if (result.inputIndex == 1)
        m_dependentRange = result;
    else
        return;
    // Each event brings one input, so the other may still be open; its last stored result,
    // possibly from RequestDataRange, is used.
    if (!IsAnswered(m_independentRange) || !IsAnswered(m_dependentRange))
        return;
    SetStatisticsSubscribed(false);
    m_waitingForRanges = false;
    FinishRanges();
    m_aggregator->RecordRangesAnswered(this);
}

void ZManagedDataRenderer::FindNearestPoint(bool wait, QGraphicsSceneHoverEvent* event)
{
    // Without an event the search starts from the scene's origin.
    const QPointF scene = event ? event->scenePos() : QPointF();
    StartSearch(wait, m_renderer ? m_renderer->mapFromScene(scene) : scene);
}

void ZManagedDataRenderer::FindNearestPointAt(bool wait, const QPointF& scenePosition)
{
    const QPointF pixel(std::round(scenePosition.x()), std::round(scenePosition.y()));
    StartSearch(wait, m_renderer ? m_renderer->mapFromScene(pixel) : pixel);
}

void ZManagedDataRenderer::StartSearch(bool wait, const QPointF& itemPosition)
{
    // Stored before the bundle is asked, because OnNearestPoint ignores answers while the flag is
    // false and DistanceTo measures from this position.
    m_waitingForNearestPoint = wait;
    m_searchPosition = itemPosition;
    if (!m_bundle) {
        m_waitingForNearestPoint = false;
        m_aggregator->RecordNearestPointAnswered(this, nullptr, 0);
        return;
    }
    // Subscribed before the search starts, so an answer raised during the call below is not
    // missed.
    SetNearestSubscribed(true);
    ZLinearAxis* independentAxis = m_renderer ? m_renderer->GetIndependentAxis() : nullptr;
    ZLinearAxis* dependentAxis = m_renderer ? m_renderer->GetDependentAxis() : nullptr;
    m_searchValue.setX(independentAxis ? independentAxis->PositionToValue(itemPosition.x())
                                       : itemPosition.x());
    m_searchValue.setY(dependentAxis ? dependentAxis->PositionToValue(itemPosition.y()) : itemPosition.y());
    m_independentWeight = 1.0;
    m_dependentWeight = 1.0;
    if (independentAxis && dependentAxis && independentAxis->GetPixelsPerUnit() != 0.0) {
        // Makes distances in data units compare as they do on screen: at 2 pixels per independent
        // unit and 10 per dependent unit the weight is 5. A ratio that is not finite leaves it at
        // 1.
        const double weight = dependentAxis->GetPixelsPerUnit() / independentAxis->GetPixelsPerUnit();
        if (std::isfinite(weight))
            m_dependentWeight = std::abs(weight);
    }
    m_bundle->FindNearestPoint(m_searchValue.x(), m_searchValue.y(), m_independentWeight, m_dependentWeight,
                               0);
}

int ZManagedDataRenderer::DistanceTo(double independentValue, double dependentValue) const
{
    ZLinearAxis* independentAxis = m_renderer ? m_renderer->GetIndependentAxis() : nullptr;
    ZLinearAxis* dependentAxis = m_renderer ? m_renderer->GetDependentAxis() : nullptr;
    const double x = independentAxis ? independentAxis->ValueToPosition(independentValue) : independentValue;
    const double y = dependentAxis ? dependentAxis->ValueToPosition(dependentValue) : dependentValue;
    // From (100, 50) to (103, 46) this is 3 + 4 = 7; the conversion to int drops any fraction.
    const double length = std::abs(m_searchPosition.x() - x) + std::abs(m_searchPosition.y() - y);
    // Positions clamped far off the plot would overflow an int.
    if (!(length < double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return int(length);
}

void ZManagedDataRenderer::OnNearestPoint(ZData::IDataBundle&, ZData::ZFindNearestPointEventArgs& args)
{
    if (!m_waitingForNearestPoint) {
        // An answer nobody waits for (a search of another renderer of the
        // same bundle, or a second answer).
        return;
    }
    m_waitingForNearestPoint = false;
    const int distance = DistanceTo(args.ValueX, args.ValueY);
    SetNearestSubscribed(false);
    // The aggregator receives the address of this local copy, which is valid only until the call
    // returns.
    const ZData::ZFindNearestPointEventArgs answer = args;
    m_aggregator->RecordNearestPointAnswered(this, &answer, distance);
}

void ZManagedDataRenderer::OnBundleDeleted(ZData::IDataBundle&, ZData::ZDataBundleDeletedEventArgs&)
{
    // Both calls need m_bundle, so it is cleared only after them.
    SetStatisticsSubscribed(false);
    SetNearestSubscribed(false);
    if (m_bundle)
        m_bundle->GetBundleEvents().BundleDeleted.RemoveHandler(
            MakeDelegate(this, &ZManagedDataRenderer::OnBundleDeleted));
    m_bundle = nullptr;
    ZTwoDimensionDataRenderAggregator* aggregator = m_aggregator;
    // Copied because MarkRangesNotValid resets the member, and because the members may be gone
    // after the first report.
    const bool rangesPending = m_waitingForRanges;
    const bool nearestPending = m_waitingForNearestPoint;
    m_waitingForNearestPoint = false;
    // Ranges that were already answered are kept when the bundle goes.
    if (rangesPending)
        MarkRangesNotValid();
    // The aggregator may report, and its user drop this record: nothing of
    // this record is touched after the first call (the aggregator checks
    // that a record is still its own before it reads it).
    if (rangesPending)
        aggregator->RecordRangesAnswered(this);
    if (nearestPending)
        aggregator->RecordNearestPointAnswered(this, nullptr, 0);
}
