/*
 * Passes a column's reads on to whichever reader GetReadTarget names, with arguments and results
 * unchanged. Each method asks for the target once and keeps it in a local, so the null check and
 * the call concern the same reader, while two calls in a row may reach different ones. No method
 * here calls another of this class, so overriding one read changes that read alone.
 */
#include "DataStore/DataSet/ZForwardedDataRead.h"

namespace ZData {

IDataInfo* ZForwardedDataRead::GetDataInfo()
{
    IDataRead* target = GetReadTarget();
    return target ? target->GetDataInfo() : nullptr;
}

// A missing target looks the same as an empty column here; the NoDataConnection of the value reads
// tells them apart.
uint32_t ZForwardedDataRead::GetDataCount() const
{
    const IDataRead* target = GetReadTarget();
    return target ? target->GetDataCount() : 0;
}

uint32_t ZForwardedDataRead::GetAcceptedDataCount() const
{
    const IDataRead* target = GetReadTarget();
    return target ? target->GetAcceptedDataCount() : 0;
}

// Asks one target for both numbers, so they come from the same reader, which separate calls to the
// two count methods do not ensure. Both are zeroed first because without a target nothing else
// writes them.
void ZForwardedDataRead::GetDataCounts(uint32_t& count, uint32_t& accepted) const
{
    count = 0;
    accepted = 0;
    if (const IDataRead* target = GetReadTarget())
        target->GetDataCounts(count, accepted);
}

// Without a target the value keeps what the caller had in it, so the returned code has to be
// checked before the value is used.
DataError ZForwardedDataRead::GetStringAtIndex(uint32_t index, ZStringValue& value) const
{
    const IDataRead* target = GetReadTarget();
    return target ? target->GetStringAtIndex(index, value) : DataError::NoDataConnection;
}

DataError ZForwardedDataRead::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    const IDataRead* target = GetReadTarget();
    return target ? target->GetDataAtIndex(index, value) : DataError::NoDataConnection;
}

// The count is passed by reference and stays at the caller's number when there is no target, so it
// tells nothing about strings delivered unless the call succeeded.
DataError ZForwardedDataRead::GetStringsAtIndex(uint32_t first, uint32_t& count,
                                                QVector<ZStringValue>& values) const
{
    const IDataRead* target = GetReadTarget();
    return target ? target->GetStringsAtIndex(first, count, values) : DataError::NoDataConnection;
}

// Goes to the target's own block read and not through GetDataAtIndex, so a class that alters
// single values has to override both to keep them in step.
DataError ZForwardedDataRead::GetDataAtIndices(uint32_t first, uint32_t& count,
                                               QVector<ZDataValue>& values) const
{
    const IDataRead* target = GetReadTarget();
    return target ? target->GetDataAtIndices(first, count, values) : DataError::NoDataConnection;
}

DataError ZForwardedDataRead::GetStringAtValue(const ZDataValue& x, uint32_t& index,
                                               ZStringValue& value) const
{
    const IDataRead* target = GetReadTarget();
    return target ? target->GetStringAtValue(x, index, value) : DataError::NoDataConnection;
}

DataError ZForwardedDataRead::GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const
{
    const IDataRead* target = GetReadTarget();
    return target ? target->GetDataAtValue(x, index, value) : DataError::NoDataConnection;
}

DataError ZForwardedDataRead::GetLastString(ZStringValue& value) const
{
    const IDataRead* target = GetReadTarget();
    return target ? target->GetLastString(value) : DataError::NoDataConnection;
}

DataError ZForwardedDataRead::GetLastData(ZDataValue& value) const
{
    const IDataRead* target = GetReadTarget();
    return target ? target->GetLastData(value) : DataError::NoDataConnection;
}

DataError ZForwardedDataRead::GetLastHeldString(ZStringValue& value) const
{
    const IDataRead* target = GetReadTarget();
    return target ? target->GetLastHeldString(value) : DataError::NoDataConnection;
}

DataError ZForwardedDataRead::GetLastHeldData(ZDataValue& value) const
{
    const IDataRead* target = GetReadTarget();
    return target ? target->GetLastHeldData(value) : DataError::NoDataConnection;
}

DataError ZForwardedDataRead::GetIndependentAtIndex(uint32_t index, ZDataValue& value) const
{
    const IDataRead* target = GetReadTarget();
    return target ? target->GetIndependentAtIndex(index, value) : DataError::NoDataConnection;
}

DataError ZForwardedDataRead::GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                                      QVector<ZDataValue>& values) const
{
    const IDataRead* target = GetReadTarget();
    return target ? target->GetIndependentAtIndices(first, count, values) : DataError::NoDataConnection;
}

// The answer is a bare index with no error code beside it, so a missing target needs a value of
// its own; 0 would name the first sample.
uint32_t ZForwardedDataRead::FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const
{
    const IDataRead* target = GetReadTarget();
    return target ? target->FindIndependentIndex(x, roundUp, mustExist) : NoTargetIndex;
}

uint32_t ZForwardedDataRead::FindIndependentValue(const ZDataValue& x) const
{
    const IDataRead* target = GetReadTarget();
    return target ? target->FindIndependentValue(x) : NoTargetIndex;
}

DataError ZForwardedDataRead::GetRawIndependentAtIndex(uint32_t index, ZDataValue& value) const
{
    const IDataRead* target = GetReadTarget();
    return target ? target->GetRawIndependentAtIndex(index, value) : DataError::NoDataConnection;
}

// Unlike the other value reads, this one empties the value when there is no target, so a result
// from an earlier evaluation does not linger in it.
DataError ZForwardedDataRead::EvaluateAt(const ZDataValue& x, ZDataValue& value) const
{
    if (const IDataRead* target = GetReadTarget())
        return target->EvaluateAt(x, value);
    value.Clear();
    return DataError::NoDataConnection;
}

} // namespace ZData
