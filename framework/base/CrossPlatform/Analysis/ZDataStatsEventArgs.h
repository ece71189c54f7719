/*
 * Wraps one statistics result as event arguments, held by value, so handlers read or change this
 * record's own copy and not the result it was built from.
 */
#pragma once

#include "Analysis/ZDataStatsResult.h"
#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

// The record of a column's StatsCalculated event.
class ZDataStatsEventArgs : public ZEventArgs
{
public:
    ZDataStatsEventArgs() = default;
    explicit ZDataStatsEventArgs(const ZDataStatsResult& result) : m_result(result) {}

    const ZDataStatsResult& GetResult() const { return m_result; }
    ZDataStatsResult& GetResult() { return m_result; }

private:
    ZDataStatsResult m_result;
};

} // namespace ZData
