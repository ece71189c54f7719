#pragma once

// Values the experiment control tests share: the unit codes of seconds,
// hertz and kilohertz, a quiet NaN, and the id of a numbered run.

#include "DataStore/RunParameters/ZNumberedObjectID.h"
#include "DataStore/Values/ZUnitType.h"

#include <QString>
#include <limits>

inline constexpr ZData::UnitType S = 256;
inline constexpr ZData::UnitType Hz = 7936;
inline constexpr ZData::UnitType KHz = 7937;
inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

inline Namespaces::ZNumberedObjectID RunNo(int number)
{
    return Namespaces::ZNumberedObjectID(QStringLiteral("Run"), number);
}
