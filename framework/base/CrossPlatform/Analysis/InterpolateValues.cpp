/*
 * Computes a value at x from two neighbouring samples, with the method chosen by a numeric type
 * code. Linear requests first enter the inline function in the header, which comes here only when
 * an operand's flags differ from a plain real number.
 */
#include "Analysis/InterpolateValues.h"

#include "Foundation/Numerics/NumericUtilities.h"

#include <cmath>

namespace {

constexpr uint32_t kKeptBits = 0x200 | 0x400 | 0x800 | 0x20000;

} // namespace

ZDataValue InterpolationDetail::InterpolateLinearByValues(const ZDataValue& x, const ZDataValue& x0,
                                                         const ZDataValue& x1, const ZDataValue& y0,
                                                         const ZDataValue& y1)
{
    // The slope is formed before scaling, in the same order as the inline path, so that rounding
    // matches. Samples (0, 5) and (10, 25) at x = 3 give slope 2 and result 11.
    ZDataValue slope = y1;
    slope -= y0;
    ZDataValue run = x1;
    run -= x0;
    slope /= run;
    ZDataValue result = x;
    result -= x0;
    result *= slope;
    result += y0;
    // SetFlags receives the state again together with the kept bits, so the result stays empty or
    // imaginary if the arithmetic made it so.
    const uint32_t state = result.GetState();
    const uint32_t attributes = result.GetAttributes() & kKeptBits;
    result.SetFlags(state | attributes | InterpolationDetail::kInterpolatedBit);
    return result;
}

ZDataValue TakeNextValue(const ZDataValue&, const ZDataValue&, const ZDataValue&, const ZDataValue&,
                         const ZDataValue& y1)
{
    return y1;
}

ZDataValue TakePreviousValue(const ZDataValue&, const ZDataValue&, const ZDataValue&, const ZDataValue& y0,
                             const ZDataValue&)
{
    return y0;
}

ZDataValue TakeNearestValue(const ZDataValue& x, const ZDataValue& x0, const ZDataValue& x1,
                            const ZDataValue& y0, const ZDataValue& y1)
{
    const double before = x.ToDouble() - x0.ToDouble();
    const double after = x1.ToDouble() - x.ToDouble();
    // A tie goes to the earlier sample: x = 2 between 1 and 3 returns y0.
    return CompareDoubles(before, after, kInterpolationTolerance) <= 0 ? y0 : y1;
}

ZDataValue InterpolateByType(uint32_t type, const ZDataValue& x, const ZDataValue& x0, const ZDataValue& x1,
                             const ZDataValue& y0, const ZDataValue& y1)
{
    switch (type) {
    case 1:
        return InterpolateLinear(x, x0, x1, y0, y1);
    case 2:
        return TakeNextValue(x, x0, x1, y0, y1);
    case 3:
        return TakePreviousValue(x, x0, x1, y0, y1);
    case 4:
        return TakeNearestValue(x, x0, x1, y0, y1);
    default:
        return ZDataValue();
    }
}
