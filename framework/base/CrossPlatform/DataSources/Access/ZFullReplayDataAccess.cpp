/*
 * Redirects the reads overridden here to the data set's Full counterparts, which also reach the
 * samples a replay hides. Each asks GetDataSet at the time of the call, so after ForgetDataSet the
 * data reads answer NoDataConnection, the count 0 and the searches NoIndex. Reads that are not
 * overridden still go through the base class to the ordinary ones.
 */
#include "DataSources/Access/ZFullReplayDataAccess.h"

#include "DataStore/DataSet/ZDataSet.h"

using ZData::DataError;

uint32_t ZFullReplayDataAccess::GetDataCount() const
{
    return GetDataSet() ? GetDataSet()->GetFullDataCount() : 0;
}

DataError ZFullReplayDataAccess::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    return GetDataSet() ? GetDataSet()->GetFullDataAtIndex(index, value) : DataError::NoDataConnection;
}

DataError ZFullReplayDataAccess::GetDataAtIndices(uint32_t first, uint32_t& count,
                                                  QVector<ZDataValue>& values) const
{
    return GetDataSet() ? GetDataSet()->GetFullDataAtIndices(first, count, values)
                        : DataError::NoDataConnection;
}

DataError ZFullReplayDataAccess::GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const
{
    return GetDataSet() ? GetDataSet()->GetFullDataAtValue(x, index, value) : DataError::NoDataConnection;
}

DataError ZFullReplayDataAccess::GetLastData(ZDataValue& value) const
{
    // The last index comes from the full count, not from the replay position: with 100 samples and
    // a replay standing at 40, it reads index 99.
    ZDataSet* dataSet = GetDataSet();
    if (!dataSet)
        return DataError::NoDataConnection;
    const uint32_t count = dataSet->GetFullDataCount();
    // Without this test count - 1 would wrap to 0xFFFFFFFF for an empty data set. The value is
    // cleared so that the caller keeps no old reading.
    if (count == 0) {
        value.Clear();
        return DataError::InvalidIndex;
    }
    return dataSet->GetFullDataAtIndex(count - 1, value);
}

DataError ZFullReplayDataAccess::GetIndependentAtIndex(uint32_t index, ZDataValue& value) const
{
    return GetDataSet() ? GetDataSet()->GetFullIndependentAtIndex(index, value) : DataError::NoDataConnection;
}

DataError ZFullReplayDataAccess::GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                                         QVector<ZDataValue>& values) const
{
    return GetDataSet() ? GetDataSet()->GetFullIndependentAtIndices(first, count, values)
                        : DataError::NoDataConnection;
}

uint32_t ZFullReplayDataAccess::FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const
{
    return GetDataSet() ? GetDataSet()->FindFullIndependentIndex(x, roundUp, mustExist) : NoIndex;
}

uint32_t ZFullReplayDataAccess::FindIndependentValue(const ZDataValue& x) const
{
    return GetDataSet() ? GetDataSet()->FindFullIndependentValue(x) : NoIndex;
}
