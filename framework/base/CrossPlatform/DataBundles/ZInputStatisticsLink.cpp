/*
 * Keeps what was asked of an input's statistics apart from the ZInputStatistics object that
 * carries it out, so the requests survive while a frozen input has no object. The requests that
 * can create the object are recorded first, then forwarded if the input is not frozen, and
 * RestoreStatistics replays the record onto a new object. On the reading side, GetStatsResult
 * assembles the result that PublishStatistics hands to the owner, while GetDataRange reads the
 * statistics list directly.
 */
#include "DataBundles/ZInputStatisticsLink.h"

#include "DataBundles/ZDataInput.h"

#include "Analysis/ZDataStatsEventArgs.h"
#include "DataBundles/IInputOwner.h"
#include "DataBundles/ZInputStatistics.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/DataSet/IDataInfo.h"

#include <cmath>

using ZData::DataError;

namespace {

// Both tests are needed: the valid mark does not say whether the number is finite, and a range
// needs finite ends.
bool IsNumber(const ZPhysicalQuantity& entry)
{
    return entry.IsValid() && std::isfinite(entry.ToDouble());
}

} // namespace

ZInputStatisticsLink::ZInputStatisticsLink(ZDataInput& input) : m_input(input) {}

void ZInputStatisticsLink::StartStatistics(ZDataInput* partner)
{
    // Recorded before the frozen check, so that RestoreStatistics finds the request and its
    // partner after a thaw.
    m_statisticsWanted = true;
    m_statisticsPartner = partner;
    if (m_input.m_frozen)
        return;
    if (!m_input.m_statistics)
        m_input.m_statistics = std::make_unique<ZInputStatistics>(m_input);
    m_input.m_statistics->Start(partner);
}

void ZInputStatisticsLink::SetStatisticsBundle(ZDataBundle* bundle)
{
    m_statisticsWanted = true;
    m_statisticsBundle = bundle;
    if (m_input.m_frozen)
        return;
    // An object made here has its bundle but has not been through Start; its partner is bound only
    // when StartStatistics runs.
    if (!m_input.m_statistics)
        m_input.m_statistics = std::make_unique<ZInputStatistics>(m_input);
    m_input.m_statistics->SetBundle(bundle);
}

void ZInputStatisticsLink::SetStatisticsDisabled(bool disabled)
{
    m_statisticsWanted = true;
    m_statisticsDisabled = disabled;
    if (m_input.m_frozen)
        return;
    if (!m_input.m_statistics)
        m_input.m_statistics = std::make_unique<ZInputStatistics>(m_input);
    m_input.m_statistics->SetDisabled(disabled);
}

void ZInputStatisticsLink::SetIncludePreviewValues(bool include)
{
    // Leaves m_statisticsWanted alone: this preference by itself never makes RestoreStatistics
    // create an object.
    m_statisticsIncludePreview = include;
    if (m_input.m_statistics)
        m_input.m_statistics->SetIncludePreviewValues(include);
}

void ZInputStatisticsLink::RestoreStatistics()
{
    // An existing object already received its requests directly, so a repeated call changes
    // nothing.
    if (!m_statisticsWanted || m_input.m_statistics || m_input.m_frozen)
        return;
    m_input.m_statistics = std::make_unique<ZInputStatistics>(m_input);
    m_input.m_statistics->Start(m_statisticsPartner);
    if (m_statisticsBundle)
        m_input.m_statistics->SetBundle(m_statisticsBundle);
    m_input.m_statistics->SetDisabled(m_statisticsDisabled);
    m_input.m_statistics->SetIncludePreviewValues(m_statisticsIncludePreview);
    // The new object has calculated nothing yet. A full pass is asked for when there is something
    // to read: a data set, or a source without a measurement. A source with a measurement but no
    // data set gets no pass here.
    if (m_input.m_dataSet || (m_input.m_source && !m_input.m_measurement))
        RecalculateStatistics();
}

void ZInputStatisticsLink::CancelStatistics()
{
    if (m_input.m_statistics)
        m_input.m_statistics->Cancel();
}

void ZInputStatisticsLink::DeleteStatisticsWorker()
{
    if (m_input.m_statistics)
        m_input.m_statistics->DeleteWorker();
}

