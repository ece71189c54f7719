/*
 * Pins down how the numeric helpers answer at their edges: tolerances, NaN, infinities, huge
 * magnitudes and the fifteenth decimal place. Each test walks a local table of inputs and expected
 * answers. The checks are EXPECT, so a failing row is reported with its input and the later rows
 * still run.
 */
#include "Foundation/Numerics/NumericUtilities.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(CompareDoubles, AnswersByToleranceAndOrder)
{
    struct Case
    {
        double a, b, tolerance;
        // A NaN on either side gives 1, so swapping the arguments does not flip the sign there.
        // 1.0 against 1.0 + 1e-9 expects -1 because the sum rounds to a double about 1.00000008e-9
        // away, just over the tolerance. Equal infinities give 0 although their difference is NaN.
        int expected;
    } cases[] = {
        {1.0, 1.0 + 1e-10, 1e-9, 0}, {1.0, 2.0, 1e-9, -1},  {2.0, 1.0, 1e-9, 1},
        {1.0, 1.0, 0.0, 0},          {-5.0, -5.0, 0.0, 0},  {1.0, 1.0 + 1e-9, 1e-9, -1},
        {1e300, -1e300, 1.0, 1},     {kNaN, 1.0, 1e-9, 1},  {1.0, kNaN, 1e-9, 1},
        {kNaN, kNaN, 1e-9, 1},       {kInf, kInf, 1e-9, 0}, {-kInf, kInf, 1e-9, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareDoubles(c.a, c.b, c.tolerance), c.expected)
            << c.a << " vs " << c.b << " tol " << c.tolerance;
}

TEST(IsNearInteger, MeasuresToFloorAndCeilingAtAnyMagnitude)
{
    struct Case
    {
        double value, tolerance;
        bool expected;
    } cases[] = {
        {2.9999, 0.001, true},
        {2.5, 0.1, false},
        {-0.0001, 0.001, true},
        {3.0, 1e-12, true},
        {-2.9999, 0.001, true},
        {1e12 + 0.3, 0.1, false},
        {1e12 + 0.95, 0.1, true},
        // Beyond the 32-bit range: a cast there would wrap and miss.
        {3e9 + 0.5, 0.1, false},
        {-3e9 - 0.001, 0.01, true},
        {kNaN, 1.0, false},
        {kInf, 1.0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNearInteger(c.value, c.tolerance), c.expected) << std::to_string(c.value);
}

TEST(ValueTests, ClassifyNaNAndInfinities)
{
    struct Case
    {
        double value;
        // usable is stricter than finite: DBL_MAX and -DBL_MAX are finite yet expected to be
        // rejected, while DBL_MIN, the smallest positive normal value, passes.
        bool nan, notFinite, usable;
    } cases[] = {
        {1.0, false, false, true},       {0.0, false, false, true},     {DBL_MAX, false, false, false},
        {-DBL_MAX, false, false, false}, {kNaN, true, true, false},     {kInf, false, true, false},
        {-kInf, false, true, false},     {DBL_MIN, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNaN(c.value), c.nan) << c.value;
        EXPECT_EQ(IsNotFinite(c.value), c.notFinite) << c.value;
        EXPECT_EQ(ClassifyDouble(c.value), c.usable) << c.value;
    }
}

TEST(CountSignificantDecimals, CountsPlacesWithinFifteenDigits)
{
    struct Case
    {
        double value;
        // The tiny rows fit rounding to fifteen places: 4e-16 vanishes and gives 0, 6e-16 becomes
        // 1e-15 and gives 15.
        int expected;
    } cases[] = {
        {1.25, 2},
        {3.0, 0},
        {0.001, 3},
        {2.5, 1},
        {-1.25, 2},
        {0.0, 0},
        {0.1, 1},
        {123.456, 3},
        {1234567890.5, 1},
        {1e15, 0},
        {1e300, 0},
        {9.3e18, 0},
        {kNaN, 0},
        {kInf, 0},
        {0.333333333333333, 15},
        {100.0, 0},
        {1.0 / 3.0, 15},
        // Splitting off the fraction in binary would add spurious digits here.
        {123.456, 3},
        {1000.1, 1},
        {4e-16, 0},
        {6e-16, 15},
        {1.5e-14, 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountSignificantDecimals(c.value), c.expected) << std::to_string(c.value);
}

} // namespace
