#pragma once

#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Values/ZDataValue.h"

#include <cstdint>
#include <limits>

// The values the data-store tests name most: the index of no sample, a
// sample's provisional and excluded bits, and a quiet NaN.
namespace storagetest {

constexpr uint32_t kNone = IDataStorage::NoIndex;
constexpr uint32_t kProvisional = ZDataValue::ProvisionalBit;
constexpr uint32_t kExcluded = ZDataValue::ExcludedBit;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace storagetest
