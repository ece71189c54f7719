#pragma once

class ZTwoDimensionDataRenderAggregator;

// The plot-level collector that a render set's renderer aggregator registers
// with. Registering creates the owner's record for the aggregator and makes
// it the aggregator's user (SetUser).
class ITwoDimensionDataRenderAggregatorOwner
{
public:
    virtual ~ITwoDimensionDataRenderAggregatorOwner() = default;
    virtual void RegisterRendererAggregator(ZTwoDimensionDataRenderAggregator* aggregator) = 0;
    virtual void UnregisterRendererAggregator(ZTwoDimensionDataRenderAggregator* aggregator) = 0;
};
