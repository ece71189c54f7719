/*
 * Puts an index measurement at the head of a chain of data adapters without copying or owning it.
 * Row reads are passed on through GetReadTarget, which hands out the measurement as the object to
 * read from, while reads of independent values and edits are answered here with fixed error codes.
 * All of this hangs on one pointer, set in the constructor and cleared by ForgetMeasurement,
 * either when the measurement announces its deletion or when the adapter is destroyed. The
 * subscription to that announcement lives exactly as long as the pointer is set.
 */
#include "DataSources/Independent/ZIndexDataSetAdapter.h"

#include "DataSources/Independent/ZIndexMeasurement.h"

using ZData::DataError;

ZIndexDataSetAdapter::ZIndexDataSetAdapter(ZIndexMeasurement* measurement)
    : ZDataAdapter(0), m_measurement(measurement)
{
    // A null measurement is accepted: nothing is subscribed, and the adapter behaves from the
    // start like one whose measurement was deleted.
    if (m_measurement)
        m_measurement->GetIDataSource()->DataSourceDeleted.AddHandler(
            MakeDelegate(this, &ZIndexDataSetAdapter::OnMeasurementDeleted));
}

ZIndexDataSetAdapter::~ZIndexDataSetAdapter()
{
    // Without this the measurement's event would keep a delegate to a destroyed adapter and call
    // it on deletion.
    ForgetMeasurement();
}

// Called from both the deletion event and the destructor. The null check makes the second call do
// nothing, so a measurement that is already gone is not touched again.
void ZIndexDataSetAdapter::ForgetMeasurement()
{
    if (m_measurement)
        m_measurement->GetIDataSource()->DataSourceDeleted.RemoveHandler(
            MakeDelegate(this, &ZIndexDataSetAdapter::OnMeasurementDeleted));
    // Must come after the handler is removed, since the removal still goes through the pointer.
    m_measurement = nullptr;
}

void ZIndexDataSetAdapter::OnMeasurementDeleted(ZData::IDataSource&, ZData::ZDataSourceDeletedEventArgs&)
{
    // Runs while the measurement is announcing its deletion, so the pointer can still be used to
    // unsubscribe; after this call it must not be.
    ForgetMeasurement();
}

// ---- the chain -----------------------------------------------------------------------

ZDataAdapter* ZIndexDataSetAdapter::Clone() const
{
    // The constructor subscribes the copy on its own account, so original and copy can be
    // destroyed in either order. Cloning after the measurement was deleted gives a copy without
    // one.
    auto* copy = new ZIndexDataSetAdapter(m_measurement);
    // The constructor starts at rank 0, so the rank has to be carried over separately.
    copy->SetRank(GetRank());
    return copy;
}

void ZIndexDataSetAdapter::GetDescriptor(ZDataAdapterDescriptor& descriptor) const
{
    // Starts from a fresh descriptor so that nothing the caller left in the other fields survives.
    descriptor = ZDataAdapterDescriptor();
    descriptor.action = ZDataAdapterDescriptor::NoChange;
    descriptor.type = AdapterType;
    descriptor.rank = int(GetRank());
}

void ZIndexDataSetAdapter::RemoveFromChain()
{
    // The neighbour is told first, while the link to it is still known; clearing the own link
    // first would leave it holding an upstream that no longer belongs to the chain.
    if (ZDataAdapter* downstream = GetDownstreamAdapter())
        downstream->DetachUpstream();
    SetDownstreamLink(nullptr);
}

// ---- reads -----------------------------------------------------------------------------

ZData::IDataRead* ZIndexDataSetAdapter::GetReadTarget() const
{
    return m_measurement;
}

// The value argument is left as the caller passed it; only the returned code tells that nothing
// was read.
DataError ZIndexDataSetAdapter::GetIndependentAtIndex(uint32_t, ZDataValue&) const
{
    return DataError::NoDataConnection;
}

DataError ZIndexDataSetAdapter::GetIndependentAtIndices(uint32_t, uint32_t&, QVector<ZDataValue>&) const
{
    return DataError::NoDataConnection;
}

uint32_t ZIndexDataSetAdapter::FindIndependentValue(const ZDataValue&) const
{
    return NoIndex;
}

DataError ZIndexDataSetAdapter::GetRawIndependentAtIndex(uint32_t, ZDataValue&) const
{
    return DataError::NoDataConnection;
}

DataError ZIndexDataSetAdapter::EvaluateAt(const ZDataValue&, ZDataValue& value) const
{
    // Unlike the other independent reads, this one clears the result, so an old value cannot be
    // taken for an evaluated one.
    value.Clear();
    return DataError::NoDataConnection;
}

// ---- edits: refused ---------------------------------------------------------------------

namespace {

// Separates the two reasons for a refusal: InvalidOperation while there is an index that cannot be
// written, NoDataConnection once there is none. The measurement is only tested for null, never
// used.
DataError Refused(const ZIndexMeasurement* measurement)
{
    return measurement ? DataError::InvalidOperation : DataError::NoDataConnection;
}

} // namespace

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

DataError ZIndexDataSetAdapter::ClearAllData()
{
    return Refused(m_measurement);
}

DataError ZIndexDataSetAdapter::DeleteDataAtIndex(uint32_t)
{
    return Refused(m_measurement);
}

// The id passed by reference is not filled in, so a caller has no transaction to recover or revert
// after this call.
DataError ZIndexDataSetAdapter::DeleteDataRangeAtIndex(QUuid&, uint32_t, uint32_t, bool)
{
    return Refused(m_measurement);
}

DataError ZIndexDataSetAdapter::RecoverDeletedDataBlock(const QUuid&)
{
    return Refused(m_measurement);
}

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

DataError ZIndexDataSetAdapter::RevertTransaction(const QUuid&)
{
    return Refused(m_measurement);
}
