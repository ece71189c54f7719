/*
 * Implements the arithmetic, functions, comparisons and storage forms of a sample value.
 * Operations look at the state byte first, then compute on the raw doubles and carry the operands'
 * attribute bits into the result. The Pow, Fmod and most one-operand functions go through shared
 * templates that settle empty and imaginary operands, and the comparison operators share one
 * decision table whose answers the calculator forms wrap as 1.0 or 0.0. The record functions copy
 * the packed 12 bytes as they are, and the XML functions keep the same flags word and double as
 * text.
 */
#include "DataStore/Values/ZDataValue.h"

#include "DataStore/Values/ZStringValue.h"
#include "Foundation/Numbers/ZNumberText.h"
#include "Foundation/Numerics/NumericUtilities.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDomElement>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Flags 0 with the quiet NaN: the answer of operations on imaginary operands.
ZDataValue EmptyNaN()
{
    // FromRaw is needed because the constructor taking flags and a double forces the state to
    // real. The result tests as empty, yet its raw double is NaN rather than 0.0.
    return ZDataValue::FromRaw(ZDataValue::Empty, kNaN);
}

// The shared decision table of the comparisons. `bothEmpty`, `mixedKind`,
// `oneEmpty` and `notReal` are the answers of the columns checked in that
// order; `ordered` answers from the tolerant comparison of two real numbers.
template <typename Ordered>
bool Compare(const ZDataValue& a, const ZDataValue& b, bool bothEmpty, bool mixedKind, bool oneEmpty,
             bool notReal, Ordered ordered)
{
    // The order of the tests decides the answer. An empty and an imaginary operand differ in kind
    // and stop at the second test, so `oneEmpty` is reached just for an empty operand beside one
    // that is neither empty nor imaginary.
    if (a.IsEmpty() && b.IsEmpty())
        return bothEmpty;
    if (a.IsImaginary() != b.IsImaginary())
        return mixedKind;
    if (a.IsEmpty() || b.IsEmpty())
        return oneEmpty;
    // Catches NaN, two imaginary operands and values carrying a bit of NonRealMask, none of which
    // may reach the numeric comparison.
    if (!a.IsRealNumber() || !b.IsRealNumber())
        return notReal;
    return ordered(CompareDoubles(a.GetRawValue(), b.GetRawValue(), ZDataValue::Tolerance));
}

ZDataValue Truth(bool value, const ZDataValue& a, const ZDataValue& b)
{
    // The result is real even when both operands are empty. Operands with attributes 0x200 and
    // 0x10000 give a result with flags 0x10201.
    return ZDataValue(ZDataValue::CombinedAttributes(a, b), value ? 1.0 : 0.0);
}

// Pow and Fmod share their handling of empty and imaginary operands.
template <typename F> ZDataValue TwoValueFunction(const ZDataValue& a, const ZDataValue& b, F f)
{
    // Emptiness is tested first, so an empty operand beside an imaginary one gives the plain empty
    // value with 0.0, not the NaN one.
    if (a.IsEmpty() || b.IsEmpty())
        return ZDataValue();
    if (a.IsImaginary() || b.IsImaginary())
        return EmptyNaN();
    return ZDataValue(ZDataValue::CombinedAttributes(a, b), f(a.GetRawValue(), b.GetRawValue()));
}

template <typename F> ZDataValue OneValueFunction(const ZDataValue& x, F f)
{
    if (x.IsEmpty())
        return ZDataValue();
    if (x.IsImaginary())
        return EmptyNaN();
    // The state becomes real even if f returns NaN or an infinity; IsRealNumber then rejects the
    // NaN but accepts the infinity.
    return ZDataValue(x.GetAttributes(), f(x.GetRawValue()));
}

template <typename F> ZDataValue LogicalPair(const ZDataValue& a, const ZDataValue& b, F f)
{
    // Unlike the comparisons, a logical operation on an empty operand answers empty instead of
    // 0.0.
    if (a.IsEmpty() || b.IsEmpty())
        return ZDataValue();
    if (a.IsImaginary() || b.IsImaginary())
        return EmptyNaN();
    // A NaN compares unequal to 0.0, so it counts as true.
    return Truth(f(a.GetRawValue() != 0.0, b.GetRawValue() != 0.0), a, b);
}

} // namespace

