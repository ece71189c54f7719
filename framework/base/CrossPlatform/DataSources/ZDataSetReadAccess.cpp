/*
 * Passes the reads of one view on to the data set in m_dataSet, testing the pointer anew on each
 * call. Nothing is cached between calls, so once ForgetDataSet has cleared the pointer the next
 * call takes the branch for no data set. The data set is not owned here, so ForgetDataSet has to
 * be called before it is destroyed. The reads are virtual so that a subclass can replace them with
 * those of another view.
 */
#include "DataSources/ZDataSetReadAccess.h"

#include "DataStore/DataSet/ZDataSet.h"

using ZData::DataError;

ZData::IDataInfo* ZDataSetReadAccess::GetDataInfo() const
{
    // A null pointer stays null in the conversion to the base class, so the caller must test the
    // result.
    return m_dataSet;
}

uint32_t ZDataSetReadAccess::GetDataCount() const
{
    return m_dataSet ? m_dataSet->GetDataCount() : 0;
}

uint32_t ZDataSetReadAccess::GetAcceptedDataCount() const
{
    return m_dataSet ? m_dataSet->GetAcceptedDataCount() : 0;
}

void ZDataSetReadAccess::GetDataCounts(uint32_t& count, uint32_t& accepted) const
{
    // Both outputs are written here as well: variables that held 12 and 9 come back as 0 and 0.
    if (!m_dataSet) {
        count = accepted = 0;
        return;
    }
    // One call fetches the pair, since two separate calls could fall on either side of an append
    // and give counts that do not belong together.
    m_dataSet->GetDataCounts(count, accepted);
}

// With NoDataConnection the caller's value is left as it was, so the code must be checked before
// value is used.
DataError ZDataSetReadAccess::GetStringAtIndex(uint32_t index, ZStringValue& value) const
{
    return m_dataSet ? m_dataSet->GetStringAtIndex(index, value) : DataError::NoDataConnection;
}

DataError ZDataSetReadAccess::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    return m_dataSet ? m_dataSet->GetDataAtIndex(index, value) : DataError::NoDataConnection;
}

// Without a data set neither count nor values is touched: a count passed in as 50 is still 50,
// though no row was read.
DataError ZDataSetReadAccess::GetStringsAtIndex(uint32_t first, uint32_t& count,
                                                QVector<ZStringValue>& values) const
{
    return m_dataSet ? m_dataSet->GetStringsAtIndex(first, count, values) : DataError::NoDataConnection;
}

DataError ZDataSetReadAccess::GetDataAtIndices(uint32_t first, uint32_t& count,
                                               QVector<ZDataValue>& values) const
{
    return m_dataSet ? m_dataSet->GetDataAtIndices(first, count, values) : DataError::NoDataConnection;
}

DataError ZDataSetReadAccess::GetStringAtValue(const ZDataValue& x, uint32_t& index,
                                               ZStringValue& value) const
{
    return m_dataSet ? m_dataSet->GetStringAtValue(x, index, value) : DataError::NoDataConnection;
}

DataError ZDataSetReadAccess::GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const
{
    return m_dataSet ? m_dataSet->GetDataAtValue(x, index, value) : DataError::NoDataConnection;
}

DataError ZDataSetReadAccess::GetLastString(ZStringValue& value) const
{
    return m_dataSet ? m_dataSet->GetLastString(value) : DataError::NoDataConnection;
}

DataError ZDataSetReadAccess::GetLastData(ZDataValue& value) const
{
    return m_dataSet ? m_dataSet->GetLastData(value) : DataError::NoDataConnection;
}

DataError ZDataSetReadAccess::GetLastHeldString(ZStringValue& value) const
{
    return m_dataSet ? m_dataSet->GetLastHeldString(value) : DataError::NoDataConnection;
}

DataError ZDataSetReadAccess::GetLastHeldData(ZDataValue& value) const
{
    return m_dataSet ? m_dataSet->GetLastHeldData(value) : DataError::NoDataConnection;
}

DataError ZDataSetReadAccess::GetIndependentAtIndex(uint32_t index, ZDataValue& value) const
{
    return m_dataSet ? m_dataSet->GetIndependentAtIndex(index, value) : DataError::NoDataConnection;
}

DataError ZDataSetReadAccess::GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                                      QVector<ZDataValue>& values) const
{
    return m_dataSet ? m_dataSet->GetIndependentAtIndices(first, count, values) : DataError::NoDataConnection;
}

// NoIndex is the highest uint32_t, so callers must compare with it before doing arithmetic:
// NoIndex + 1 wraps to 0, which looks like the first row.
uint32_t ZDataSetReadAccess::FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const
{
    return m_dataSet ? m_dataSet->FindIndependentIndex(x, roundUp, mustExist) : NoIndex;
}

uint32_t ZDataSetReadAccess::FindIndependentValue(const ZDataValue& x) const
{
    return m_dataSet ? m_dataSet->FindIndependentValue(x) : NoIndex;
}

DataError ZDataSetReadAccess::GetRawIndependentAtIndex(uint32_t index, ZDataValue& value) const
{
    return m_dataSet ? m_dataSet->GetRawIndependentAtIndex(index, value) : DataError::NoDataConnection;
}
