/*
 * Computes built-in functions for single values: a numeric id selects the formula, and the result
 * takes over the attributes of its operands. IsUnary and IsBinary tell a caller how many operands
 * an id takes; Unary and Binary then switch on those same ids and give an empty value for an id
 * they do not know. Apart from Random, which draws on Qt's global generator, the results depend on
 * the arguments alone.
 */
#include "Calculator/Evaluation/CalcMathFunctions.h"

#include <QRandomGenerator>
#include <cmath>
#include <limits>

namespace CalcMathFunctions {

namespace {

// Factorials above this overflow a double.
constexpr double kLargestFactorial = 170.0;

ZDataValue Real(const ZDataValue& from, double value)
{
    return ZDataValue(from.GetAttributes(), value);
}

ZDataValue Truth(bool value, const ZDataValue& a, const ZDataValue& b)
{
    return ZDataValue(ZDataValue::CombinedAttributes(a, b), value ? 1.0 : 0.0);
}

ZDataValue Factorial(const ZDataValue& x)
{
    if (!x.IsRealNumber())
        return x;
    // Rounds to the nearest whole number first: 4.6 gives 5 and so 120, while 170.5 becomes 171
    // and gives infinity without entering the loop.
    const double n = std::trunc(x.GetRawValue() + 0.5);
    if (n <= 1.0)
        return Real(x, 1.0);
    if (n > kLargestFactorial)
        return Real(x, std::numeric_limits<double>::infinity());
    double product = 1.0;
    for (double k = 2.0; k <= n; k += 1.0)
        product *= k;
    return Real(x, product);
}

} // namespace

// CalcBlockNodes::ChildrenOf adds an argument only for ids accepted here or in IsBinary, besides
// 62, so a new case in Unary needs its id here too.
bool IsUnary(qint32 id)
{
    return (id >= 11 && id <= 18) || (id >= 20 && id <= 26) || id == 28 || id == 60 || id == 61 || id == 63;
}

bool IsBinary(qint32 id)
{
    return (id >= 0 && id <= 10) || id == 19 || (id >= 29 && id <= 33) || id == 54;
}

ZDataValue Unary(qint32 id, const ZDataValue& x, bool degrees)
{
    // These three ids come before the check for a real number because they handle other operands
    // themselves; after it they would give an empty value.
    if (id == 26)
        return Factorial(x);
    if (id == 61)
        return x;
    if (id == 63)
        return -x;
    if (!x.IsRealNumber())
        return ZDataValue();
    const double v = x.GetRawValue();
    switch (id) {
    case 11:
        return Real(x, std::sin(degrees ? v * kRadiansPerDegree : v));
    case 12:
        return Real(x, std::cos(degrees ? v * kRadiansPerDegree : v));
    case 13:
        return Real(x, std::tan(degrees ? v * kRadiansPerDegree : v));
    case 14:
        return Real(x, std::asin(v) / (degrees ? kRadiansPerDegree : 1.0));
    case 15:
        return Real(x, std::acos(v) / (degrees ? kRadiansPerDegree : 1.0));
    case 16:
        return Real(x, std::atan(v) / (degrees ? kRadiansPerDegree : 1.0));
    case 17:
        return Real(x, std::exp(v));
    case 18:
        return Real(x, std::pow(10.0, v));
    case 20:
        return Real(x, 1.0 / v);
    case 21:
        return Real(x, std::fabs(v));
    case 22:
        return Real(x, v * v);
    case 23:
        // Only negative values give an empty value; zero goes on to std::log and gives minus
        // infinity.
        return v < 0.0 ? ZDataValue() : Real(x, std::log(v));
    case 24:
        return Real(x, std::log10(v));
    case 25:
        return ZDataValue::Sqrt(x);
    case 28:
    case 60:
        // One test serves two opposite functions: for 0, id 28 gives 1 and id 60 gives 0; for 5 it
        // is the other way round.
        return Real(x, (v == 0.0) == (id == 28) ? 1.0 : 0.0);
    default:
        return ZDataValue();
    }
}

double Power(double x, double y)
{
    if (y == 2.0)
        return x * x;
    if (y == 3.0) {
        // x * x * x rounds twice and misses the nearest double in about one
        // case of four. The square's rounding error is exact by fma, and so
        // is the product's: their sum corrects the last bit.
        const double square = x * x;
        const double squareError = std::fma(x, x, -square);
        const double cube = square * x;
        // The correction would turn an infinite cube into NaN and lose the sign of a negative
        // zero.
        if (!std::isfinite(cube) || cube == 0.0)
            return cube;
        // The two small errors are summed before they meet the cube, so that they are not rounded
        // away one by one.
        return cube + (std::fma(square, x, -cube) + squareError * x);
    }
    return std::pow(x, y);
}

ZDataValue Binary(qint32 id, const ZDataValue& a, const ZDataValue& b)
{
    switch (id) {
    case 0:
        return a + b;
    case 1:
        return a - b;
    case 2:
        return a * b;
    case 3:
        return a / b;
    default:
        break;
    }
    // The four arithmetic ids have already returned, leaving operands that are not real to the
    // operators of ZDataValue.
    if (!a.IsRealNumber() || !b.IsRealNumber())
        return ZDataValue();
    const double x = a.GetRawValue();
    const double y = b.GetRawValue();
    switch (id) {
    case 4:
        return ZDataValue::Less(a, b);
    case 5:
        return ZDataValue::Greater(a, b);
    case 6:
        return ZDataValue::LessEqual(a, b);
    case 7:
        return ZDataValue::GreaterEqual(a, b);
    case 8:
        return ZDataValue::EqualTo(a, b);
    case 9:
        return ZDataValue::NotEqualTo(a, b);
    case 10:
    case 19:
        return ZDataValue(ZDataValue::CombinedAttributes(a, b), Power(x, y));
    case 29:
        return Truth(x != 0.0 && y != 0.0, a, b);
    case 30:
        return Truth(x != 0.0 || y != 0.0, a, b);
    case 31:
        // Compares truth, not numbers: 2 and -1 both count as true, so the result is 0.
        return Truth((x != 0.0) != (y != 0.0), a, b);
    case 32:
        return Truth(!(x != 0.0 && y != 0.0), a, b);
    case 33:
        return Truth(!(x != 0.0 || y != 0.0), a, b);
    case 54:
        // The remainder takes the sign of x: -7 and 3 give -1.
        return ZDataValue(ZDataValue::CombinedAttributes(a, b), std::fmod(x, y));
    default:
        return ZDataValue();
    }
}

ZDataValue Random()
{
    return ZDataValue(QRandomGenerator::global()->generateDouble());
}

} // namespace CalcMathFunctions
