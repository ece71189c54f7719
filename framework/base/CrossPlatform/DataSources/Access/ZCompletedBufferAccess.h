#pragma once

#include "DataSources/Access/ZDataSetReadAccess.h"

// The view of a data set's completed buffer: the samples of the collection
// finished last while a new one refills the live segment (limited to the
// replay position during a replay). Counts and value reads come from the
// buffer; the searches and text reads are the live ones.
class ZCompletedBufferAccess : public ZDataSetReadAccess
{
public:
    static constexpr int Kind = 1;

    using ZDataSetReadAccess::ZDataSetReadAccess;

    uint32_t GetDataCount() const override;
    ZData::DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override;
    // A count of 0 asks for nothing: the vector is emptied and the answer is 0.
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override;
    // ValueNotFound and index 0xFFFFFFFF when x is not in the buffer.
    ZData::DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const override;
    ZData::DataError GetLastData(ZDataValue& value) const override;
    ZData::DataError GetIndependentAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                             QVector<ZDataValue>& values) const override;
    int GetAccessKind() const override { return Kind; }
};
