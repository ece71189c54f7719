#pragma once

#include "DataStore/Values/ZDataValue.h"

#include <cstdint>

// How near two x values must be to count as the same place when interpolation
// compares them.
inline constexpr double kInterpolationTolerance = 1e-9;

// The value helpers of interpolation: each computes one value at x from the
// two neighbouring samples (x0, y0) and (x1, y1) with ZDataValue arithmetic,
// so an empty or imaginary operand gives an empty or not-a-number result.
// Interpolation types: 1 linear, 2 next value, 3 previous value, 4 nearest
// value; 0 is invalid. Safe on any thread.

// y0 + (x - x0) * ((y1 - y0) / (x1 - x0)), marked interpolated (0x100); of
// the other attribute bits only 0x200, 0x400, 0x800 and 0x20000 stay.
ZDataValue InterpolateLinear(const ZDataValue& x, const ZDataValue& x0, const ZDataValue& x1,
                             const ZDataValue& y0, const ZDataValue& y1);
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
bool IsInterpolationValueValid(const ZDataValue& value);