ZDataValue::ZDataValue(const ZStringValue& text)
{
    // The early returns leave the member defaults in place, flags Empty and value 0.0, so the
    // text's attribute bits are dropped as well.
    if (text.GetState() == Empty)
        return;
    const ParsedNumber parsed = ParseNumberInCurrentLanguage(text.Text());
    // A text beyond the range of a double (read as an infinity) is no sample value.
    if (parsed.error || !std::isfinite(parsed.value))
        return;
    m_flags = text.GetAttributes() | Real;
    m_value = parsed.value;
}

ZDataValue ZDataValue::MakeImaginary(double magnitude, uint32_t attributes)
{
    // Any state given in the low byte is cleared before Imaginary is set: attributes 0x201 give
    // flags 0x203.
    return FromRaw((attributes & AttributeMask) | Imaginary, magnitude);
}

double ZDataValue::ToDouble() const
{
    // Emptiness is not reported here. A cleared value gives 0.0, so a caller that must tell it
    // from a real zero has to ask IsEmpty.
    return IsImaginary() ? kNaN : m_value;
}

bool ZDataValue::IsRealNumber() const
{
    const double value = m_value;
    return !std::isnan(value) && !IsEmpty() && !IsImaginary() && (m_flags & NonRealMask) == 0;
}

namespace {

// The compound operations with a value operand share one rule: applied when
// both are non-empty and of the same kind; an empty operand empties the target;
// anything else leaves it unchanged.
void Compound(ZDataValue& target, const ZDataValue& operand, ZDataValueDetail::Op op)
{
    // Operands of different kinds leave the target as it was, whereas the binary operators answer
    // empty for them. So a += b and a = a + b differ when just one of the two is imaginary.
    if (!target.IsEmpty() && !operand.IsEmpty() && target.IsImaginary() == operand.IsImaginary()) {
        const bool imaginary = target.IsImaginary();
        // The new value and flags are complete before the target is assigned, so the target and
        // the operand may be the same object, as in a *= a.
        double value = ZDataValueDetail::Apply(op, target.GetRawValue(), operand.GetRawValue());
        uint32_t flags = target.GetFlags() | operand.GetAttributes();
        // Since i times i is -1, 2i times 3i gives the real number -6.
        if (imaginary && op == ZDataValueDetail::Op::Multiply) {
            value = -value;
            flags = (flags & ZDataValue::AttributeMask) | ZDataValue::Real;
        } else if (imaginary && op == ZDataValueDetail::Op::Divide) {
            // The imaginary units cancel without a change of sign: 6i divided by 3i is the real
            // number 2.
            flags = (flags & ZDataValue::AttributeMask) | ZDataValue::Real;
        }
        target = ZDataValue::FromRaw(flags, value);
    } else if (operand.IsEmpty()) {
        // Clearing also removes the target's attribute bits.
        target.Clear();
    }
}

void CompoundDouble(ZDataValue& target, double operand, ZDataValueDetail::Op op)
{
    // An imaginary target stays unchanged here: 2i *= 3.0 leaves 2i, while the binary 2i * 3.0
    // answers empty.
    if (target.IsEmpty() || target.IsImaginary())
        return;
    target =
        ZDataValue::FromRaw(target.GetFlags(), ZDataValueDetail::Apply(op, target.GetRawValue(), operand));
}

} // namespace

ZDataValue& ZDataValue::operator+=(const ZDataValue& other)
{
    Compound(*this, other, ZDataValueDetail::Op::Add);
    return *this;
}

ZDataValue& ZDataValue::operator-=(const ZDataValue& other)
{
    Compound(*this, other, ZDataValueDetail::Op::Subtract);
    return *this;
}

ZDataValue& ZDataValue::operator*=(const ZDataValue& other)
{
    Compound(*this, other, ZDataValueDetail::Op::Multiply);
    return *this;
}

ZDataValue& ZDataValue::operator/=(const ZDataValue& other)
{
    // There is no test for a zero divisor; the double division yields an infinity or NaN, and the
    // state stays real.
    Compound(*this, other, ZDataValueDetail::Op::Divide);
    return *this;
}

ZDataValue& ZDataValue::operator+=(double other)
{
    CompoundDouble(*this, other, ZDataValueDetail::Op::Add);
    return *this;
}

ZDataValue& ZDataValue::operator-=(double other)
{
    CompoundDouble(*this, other, ZDataValueDetail::Op::Subtract);
    return *this;
}

ZDataValue& ZDataValue::operator*=(double other)
{
    CompoundDouble(*this, other, ZDataValueDetail::Op::Multiply);
    return *this;
}

ZDataValue& ZDataValue::operator/=(double other)
{
    CompoundDouble(*this, other, ZDataValueDetail::Op::Divide);
    return *this;
}

