#pragma once

// Tolerant comparisons of doubles and tests for usable values. Safe on any thread.

// 0 when a and b are equal or differ by less than the tolerance; otherwise -1
// when a < b, else 1 (also for not-a-number inputs).
int CompareDoubles(double a, double b, double tolerance);

// True when the value lies strictly closer than the tolerance to the integer
// below or above it. Works for any magnitude; false for NaN and infinities.
bool IsNearInteger(double value, double tolerance);

bool IsNaN(double value);

// True for an infinite or not-a-number value.
bool IsNotFinite(double value);

// True for a finite value that is neither the largest double nor its negative
// (those two serve as "no value" markers in stored data).
bool ClassifyDouble(double value);

// Decimal places needed to write the value with at most 15 significant
// digits, trailing zeros dropped, and at most 15 places: 1.25 gives 2, 3
// gives 0, 123.456 gives 3.
int CountSignificantDecimals(double value);
