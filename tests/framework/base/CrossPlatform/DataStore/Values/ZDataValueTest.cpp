/*
 * Checks a value type that packs a 32-bit flags word and a double: the low byte of the flags is
 * the state (0 empty, 1 real, 2 string, 3 imaginary) and the bits above are attributes. The
 * helpers build values in a given state and ExpectSame compares flags and stored number. Most
 * tests run tables through operators and static functions to pin which state and attributes come
 * out, including for empty, mixed and NaN operands. The rest covers the 12-byte record and the XML
 * attributes, where nothing may be lost on a round trip.
 */
#include "DataStore/Values/ZDataValue.h"
#include "DataStoreTestValues.h"

#include <QDomDocument>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using storagetest::kNaN;

// Takes the number first, unlike the constructor, so that attributes can be left out in the
// tables. The constructor sets the state to real whatever the low byte of the attributes holds.
ZDataValue Real(double v, uint32_t attributes = 0)
{
    return ZDataValue(attributes, v);
}

ZDataValue Imag(double v, uint32_t attributes = 0)
{
    return ZDataValue::MakeImaginary(v, attributes);
}

// Flags 0 with number 0.0. Some functions return flags 0 with NaN instead, and ExpectSame tells
// the two apart.
ZDataValue Empty()
{
    return ZDataValue();
}

// Exact comparison of state, attribute bits and the stored double (NaN equal to NaN).
void ExpectSame(const ZDataValue& expected, const ZDataValue& actual)
{
    EXPECT_EQ(expected.GetFlags(), actual.GetFlags());
    if (std::isnan(expected.GetRawValue()))
        EXPECT_TRUE(std::isnan(actual.GetRawValue())) << actual.GetRawValue();
    else
        EXPECT_DOUBLE_EQ(expected.GetRawValue(), actual.GetRawValue());
}

TEST(ZDataValueLayout, IsOnePacked12ByteRecordOfFlagsThenDouble)
{
    EXPECT_EQ(12u, sizeof(ZDataValue));
    const ZDataValue value = ZDataValue::FromRaw(0x20801u, 2.5);
    unsigned char bytes[12];
    EXPECT_EQ(12, value.WriteRecord(bytes));
    uint32_t flags;
    double number;
    // The double starts at offset 4, where it may be misaligned, so it is copied out instead of
    // being read through a pointer.
    std::memcpy(&flags, bytes, 4);
    std::memcpy(&number, bytes + 4, 8);
    EXPECT_EQ(0x20801u, flags);
    EXPECT_EQ(2.5, number);
}

TEST(ZDataValueConstruction, SetsStateAndKeepsAttributes)
{
    ExpectSame(ZDataValue::FromRaw(0, 0.0), ZDataValue());
    ExpectSame(ZDataValue::FromRaw(1, 4.0), ZDataValue(4.0));
    // The state byte of a given flags word is forced to real.
    ExpectSame(ZDataValue::FromRaw(0x20001u, 4.0), ZDataValue(0x20003u, 4.0));

    // SetReal replaces only the state byte, 0x803 becoming 0x801, while Clear also drops the
    // attributes and the number.
    ZDataValue v = Imag(3.0, 0x800);
    v.SetReal(7.0);
    ExpectSame(ZDataValue::FromRaw(0x801u, 7.0), v);
    v.Clear();
    ExpectSame(ZDataValue::FromRaw(0, 0.0), v);
}

