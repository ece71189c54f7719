/*
 * Abstract read interface for counts, samples and independent values, addressed by index, by block
 * of indexes or by an independent value. Results come back through reference parameters beside a
 * DataError, so check the error before using them, and expect the block reads to be able to change
 * count.
 */
#pragma once

#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"

#include <QVector>
#include <cstdint>

namespace ZData {

// Reads that see every sample, also those a replay hides.
class IFullReplayDataReadAccess
{
public:
    virtual ~IFullReplayDataReadAccess() = default;

    virtual uint32_t GetFullDataCount() const = 0;
    virtual DataError GetFullDataAtIndex(uint32_t index, ZDataValue& value) const = 0;
    virtual DataError GetFullDataAtIndices(uint32_t first, uint32_t& count,
                                           QVector<ZDataValue>& values) const = 0;
    virtual DataError GetFullDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const = 0;
    virtual DataError GetFullIndependentAtIndex(uint32_t index, ZDataValue& value) const = 0;
    virtual DataError GetFullIndependentAtIndices(uint32_t first, uint32_t& count,
                                                  QVector<ZDataValue>& values) const = 0;
};

} // namespace ZData
