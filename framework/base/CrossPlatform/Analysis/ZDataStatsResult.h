#pragma once

#include "DataStore/Values/ZPhysicalQuantity.h"

#include <QList>
#include <QUuid>
#include <QVector>

// The nine statistics of one column, at fixed positions. Values, not
// pointers: a copy of the list is a deep copy (implicitly shared by Qt).
using ZDataStatsList = QList<ZPhysicalQuantity>;

// What a statistics pass (or a spectrum, histogram or fit bundle) announces:
// the list with its completeness and progress, and the input's marks.
class ZDataStatsResult
{
public:
    enum Position
    {
        Min = 0,
        Max = 1,
        Mean = 2,
        StdDev = 3,
        Count = 4,
        Mode = 5,
        Area = 6,
        Reserved = 7,
        ExaminedCount = 8,
        PositionCount = 9
    };

    ZDataStatsResult();

    // Nine entries with their start values (Min the largest double, Max its
    // negative, the rest 0), every valid flag clear, unit 0.
    static ZDataStatsList FreshList();
    // Sets every entry of the list back to its start value, not valid. A list
    // of any other length becomes a fresh list.
    static void ResetList(ZDataStatsList& list);
    // The entry at position, valid or not; a default quantity for a short list.
    static ZPhysicalQuantity Entry(const ZDataStatsList& list, int position);
    static bool IsEntryValid(const ZDataStatsList& list, int position);

    bool complete = false;
    // The input's data set is still being filled (live), and the second
    // state: the bundle's own collection is running (copied from the input).
    bool live1 = false;
    bool live2 = false;
    bool hasSelections = false;
    int progress = 0;
    int inputIndex = 0;
    QUuid dataSetId;
    QVector<double> values;
    ZDataStatsList statistics;
};