TEST(ZDataValueConstruction, ToDoubleAndIsRealNumberFollowStateAndMarks)
{
    EXPECT_TRUE(std::isnan(Imag(2.0).ToDouble()));
    // An empty value still hands out its stored number; of these two, only the imaginary one reads
    // as NaN.
    EXPECT_EQ(5.0, ZDataValue::FromRaw(0, 5.0).ToDouble());
    struct Case
    {
        ZDataValue value;
        // A real number needs a real or string state, a number other than NaN, and neither of the
        // tested high marks 0x10000000 and 0x80000000. The last case sets each attribute bit below
        // those marks and must stay real.
        bool real;
    } cases[] = {
        {Real(1.0), true},
        {ZDataValue::FromRaw(ZDataValue::String, 1.0), true},
        {Empty(), false},
        {Imag(1.0), false},
        {Real(kNaN), false},
        {Real(1.0, 0x10000000u), false},
        {Real(1.0, 0x80000000u), false},
        {Real(1.0, 0x0FFFFF00u), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.real, c.value.IsRealNumber())
            << std::hex << c.value.GetFlags() << " " << c.value.GetRawValue();
}

TEST(ZDataValueConstruction, CombinedAttributesClearsTheStateByte)
{
    // The state bytes have to be masked off: ORing real (1) with imaginary (3) would give 3 and
    // make a result look imaginary. Here 0x801 | 0x20003 is 0x20803, which leaves 0x20800.
    EXPECT_EQ(0x20800u, ZDataValue::CombinedAttributes(Real(1, 0x800), Imag(1, 0x20000)));
    EXPECT_EQ(0x10400u, ZDataValue::CombinedAttributes(Imag(1, 0x400), 0x10003u));
}

struct BinaryCase
{
    const char* name;
    ZDataValue a;
    char op;
    ZDataValue b;
    ZDataValue expected;
};

// Any operator character other than plus, minus and times divides, so a mistyped one in a table
// would run as a division.
ZDataValue Apply(const ZDataValue& a, char op, const ZDataValue& b)
{
    switch (op) {
    case '+':
        return a + b;
    case '-':
        return a - b;
    case '*':
        return a * b;
    default:
        return a / b;
    }
}

TEST(ZDataValueArithmetic, ValueWithValueFollowsStateRules)
{
    // An empty operand, or a real one mixed with an imaginary one, gives a plain empty value. Two
    // imaginary operands follow the algebra: 2i * 3i is -6 and 6i / 3i is 2, both real, while a
    // sum stays imaginary. In the string case 0x102 with 0x201 gives 0x302: the left state 2 is
    // kept and the attributes 0x100 and 0x200 are joined.
    const BinaryCase cases[] = {
        {"real plus real", Real(2), '+', Real(3), Real(5)},
        {"real minus real", Real(2), '-', Real(3), Real(-1)},
        {"real over real", Real(3), '/', Real(2), Real(1.5)},
        {"left empty", Empty(), '+', Real(2), Empty()},
        {"right empty", Real(2), '*', Empty(), Empty()},
        {"real plus imaginary", Real(2), '+', Imag(3), Empty()},
        {"imaginary minus real", Imag(2), '-', Real(3), Empty()},
        {"i times i is negative real", Imag(2), '*', Imag(3), Real(-6)},
        {"i over i is real", Imag(6), '/', Imag(3), Real(2)},
        {"i plus i stays imaginary", Imag(2), '+', Imag(3), Imag(5)},
        {"attribute bits are ORed", Real(1, 0x20000), '+', Real(2, 0x800), Real(3, 0x20800)},
        {"bits ORed into i times i", Imag(2, 0x400), '*', Imag(3, 0x800), Real(-6, 0xC00)},
        {"left string state kept", ZDataValue::FromRaw(0x102u, 2), '*', Real(4, 0x200),
         ZDataValue::FromRaw(0x302u, 8)},
    };
    for (const BinaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSame(c.expected, Apply(c.a, c.op, c.b));
    }
}

TEST(ZDataValueArithmetic, ValueWithDoubleKeepsAttributesAndWrittenOrder)
{
    // Subtraction and division depend on the side the plain double stands on: 2 - 3 is -1 here and
    // 3 - 2 is 1 on the next line.
    ExpectSame(Real(-1, 0x800), 2.0 - Real(3, 0x800));
    ExpectSame(Real(1, 0x800), Real(3, 0x800) - 2.0);
    ExpectSame(Real(0.5), 1.0 / Real(2));
    ExpectSame(Real(2), Real(4) / 2.0);
    ExpectSame(Real(8), Real(4) * 2.0);
    ExpectSame(Real(6), 2.0 + Real(4));
    ExpectSame(Empty(), Empty() + 2.0);
    ExpectSame(Empty(), 2.0 * Imag(3));
    // A string state becomes real.
    ExpectSame(Real(3, 0x400), ZDataValue::FromRaw(0x402u, 1) + 2.0);
}

TEST(ZDataValueArithmetic, UnaryMinusFlipsTheSignBit)
{
    const ZDataValue zero = -Real(0.0, 0x800);
    // Computing 0.0 - x would give +0.0 for a zero, so the sign bit is tested directly.
    EXPECT_TRUE(std::signbit(zero.GetRawValue()));
    EXPECT_EQ(0x801u, zero.GetFlags());
    ExpectSame(Real(-2), -Real(2));
    ExpectSame(Empty(), -Imag(2));
    ExpectSame(Empty(), -Empty());
}

TEST(ZDataValueArithmetic, CompoundWithValue)
{
    // Compound operators differ from the binary ones for mixed kinds: 2 + 3i gives empty, but
    // adding 3i to a target of 2 leaves it at 2. An empty operand does empty the target, and its
    // 0x800 attribute goes as well.
    struct Case
    {
        const char* name;
        ZDataValue target;
        char op;
        ZDataValue operand;
        ZDataValue expected;
    } cases[] = {
        {"real += real ORs bits", Real(2, 0x400), '+', Real(3, 0x800), Real(5, 0xC00)},
        {"empty target unchanged", Empty(), '+', Real(2), Empty()},
        {"empty operand empties", Real(2, 0x800), '+', Empty(), Empty()},
        {"mixed kind leaves target", Real(2), '+', Imag(3), Real(2)},
        {"mixed kind leaves imaginary target", Imag(2), '*', Real(3), Imag(2)},
        {"i *= i gives negative real", Imag(2), '*', Imag(3), Real(-6)},
        {"i /= i gives real", Imag(6), '/', Imag(3), Real(2)},
        {"i -= i stays imaginary", Imag(6), '-', Imag(2), Imag(4)},
        {"real /= real", Real(6), '/', Real(4), Real(1.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, because the table entry is const and the operators change their left
        // side.
        ZDataValue t = c.target;
        switch (c.op) {
        case '+':
            t += c.operand;
            break;
        case '-':
            t -= c.operand;
            break;
        case '*':
            t *= c.operand;
            break;
        default:
            t /= c.operand;
        }
        ExpectSame(c.expected, t);
    }
}

TEST(ZDataValueArithmetic, CompoundWithDoubleOnlyTouchesRealValues)
{
    // Runs 2 + 1 = 3, 3 * 4 = 12, 12 - 2 = 10 and 10 / 5 = 2, with the attribute 0x20000 surviving
    // all four steps.
    ZDataValue real = Real(2, 0x20000);
    real += 1.0;
    real *= 4.0;
    real -= 2.0;
    real /= 5.0;
    ExpectSame(Real(2, 0x20000), real);

    ZDataValue empty;
    empty += 2.0;
    ExpectSame(Empty(), empty);
    // The imaginary target is left as it was, whereas the binary 2.0 * 3i above gives an empty
    // value.
    ZDataValue imaginary = Imag(3);
    imaginary *= 2.0;
    ExpectSame(Imag(3), imaginary);
}

TEST(ZDataValueFunctions, UnaryFunctionsFollowTheirStateRules)
{
    // Result of a function that has no answer for its input, such as the logarithm of -1. An empty
    // input gives a plain empty value with 0.0 instead.
    const ZDataValue emptyNaN = ZDataValue::FromRaw(0, kNaN);
    struct Case
    {
        const char* name;
        ZDataValue result;
        // The square root of -4 is 2i, and the attribute 0x800 selects the negative root, so 4
        // gives -2 and keeps the bit. The logarithm of 0 is minus infinity and still real. Pow
        // looks for an empty operand before an imaginary one: empty to the power i is plain empty,
        // not NaN.
        ZDataValue expected;
    } cases[] = {
        {"sqrt of negative is imaginary", ZDataValue::Sqrt(Real(-4)), Imag(2)},
        {"sqrt with negative-root bit", ZDataValue::Sqrt(Real(4, 0x800)), Real(-2, 0x800)},
        {"sqrt of imaginary", ZDataValue::Sqrt(Imag(4)), emptyNaN},
        {"sqrt of empty", ZDataValue::Sqrt(Empty()), Empty()},
        {"square of imaginary", ZDataValue::Square(Imag(3, 0x400)), Real(-9, 0x400)},
        {"square of real", ZDataValue::Square(Real(-3)), Real(9)},
        {"cube", ZDataValue::Cube(Real(-2)), Real(-8)},
        {"cube of imaginary", ZDataValue::Cube(Imag(2)), emptyNaN},
        {"cube root of negative", ZDataValue::CubeRoot(Real(-8)), Real(-2)},
        {"log of zero", ZDataValue::Log(Real(0)), Real(-std::numeric_limits<double>::infinity())},
        {"log of negative", ZDataValue::Log(Real(-1)), emptyNaN},
        {"log of empty", ZDataValue::Log(Empty()), Empty()},
        {"exp", ZDataValue::Exp(Real(0)), Real(1)},
        {"exp of imaginary", ZDataValue::Exp(Imag(1)), emptyNaN},
        {"pow ORs bits", ZDataValue::Pow(Real(2, 0x400), Real(10, 0x800)), Real(1024, 0xC00)},
        {"pow with imaginary", ZDataValue::Pow(Real(2), Imag(1)), emptyNaN},
        {"pow with empty", ZDataValue::Pow(Empty(), Imag(1)), Empty()},
        {"pow double base", ZDataValue::Pow(2.0, Real(3)), Real(8)},
        {"fmod", ZDataValue::Fmod(Real(7), 3.0), Real(1)},
        {"fmod double first", ZDataValue::Fmod(7.0, Real(4)), Real(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSame(c.expected, c.result);
    }
}

enum class Cmp
{
    Eq,
    Ne,
    Ge,
    Le,
    Gt,
    Lt
};

// Holds all six answers because none can be derived from another: a real compared with an
// imaginary value is neither equal nor unequal.
struct CompareCase
{
    const char* name;
    ZDataValue a;
    ZDataValue b;
    bool eq, ne, ge, le, gt, lt;
};

TEST(ZDataValueComparison, FollowsTheDecisionTable)
{
    // Numbers closer than a small absolute tolerance are equal, whatever their size: 1e-10 and
    // 9e-10 differ by only 8e-10 and match, although one is nine times the other. At 1e12 a gap of
    // 0.001 is still representable and counts as different. Two empty values are equal, hence also
    // >= and <=, while an empty value next to a real one is only unequal.
    const CompareCase cases[] = {
        {"empty with empty", Empty(), Empty(), true, false, true, true, false, false},
        {"value with empty", Real(1), Empty(), false, true, false, false, false, false},
        {"empty with value", Empty(), Real(1), false, true, false, false, false, false},
        {"real with imaginary", Real(1), Imag(1), false, false, false, false, false, false},
        {"empty with imaginary", Empty(), Imag(1), false, false, false, false, false, false},
        {"two imaginary", Imag(1), Imag(1), false, true, false, false, false, false},
        {"nan", Real(kNaN), Real(1), false, true, false, false, false, false},
        {"non-real mark", Real(1, 0x10000000u), Real(1), false, true, false, false, false, false},
        {"within tolerance", Real(1.0), Real(1.0000000005), true, false, true, true, false, false},
        {"tolerance is absolute", Real(1e-10), Real(9e-10), true, false, true, true, false, false},
        {"large values differ", Real(1e12), Real(1e12 + 0.001), false, true, false, true, false, true},
        {"greater", Real(2), Real(1), false, true, true, false, true, false},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.eq, c.a == c.b);
        EXPECT_EQ(c.ne, c.a != c.b);
        EXPECT_EQ(c.ge, c.a >= c.b);
        EXPECT_EQ(c.le, c.a <= c.b);
        EXPECT_EQ(c.gt, c.a > c.b);
        EXPECT_EQ(c.lt, c.a < c.b);
        // The comparisons as values agree and are always real.
        ExpectSame(Real(c.eq ? 1.0 : 0.0, ZDataValue::CombinedAttributes(c.a, c.b)),
                   ZDataValue::EqualTo(c.a, c.b));
        // The state is real even for empty operands, but the joined attributes come along: in the
        // non-real mark case the result carries 0x10000000 too.
        ExpectSame(Real(c.lt ? 1.0 : 0.0, ZDataValue::CombinedAttributes(c.a, c.b)),
                   ZDataValue::Less(c.a, c.b));
        ExpectSame(Real(c.ge ? 1.0 : 0.0, ZDataValue::CombinedAttributes(c.a, c.b)),
                   ZDataValue::GreaterEqual(c.a, c.b));
    }
}

TEST(ZDataValueLogic, NaNCountsAsTrueAndStatesPropagate)
{
    const ZDataValue emptyNaN = ZDataValue::FromRaw(0, kNaN);
    // NaN is not zero, so it counts as true and its negation is 0.
    ExpectSame(Real(0), ZDataValue::LogicalNot(Real(kNaN)));
    ExpectSame(Real(1, 0x800), ZDataValue::LogicalNot(Real(0, 0x800)));
    ExpectSame(Real(1), ZDataValue::LogicalAnd(Real(kNaN), Real(1)));
    // Any nonzero number is true, negative ones too, so 2 and -3 are both true and exclude each
    // other.
    ExpectSame(Real(0), ZDataValue::LogicalXor(Real(2), Real(-3)));
    ExpectSame(Real(1, 0x20400), ZDataValue::LogicalOr(Real(0, 0x400), Real(5, 0x20000)));
    // Emptiness is decided first, which is why this gives plain empty although the other operand
    // is imaginary; a real with an imaginary operand gives NaN.
    ExpectSame(Empty(), ZDataValue::LogicalAnd(Empty(), Imag(1)));
    ExpectSame(emptyNaN, ZDataValue::LogicalOr(Real(1), Imag(1)));
    ExpectSame(emptyNaN, ZDataValue::LogicalNot(Imag(1)));
}

TEST(ZDataValueRecord, RoundTripsEveryState)
{
    const ZDataValue values[] = {
        Empty(),
        Real(-2.5, 0x20400),
        ZDataValue::FromRaw(0x2u, 7.0),
        Imag(3.0, 0x800),
        Real(kNaN),
        ZDataValue::FromRaw(0xF0000001u, 1.0),
        Real(std::numeric_limits<double>::denorm_min()),
    };
    // One spare byte plus seven 12-byte records; a value added to the list needs the 7 raised, or
    // the writes run past the end.
    unsigned char buffer[1 + 12 * 7];
    // Start at an odd address: records carry no alignment.
    unsigned char* p = buffer + 1;
    for (const ZDataValue& v : values)
        p += v.WriteRecord(p);
    p = buffer + 1;
    for (const ZDataValue& v : values) {
        const ZDataValue back = ZDataValue::ReadRecord(p);
        // Compares raw bytes, so NaN can be checked too, which == could not do. This relies on the
        // value being 12 bytes without padding.
        EXPECT_EQ(0, std::memcmp(&v, &back, 12));
        p += 12;
    }
}

TEST(ZDataValueRecord, WriteForcesRealAndCopyAddsOffset)
{
    unsigned char a[12];
    unsigned char b[12];
    // The low byte of the given flags is replaced: 0x20003 is stored as 0x20001.
    EXPECT_EQ(12, ZDataValue::WriteRecord(a, 1.5, 0x20003u));
    ExpectSame(Real(1.5, 0x20000), ZDataValue::ReadRecord(a));
    EXPECT_EQ(12, ZDataValue::CopyRecord(b, a));
    ExpectSame(Real(1.5, 0x20000), ZDataValue::ReadRecord(b));
    // Reads the record in a, adds 2.0 to its 1.5 and overwrites b, carrying the flags over
    // unchanged.
    EXPECT_EQ(12, ZDataValue::CopyRecordWithOffset(b, a, 2.0));
    ExpectSame(Real(3.5, 0x20000), ZDataValue::ReadRecord(b));
}

} // namespace

namespace {

TEST(ZDataValueXml, AttributesRoundTripEveryBitOfTheDouble)
{
    QDomDocument document;
    // 0.1 has no exact binary form, so the saved text needs enough digits to bring back the same
    // double. NaN is left out because the loop compares with ==, which NaN never satisfies.
    const ZDataValue values[] = {ZDataValue(3.14159265358979), ZDataValue::MakeImaginary(0.1, 0x800),
                                 ZDataValue::FromRaw(0xF0020001u, -1e-300), ZDataValue()};
    for (const ZDataValue& v : values) {
        QDomElement element = document.createElement(QStringLiteral("Q"));
        v.SaveAttributes(element);
        // Starts from 99.0 so that a number that was not loaded would show.
        ZDataValue back(99.0);
        back.LoadAttributes(element);
        EXPECT_EQ(v.GetFlags(), back.GetFlags());
        EXPECT_EQ(v.GetRawValue(), back.GetRawValue());
    }
    QDomElement element = document.createElement(QStringLiteral("Q"));
    ZDataValue::MakeImaginary(2.0, 0x800).SaveAttributes(element);
    // The flags are saved in decimal: 0x800 plus the imaginary state 3 is 2051.
    EXPECT_EQ(QStringLiteral("2051"), element.attribute(QStringLiteral("Attribute")));
}

TEST(ZDataValueXml, MissingOrUnreadableAttributesReadAsEmptyZero)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Q"));
    // Begins with a number and an attribute set, so the test sees that missing attributes reset
    // both and do not leave them alone.
    ZDataValue value(5.0, 0x800);
    value.LoadAttributes(element);
    EXPECT_EQ(0u, value.GetFlags());
    EXPECT_EQ(0.0, value.GetRawValue());

    element.setAttribute(QStringLiteral("Value"), QStringLiteral("abc"));
    // The flags are unsigned, so "-1" counts as unreadable and gives 0, not a word with all bits
    // set.
    element.setAttribute(QStringLiteral("Attribute"), QStringLiteral("-1"));
    value = ZDataValue(5.0, 0x800);
    value.LoadAttributes(element);
    EXPECT_EQ(0u, value.GetFlags());
    EXPECT_EQ(0.0, value.GetRawValue());
}

} // namespace
