/*
 * Serves indexed reads, single or in blocks, from a vector that the test fills. Each read looks at
 * the vector as it is at that moment, so a test may refill it between calls, but nothing announces
 * the change and nothing locks it. Strings, last values and the independent variable are not
 * available.
 */
#pragma once

#include "DataStore/DataSet/IDataRead.h"

#include <QVector>

// A column read from a plain vector of values; every other read is refused.
class FakeDataRead : public ZData::IDataRead
{
public:
    using DataError = ZData::DataError;

    QVector<ZDataValue> values;
    int blockReads = 0;

    ZData::IDataInfo* GetDataInfo() override { return nullptr; }
    uint32_t GetDataCount() const override { return uint32_t(values.size()); }
    uint32_t GetAcceptedDataCount() const override { return uint32_t(values.size()); }
    void GetDataCounts(uint32_t& count, uint32_t& accepted) const override
    {
        // Accepted equals total: no value counts as excluded, whatever its flags say.
        count = accepted = uint32_t(values.size());
    }
    DataError GetStringAtIndex(uint32_t, ZStringValue&) const override { return DataError::InvalidOperation; }
    DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override
    {
        // Cleared before the range check, so a refused index leaves an empty value and not the
        // caller's earlier one.
        value.Clear();
        if (index >= uint32_t(values.size()))
            return DataError::InvalidIndex;
        value = values[int(index)];
        return DataError::NoError;
    }
    DataError GetStringsAtIndex(uint32_t, uint32_t&, QVector<ZStringValue>&) const override
    {
        return DataError::InvalidOperation;
    }
    DataError GetDataAtIndices(uint32_t first, uint32_t& count, QVector<ZDataValue>& out) const override
    {
        // Counted before the range check, so refused block reads are included.
        ++const_cast<FakeDataRead*>(this)->blockReads;
        // A refusal leaves count and out as the caller passed them. With no values, even first = 0
        // is refused.
        if (first >= uint32_t(values.size()))
            return DataError::InvalidIndex;
        // The check above keeps the subtraction from wrapping. With 10 values, first = 8 and count
        // = 5, count becomes min(5, 2) = 2, which tells the caller how many were read.
        count = std::min<uint32_t>(count, uint32_t(values.size()) - first);
        out = values.mid(int(first), int(count));
        return DataError::NoError;
    }
    DataError GetStringAtValue(const ZDataValue&, uint32_t&, ZStringValue&) const override
    {
        return DataError::InvalidOperation;
    }
    DataError GetDataAtValue(const ZDataValue&, uint32_t&, ZDataValue&) const override
    {
        return DataError::InvalidOperation;
    }
    DataError GetLastString(ZStringValue&) const override { return DataError::InvalidOperation; }
    DataError GetLastData(ZDataValue&) const override { return DataError::InvalidOperation; }
    DataError GetLastHeldString(ZStringValue&) const override { return DataError::InvalidOperation; }
    DataError GetLastHeldData(ZDataValue&) const override { return DataError::InvalidOperation; }
    DataError GetIndependentAtIndex(uint32_t, ZDataValue&) const override
    {
        return DataError::InvalidOperation;
    }
    DataError GetIndependentAtIndices(uint32_t, uint32_t&, QVector<ZDataValue>&) const override
    {
        return DataError::InvalidOperation;
    }
    // The largest uint32_t stands for no match, as in FakeColumnAdapter's search.
    uint32_t FindIndependentIndex(const ZDataValue&, bool, bool) const override { return 0xFFFFFFFFu; }
    uint32_t FindIndependentValue(const ZDataValue&) const override { return 0xFFFFFFFFu; }
    DataError GetRawIndependentAtIndex(uint32_t, ZDataValue&) const override
    {
        return DataError::InvalidOperation;
    }
};
