/*
 * Builds the list of start entries that both the constructor and the reset use, and reads entries
 * from lists of any length by checking the position first.
 */
#include "Analysis/ZDataStatsResult.h"

#include <limits>

ZDataStatsResult::ZDataStatsResult() : statistics(FreshList()) {}

ZDataStatsList ZDataStatsResult::FreshList()
{
    ZDataStatsList list;
    list.reserve(PositionCount);
    for (int i = 0; i < PositionCount; ++i) {
        double start = 0.0;
        // A first value such as 5 is below the Min start and above the Max start, so plain
        // comparisons replace both.
        if (i == Min)
            start = std::numeric_limits<double>::max();
        else if (i == Max)
            start = -std::numeric_limits<double>::max();
        ZPhysicalQuantity entry(start, ZData::UnitType(0));
        entry.SetValid(false);
        list.append(entry);
    }
    return list;
}

void ZDataStatsResult::ResetList(ZDataStatsList& list)
{
    list = FreshList();
}

ZPhysicalQuantity ZDataStatsResult::Entry(const ZDataStatsList& list, int position)
{
    if (position < 0 || position >= list.size()) {
        ZPhysicalQuantity none;
        none.SetValid(false);
        return none;
    }
    return list.at(position);
}

bool ZDataStatsResult::IsEntryValid(const ZDataStatsList& list, int position)
{
    return position >= 0 && position < list.size() && list.at(position).IsValid();
}
