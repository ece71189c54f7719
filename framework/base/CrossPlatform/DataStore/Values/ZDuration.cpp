/*
 * Converts lengths of time through a table of unit pairs and compares two lengths by bringing
 * copies of both to unit 256.
 */
#include "DataStore/Values/ZDuration.h"

#include "DataStore/Values/UnitConversionTable.h"
#include "Foundation/Numerics/NumericUtilities.h"

#include <cfloat>

namespace {

using ZData::UnitConversionEntry;

// Each pair has 256 on one side, so 257 to 259 takes two calls: 1500 becomes 1.5, then 0.025.
const UnitConversionEntry kDurationConversions[] = {
    {256, 256, [](double x) { return x; }},
    {256, 257, [](double x) { return x * 1000.0; }},
    {256, 258, [](double x) { return x * 1000000.0; }},
    {256, 259, [](double x) { return x * (1.0 / 60.0); }},
    {256, 260, [](double x) { return x * (1.0 / 3600.0); }},
    {257, 256, [](double x) { return x * 0.001; }},
    {258, 256, [](double x) { return x * 0.000001; }},
    {259, 256, [](double x) { return x * 60.0; }},
    {260, 256, [](double x) { return x * 3600.0; }},
};

double InSeconds(const ZDuration& duration)
{
    // ConvertTo changes the object it is called on, so a copy keeps the caller's length intact.
    ZDuration copy(duration);
    copy.ConvertTo(256);
    return copy.ToDouble();
}

} // namespace

bool ZDuration::ConvertTo(ZData::UnitType unit)
{
    return ZData::ConvertThroughTable(kDurationConversions, *this, unit);
}

bool ZDuration::IsSameLength(const ZDuration& other) const
{
    return CompareDoubles(InSeconds(*this), InSeconds(other), DBL_EPSILON) == 0;
}
