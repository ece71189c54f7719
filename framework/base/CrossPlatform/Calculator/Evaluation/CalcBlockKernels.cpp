#include "Calculator/Evaluation/CalcBlockKernels.h"

#include "Calculator/Evaluation/CalcMathFunctions.h"
#include "Calculator/Evaluation/CalcNodeOperations.h"
#include "Calculator/Tree/CalcNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace CalcBlockKernels {

namespace {

using namespace CalcNodeType;
using CalcNodeOperations::kKeptFlags;

constexpr uint32_t kReal = ZDataValue::Real;

// A view's value and flags at row i as a sample value.
template <typename View> ZDataValue At(const View& view, int i)
{
    return ZDataValue::FromRaw(view.F(i), view.V(i));
}

template <typename F>
CALC_INLINE void Map1(const double* a, double aValue, double* __restrict out, int count, F f)
{
    if (a) {
        for (int i = 0; i < count; ++i)
            out[i] = f(a[i]);
    } else {
        const double value = f(aValue);
        std::fill(out, out + count, value);
    }
}

template <typename F>
CALC_INLINE void Map2(const double* a, double aValue, const double* b, double bValue, double* __restrict out,
                      int count, F f)
{
    if (a && b) {
        for (int i = 0; i < count; ++i)
            out[i] = f(a[i], b[i]);
    } else if (a) {
        for (int i = 0; i < count; ++i)
            out[i] = f(a[i], bValue);
    } else if (b) {
        for (int i = 0; i < count; ++i)
            out[i] = f(aValue, b[i]);
    } else {
        const double value = f(aValue, bValue);
        std::fill(out, out + count, value);
    }
}

// The values of f over a's rows where none is NaN, in the same loop as the
// test for NaN (on the bits, as AnyNaN); false when one is, the rows then
// written but not to be used.
template <typename F>
CALC_INLINE bool MapIfNoNaN(const double* a, double aValue, double* __restrict out, int count, F f)
{
    if (a == nullptr) {
        if (std::isnan(aValue))
            return false;
        std::fill(out, out + count, f(aValue));
        return true;
    }
    quint64 carried = 0;
    for (int i = 0; i < count; ++i) {
        quint64 bits;
        std::memcpy(&bits, a + i, sizeof(bits));
        carried |= (bits & 0x7FFFFFFFFFFFFFFFull) + 0x000FFFFFFFFFFFFFull;
        out[i] = f(a[i]);
    }
    return (carried >> 63) == 0;
}

// MapIfNoNaN for a function defined for every value whose rows are taken
// one by one where a value has its sign bit set (every negative value, and
// -0): false also then, the sign looked for in the same loop.
template <typename F>
CALC_INLINE bool MapIfNoNaNNorSign(const double* a, double aValue, double* __restrict out, int count, F f)
{
    if (a == nullptr) {
        if (std::isnan(aValue) || std::signbit(aValue))
            return false;
        std::fill(out, out + count, f(aValue));
        return true;
    }
    quint64 carried = 0;
    quint64 signs = 0;
    for (int i = 0; i < count; ++i) {
        quint64 bits;
        std::memcpy(&bits, a + i, sizeof(bits));
        carried |= (bits & 0x7FFFFFFFFFFFFFFFull) + 0x000FFFFFFFFFFFFFull;
        signs |= bits;
        out[i] = f(a[i]);
    }
    return ((carried | signs) >> 63) == 0;
}

// Whether a NaN is among the values. On the bits, so that the loop runs over
// several values at once: the magnitude of a NaN lies above that of infinity,
// and adding the largest mantissa carries it into the top bit.
CALC_INLINE bool AnyNaN(const double* values, double value, int count)
{
    if (values == nullptr)
        return std::isnan(value);
    quint64 carried = 0;
    for (int i = 0; i < count; ++i) {
        quint64 bits;
        std::memcpy(&bits, values + i, sizeof(bits));
        carried |= (bits & 0x7FFFFFFFFFFFFFFFull) + 0x000FFFFFFFFFFFFFull;
    }
    return (carried >> 63) != 0;
}

// Whether a value has its sign bit set: every negative value, and -0 (which
// the callers then take as negative, computing those rows one by one).
CALC_INLINE bool AnySignBit(const double* values, double value, int count)
{
    if (values == nullptr)
        return std::signbit(value);
    quint64 signs = 0;
    for (int i = 0; i < count; ++i) {
        quint64 bits;
        std::memcpy(&bits, values + i, sizeof(bits));
        signs |= bits;
    }
    return (signs >> 63) != 0;
}

CALC_INLINE int Compared(double a, double b)
{
    if (a == b || std::fabs(b - a) < ZDataValue::Tolerance)
        return 0;
    return a < b ? -1 : 1;
}

// Writes row values computed one by one and answers whether all are plain.
template <typename F> bool EachRow(double* values, uint32_t* flags, int count, F compute)
{
    uint32_t other = 0;
    for (int i = 0; i < count; ++i) {
        const ZDataValue value = compute(i);
        values[i] = value.GetRawValue();
        flags[i] = value.GetFlags();
        other |= flags[i] ^ kReal;
    }
    return other == 0;
}

// A value of the kept flags (missing rows keep their mark).
ZDataValue Kept(const ZDataValue& value)
{
    return ZDataValue::FromRaw(value.GetFlags() & kKeptFlags, value.GetRawValue());
}

const ZDataValue kMissingValue = ZDataValue::FromRaw(ZDataValue::Empty | kMissing, 0.0);

} // namespace

