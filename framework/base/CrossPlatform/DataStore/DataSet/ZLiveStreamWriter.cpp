#include "DataStore/DataSet/ZLiveStreamWriter.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/IDataSetContainer.h"
#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/DataSet/ZStreamBlockScanner.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Values/ZDataCodes.h"

#include <cmath>

using ZData::DataError;

namespace {


bool IsStoreOfKind(const IDataStorage* store, int kind)
{
    return store && store->GetStorageType() == kind;
}

// Appends count records from start to the segment, the times moved by delta
// (through the reused scratch buffer when delta is not 0).
DataError AppendRecords(ZDataSegment& segment, const double* start, uint32_t count, double delta,
                        uint32_t flags, std::vector<double>& scratch)
{
    if (delta == 0.0)
        return segment.AppendInterleavedPairs(start, start + 2 * size_t(count), count, 2, flags);
    scratch.assign(start, start + 2 * size_t(count));
    for (size_t i = 0; i < scratch.size(); i += 2)
        scratch[i] += delta;
    return segment.AppendInterleavedPairs(scratch.data(), scratch.data() + scratch.size(), count, 2, flags);
}

// Drops the samples of both stores from keep on.
DataError CutStoresBackTo(IDataStorage& dependent, IDataStorage& independent, uint32_t keep)
{
    for (IDataStorage* store : {&dependent, &independent}) {
        const uint32_t count = store->GetCount();
        if (count > keep) {
            const DataError error = store->DeleteRange(keep, count - 1);
            if (Failed(error))
                return error;
        }
    }
    return DataError::NoError;
}

} // namespace

ZLiveStreamWriter::ZLiveStreamWriter() = default;

ZLiveStreamWriter::~ZLiveStreamWriter() = default;

void ZLiveStreamWriter::SetOffset(double offset)
{
    if (!std::isnan(m_newestTime))
        m_newestTime += offset - m_offset;
    m_offset = offset;
}

void ZLiveStreamWriter::Hold(const ZDataValue& value)
{
    m_heldValue = value;
    if (!m_heldValue.IsEmpty())
        m_heldValue.AddAttributes(ZDataValue::ProvisionalBit);
}

DataError ZLiveStreamWriter::WriteBlock(ZDataSegment* segment, const double* records, int32_t count,
                                        bool& stopReached)
{
    const ZStreamBlockScanner scanner(m_offset, m_newestTime, m_stopValue);
    IDataStorage* dependent = segment ? segment->GetDependentStorage() : nullptr;
    IDataStorage* independent = segment ? segment->GetIndependentStorage() : nullptr;
    // Stored times read back with the store's own offset; a stream offset the
    // store does not carry is added to the times stored.
    const double delta = independent && !IsStoreOfKind(independent, IDataStorage::IntervalCache)
                             ? m_offset - independent->GetOffset()
                             : 0.0;
    const uint32_t flags = m_provisional ? ZDataValue::ProvisionalBit : 0;
    const uint32_t former = segment ? segment->GetCount() : 0;
    ZStreamBlockScanner::Run run;
    run.newest = m_newestTime;
    stopReached = false;
    // The usual block between two numeric stores is appended at once and its
    // order checked afterwards, while its records are still in the cache (a
    // pass before the append would be the one to fetch them from memory). A
    // block out of order inside is cut back to its first run and goes on the
    // careful way; one that could not be appended is scanned and appended
    // again the careful way.
    if (delta == 0.0 && IsStoreOfKind(dependent, IDataStorage::DataCache) &&
        IsStoreOfKind(independent, IDataStorage::DataCache) &&
        scanner.FollowsAndEndsBeforeStop(records, count)) {
        const DataError error =
            segment->AppendInterleavedPairs(records, records + 2 * size_t(count), uint32_t(count), 2, flags);
        if (scanner.RisesThroughout(records, count)) {
            if (!Failed(error))
                m_newestTime = scanner.TakeAll(records, count).newest;
            return error;
        }
        if (!Failed(error)) {
            run = scanner.Scan(records, count);
            const DataError cut = CutStoresBackTo(*dependent, *independent, former + run.counted);
            if (Failed(cut))
                return cut;
            m_newestTime = run.newest;
            stopReached = run.stopReached;
        }
    }
    // Run by run: a bad record (a time out of order or not a number) inside
    // the block drops itself only, and the records after it follow on.
    while (run.next < count) {
        run = scanner.ScanFrom(records, count, run);
        if (run.counted == 0)
            continue;
        if (!segment)
            return DataError::UnitializedStorage;
        const DataError error =
            AppendRecords(*segment, records + 2 * run.begin, run.counted, delta, flags, m_shiftedRecords);
        if (Failed(error))
            return error;
        m_newestTime = run.newest;
        stopReached = run.stopReached;
    }
    return DataError::NoError;
}

