/*
 * Presents a ZIndexMeasurement as a data adapter that can be read but not edited. Reads are handed
 * to the measurement, while every edit ends in Refused, which looks at the pointer only to choose
 * the error code. The constructor subscribes to the measurement's deletion event, and both that
 * event and the destructor lead to ForgetMeasurement, which unsubscribes and clears the pointer.
 * From then on the adapter can still be called but answers as one without data. The measurement is
 * not owned here.
 */
#include "DataSources/ZIndexDataSetAdapter.h"

#include "DataSources/ZIndexMeasurement.h"

using ZData::DataError;

ZIndexDataSetAdapter::ZIndexDataSetAdapter(ZIndexMeasurement* measurement)
    : ZDataAdapter(0), m_measurement(measurement)
{
    // A null measurement is accepted: there is no event to subscribe to, and the reads give their
    // empty answers from the start.
    if (m_measurement)
        m_measurement->GetIDataSource()->DataSourceDeleted.AddHandler(
            MakeDelegate(this, &ZIndexDataSetAdapter::OnMeasurementDeleted));
}

ZIndexDataSetAdapter::~ZIndexDataSetAdapter()
{
    // The event holds a delegate to this object, so without the removal a later deletion of the
    // measurement would call a destroyed adapter.
    ForgetMeasurement();
}

// A second call does nothing. After a deletion event the pointer is already null, so the
// destructor's call skips the removal and does not reach into a measurement that is gone.
void ZIndexDataSetAdapter::ForgetMeasurement()
{
    // The delegate must name the same object and method as the one added in the constructor, as
    // that is how the event can match it.
    if (m_measurement)
        m_measurement->GetIDataSource()->DataSourceDeleted.RemoveHandler(
            MakeDelegate(this, &ZIndexDataSetAdapter::OnMeasurementDeleted));
    // Cleared only after the removal, because the event is reached through this pointer.
    m_measurement = nullptr;
}

void ZIndexDataSetAdapter::OnMeasurementDeleted(ZData::IDataSource&, ZData::ZDataSourceDeletedEventArgs&)
{
    // This runs while the measurement raises its event, so the measurement must still answer
    // GetIDataSource, and the event must allow a handler to remove itself during the call.
    ForgetMeasurement();
}

// ---- the chain -----------------------------------------------------------------------

ZDataAdapter* ZIndexDataSetAdapter::Clone() const
{
    // Going through the constructor gives the copy its own subscription, so the two adapters can
    // be destroyed in either order. If the measurement was already forgotten, the copy starts
    // without one too.
    auto* copy = new ZIndexDataSetAdapter(m_measurement);
    // The constructor takes no rank, so it is carried over here. The downstream link is not: the
    // copy has to be put into a chain by the caller, who also has to own it, as no pointer to it
    // is kept.
    copy->SetRank(GetRank());
    return copy;
}

void ZIndexDataSetAdapter::GetDescriptor(ZDataAdapterDescriptor& descriptor) const
{
    // Reset first, so that a descriptor the caller has used before keeps no old values in the
    // fields not set below.
    descriptor = ZDataAdapterDescriptor();
    descriptor.action = ZDataAdapterDescriptor::NoChange;
    descriptor.type = AdapterType;
    descriptor.rank = int(GetRank());
}

// Undoes the link from both ends, so that neither adapter keeps a pointer to the other. The
// measurement and its subscription stay, so reads on this adapter still work afterwards.
void ZIndexDataSetAdapter::RemoveFromChain()
{
    // The neighbour is told first, while the link to it can still be read; the last adapter of a
    // chain has none and skips this.
    if (ZDataAdapter* downstream = GetDownstreamAdapter())
        downstream->DetachUpstream();
    SetDownstreamLink(nullptr);
}

// ---- reads -----------------------------------------------------------------------------

ZData::IDataInfo* ZIndexDataSetAdapter::GetDataInfo()
{
    return m_measurement ? m_measurement->GetDataInfo() : nullptr;
}