namespace {

// Plain real operands: the arithmetic on the doubles; a comparison or power
// over them unless a NaN makes the value empty. False when the rows must be
// computed one by one.
CALC_WIDE_LOOPS bool PlainOperator(qint32 type, const View& a, const View& b, const Output& out, int count)
{
    {
        switch (type) {
        case Add:
            Map2(a.values, a.value, b.values, b.value, out.values, count,
                 [](double x, double y) { return x + y; });
            return true;
        case Subtract:
            Map2(a.values, a.value, b.values, b.value, out.values, count,
                 [](double x, double y) { return x - y; });
            return true;
        case Multiply:
        case ImplicitMultiply:
            Map2(a.values, a.value, b.values, b.value, out.values, count,
                 [](double x, double y) { return x * y; });
            return true;
        case Divide:
            Map2(a.values, a.value, b.values, b.value, out.values, count,
                 [](double x, double y) { return x / y; });
            return true;
        default:
            break;
        }
        if (!AnyNaN(a.values, a.value, count) && !AnyNaN(b.values, b.value, count)) {
            const auto truth = [](bool holds) { return holds ? 1.0 : 0.0; };
            switch (type) {
            case Power:
            case SuperscriptPower:
                // A square over the rows multiplies in the loop itself.
                if (b.values == nullptr && b.value == 2.0)
                    Map1(a.values, a.value, out.values, count, [](double x) { return x * x; });
                else
                    Map2(a.values, a.value, b.values, b.value, out.values, count,
                         [](double x, double y) { return CalcMathFunctions::Power(x, y); });
                return true;
            case Greater:
                Map2(a.values, a.value, b.values, b.value, out.values, count,
                     [&](double x, double y) { return truth(Compared(x, y) > 0); });
                return true;
            case Less:
                Map2(a.values, a.value, b.values, b.value, out.values, count,
                     [&](double x, double y) { return truth(Compared(x, y) < 0); });
                return true;
            case NotEqual:
                Map2(a.values, a.value, b.values, b.value, out.values, count,
                     [&](double x, double y) { return truth(Compared(x, y) != 0); });
                return true;
            case Equal:
                Map2(a.values, a.value, b.values, b.value, out.values, count,
                     [&](double x, double y) { return truth(Compared(x, y) == 0); });
                return true;
            case GreaterEqual:
                Map2(a.values, a.value, b.values, b.value, out.values, count,
                     [&](double x, double y) { return truth(Compared(x, y) >= 0); });
                return true;
            case LessEqual:
                Map2(a.values, a.value, b.values, b.value, out.values, count,
                     [&](double x, double y) { return truth(Compared(x, y) <= 0); });
                return true;
            default:
                break;
            }
        }
    }
    return false;
}

CALC_WIDE_LOOPS void PlainPrefix(qint32 type, const View& a, const Output& out, int count)
{
    if (type == UnaryMinus)
        Map1(a.values, a.value, out.values, count, [](double x) { return -x; });
    else
        Map1(a.values, a.value, out.values, count, [](double x) { return std::fabs(x); });
}

} // namespace

