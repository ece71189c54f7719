#pragma once

#include <QString>
#include <cstdint>

namespace ZData {

// A unit code: -1 no unit, 0 unitless, group x 256 + index a unit of a group,
// 0x8000-0x80FF special codes (0x8000 the user-defined unit).
using UnitType = int32_t;

constexpr UnitType NoUnit = -1;
constexpr UnitType Unitless = 0;
constexpr UnitType UserDefinedUnit = 0x8000;

// The English name of a unit for diagnostic texts: "None" for -1 and
// "***Bad value***" for a code without a name.
QString UnitTypeToString(UnitType code);

} // namespace ZData
