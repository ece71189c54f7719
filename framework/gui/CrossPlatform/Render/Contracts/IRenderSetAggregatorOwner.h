#pragma once

#include "DataStore/Values/ZPhysicalQuantity.h"

#include <QList>

class ZRenderSetAggregator;
class ZTwoDimensionDataRender;

namespace ZData {
class ZFindNearestPointEventArgs;
}

// Receives the plot-wide answers of the render-set aggregator: the nearest
// point over all render sets (renderer null when none answered) and the
// combined extents (entry 0 minimum, entry 1 maximum) with the requester code.
class IRenderSetAggregatorOwner
{
public:
    virtual ~IRenderSetAggregatorOwner() = default;
    virtual void OnNearestPointFound(ZRenderSetAggregator* aggregator, ZTwoDimensionDataRender* renderer,
                                     const ZData::ZFindNearestPointEventArgs& answer, int distance) = 0;
    virtual void OnDataRangesFound(ZRenderSetAggregator* aggregator,
                                   const QList<ZPhysicalQuantity>& independent,
                                   const QList<ZPhysicalQuantity>& dependent, bool complete,
                                   int requesterCode) = 0;
};
