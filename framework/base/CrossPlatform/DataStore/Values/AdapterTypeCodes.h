#pragma once

#include <cstdint>

namespace ZData {

// The adapter type codes of the four preview adapters (1013 to 1016), which
// the chains of live inputs carry while data are previewed.
constexpr bool IsPreviewAdapterType(int32_t adapterType)
{
    return adapterType >= 1013 && adapterType <= 1016;
}

} // namespace ZData
