#pragma once

#include "DataStore/Values/ZDataValue.h"

#include <cmath>
#include <cstdint>

// How near two x values must be to count as the same place when interpolation
// compares them.
inline constexpr double kInterpolationTolerance = 1e-9;

// The value helpers of interpolation: each computes one value at x from the
// two neighbouring samples (x0, y0) and (x1, y1) with ZDataValue arithmetic,
// so an empty or imaginary operand gives an empty or not-a-number result.
// Interpolation types: 1 linear, 2 next value, 3 previous value, 4 nearest
// value; 0 is invalid. Safe on any thread.

namespace InterpolationDetail {

inline constexpr uint32_t kInterpolatedBit = 0x100;

// InterpolateLinear's road through the value arithmetic, for operands that
// are not all plain real numbers.
ZDataValue InterpolateLinearByValues(const ZDataValue& x, const ZDataValue& x0, const ZDataValue& x1,
                                     const ZDataValue& y0, const ZDataValue& y1);

} // namespace InterpolationDetail

// y0 + (x - x0) * ((y1 - y0) / (x1 - x0)), marked interpolated (0x100); of
// the other attribute bits only 0x200, 0x400, 0x800 and 0x20000 stay.
// Plain real numbers, the common case, take the same steps in doubles here,
// where the caller's loop can see them: no bit to carry, a real result, the
// very bits the value arithmetic gives.
inline ZDataValue InterpolateLinear(const ZDataValue& x, const ZDataValue& x0, const ZDataValue& x1,
                                    const ZDataValue& y0, const ZDataValue& y1)
{
    const uint32_t plain = ZDataValue::Real;
    const uint32_t different = (x.GetFlags() ^ plain) | (x0.GetFlags() ^ plain) | (x1.GetFlags() ^ plain) |
                               (y0.GetFlags() ^ plain) | (y1.GetFlags() ^ plain);
    if (different != 0)
        return InterpolationDetail::InterpolateLinearByValues(x, x0, x1, y0, y1);
    const double slope = (y1.GetRawValue() - y0.GetRawValue()) / (x1.GetRawValue() - x0.GetRawValue());
    const double scaled = (x.GetRawValue() - x0.GetRawValue()) * slope;
    return ZDataValue::FromRaw(plain | InterpolationDetail::kInterpolatedBit, scaled + y0.GetRawValue());
}
// A copy of y1.
ZDataValue TakeNextValue(const ZDataValue& x, const ZDataValue& x0, const ZDataValue& x1,
                         const ZDataValue& y0, const ZDataValue& y1);
// A copy of y0.
ZDataValue TakePreviousValue(const ZDataValue& x, const ZDataValue& x0, const ZDataValue& x1,
                             const ZDataValue& y0, const ZDataValue& y1);
// y0 when x is not farther from x0 than from x1 (1e-9 tolerance), else y1.
ZDataValue TakeNearestValue(const ZDataValue& x, const ZDataValue& x0, const ZDataValue& x1,
                            const ZDataValue& y0, const ZDataValue& y1);
// The helper of the type; an empty value for an unknown type.
ZDataValue InterpolateByType(uint32_t type, const ZDataValue& x, const ZDataValue& x0, const ZDataValue& x1,
                             const ZDataValue& y0, const ZDataValue& y1);
// A sample (or a requested x) that interpolation may use: a real or other
// non-empty, non-imaginary state, no bit at or above 0x10000000, not
// excluded, not NaN.
inline bool IsInterpolationValueValid(const ZDataValue& value)
{
    if (value.IsEmpty() || value.IsImaginary())
        return false;
    if ((value.GetFlags() & 0xF0000000u) != 0 || value.HasAttributes(0x20000))
        return false;
    return !std::isnan(value.GetRawValue());
}
