#pragma once

// A double split into a decimal mantissa and exponent, with the facts the
// number formatter needs about it (sign, zero band, overflow, NaN).
struct ZDecomposedNumber
{
    // Magnitude scaled into [1, 10); 0 for zero and for magnitudes below 1e-307.
    double mantissa = 0.0;
    // Decimal exponent, -307 to 308.
    int exponent = 0;
    bool negative = false;
    // Inside the zero limits, or zero, or below 1e-307 in magnitude.
    bool zeroLimited = false;
    // Infinite, or 1e308 or more in magnitude.
    bool overflow = false;
    bool notANumber = false;
    // The significant decimal digits of the magnitude ('1' to '9' first) in the
    // shortest form that reads back to the same double; none for zero. The
    // formatter rounds and writes these, so its texts carry no binary noise.
    char digits[17] = {};
    int digitCount = 0;
};