void ZLiveStreamWriter::SetPendingStart(double start, double preSpan)
{
    auto pending = std::make_unique<PendingStart>();
    pending->start = std::trunc(start / 1e-10) * 1e-10;
    pending->preSpan = preSpan;
    m_pendingStart = std::move(pending);
}

void ZLiveStreamWriter::DropPendingStart()
{
    m_pendingStart.reset();
}

bool ZLiveStreamWriter::DeferStopValue(double stop)
{
    if (!m_provisional || !m_pendingStart)
        return false;
    m_pendingStart->stop = stop;
    return true;
}

bool ZLiveStreamWriter::ApplyPendingStart(ZDataSegment& segment, const IDataSetContainer* owner,
                                          StartOutcome& outcome)
{
    outcome = StartOutcome();
    if (!m_pendingStart)
        return false;
    IDataStorage* independent = segment.GetIndependentStorage();
    const uint32_t count = segment.GetCount();
    const double start = m_pendingStart->start;
    const double preSpan = m_pendingStart->preSpan;
    const double threshold = start > preSpan ? start - preSpan : 0.0;
    const uint32_t found = independent ? independent->FindIndex(ZDataValue(threshold), true, true) : NoIndex;
    if (found == NoIndex) {
        // Not in the data yet: looked at again when the next block arrives.
        outcome.noRange = count == 0;
        return false;
    }
    SetOffset(std::fabs(start) > 1e-9 ? -start : 0.0);
    m_provisional = false;
    ZDataValue at;
    if (!Failed(independent->GetValue(found, at))) {
        independent->SetOffset(m_offset);
        // A column whose values are times moves with its stamps. A sensor's
        // readings are no times: shifting them would move every reading of a
        // triggered run by the trigger time.
        const ZData::IDataMeasurement* measurement = owner ? owner->GetContainerMeasurement() : nullptr;
        if (measurement && measurement->GetMeasurementDataType() == 1 &&
            !ZData::IsSensorMeasurementType(measurement->GetDataSourceType()) &&
            segment.GetDependentStorage())
            segment.GetDependentStorage()->SetOffset(m_offset);
    }
    DataError error = DataError::NoError;
    if (found > 0)
        error = segment.RemoveDataRange(segment.GetBaseIndex(), segment.GetBaseIndex() + found - 1);
    if (!Failed(error)) {
        uint32_t acceptedFirst = NoIndex;
        uint32_t acceptedLast = NoIndex;
        segment.AcceptPreviewData(acceptedFirst, acceptedLast);
        outcome.last = segment.GetEndIndex();
        if (acceptedLast != NoIndex && (outcome.last == NoIndex || acceptedLast > outcome.last))
            outcome.last = acceptedLast;
    }
    outcome.stop = m_pendingStart->stop;
    m_pendingStart.reset();
    outcome.noRange = outcome.last == NoIndex && count == 0;
    if (Failed(error))
        outcome.last = NoIndex;
    return true;
}
