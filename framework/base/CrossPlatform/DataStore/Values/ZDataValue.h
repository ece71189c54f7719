#pragma once

#include <cstdint>
#include <type_traits>

class QDomElement;
class ZStringValue;

// One sample value: a flags word (low byte the state, the upper bits attribute
// bits that travel through arithmetic) and a double, packed into the same 12
// bytes as the numeric storage record. No operation fails: an operation without
// a numeric result answers the empty state.
#pragma pack(push, 1)
class ZDataValue
{
public:
    // The states held in the low byte of the flags word.
    enum State : uint32_t
    {
        Empty = 0,
        Real = 1,
        String = 2,
        Imaginary = 3,
    };

    // Attribute bits (bits 8-31) of the flags word.
    static constexpr uint32_t StateMask = 0xFFu;
    static constexpr uint32_t AttributeMask = 0xFFFFFF00u;
    static constexpr uint32_t ReferenceBit = 0x200u;
    static constexpr uint32_t ProvisionalBit = 0x400u;
    static constexpr uint32_t NegativeRootBit = 0x800u;
    static constexpr uint32_t SelectedBit = 0x10000u;
    static constexpr uint32_t ExcludedBit = 0x20000u;
    static constexpr uint32_t NonRealMask = 0xF0000000u;

    // Size of one numeric storage record: u32 flags then an f64, no padding.
    static constexpr int RecordSize = 12;

    // Absolute tolerance of every comparison.
    static constexpr double Tolerance = 1e-9;

    ZDataValue() = default;
    explicit ZDataValue(double value) : m_flags(Real), m_value(value) {}
    // The given flags with the state forced to real; attribute bits are kept.
    ZDataValue(uint32_t flags, double value) : m_flags((flags & AttributeMask) | Real), m_value(value) {}
    // Parses the text in the current language's number format, keeping the
    // attribute bits. An empty string value, a text that is not wholly a
    // number or one beyond the range of a double gives the empty state.
    explicit ZDataValue(const ZStringValue& text);

    // A value with exactly this flags word and double (any state), as a storage
    // record holds it.
    static inline ZDataValue FromRaw(uint32_t flags, double value);
    // An imaginary number whose magnitude is the given double.
    static ZDataValue MakeImaginary(double magnitude, uint32_t attributes = 0);

    void Clear()
    {
        m_flags = Empty;
        m_value = 0.0;
    }
    // Stores the double as a real number; attribute bits stay.
    void SetReal(double value)
    {
        m_value = value;
        m_flags = (m_flags & AttributeMask) | Real;
    }

    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    uint32_t GetState() const { return m_flags & StateMask; }
    uint32_t GetAttributes() const { return m_flags & AttributeMask; }
    bool HasAttributes(uint32_t bits) const { return (m_flags & bits & AttributeMask) != 0; }
    void AddAttributes(uint32_t bits) { m_flags |= bits & AttributeMask; }
    void RemoveAttributes(uint32_t bits) { m_flags &= ~(bits & AttributeMask); }
    // The stored double whatever the state.
    double GetRawValue() const { return m_value; }

    bool IsEmpty() const { return GetState() == Empty; }
    bool IsImaginary() const { return GetState() == Imaginary; }
    // The stored double, or a quiet NaN for an imaginary value.
    double ToDouble() const;
    // Not NaN, neither empty nor imaginary, and no non-real mark.
    bool IsRealNumber() const;

    // (a.flags | b.flags) with the state byte cleared.
    static inline uint32_t CombinedAttributes(const ZDataValue& a, const ZDataValue& b);
    static inline uint32_t CombinedAttributes(const ZDataValue& a, uint32_t bits);

    ZDataValue& operator+=(const ZDataValue& other);
    ZDataValue& operator-=(const ZDataValue& other);
    ZDataValue& operator*=(const ZDataValue& other);
    ZDataValue& operator/=(const ZDataValue& other);
    ZDataValue& operator+=(double other);
    ZDataValue& operator-=(double other);
    ZDataValue& operator*=(double other);
    ZDataValue& operator/=(double other);
    ZDataValue operator-() const;

