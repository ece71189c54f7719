/*
 * Compares and classifies doubles and counts the decimals a value needs, keeping no state between
 * calls.
 */
#include "Foundation/NumericUtilities.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace {

const double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

} // namespace

int CompareDoubles(double a, double b, double tolerance)
{
    // Equality is tested first because the difference of two equal infinities is not a number,
    // which lies below no tolerance.
    if (a == b || std::fabs(b - a) < tolerance)
        return 0;
    return a < b ? -1 : 1;
}

bool IsNearInteger(double value, double tolerance)
{
    if (!std::isfinite(value))
        return false;
    return std::fabs(value - std::floor(value)) < tolerance ||
           std::fabs(std::ceil(value) - value) < tolerance;
}

bool IsNaN(double value)
{
    return std::isnan(value);
}

bool IsNotFinite(double value)
{
    return !std::isfinite(value);
}

bool ClassifyDouble(double value)
{
    return std::isfinite(value) && value != DBL_MAX && value != -DBL_MAX;
}

int CountSignificantDecimals(double value)
{
    const double v = std::fabs(value);
    // Sixteen or more integer digits leave no room for decimals (and would not
    // fit the 64-bit integer below).
    if (!std::isfinite(v) || v >= 1e15)
        return 0;
    std::int64_t n = static_cast<std::int64_t>(v);
    const double fraction = v - static_cast<double>(n);
    // Fifteen digits are shared out: each integer digit takes one away from the decimals. For
    // 1.25, p drops to 14, m becomes 25000000000000, and dropping its twelve zeros leaves p at 2.
    int p = 15;
    while (n != 0 && p >= 0) {
        n /= 10;
        --p;
    }
    if (p < 0)
        return 0;
    // Adding 0.5 before the cast rounds to the nearest unit instead of cutting off.
    std::int64_t m = static_cast<std::int64_t>(fraction * kPowersOfTen[p] + 0.5);
    while (p >= 0) {
        if (m % 10 != 0)
            return p;
        m /= 10;
        --p;
    }
    return 0;
}
