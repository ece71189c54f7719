/*
 * Presents one value held by a source as a column with a single row. Value reads go through
 * ReadValue, which asks the source each time, so nothing is cached here and no refresh is needed.
 * The constructor subscribes to the source's events; a value change is passed on as DataChanged,
 * and a deletion drops both pointers through Forget. From then on value reads and edits of row 0
 * report NoDataConnection, while the fixed independent value 0.0 can still be read.
 */
#include "DataAdapters/ZConstantDataAdapter.h"

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/Repository/ZDataSourceDeletedEventArgs.h"

using ZData::DataError;

ZConstantDataAdapter::ZConstantDataAdapter(ZData::ISingleValueDataSource* source)
    : ZDataAdapter(0), m_source(source)
{
    if (!m_source)
        return;
    // Both pointers refer to the same object seen through two interfaces. The cast gives null when
    // the source isn't an IDataSource; then no deletion is heard, so such a source must outlive
    // the adapter, and edits are refused.
    m_dataSource = dynamic_cast<ZData::IDataSource*>(m_source);
    m_source->SingleValueChanged.AddHandler(MakeDelegate(this, &ZConstantDataAdapter::OnValueChanged));
    if (m_dataSource)
        m_dataSource->DataSourceDeleted.AddHandler(
            MakeDelegate(this, &ZConstantDataAdapter::OnSourceDeleted));
}

ZConstantDataAdapter::~ZConstantDataAdapter()
{
    Forget();
}

// Runs on deletion of the source and again from the destructor. Clearing the pointers makes the
// second run do nothing, and the handlers must come off before that, while the source can still be
// reached.
void ZConstantDataAdapter::Forget()
{
    if (m_source)
        m_source->SingleValueChanged.RemoveHandler(MakeDelegate(this, &ZConstantDataAdapter::OnValueChanged));
    if (m_dataSource)
        m_dataSource->DataSourceDeleted.RemoveHandler(
            MakeDelegate(this, &ZConstantDataAdapter::OnSourceDeleted));
    m_source = nullptr;
    m_dataSource = nullptr;
}

void ZConstantDataAdapter::GetDescriptor(ZDataAdapterDescriptor& descriptor) const
{
    descriptor = ZDataAdapterDescriptor();
    descriptor.type = AdapterType;
    descriptor.rank = int(GetRank());
}

bool ZConstantDataAdapter::ReadValue(ZDataValue& value) const
{
    if (!m_source)
        return false;
    m_source->GetValue(value);
    return true;
}

// ---- events ---------------------------------------------------------------------

void ZConstantDataAdapter::OnValueChanged(ZData::IDataSource&, ZData::ZSingleValueChangedEventArgs&)
{
    if (DataChanged.GetHandlerCount() == 0)
        return;
    ZData::ZDataChangedEventArgs args(0, 0, ZData::DataChangeType::Modified);
    DataChanged.Raise(*this, args);
}

void ZConstantDataAdapter::OnSourceDeleted(ZData::IDataSource&, ZData::ZDataSourceDeletedEventArgs&)
{
    // Forget still removes handlers from the source, so the source has to raise this event while
    // its event members exist.
    Forget();
}

// ---- reads ------------------------------------------------------------------------

DataError ZConstantDataAdapter::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    // The index is checked before the connection, so index 1 gives InvalidIndex even when the
    // source is gone.
    if (index != 0)
        return DataError::InvalidIndex;
    return ReadValue(value) ? DataError::NoError : DataError::NoDataConnection;
}

DataError ZConstantDataAdapter::GetStringAtIndex(uint32_t index, ZStringValue& value) const
{
    ZDataValue number;
    const DataError error = GetDataAtIndex(index, number);
    if (error == DataError::NoError)
        value = ZStringValue::FromValue(number);
    return error;
}

DataError ZConstantDataAdapter::GetDataAtIndices(uint32_t first, uint32_t& count,
                                                 QVector<ZDataValue>& values) const
{
    if (first != 0)
        return DataError::InvalidIndex;
    ZDataValue value;
    if (!ReadValue(value))
        return DataError::NoDataConnection;
    // The incoming count is ignored: a request for 100 rows comes back with count 1 and one value.
    // On either error above, count and values keep what the caller had.
    count = 1;
    values = QVector<ZDataValue>{value};
    return DataError::NoError;
}

DataError ZConstantDataAdapter::GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const
{
    // Only a key equal to 0.0 matches; there is no nearest-point search.
    if (!(x == ZDataValue(0.0)))
        return DataError::InvalidIndex;
    if (!ReadValue(value))
        return DataError::NoDataConnection;
    // Set only after the read succeeds, so a failed call leaves the caller's index alone.
    index = 0;
    return DataError::NoError;
}

DataError ZConstantDataAdapter::GetStringAtValue(const ZDataValue& x, uint32_t& index,
                                                 ZStringValue& value) const
{
    ZDataValue number;
    const DataError error = GetDataAtValue(x, index, number);
    if (error == DataError::NoError)
        value = ZStringValue::FromValue(number);
    return error;
}

DataError ZConstantDataAdapter::GetLastData(ZDataValue& value) const
{
    return ReadValue(value) ? DataError::NoError : DataError::NoDataConnection;
}

DataError ZConstantDataAdapter::GetLastString(ZStringValue& value) const
{
    ZDataValue number;
    if (!ReadValue(number))
        return DataError::NoDataConnection;
    value = ZStringValue::FromValue(number);
    return DataError::NoError;
}

DataError ZConstantDataAdapter::GetIndependentAtIndex(uint32_t index, ZDataValue& value) const
{
    if (index != 0)
        return DataError::InvalidIndex;
    // Needs no source, unlike the dependent value.
    value = ZDataValue(0.0);
    return DataError::NoError;
}

DataError ZConstantDataAdapter::GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                                        QVector<ZDataValue>& values) const
{
    if (first != 0)
        return DataError::InvalidIndex;
    count = 1;
    values = QVector<ZDataValue>{ZDataValue(0.0)};
    return DataError::NoError;
}

// ---- edits ------------------------------------------------------------------------

DataError ZConstantDataAdapter::SetDataAtIndex(uint32_t index, const ZDataValue&, const ZDataValue& dependent)
{
    if (index != 0)
        return DataError::DataIsReadOnly;
    if (!m_source)
        return DataError::NoDataConnection;
    if (!m_dataSource || !m_dataSource->IsEditable())
        return DataError::InvalidIndex;
    // The independent value passed in is dropped, as the point stays at 0.0. Nothing is raised
    // here; listeners learn of the edit through OnValueChanged when the source reports it.
    m_source->SetValue(dependent);
    return DataError::NoError;
}

DataError ZConstantDataAdapter::SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                               const ZStringValue& dependent)
{
    if (index != 0)
        return DataError::DataIsReadOnly;
    if (!m_source)
        return DataError::NoDataConnection;
    if (!m_dataSource || !m_dataSource->IsEditable())
        return DataError::InvalidIndex;
    // Parsing comes after the checks above, so bad text on a source that can't be edited reports
    // that refusal and not InvalidValue. Text that doesn't give a real number never reaches the
    // source.
    const ZDataValue parsed(dependent);
    if (!parsed.IsRealNumber())
        return DataError::InvalidValue;
    return SetDataAtIndex(index, independent, parsed);
}
