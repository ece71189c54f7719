#pragma once

#include "DataSources/Access/ZDataSetReadAccess.h"

// The view of every sample of a data set, whatever part a replay hides.
class ZFullReplayDataAccess : public ZDataSetReadAccess
{
public:
    static constexpr int Kind = 2;

    using ZDataSetReadAccess::ZDataSetReadAccess;

    uint32_t GetDataCount() const override;
    ZData::DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override;
    ZData::DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const override;
    // The value at the full count - 1; InvalidIndex for an empty data set.
    ZData::DataError GetLastData(ZDataValue& value) const override;
    ZData::DataError GetIndependentAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                             QVector<ZDataValue>& values) const override;
    uint32_t FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const override;
    uint32_t FindIndependentValue(const ZDataValue& x) const override;
    int GetAccessKind() const override { return Kind; }
};