namespace {

// f over a's and b's rows and a third array's: one loop per shape of a and b.
template <typename F>
CALC_INLINE void Map3(const View& a, const View& b, const double* c, double* __restrict out, int count, F f)
{
    if (a.values && b.values) {
        for (int i = 0; i < count; ++i)
            out[i] = f(a.values[i], b.values[i], c[i]);
    } else if (a.values) {
        for (int i = 0; i < count; ++i)
            out[i] = f(a.values[i], b.value, c[i]);
    } else if (b.values) {
        for (int i = 0; i < count; ++i)
            out[i] = f(a.value, b.values[i], c[i]);
    } else {
        for (int i = 0; i < count; ++i)
            out[i] = f(a.value, b.value, c[i]);
    }
}

// The operator f, then the operator g with the step's other side.
template <typename F, typename G>
CALC_INLINE bool Second(const View& a, const View& b, const Step& step, double* out, int count, F f, G g)
{
    const double c = step.constant;
    if (step.values) {
        if (step.otherFirst)
            Map3(a, b, step.values, out, count,
                 [f, g](double x, double y, double z) { return g(z, f(x, y)); });
        else
            Map3(a, b, step.values, out, count,
                 [f, g](double x, double y, double z) { return g(f(x, y), z); });
    } else if (step.otherFirst) {
        Map2(a.values, a.value, b.values, b.value, out, count,
             [f, g, c](double x, double y) { return g(c, f(x, y)); });
    } else {
        Map2(a.values, a.value, b.values, b.value, out, count,
             [f, g, c](double x, double y) { return g(f(x, y), c); });
    }
    return true;
}

// The operator f, then the step, over the rows.
template <typename F>
CALC_INLINE bool OperatorThenStep(const View& a, const View& b, const Step& step, double* out, int count, F f)
{
    const auto map = [&](auto g) { Map2(a.values, a.value, b.values, b.value, out, count, g); };
    switch (step.then) {
    case Then::Negate:
        map([f](double x, double y) { return -f(x, y); });
        return true;
    case Then::Absolute:
        map([f](double x, double y) { return std::fabs(f(x, y)); });
        return true;
    case Then::AbsoluteCall: {
        // The operator's values, tested for NaN as AnyNaN tests them.
        quint64 carried = 0;
        map([f, &carried](double x, double y) {
            const double v = f(x, y);
            quint64 bits;
            std::memcpy(&bits, &v, sizeof(bits));
            carried |= (bits & 0x7FFFFFFFFFFFFFFFull) + 0x000FFFFFFFFFFFFFull;
            return std::fabs(v);
        });
        return (carried >> 63) == 0;
    }
    case Then::Add:
        return Second(a, b, step, out, count, f, [](double p, double q) { return p + q; });
    case Then::Subtract:
        return Second(a, b, step, out, count, f, [](double p, double q) { return p - q; });
    case Then::Multiply:
        return Second(a, b, step, out, count, f, [](double p, double q) { return p * q; });
    case Then::Divide:
        return Second(a, b, step, out, count, f, [](double p, double q) { return p / q; });
    }
    return false;
}

} // namespace