uint32_t ZIndexDataSetAdapter::GetDataCount() const
{
    return m_measurement ? m_measurement->GetDataCount() : 0;
}

uint32_t ZIndexDataSetAdapter::GetAcceptedDataCount() const
{
    return m_measurement ? m_measurement->GetAcceptedDataCount() : 0;
}

void ZIndexDataSetAdapter::GetDataCounts(uint32_t& count, uint32_t& accepted) const
{
    // Both counts from the index itself, so that a reader asking for the
    // pair sees the rows the single counts report.
    if (m_measurement) {
        m_measurement->GetDataCounts(count, accepted);
        return;
    }
    // Without a measurement both outputs are still set, so the caller never reads stale counts.
    count = 0;
    accepted = 0;
}

DataError ZIndexDataSetAdapter::GetStringAtIndex(uint32_t index, ZStringValue& value) const
{
    return m_measurement ? m_measurement->GetStringAtIndex(index, value) : DataError::NoDataConnection;
}

DataError ZIndexDataSetAdapter::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    return m_measurement ? m_measurement->GetDataAtIndex(index, value) : DataError::NoDataConnection;
}

// When there is no measurement, count and values keep what the caller passed in, so only the
// returned code tells that nothing was read.
DataError ZIndexDataSetAdapter::GetStringsAtIndex(uint32_t first, uint32_t& count,
                                                  QVector<ZStringValue>& values) const
{
    return m_measurement ? m_measurement->GetStringsAtIndex(first, count, values)
                         : DataError::NoDataConnection;
}

DataError ZIndexDataSetAdapter::GetDataAtIndices(uint32_t first, uint32_t& count,
                                                 QVector<ZDataValue>& values) const
{
    return m_measurement ? m_measurement->GetDataAtIndices(first, count, values)
                         : DataError::NoDataConnection;
}

// The index found goes out through index, which means something only if the returned code reports
// success.
DataError ZIndexDataSetAdapter::GetStringAtValue(const ZDataValue& x, uint32_t& index,
                                                 ZStringValue& value) const
{
    return m_measurement ? m_measurement->GetStringAtValue(x, index, value) : DataError::NoDataConnection;
}

DataError ZIndexDataSetAdapter::GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const
{
    return m_measurement ? m_measurement->GetDataAtValue(x, index, value) : DataError::NoDataConnection;
}

DataError ZIndexDataSetAdapter::GetLastString(ZStringValue& value) const
{
    return m_measurement ? m_measurement->GetLastString(value) : DataError::NoDataConnection;
}

DataError ZIndexDataSetAdapter::GetLastData(ZDataValue& value) const
{
    return m_measurement ? m_measurement->GetLastData(value) : DataError::NoDataConnection;
}

DataError ZIndexDataSetAdapter::GetLastHeldString(ZStringValue& value) const
{
    return m_measurement ? m_measurement->GetLastHeldString(value) : DataError::NoDataConnection;
}

DataError ZIndexDataSetAdapter::GetLastHeldData(ZDataValue& value) const
{
    return m_measurement ? m_measurement->GetLastHeldData(value) : DataError::NoDataConnection;
}

// A search has no error code, so a missing measurement is reported as NoIndex, which callers must
// test for before using the result as a row.
uint32_t ZIndexDataSetAdapter::FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const
{
    return m_measurement ? m_measurement->FindIndependentIndex(x, roundUp, mustExist) : NoIndex;
}

// ---- edits: refused ---------------------------------------------------------------------

namespace {

// Tells the two reasons for a refusal apart: InvalidOperation while a measurement is attached,
// since its rows cannot be edited here, and NoDataConnection once it is gone. The measurement
// itself is not called, so a refused edit changes nothing.
DataError Refused(const ZIndexMeasurement* measurement)
{
    return measurement ? DataError::InvalidOperation : DataError::NoDataConnection;
}

} // namespace

// The parameters of this and the following edits are unnamed because they are never looked at: an
// index out of range gets the same answer as a valid one.
DataError ZIndexDataSetAdapter::SetDataAtIndex(uint32_t, const ZDataValue&, const ZStringValue&)
{
    return Refused(m_measurement);
}

