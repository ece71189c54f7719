#include "Foundation/Numerics/NumericUtilities.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>

int CompareDoubles(double a, double b, double tolerance)
{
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
    // At most 15 decimal places count; a value that rounds to 0 there needs none.
    const int kMaxDecimals = 15;
    if (!std::isfinite(value) || std::fabs(value) < 0.5e-15)
        return 0;
    // The value rounded to 15 significant digits, as d.dddddddddddddde±x; the
    // digits are read from the text, because splitting off the fraction in
    // binary (123.456 - 123) adds digits that the value never had.
    char text[40];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof(text), std::fabs(value), std::chars_format::scientific, 14);
    const char* exponentMark = std::find(text, written.ptr, 'e');
    if (written.ec != std::errc() || exponentMark == written.ptr)
        return 0;
    int exponent = 0;
    std::from_chars(exponentMark + 1 + (exponentMark[1] == '+' ? 1 : 0), written.ptr, exponent);
    // Significant digits left once trailing zeros are dropped.
    const char* last = exponentMark - 1;
    while (last > text && (*last == '0' || *last == '.'))
        --last;
    const int digits = int(
        std::count_if(static_cast<const char*>(text), last + 1, [](char c) { return c >= '0' && c <= '9'; }));
    return std::clamp(digits - 1 - exponent, 0, kMaxDecimals);
}
