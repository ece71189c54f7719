/*
 * Converts sampling rates between time and frequency units and compares them by period. ConvertTo
 * looks up the exact pair of units in kRateConversions and applies that entry's function.
 * InSeconds and InHertz work on a converted copy, and ComparePeriod brings both sides to seconds
 * through InSeconds, so a period and a frequency can be compared directly.
 */
#include "DataStore/Values/SamplingRate.h"

#include "DataStore/Values/UnitConversionTable.h"

#include <algorithm>
#include <cmath>

namespace {

using ZData::UnitConversionEntry;

// The conversions a sampling rate knows, as (from, to, function of x).
const UnitConversionEntry kRateConversions[] = {
    {256, 256, [](double x) { return x; }},
    {256, 257, [](double x) { return x * 1000.0; }},
    {256, 258, [](double x) { return x * 1000000.0; }},
    {256, 259, [](double x) { return x * (1.0 / 60.0); }},
    {256, 260, [](double x) { return x * (1.0 / 3600.0); }},
    {256, 261, [](double x) { return x / 86400.0; }},
    {256, 7936, [](double x) { return 1.0 / x; }},
    {256, 7937, [](double x) { return 1.0 / (x * 1000.0); }},
    {256, 7938, [](double x) { return 1.0 / (x * 1000000.0); }},
    {256, 7939, [](double x) { return 1.0 / (x * 1000000000.0); }},
    {257, 256, [](double x) { return x * 0.001; }},
    {257, 7936, [](double x) { return 1.0 / (x * 0.001); }},
    {258, 256, [](double x) { return x * 0.000001; }},
    {258, 7936, [](double x) { return 1000000.0 / x; }},
    {259, 256, [](double x) { return x * 60.0; }},
    {260, 256, [](double x) { return x * 3600.0; }},
    {261, 256, [](double x) { return x * 60.0 * 60.0 * 24.0; }},
    {7936, 7936, [](double x) { return x; }},
    {7936, 256, [](double x) { return 1.0 / x; }},
    {7936, 258, [](double x) { return 1000000.0 / x; }},
    {7936, 7937, [](double x) { return x * 0.001; }},
    {7936, 7938, [](double x) { return x * 0.000001; }},
    {7936, 7939, [](double x) { return x * 0.000000001; }},
    {7937, 256, [](double x) { return 1.0 / (x * 1000.0); }},
    {7937, 7936, [](double x) { return x * 1000.0; }},
    {7938, 256, [](double x) { return 1.0 / (x * 1000000.0); }},
    {7938, 7936, [](double x) { return x * 1000000.0; }},
    {7939, 256, [](double x) { return 1.0 / (x * 1000000000.0); }},
    {7939, 7936, [](double x) { return x * 1000000000.0; }},
};

// ConvertTo changes nothing when it fails, so its result needs no check: the copy then still holds
// the original value and unit.
SamplingRate Converted(const ZPhysicalQuantity& quantity, ZData::UnitType unit)
{
    SamplingRate rate(quantity);
    rate.ConvertTo(unit);
    return rate;
}

} // namespace

const SamplingRate& SamplingRate::Undefined()
{
    static const SamplingRate undefined(0.0, ZData::NoUnit);
    return undefined;
}

// Only 256 and 7936 have an entry to themselves, so converting 257 to 257 returns false. A value
// of 50 in unit 7936 becomes 1 / 50 = 0.02 in unit 256.
bool SamplingRate::ConvertTo(ZData::UnitType unit)
{
    return ZData::ConvertThroughTable(kRateConversions, *this, unit);
}

SamplingRate SamplingRate::InSeconds(const ZPhysicalQuantity& quantity)
{
    return Converted(quantity, 256);
}

SamplingRate SamplingRate::InHertz(const ZPhysicalQuantity& quantity)
{
    return Converted(quantity, 7936);
}

int SamplingRate::ComparePeriod(const SamplingRate& other) const
{
    const double mine = InSeconds(*this).ToDouble();
    const double theirs = InSeconds(other).ToDouble();
    // Must come first: two equal infinities would otherwise reach the ordering below and give -1.
    if (mine == theirs)
        return 0;
    // Gives 1 whichever side is NaN, so swapping the operands does not flip the sign. Do not use
    // this as a sort order where NaN can occur.
    if (std::isnan(mine) || std::isnan(theirs))
        return 1;
    // An infinite scale would make the tolerance infinite too, and any finite period would count
    // as equal to an infinite one.
    if (std::isinf(mine) || std::isinf(theirs))
        return mine > theirs ? 1 : -1;
    // A saved 0.0333333 against 1/30 differs by about 3.3e-8, within the allowed 3.3e-7, and gives
    // 0. For 0.02 against 0.025 the difference of 0.005 is far above 2.5e-7 and gives -1.
    const double scale = std::max(std::fabs(mine), std::fabs(theirs));
    if (std::fabs(mine - theirs) <= PeriodTolerance * scale)
        return 0;
    return mine > theirs ? 1 : -1;
}

QString SamplingRate::ToString() const
{
    return ZPhysicalQuantity::ToString();
}

QString SamplingRate::DebugText() const
{
    // Six significant digits, so 1/30 shows as 0.0333333; the unit appears as its numeric code.
    return QStringLiteral("{Value: %1, UnitType: %2}")
        .arg(QString::number(ToDouble(), 'g', 6))
        .arg(GetUnit());
}
