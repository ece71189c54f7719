#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/ZDataValue.h"

#include <QVector>

#include <cstdint>

namespace ZData {

// What the selection thread reads of a column: its values by index and in
// blocks, its token and the type code of its data source. Columns that a
// two-column selection scans implement it (or are wrapped by a small adapter).
// Called on the selection thread's worker: implementations must be safe for
// reads from another thread while their owner appends or edits.
class ISelectionColumnReader
{
public:
    virtual ~ISelectionColumnReader() = default;

    // Number of values that can be read.
    virtual uint32_t GetDataCount() const = 0;
    // Reads up to `count` values starting at `first` into `values`; `count`
    // becomes the number read. Non-zero (a ZData::DataError code) on failure.
    virtual int GetDataAtIndices(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) const = 0;
    // GetDataAtIndices into caller memory: `destination` has room for `count`
    // values; `count` becomes the number written. This default reads through
    // GetDataAtIndices; columns that can copy straight into the destination
    // override it.
    virtual int ReadDataInto(uint32_t first, uint32_t& count, ZDataValue* destination) const;
    // One value; non-zero on failure.
    virtual int GetDataAtIndex(uint32_t index, ZDataValue& value) const = 0;
    // The token of the column and the type code of its data source.
    virtual ZDataToken GetColumnToken() const = 0;
    virtual int32_t GetSourceType() const = 0;
};

} // namespace ZData
