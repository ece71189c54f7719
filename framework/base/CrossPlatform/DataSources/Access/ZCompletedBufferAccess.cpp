/*
 * Answers reads from the data set's completed buffer by forwarding each call to the matching
 * CompletedBuffer method. Nothing is cached here, so each call asks the data set again. Without a
 * data set the count is 0 and the reads return NoDataConnection, leaving the caller's output
 * arguments untouched.
 */
#include "DataSources/Access/ZCompletedBufferAccess.h"

#include "DataStore/DataSet/ZDataSet.h"

using ZData::DataError;

uint32_t ZCompletedBufferAccess::GetDataCount() const
{
    return GetDataSet() ? GetDataSet()->CompletedBufferCount() : 0;
}

DataError ZCompletedBufferAccess::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    return GetDataSet() ? GetDataSet()->CompletedBufferValue(index, value) : DataError::NoDataConnection;
}

DataError ZCompletedBufferAccess::GetDataAtIndices(uint32_t first, uint32_t& count,
                                                   QVector<ZDataValue>& values) const
{
    // Tested before the zero count, so a missing data set is reported even when nothing is asked
    // for, and the vector then keeps its old contents.
    if (!GetDataSet())
        return DataError::NoDataConnection;
    if (count == 0) {
        values.clear();
        return DataError::NoError;
    }
    return GetDataSet()->CompletedBufferValues(first, count, values);
}

DataError ZCompletedBufferAccess::GetDataAtValue(const ZDataValue& x, uint32_t& index,
                                                 ZDataValue& value) const
{
    return GetDataSet() ? GetDataSet()->CompletedBufferValueAt(x, index, value) : DataError::NoDataConnection;
}

DataError ZCompletedBufferAccess::GetLastData(ZDataValue& value) const
{
    return GetDataSet() ? GetDataSet()->CompletedBufferLastValue(value) : DataError::NoDataConnection;
}

DataError ZCompletedBufferAccess::GetIndependentAtIndex(uint32_t index, ZDataValue& value) const
{
    return GetDataSet() ? GetDataSet()->CompletedBufferIndependentValue(index, value)
                        : DataError::NoDataConnection;
}

DataError ZCompletedBufferAccess::GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                                          QVector<ZDataValue>& values) const
{
    // Unlike GetDataAtIndices, a count of 0 is passed on to the data set, which decides the
    // result.
    return GetDataSet() ? GetDataSet()->CompletedBufferIndependentValues(first, count, values)
                        : DataError::NoDataConnection;
}