    static ZDataValue Pow(const ZDataValue& base, const ZDataValue& exponent);
    static ZDataValue Pow(const ZDataValue& base, double exponent);
    static ZDataValue Pow(double base, const ZDataValue& exponent);
    static ZDataValue Fmod(const ZDataValue& x, const ZDataValue& y);
    static ZDataValue Fmod(const ZDataValue& x, double y);
    static ZDataValue Fmod(double x, const ZDataValue& y);
    static ZDataValue Square(const ZDataValue& x);
    static ZDataValue Sqrt(const ZDataValue& x);
    static ZDataValue Cube(const ZDataValue& x);
    static ZDataValue CubeRoot(const ZDataValue& x);
    static ZDataValue Log(const ZDataValue& x);
    static ZDataValue Exp(const ZDataValue& x);

    // The comparisons as values for the calculator: real 1.0 or 0.0 carrying
    // the attribute bits of both operands.
    static ZDataValue EqualTo(const ZDataValue& a, const ZDataValue& b);
    static ZDataValue NotEqualTo(const ZDataValue& a, const ZDataValue& b);
    static ZDataValue GreaterEqual(const ZDataValue& a, const ZDataValue& b);
    static ZDataValue LessEqual(const ZDataValue& a, const ZDataValue& b);
    static ZDataValue Greater(const ZDataValue& a, const ZDataValue& b);
    static ZDataValue Less(const ZDataValue& a, const ZDataValue& b);

    // Logical operations for the calculator; a NaN operand counts as true.
    static ZDataValue LogicalNot(const ZDataValue& x);
    static ZDataValue LogicalAnd(const ZDataValue& a, const ZDataValue& b);
    static ZDataValue LogicalOr(const ZDataValue& a, const ZDataValue& b);
    static ZDataValue LogicalXor(const ZDataValue& a, const ZDataValue& b);

    // XML attributes on an element the caller supplies: "Value" (the double with
    // round-trip precision) and "Attribute" (the whole flags word as an unsigned
    // decimal). Missing or unreadable attributes read as 0.0 and flags 0.
    void SaveAttributes(QDomElement& element) const;
    void LoadAttributes(const QDomElement& element);

    // Numeric storage records (machine byte order, 12 bytes, no alignment
    // needed). Each returns the number of bytes written or copied.
    static int WriteRecord(void* destination, double value, uint32_t flags);
    int WriteRecord(void* destination) const;
    static ZDataValue ReadRecord(const void* source);
    static int CopyRecord(void* destination, const void* source);
    static int CopyRecordWithOffset(void* destination, const void* source, double offset);

private:
    uint32_t m_flags = Empty;
    double m_value = 0.0;
};
#pragma pack(pop)

static_assert(sizeof(ZDataValue) == ZDataValue::RecordSize, "a sample value is one packed 12-byte record");
static_assert(std::is_trivially_copyable<ZDataValue>::value, "sample values are copied as raw records");

namespace ZDataValueDetail {
enum class Op
{
    Add,
    Subtract,
    Multiply,
    Divide,
};

inline double Apply(Op op, double a, double b)
{
    switch (op) {
    case Op::Add:
        return a + b;
    case Op::Subtract:
        return a - b;
    case Op::Multiply:
        return a * b;
    case Op::Divide:
        return a / b;
    }
    return a;
}

// value op value: empty when either operand is empty or exactly one is
// imaginary; two imaginary operands multiply or divide to a real number.
inline ZDataValue Binary(Op op, const ZDataValue& a, const ZDataValue& b)
{
    // Two real operands are by far the most common case: one test.
    const uint32_t aFlags = a.GetFlags();
    const uint32_t bFlags = b.GetFlags();
    const uint32_t states = ((aFlags & ZDataValue::StateMask) << 8) | (bFlags & ZDataValue::StateMask);
    if (__builtin_expect(states == ((ZDataValue::Real << 8) | ZDataValue::Real), 1))
        return ZDataValue::FromRaw(aFlags | (bFlags & ZDataValue::AttributeMask),
                                   Apply(op, a.GetRawValue(), b.GetRawValue()));
    const bool aImaginary = a.IsImaginary();
    const bool bImaginary = b.IsImaginary();
    if (a.IsEmpty() || b.IsEmpty() || aImaginary != bImaginary)
        return ZDataValue();
    const double value = Apply(op, a.GetRawValue(), b.GetRawValue());
    if (aImaginary && op == Op::Multiply)
        return ZDataValue(ZDataValue::CombinedAttributes(a, b), -value);
    if (aImaginary && op == Op::Divide)
        return ZDataValue(ZDataValue::CombinedAttributes(a, b), value);
    return ZDataValue::FromRaw(a.GetFlags() | b.GetAttributes(), value);
}

// value op double (or double op value): empty for an empty or imaginary value.
inline ZDataValue WithDouble(Op op, const ZDataValue& v, double d, bool valueFirst)
{
    if (v.IsEmpty() || v.IsImaginary())
        return ZDataValue();
    const double x = v.GetRawValue();
    return ZDataValue(v.GetAttributes(), valueFirst ? Apply(op, x, d) : Apply(op, d, x));
}
} // namespace ZDataValueDetail

