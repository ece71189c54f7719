#pragma once

#include "DataStore/Values/ZPhysicalQuantity.h"

#include <QList>

class ZTwoDimensionDataRender;

namespace ZData {
class ZFindNearestPointEventArgs;
}

// Receives a renderer aggregator's combined answers: the nearest point over
// the set's shown renderers (renderer null when none answered) and the data
// ranges (entry 0 the minimum, entry 1 the maximum) with the requester code
// of the request.
class ITwoDimensionDataRenderAggregatorUser
{
public:
    virtual ~ITwoDimensionDataRenderAggregatorUser() = default;
    virtual void OnNearestPointFound(ZTwoDimensionDataRender* renderer,
                                     const ZData::ZFindNearestPointEventArgs& answer, int distance) = 0;
    virtual void OnDataRangesFound(const QList<ZPhysicalQuantity>& independent,
                                   const QList<ZPhysicalQuantity>& dependent, int requesterCode) = 0;
};
