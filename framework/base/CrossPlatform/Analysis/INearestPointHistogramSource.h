#pragma once

#include "Analysis/INearestPointSource.h"

// What the nearest-point search reads of a histogram: the anchor points of
// its bars (GetAlignedCount answers the number of bins) and the bins' raw
// counts. Called from the search's worker thread: implementations answer
// from data the GUI thread does not change under them.
class INearestPointHistogramSource : public INearestPointSource
{
public:
    // Bin modes.
    static constexpr int StackedBins = 2;

    ~INearestPointHistogramSource() override = default;

    // Up to count anchors from the bin start: the middles of the bars (of
    // their own segments when stacked), or with tops the bars' tops; count
    // becomes the number delivered.
    virtual ZData::DataError ReadAnchorPoints(uint32_t start, int& count, QVector<ZDataValue>& x,
                                              QVector<ZDataValue>& y, bool tops) const = 0;
    // The raw count of a bin; InvalidIndex outside the bins.
    virtual ZData::DataError GetBinCount(int index, ZDataValue& count) const = 0;
    virtual int GetBinMode() const = 0;
    virtual bool GetShowBarTops() const = 0;
};
