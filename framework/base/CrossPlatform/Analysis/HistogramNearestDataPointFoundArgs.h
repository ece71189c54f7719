#pragma once

#include "Analysis/NearestDataPointFoundArgs.h"

// The answer of one scan over a histogram's bars: the nearest anchor, and
// whether it is the middle of a stacked bar's own segment (whose bin count
// the answer reports) rather than a bar's top.
class HistogramNearestDataPointFoundArgs : public NearestDataPointFoundArgs
{
public:
    bool IsSegmentMiddle = false;
};