DataError ZIndexDataSetAdapter::SetDataAtIndex(uint32_t, const ZDataValue&, const ZDataValue&)
{
    return Refused(m_measurement);
}

DataError ZIndexDataSetAdapter::SetDataAtValue(const ZDataValue&, const ZDataValue&)
{
    return Refused(m_measurement);
}

DataError ZIndexDataSetAdapter::AppendData(const ZDataValue&, const ZStringValue&)
{
    return Refused(m_measurement);
}

DataError ZIndexDataSetAdapter::AppendData(const ZDataValue&, const ZDataValue&)
{
    return Refused(m_measurement);
}

// An empty block is refused like a full one, so callers cannot count on an append of nothing
// succeeding.
DataError ZIndexDataSetAdapter::AppendDataBlock(const QVector<ZDataValue>&, const QVector<ZDataValue>&)
{
    return Refused(m_measurement);
}

DataError ZIndexDataSetAdapter::InsertDataAtIndex(uint32_t, const ZDataValue&, const ZStringValue&)
{
    return Refused(m_measurement);
}

DataError ZIndexDataSetAdapter::InsertDataAtIndex(uint32_t, const ZDataValue&, const ZDataValue&)
{
    return Refused(m_measurement);
}

DataError ZIndexDataSetAdapter::InsertDataBlockAtIndex(uint32_t, const QVector<ZDataValue>&,
                                                       const QVector<ZDataValue>&)
{
    return Refused(m_measurement);
}

DataError ZIndexDataSetAdapter::ReplaceStringAtIndex(uint32_t, const ZDataValue&, const ZStringValue&)
{
    return Refused(m_measurement);
}

DataError ZIndexDataSetAdapter::ReplaceDataAtIndex(uint32_t, const ZDataValue&, const ZDataValue&)
{
    return Refused(m_measurement);
}

DataError ZIndexDataSetAdapter::SetDataBlockAtIndex(uint32_t, const QVector<ZDataValue>&,
                                                    const QVector<ZDataValue>&)
{
    return Refused(m_measurement);
}

DataError ZIndexDataSetAdapter::SetDependentBlockAtIndex(uint32_t, const QVector<ZDataValue>&)
{
    return Refused(m_measurement);
}

DataError ZIndexDataSetAdapter::ClearDataAtIndex(uint32_t)
{
    return Refused(m_measurement);
}

DataError ZIndexDataSetAdapter::ClearDataRangeAtIndex(uint32_t, uint32_t)
{
    return Refused(m_measurement);
}

// Refused even if the index has no rows, so success here cannot be taken to mean "already empty".
DataError ZIndexDataSetAdapter::ClearAllData()
{
    return Refused(m_measurement);
}

DataError ZIndexDataSetAdapter::DeleteDataAtIndex(uint32_t)
{
    return Refused(m_measurement);
}

// The QUuid is not written, so after the refusal it holds the caller's old value and must not be
// kept as the id of a deleted block.
DataError ZIndexDataSetAdapter::DeleteDataRangeAtIndex(QUuid&, uint32_t, uint32_t, bool)
{
    return Refused(m_measurement);
}

// No deletion through this adapter hands out an id, so there is no block to bring back and any id
// is refused.
DataError ZIndexDataSetAdapter::RecoverDeletedDataBlock(const QUuid&)
{
    return Refused(m_measurement);
}

// As with a deletion, the caller's QUuid stays unchanged and names no excluded block.
DataError ZIndexDataSetAdapter::ExcludeDataRangeAtIndex(QUuid&, uint32_t, uint32_t)
{
    return Refused(m_measurement);
}

DataError ZIndexDataSetAdapter::IncludeDataRangeAtIndex(QUuid&, uint32_t, uint32_t)
{
    return Refused(m_measurement);
}

DataError ZIndexDataSetAdapter::RecoverExcludedDataBlock(const QUuid&)
{
    return Refused(m_measurement);
}