CALC_WIDE_LOOPS bool OperatorThen(qint32 type, const View& a, const View& b, const Step& step, double* out,
                                  int count)
{
    switch (type) {
    case Add:
        return OperatorThenStep(a, b, step, out, count, [](double x, double y) { return x + y; });
    case Subtract:
        return OperatorThenStep(a, b, step, out, count, [](double x, double y) { return x - y; });
    case Multiply:
    case ImplicitMultiply:
        return OperatorThenStep(a, b, step, out, count, [](double x, double y) { return x * y; });
    case Divide:
        return OperatorThenStep(a, b, step, out, count, [](double x, double y) { return x / y; });
    default:
        return false;
    }
}

CALC_WIDE_LOOPS bool AllReal(const uint32_t* flags, int count)
{
    uint32_t other = 0;
    for (int i = 0; i < count; ++i)
        other |= flags[i] ^ kReal;
    return other == 0;
}

CALC_WIDE_LOOPS void RowNumbers(double* out, int firstRow, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = double(firstRow + i) + 1.0;
}

CALC_WIDE_LOOPS void RunningMeans(const double* in, double* __restrict out, int count, double& sum,
                                  double& counted)
{
    // Four quotients at a time: IEEE division rounds each lane as a single
    // division rounds it.
    typedef double Lanes __attribute__((vector_size(4 * sizeof(double))));
    double s = sum;
    double c = counted;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const double s0 = s + in[i];
        const double s1 = s0 + in[i + 1];
        const double s2 = s1 + in[i + 2];
        const double s3 = s2 + in[i + 3];
        const Lanes sums = {s0, s1, s2, s3};
        const Lanes counts = {c + 1.0, c + 2.0, c + 3.0, c + 4.0};
        const Lanes means = sums / counts;
        std::memcpy(out + i, &means, sizeof(means));
        s = s3;
        c += 4.0;
    }
    for (; i < count; ++i) {
        s += in[i];
        c += 1.0;
        out[i] = s / c;
    }
    sum = s;
    counted = c;
}

bool Operator(qint32 type, const View& a, const View& b, const Output& out, int count)
{
    if (a.plain && b.plain && PlainOperator(type, a, b, out, count))
        return true;
    return EachRow(out.values, out.flags, count, [&](int i) {
        if ((a.F(i) | b.F(i)) & kMissing)
            return kMissingValue;
        return Kept(CalcNodeOperations::Operator(type, At(a, i), At(b, i)));
    });
}

bool Prefix(qint32 type, const View& a, const Output& out, int count)
{
    if (a.plain) {
        PlainPrefix(type, a, out, count);
        return true;
    }
    return EachRow(out.values, out.flags, count, [&](int i) {
        if (a.F(i) & kMissing)
            return kMissingValue;
        return Kept(CalcNodeOperations::Prefix(type, At(a, i)));
    });
}

