#pragma once

#include "DataStore/Values/ZDataToken.h"

#include <vector>

namespace ZData {

// One column (and sample slot) that manual sampling writes. Two targets are
// equal when their source EUIDs and sample indexes are equal.
struct ZManualSamplingTarget
{
    ZDataToken token;
    int sampleIndex = -1;

    bool operator==(const ZManualSamplingTarget& other) const
    {
        return token.GetEUID() == other.token.GetEUID() && sampleIndex == other.sampleIndex;
    }
    bool operator!=(const ZManualSamplingTarget& other) const { return !(*this == other); }
};

using ZManualSamplingTargets = std::vector<ZManualSamplingTarget>;

} // namespace ZData