void ZInputStatisticsLink::RecalculateStatistics()
{
    if (m_input.m_statistics)
        m_input.m_statistics->Recalculate(m_input.m_source ? m_input.m_source->GetLongName() : QString());
}

void ZInputStatisticsLink::DeleteStatistics()
{
    // With the flag still set, RestoreStatistics would build the object again at its next call.
    m_statisticsWanted = false;
    m_input.m_statistics.reset();
}

// The index column is handled first because it needs no statistics object. Each return of false
// comes before the first write to result, so the caller's copy stays as it was.
bool ZInputStatisticsLink::GetStatsResult(ZDataStatsResult& result) const
{
    const int type = m_input.m_source ? m_input.m_source->GetDataSourceType() : 0;
    if (type == ZData::ToCode(ZData::DataSourceType::Index) && m_input.m_dataSet && !m_input.m_frozen) {
        // The index column counts 0 .. n - 1: its statistics need no pass.
        const double n = double(m_input.GetDataCount());
        ZDataStatsList list = ZDataStatsResult::FreshList();
        // For 5 rows this gives Min 0, Max 4, Mean 2 and Count 5. An empty column keeps the fresh
        // list as it is and still reports a complete result, since there is nothing left to
        // calculate.
        if (n > 0) {
            list[ZDataStatsResult::Min] = ZPhysicalQuantity(0.0, ZData::UnitType(0));
            list[ZDataStatsResult::Max] = ZPhysicalQuantity(n - 1, ZData::UnitType(0));
            list[ZDataStatsResult::Mean] = ZPhysicalQuantity((n - 1) * 0.5, ZData::UnitType(0));
            list[ZDataStatsResult::Count] = ZPhysicalQuantity(n, ZData::UnitType(0));
            for (int position : {ZDataStatsResult::Min, ZDataStatsResult::Max, ZDataStatsResult::Mean,
                                 ZDataStatsResult::Count})
                list[position].SetValid(true);
        }
        result.statistics = list;
        result.complete = true;
        result.progress = 100;
        result.live1 = result.live2 = false;
        result.inputIndex = m_input.m_inputIndex;
        return true;
    }
    if (!m_input.m_statistics || !m_input.m_source)
        return false;
    if (m_input.HasDataSetSource()) {
        if (!m_input.m_dataSet)
            return false;
        m_input.m_statistics->GetResult(result);
        return true;
    }
    // A single-value source.
    m_input.m_statistics->GetResult(result);
    // Must follow GetResult, which fills in the live flags and the data set; a single value
    // neither grows nor belongs to a data set, so those marks are cleared.
    result.live1 = result.live2 = false;
    result.dataSetId = QUuid();
    return true;
}

void ZInputStatisticsLink::PublishStatistics()
{
    // Nothing is published on this path, as the new object has no result yet. StartStatistics also
    // records the null partner, replacing an earlier one.
    if (!m_input.m_statistics) {
        if (m_input.m_frozen)
            return;
        StartStatistics(nullptr);
        RecalculateStatistics();
        return;
    }
    ZDataStatsResult result;
    if (!m_input.m_owner || !GetStatsResult(result))
        return;
    ZData::ZDataStatsEventArgs args(result);
    m_input.m_owner->OnStatisticsCalculated(m_input, args);
}

// Only the statistics object is consulted. The shortcut for index columns in GetStatsResult does
// not apply, so such a column without an object reports ValueNotFound.
DataError ZInputStatisticsLink::GetDataRange(ZDataValue& minimum, ZDataValue& maximum,
                                             bool& noStatistics) const
{
    if (m_input.m_statistics) {
        const ZDataStatsList& list = m_input.m_statistics->GetStats().GetStatistics();
        const ZPhysicalQuantity low = ZDataStatsResult::Entry(list, ZDataStatsResult::Min);
        const ZPhysicalQuantity high = ZDataStatsResult::Entry(list, ZDataStatsResult::Max);
        if (IsNumber(low) && IsNumber(high)) {
            minimum = ZDataValue(low.ToDouble());
            maximum = ZDataValue(high.ToDouble());
            noStatistics = false;
            return DataError::NoError;
        }
    }
    // Both ends are cleared even if one of them was a number, so the caller never gets half a
    // range.
    minimum.Clear();
    maximum.Clear();
    noStatistics = true;
    return DataError::ValueNotFound;
}
