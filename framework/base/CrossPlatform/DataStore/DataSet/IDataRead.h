#pragma once

#include "DataStore/DataSet/ZDataChangedEventArgs.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZStringValue.h"
#include "Foundation/Events/ZEvent.h"

#include <QVector>
#include <cstdint>

namespace ZData {

class IDataInfo;

// Reads of one column of samples. Counts and reads are limited to the visible
// samples while a replay hides the later ones. Safe to call from any thread:
// implementations serialise reads against changes themselves.
class IDataRead
{
public:
    virtual ~IDataRead() = default;

    virtual IDataInfo* GetDataInfo() = 0;
    virtual uint32_t GetDataCount() const = 0;
    // Samples without the provisional mark.
    virtual uint32_t GetAcceptedDataCount() const = 0;
    virtual void GetDataCounts(uint32_t& count, uint32_t& accepted) const = 0;
    virtual DataError GetStringAtIndex(uint32_t index, ZStringValue& value) const = 0;
    virtual DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const = 0;
    virtual DataError GetStringsAtIndex(uint32_t first, uint32_t& count,
                                        QVector<ZStringValue>& values) const = 0;
    // Reads up to count values from first; count becomes the number delivered.
    virtual DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                       QVector<ZDataValue>& values) const = 0;
    // GetDataAtIndices split into values and flags words, for a reader
    // that computes with doubles: every flags word read is written, plain
    // true when each is exactly ZDataValue::Real, count becomes the number
    // read and error the read's outcome. False, reading nothing, where the
    // column cannot hand its samples over split (adapters that compute
    // them, read caches); the caller then reads through GetDataAtIndices.
    virtual bool ReadPlainValues(uint32_t first, uint32_t& count, double* values, uint32_t* flags,
                                 bool& plain, DataError& error) const
    {
        (void)first;
        (void)count;
        (void)values;
        (void)flags;
        (void)error;
        plain = false;
        return false;
    }
    virtual DataError GetStringAtValue(const ZDataValue& x, uint32_t& index, ZStringValue& value) const = 0;
    // The dependent value whose independent value is x, and its index.
    virtual DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const = 0;
    virtual DataError GetLastString(ZStringValue& value) const = 0;
    virtual DataError GetLastData(ZDataValue& value) const = 0;
    virtual DataError GetLastHeldString(ZStringValue& value) const = 0;
    // The newest value, or the held preview value when the newest is accepted.
    virtual DataError GetLastHeldData(ZDataValue& value) const = 0;
    virtual DataError GetIndependentAtIndex(uint32_t index, ZDataValue& value) const = 0;
    virtual DataError GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                              QVector<ZDataValue>& values) const = 0;
    // The index of x among ascending independent values; 0xFFFFFFFF for none.
    virtual uint32_t FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const = 0;
    virtual uint32_t FindIndependentValue(const ZDataValue& x) const = 0;
    // The independent value without the stream offset (time columns only).
    virtual DataError GetRawIndependentAtIndex(uint32_t index, ZDataValue& value) const = 0;
    // The column's value at the independent value x where the column stands
    // for a function of it (a model's calculated column); a column of stored
    // samples answers InvalidOperation, as this default does.
    virtual DataError EvaluateAt(const ZDataValue& x, ZDataValue& value) const
    {
        (void)x;
        value.Clear();
        return DataError::InvalidOperation;
    }

    // Raised after every change of samples, with no lock held.
    ZEvent<IDataRead&, ZDataChangedEventArgs&> DataChanged;
    // A collection of samples into the column started and ended. Readers
    // that stand for a column (the adapters of a chain) raise them; a data
    // set raises its own collection events instead.
    ZEvent<IDataRead&> DataCollectionStarted;
    ZEvent<IDataRead&> DataCollectionEnded;
};

} // namespace ZData