inline ZDataValue ZDataValue::FromRaw(uint32_t flags, double value)
{
    ZDataValue result;
    result.m_flags = flags;
    result.m_value = value;
    return result;
}

inline uint32_t ZDataValue::CombinedAttributes(const ZDataValue& a, const ZDataValue& b)
{
    return (a.m_flags | b.m_flags) & AttributeMask;
}

inline uint32_t ZDataValue::CombinedAttributes(const ZDataValue& a, uint32_t bits)
{
    return (a.m_flags | bits) & AttributeMask;
}

inline ZDataValue operator+(const ZDataValue& a, const ZDataValue& b)
{
    return ZDataValueDetail::Binary(ZDataValueDetail::Op::Add, a, b);
}
inline ZDataValue operator-(const ZDataValue& a, const ZDataValue& b)
{
    return ZDataValueDetail::Binary(ZDataValueDetail::Op::Subtract, a, b);
}
inline ZDataValue operator*(const ZDataValue& a, const ZDataValue& b)
{
    return ZDataValueDetail::Binary(ZDataValueDetail::Op::Multiply, a, b);
}
inline ZDataValue operator/(const ZDataValue& a, const ZDataValue& b)
{
    return ZDataValueDetail::Binary(ZDataValueDetail::Op::Divide, a, b);
}
inline ZDataValue operator+(const ZDataValue& a, double b)
{
    return ZDataValueDetail::WithDouble(ZDataValueDetail::Op::Add, a, b, true);
}
inline ZDataValue operator-(const ZDataValue& a, double b)
{
    return ZDataValueDetail::WithDouble(ZDataValueDetail::Op::Subtract, a, b, true);
}
inline ZDataValue operator*(const ZDataValue& a, double b)
{
    return ZDataValueDetail::WithDouble(ZDataValueDetail::Op::Multiply, a, b, true);
}
inline ZDataValue operator/(const ZDataValue& a, double b)
{
    return ZDataValueDetail::WithDouble(ZDataValueDetail::Op::Divide, a, b, true);
}
inline ZDataValue operator+(double a, const ZDataValue& b)
{
    return ZDataValueDetail::WithDouble(ZDataValueDetail::Op::Add, b, a, false);
}
inline ZDataValue operator-(double a, const ZDataValue& b)
{
    return ZDataValueDetail::WithDouble(ZDataValueDetail::Op::Subtract, b, a, false);
}
inline ZDataValue operator*(double a, const ZDataValue& b)
{
    return ZDataValueDetail::WithDouble(ZDataValueDetail::Op::Multiply, b, a, false);
}
inline ZDataValue operator/(double a, const ZDataValue& b)
{
    return ZDataValueDetail::WithDouble(ZDataValueDetail::Op::Divide, b, a, false);
}

bool operator==(const ZDataValue& a, const ZDataValue& b);
bool operator!=(const ZDataValue& a, const ZDataValue& b);
bool operator>=(const ZDataValue& a, const ZDataValue& b);
bool operator<=(const ZDataValue& a, const ZDataValue& b);
bool operator>(const ZDataValue& a, const ZDataValue& b);
bool operator<(const ZDataValue& a, const ZDataValue& b);
