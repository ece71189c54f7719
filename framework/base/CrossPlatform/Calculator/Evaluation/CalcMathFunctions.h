#pragma once

// The operators and built-in functions of the language on sample values, by
// function id. Functions of real arguments compute nothing (an empty value)
// when an argument is not a real number; comparisons answer 1 or 0 with the
// values' absolute tolerance of 1e-9.

#include "DataStore/Values/ZDataValue.h"

#include <QtGlobal>

namespace CalcMathFunctions {

// The factor from degrees to radians.
constexpr double kRadiansPerDegree = 0.017453292519943295;

// Functions of one argument (ids 11-18, 20-26, 28, 60, 61, 63); `degrees` is
// the angle mode of the trigonometric functions. Other ids give an empty value.
ZDataValue Unary(qint32 id, const ZDataValue& x, bool degrees);
// Operators and functions of two arguments (ids 0-10, 19, 29-33, 54). Other
// ids give an empty value.
ZDataValue Binary(qint32 id, const ZDataValue& a, const ZDataValue& b);
// x to the power y. Squares and cubes are multiplied out: a square is
// x * x (the value pow gives), a cube the exactly rounded product (pow's
// value, or a closer one where pow is off by its last bit).
double Power(double x, double y);
// random(): uniform in [0, 1).
ZDataValue Random();
// Whether the id is computed by Unary or Binary.
bool IsUnary(qint32 id);
bool IsBinary(qint32 id);

} // namespace CalcMathFunctions
