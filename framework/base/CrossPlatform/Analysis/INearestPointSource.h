#pragma once

#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"

#include <QVector>

// What the nearest-point search reads of a two-dimensional bundle. Both
// operations are called from the search's worker thread while the GUI thread
// may change the data: implementations read through their inputs' locks and
// keep their point count atomic.
class INearestPointSource
{
public:
    virtual ~INearestPointSource() = default;

    // The number of points; -1 when there are no data.
    virtual int GetAlignedCount() const = 0;
    // Up to count points from start into x and y; count becomes the number
    // delivered.
    virtual ZData::DataError ReadPointRange(int start, int& count, QVector<ZDataValue>& x,
                                            QVector<ZDataValue>& y) const = 0;
};