ZDataValue ZDataValue::operator-() const
{
    // An imaginary value is not negated but answered with the empty state, and its attributes are
    // lost.
    if (IsEmpty() || IsImaginary())
        return ZDataValue();
    return ZDataValue(GetAttributes(), -m_value);
}

ZDataValue ZDataValue::Pow(const ZDataValue& base, const ZDataValue& exponent)
{
    // A negative base with a fractional exponent makes std::pow return NaN, which is kept in a
    // value of state real.
    return TwoValueFunction(base, exponent, [](double x, double y) { return std::pow(x, y); });
}

ZDataValue ZDataValue::Pow(const ZDataValue& base, double exponent)
{
    return OneValueFunction(base, [exponent](double x) { return std::pow(x, exponent); });
}

ZDataValue ZDataValue::Pow(double base, const ZDataValue& exponent)
{
    // The plain double has no attribute bits, so the result takes those of the exponent.
    return OneValueFunction(exponent, [base](double y) { return std::pow(base, y); });
}

ZDataValue ZDataValue::Fmod(const ZDataValue& x, const ZDataValue& y)
{
    // The remainder has the sign of the first operand: -7 and 3 give -1. A zero divisor gives NaN.
    return TwoValueFunction(x, y, [](double a, double b) { return std::fmod(a, b); });
}

ZDataValue ZDataValue::Fmod(const ZDataValue& x, double y)
{
    return OneValueFunction(x, [y](double a) { return std::fmod(a, y); });
}

ZDataValue ZDataValue::Fmod(double x, const ZDataValue& y)
{
    return OneValueFunction(y, [x](double b) { return std::fmod(x, b); });
}

ZDataValue ZDataValue::Square(const ZDataValue& x)
{
    if (x.IsEmpty())
        return ZDataValue();
    const double v = x.GetRawValue();
    // Imaginary operands have a real square, so this does not use OneValueFunction: 3i gives -9,
    // which undoes the Sqrt of -9.
    return ZDataValue(x.GetAttributes(), x.IsImaginary() ? -(v * v) : v * v);
}

ZDataValue ZDataValue::Sqrt(const ZDataValue& x)
{
    if (x.IsEmpty())
        return ZDataValue();
    if (x.IsImaginary())
        return EmptyNaN();
    const double v = x.GetRawValue();
    // The root is taken of the magnitude and the sign of v goes into the state: -9 gives 3 marked
    // imaginary. With NegativeRootBit set, the stored root is -3, and the bit stays in the result.
    double root = std::sqrt(std::fabs(v));
    if (x.HasAttributes(NegativeRootBit))
        root = -root;
    return FromRaw(x.GetAttributes() | (v < 0.0 ? Imaginary : Real), root);
}

ZDataValue ZDataValue::Cube(const ZDataValue& x)
{
    // Imaginary operands give the empty NaN here, unlike in Square.
    return OneValueFunction(x, [](double v) { return std::pow(v, 3.0); });
}

ZDataValue ZDataValue::CubeRoot(const ZDataValue& x)
{
    return OneValueFunction(x, [](double v) {
        constexpr double third = 0.3333333333333333;
        // std::pow returns NaN for a negative base with this exponent, so the sign is taken out
        // first and put back: -8 gives about -2.
        return v >= 0.0 ? std::pow(v, third) : -std::pow(-v, third);
    });
}

ZDataValue ZDataValue::Log(const ZDataValue& x)
{
    // A negative number would otherwise give a NaN of state real; this makes the result empty.
    // Zero passes through and gives minus infinity.
    if (!x.IsEmpty() && !x.IsImaginary() && x.GetRawValue() < 0.0)
        return EmptyNaN();
    return OneValueFunction(x, [](double v) { return std::log(v); });
}

ZDataValue ZDataValue::Exp(const ZDataValue& x)
{
    return OneValueFunction(x, [](double v) { return std::exp(v); });
}

bool operator==(const ZDataValue& a, const ZDataValue& b)
{
    // Two empty values are equal, but a NaN equals nothing, itself included.
    return Compare(a, b, true, false, false, false, [](int c) { return c == 0; });
}

bool operator!=(const ZDataValue& a, const ZDataValue& b)
{
    // This is not the plain opposite of ==. Operands of which just one is imaginary answer false
    // to both, while a NaN beside a real number answers true here.
    return Compare(a, b, false, false, true, true, [](int c) { return c != 0; });
}

bool operator>=(const ZDataValue& a, const ZDataValue& b)
{
    // Two empty values answer true, in step with ==; the strict comparisons answer false for them.
    return Compare(a, b, true, false, false, false, [](int c) { return c >= 0; });
}