namespace {

// Real numbers: the functions' own formulas on the doubles, where they give
// real values, unless a NaN is among them. False when the rows must be
// computed one by one.
CALC_WIDE_LOOPS bool PlainCallOne(qint32 id, bool degrees, const View& a, const Output& out, int count)
{
    {
        const double toRadians = degrees ? CalcMathFunctions::kRadiansPerDegree : 1.0;
        switch (id) {
        case 11:
            if (MapIfNoNaN(a.values, a.value, out.values, count, [=](double v) {
                    return std::sin(degrees ? v * CalcMathFunctions::kRadiansPerDegree : v);
                }))
                return true;
            break;
        case 12:
            if (MapIfNoNaN(a.values, a.value, out.values, count, [=](double v) {
                    return std::cos(degrees ? v * CalcMathFunctions::kRadiansPerDegree : v);
                }))
                return true;
            break;
        case 13:
            if (MapIfNoNaN(a.values, a.value, out.values, count, [=](double v) {
                    return std::tan(degrees ? v * CalcMathFunctions::kRadiansPerDegree : v);
                }))
                return true;
            break;
        case 14:
            if (MapIfNoNaN(a.values, a.value, out.values, count,
                           [=](double v) { return std::asin(v) / toRadians; }))
                return true;
            break;
        case 15:
            if (MapIfNoNaN(a.values, a.value, out.values, count,
                           [=](double v) { return std::acos(v) / toRadians; }))
                return true;
            break;
        case 16:
            if (MapIfNoNaN(a.values, a.value, out.values, count,
                           [=](double v) { return std::atan(v) / toRadians; }))
                return true;
            break;
        case 17:
            if (MapIfNoNaN(a.values, a.value, out.values, count, [](double v) { return std::exp(v); }))
                return true;
            break;
        case 18:
            if (MapIfNoNaN(a.values, a.value, out.values, count, [](double v) { return std::pow(10.0, v); }))
                return true;
            break;
        case 20:
            if (MapIfNoNaN(a.values, a.value, out.values, count, [](double v) { return 1.0 / v; }))
                return true;
            break;
        case 21:
            if (MapIfNoNaN(a.values, a.value, out.values, count, [](double v) { return std::fabs(v); }))
                return true;
            break;
        case 22:
            if (MapIfNoNaN(a.values, a.value, out.values, count, [](double v) { return v * v; }))
                return true;
            break;
        case 24:
            if (MapIfNoNaN(a.values, a.value, out.values, count, [](double v) { return std::log10(v); }))
                return true;
            break;
        case 28:
            if (MapIfNoNaN(a.values, a.value, out.values, count,
                           [](double v) { return v == 0.0 ? 1.0 : 0.0; }))
                return true;
            break;
        case 60:
            if (MapIfNoNaN(a.values, a.value, out.values, count,
                           [](double v) { return v == 0.0 ? 0.0 : 1.0; }))
                return true;
            break;
        case 23:
            // Negative values are not handed to log at all (the C library
            // would flag them); those blocks go row by row.
            if (!AnySignBit(a.values, a.value, count)) {
                if (MapIfNoNaN(a.values, a.value, out.values, count, [](double v) { return std::log(v); }))
                    return true;
                break;
            }
            break;
        case 25:
            if (MapIfNoNaNNorSign(a.values, a.value, out.values, count,
                                  [](double v) { return std::sqrt(std::fabs(v)); }))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace

bool CallOne(qint32 id, bool degrees, bool switchArgument, const View& a, const Output& out, int count)
{
    if (a.plain && PlainCallOne(id, degrees, a, out, count))
        return true;
    return EachRow(out.values, out.flags, count, [&](int i) {
        if (a.F(i) & kMissing)
            return kMissingValue;
        return Kept(CalcNodeOperations::CallWithOne(id, At(a, i), degrees, switchArgument));
    });
}

bool CallTwo(qint32 id, bool hasSecond, const View& a, const View& b, const Output& out, int count)
{
    return EachRow(out.values, out.flags, count, [&](int i) {
        if ((a.F(i) | b.F(i)) & kMissing)
            return kMissingValue;
        return Kept(CalcNodeOperations::CallWithTwo(id, At(a, i), At(b, i), hasSecond));
    });
}

bool Pair(const View& a, const View& b, const Output& out, int count)
{
    // The second value, missing where either is.
    Map1(b.values, b.value, out.values, count, [](double v) { return v; });
    if (a.plain && b.plain)
        return true;
    uint32_t other = 0;
    for (int i = 0; i < count; ++i) {
        out.flags[i] = b.F(i) | (a.F(i) & kMissing);
        other |= out.flags[i] ^ kReal;
    }
    return other == 0;
}

bool Select(bool withElse, const View& condition, const View& then, const View& otherwise, quint8* taken,
            const Output& out, int count)
{
    // A missing or false condition is the value itself (if-then); otherwise
    // the side the condition takes.
    return EachRow(out.values, out.flags, count, [&](int i) {
        const ZDataValue value = At(condition, i);
        taken[i] = 0;
        if (value.GetFlags() & kMissing)
            return value;
        const bool isFalse = CalcNodeOperations::IsFalseCondition(value);
        if (!withElse && isFalse)
            return value;
        taken[i] = isFalse ? 2 : 1;
        return isFalse ? At(otherwise, i) : At(then, i);
    });
}

} // namespace CalcBlockKernels
