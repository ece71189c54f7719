#pragma once

#include "DataStore/Values/SamplingRate.h"
#include "Foundation/Events/ZEventArgs.h"

namespace ExperimentControls {

// The range of rates that every ready sensor supports changed: its slowest and
// its fastest rate.
class ZCommonSamplingRateRangeEventArgs : public ZEventArgs
{
public:
    ZCommonSamplingRateRangeEventArgs(const SamplingRate& slowest, const SamplingRate& fastest)
        : m_slowest(slowest), m_fastest(fastest)
    {
    }

    const SamplingRate& GetSlowestRate() const { return m_slowest; }
    const SamplingRate& GetFastestRate() const { return m_fastest; }

private:
    SamplingRate m_slowest;
    SamplingRate m_fastest;
};

} // namespace ExperimentControls