bool operator<=(const ZDataValue& a, const ZDataValue& b)
{
    return Compare(a, b, true, false, false, false, [](int c) { return c <= 0; });
}

bool operator>(const ZDataValue& a, const ZDataValue& b)
{
    return Compare(a, b, false, false, false, false, [](int c) { return c > 0; });
}

bool operator<(const ZDataValue& a, const ZDataValue& b)
{
    return Compare(a, b, false, false, false, false, [](int c) { return c < 0; });
}

ZDataValue ZDataValue::EqualTo(const ZDataValue& a, const ZDataValue& b)
{
    // Empty operands still give a number: two of them compare as equal and give 1.0.
    return Truth(a == b, a, b);
}

ZDataValue ZDataValue::NotEqualTo(const ZDataValue& a, const ZDataValue& b)
{
    return Truth(a != b, a, b);
}

ZDataValue ZDataValue::GreaterEqual(const ZDataValue& a, const ZDataValue& b)
{
    return Truth(a >= b, a, b);
}

ZDataValue ZDataValue::LessEqual(const ZDataValue& a, const ZDataValue& b)
{
    return Truth(a <= b, a, b);
}

ZDataValue ZDataValue::Greater(const ZDataValue& a, const ZDataValue& b)
{
    return Truth(a > b, a, b);
}

ZDataValue ZDataValue::Less(const ZDataValue& a, const ZDataValue& b)
{
    return Truth(a < b, a, b);
}

ZDataValue ZDataValue::LogicalNot(const ZDataValue& x)
{
    // NaN == 0.0 is false, so a NaN gives 0.0, in line with its counting as true in the other
    // logical operations.
    return OneValueFunction(x, [](double v) { return v == 0.0 ? 1.0 : 0.0; });
}

ZDataValue ZDataValue::LogicalAnd(const ZDataValue& a, const ZDataValue& b)
{
    return LogicalPair(a, b, [](bool x, bool y) { return x && y; });
}

ZDataValue ZDataValue::LogicalOr(const ZDataValue& a, const ZDataValue& b)
{
    return LogicalPair(a, b, [](bool x, bool y) { return x || y; });
}

ZDataValue ZDataValue::LogicalXor(const ZDataValue& a, const ZDataValue& b)
{
    return LogicalPair(a, b, [](bool x, bool y) { return x != y; });
}

int ZDataValue::WriteRecord(void* destination, double value, uint32_t flags)
{
    // The state byte passed in is replaced by Real: flags 0x10002 are written as 0x10001.
    return ZDataValue((flags & AttributeMask) | Real, value).WriteRecord(destination);
}

int ZDataValue::WriteRecord(void* destination) const
{
    // The object's own bytes are the record, which relies on the packed layout and needs 12
    // writable bytes at the destination.
    std::memcpy(destination, this, RecordSize);
    return RecordSize;
}

ZDataValue ZDataValue::ReadRecord(const void* source)
{
    ZDataValue value;
    // Copying bytes allows a source at an odd address. The flags are taken as found, whatever
    // state they hold.
    std::memcpy(static_cast<void*>(&value), source, RecordSize);
    return value;
}

int ZDataValue::CopyRecord(void* destination, const void* source)
{
    // memmove lets the two records overlap, as when data shifts by less than one record.
    std::memmove(destination, source, RecordSize);
    return RecordSize;
}

int ZDataValue::CopyRecordWithOffset(void* destination, const void* source, double offset)
{
    ZDataValue value = ReadRecord(source);
    // The offset is added whatever the state, so an empty record stays empty though its stored
    // double changes. Working on a local copy lets source and destination be the same.
    value.m_value += offset;
    return value.WriteRecord(destination);
}

void ZDataValue::SaveAttributes(QDomElement& element) const
{
    WriteDoubleAttribute(element, QStringLiteral("Value"), m_value);
    // State and attributes go out as one number: a selected real value, 0x10001, is written as
    // 65537.
    element.setAttribute(QStringLiteral("Attribute"), QString::number(m_flags));
}

void ZDataValue::LoadAttributes(const QDomElement& element)
{
    double value = 0.0;
    ReadDoubleAttribute(element, QStringLiteral("Value"), value);
    bool ok = false;
    const uint32_t flags = element.attribute(QStringLiteral("Attribute")).trimmed().toUInt(&ok);
    m_value = value;
    // Flags that do not parse as an unsigned 32-bit decimal make the value empty, but a double
    // that was read stays stored beneath them.
    m_flags = ok ? flags : Empty;
}
