/*
 * Checks the texts ZNumberFormatter makes from doubles and the rules of its settings. A table of
 * mode, digit count and value drives the main formatting test; the others cover special values,
 * the zero band, notation thresholds, clamping, caching, copying, equality and decomposition.
 * GetText keeps its last value and text, and FormatValue formats without touching them, so tests
 * of the cache depend on the order of their calls. Separators and signs come from texts shared
 * through ZNumberConventions, and a test that changes them must put them back.
 */
#include "Foundation/Numbers/ZNumberFormatter.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Foundation/Numbers/ZNumberConventions.h"
#include "Foundation/Numbers/ZNumberText.h"
#include "fakes/FakeSystemLocale.h"
#include "fakes/ScopedResourceFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace {

// Superscript forms for building expected texts.
QString Sup(const char* ascii)
{
    QString text;
    for (const char* c = ascii; *c; ++c) {
        // Each character other than the minus is used as an index into the superscript digits, so
        // the input may hold only '-' and '0' to '9'. For example "-12" gives superscript minus,
        // one, two.
        if (*c == '-')
            text += QChar(0x207B);
        else
            text += ZNumberConventions::SuperscriptDigitsText.at(*c - '0');
    }
    return text;
}

// TimesTen("-1.23", "-4") gives -1.23x10 followed by superscript minus and four.
QString TimesTen(const char* mantissa, const char* exponent)
{
    return QString::fromUtf8(mantissa) + QStringLiteral("x10") + Sup(exponent);
}

struct FormatCase
{
    // 0 is scientific, 1 fixed decimals, 2 significant figures and 3 engineering.
    int mode;
    // Counts decimals in modes 1 and 3 but significant digits in modes 0 and 2: three digits write
    // 1.0 as 1.000 in fixed mode and as 1.00 before the power in scientific mode.
    int digits;
    double value;
    QString expected;
};

// Googletest finds this overload by argument-dependent lookup and uses it to describe a parameter,
// instead of dumping the bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* out)
{
    *out << "mode " << c.mode << ", digits " << c.digits << ", value " << c.value;
}

class FormatTest : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatTest, WritesTheValueInTheModeAndDigitCount)
{
    const FormatCase& c = GetParam();
    ZNumberFormatter formatter;
    // The mode has to come first, because SetDigits changes the count that belongs to the current
    // mode.
    formatter.SetOutputFormatMode(c.mode);
    ASSERT_TRUE(formatter.SetDigits(c.digits));
    EXPECT_EQ(formatter.GetText(c.value), c.expected) << c.value;
    // The one-off formatting of the same value agrees with the cached one.
    EXPECT_EQ(formatter.FormatValue(c.value), c.expected) << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FormatTest,
    ::testing::Values(
        // Fixed decimals; no sign when every written digit is zero.
        FormatCase{1, 2, 1.0, "1.00"}, FormatCase{1, 2, -1.0, "-1.00"}, FormatCase{1, 2, -0.001, "0.00"},
        FormatCase{1, 0, 2.5, "3"}, FormatCase{1, 2, 0.125, "0.13"}, FormatCase{1, 2, 2.675, "2.68"},
        FormatCase{1, 3, 0.05, "0.050"}, FormatCase{1, 2, 999.996, "1000.00"},
        FormatCase{1, 15, 0.1, "0.100000000000000"}, FormatCase{1, 2, 0.0, "0.00"},
        // Exponents at the thresholds switch to scientific notation.
        FormatCase{1, 2, 1.2345678e7, TimesTen("1.23", "7")},
        FormatCase{1, 2, 0.00005, TimesTen("5.00", "-5")}, FormatCase{1, 2, 9999999.0, "9999999.00"},
        FormatCase{1, 2, -0.0001234, TimesTen("-1.23", "-4")},
        // Scientific, with the carry into the exponent.
        FormatCase{0, 3, 9.9996, TimesTen("1.00", "1")}, FormatCase{0, 3, 1.2345678e7, TimesTen("1.23", "7")},
        FormatCase{0, 3, 0.0, TimesTen("0.00", "0")}, FormatCase{0, 1, 123.0, TimesTen("1", "2")},
        FormatCase{0, 4, -6.02214076e23, TimesTen("-6.022", "23")},
        // Significant figures.
        FormatCase{2, 3, 987.654, "988"}, FormatCase{2, 3, 0.005678, "0.00568"},
        FormatCase{2, 3, 45.6789, "45.7"}, FormatCase{2, 3, 123456.0, "123000"},
        FormatCase{2, 3, 99.96, "100"}, FormatCase{2, 2, 0.0, "0.0"},
        FormatCase{2, 3, 2e-5, TimesTen("2.00", "-5")},
        // Engineering never switches to scientific notation.
        FormatCase{3, 3, 23456.0, TimesTen("23.456", "3")}, FormatCase{3, 3, 234.5, "234.500"},
        FormatCase{3, 3, 0.2345, TimesTen("234.500", "-3")}, FormatCase{3, 3, 0.001, TimesTen("1.000", "-3")},
        FormatCase{3, 2, 0.0001, TimesTen("100.00", "-6")},
        FormatCase{3, 3, 999.9996, TimesTen("1.000", "3")}, FormatCase{3, 1, 1.5e12, TimesTen("1.5", "12")},
        FormatCase{3, 0, 0.0, "0"}));

TEST(NumberFormatterTest, SpecialValuesGiveTheirTexts)
{
    ZNumberFormatter formatter;
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(formatter.GetText(std::nan("")), ZNumberConventions::NotANumberText);
    EXPECT_EQ(formatter.GetText(inf), ZNumberConventions::PositiveInfinityText);
    // Finite, but beyond the formatter's limit of about 1.8e307, so it is shown as infinity.
    EXPECT_EQ(formatter.GetText(1e308), ZNumberConventions::PositiveInfinityText);
    EXPECT_EQ(formatter.GetText(-inf), ZNumberConventions::NegativeInfinityText);
    // Denormals and magnitudes below 1e-307 are zero, without a sign.
    EXPECT_EQ(formatter.GetText(-5e-324), "0.00");
    EXPECT_EQ(formatter.GetText(9e-308), "0.00");
    formatter.SetOutputFormatMode(ZNumberFormatter::Scientific);
    EXPECT_EQ(formatter.GetText(-4.9e-324), TimesTen("0.00", "0"));
    // Just above the 1e-307 cut-off, so the digits and the exponent are still written.
    EXPECT_EQ(formatter.GetText(2e-307), TimesTen("2.00", "-307"));
    EXPECT_EQ(formatter.GetText(-1.7e308), QString(ZNumberConventions::NegativeInfinityText));
    // A mode the formatter does not know writes a plain zero.
    formatter.SetOutputFormatMode(42);
    EXPECT_EQ(formatter.GetText(12.5), "0");
}

// Inside the band even scientific mode writes plain zeros with no power of ten, unlike an ordinary
// scientific zero, which ends in x10 and a superscript zero.
TEST(NumberFormatterTest, ZeroBandWritesZerosInEveryMode)
{
    struct Case
    {
        int mode;
        int digits;
        const char* expected;
    };
    // Modes 0 and 2 count the leading zero as a digit, so 4 significant figures give 0.000, while
    // 2 fixed decimals give 0.00.
    const Case cases[] = {{0, 3, "0.00"}, {1, 2, "0.00"}, {1, 0, "0"}, {2, 4, "0.000"}, {3, 2, "0.00"}};
    for (const Case& c : cases) {
        ZNumberFormatter formatter;
        formatter.SetOutputFormatMode(c.mode);
        formatter.SetDigits(c.digits);
        formatter.SetZLThresholdAllowed(true);
        // The limit is given as a negative number, yet the band still takes in both -0.005 and
        // 0.0.
        formatter.SetZeroLimit(-0.01);
        EXPECT_EQ(formatter.GetText(-0.005), c.expected) << c.mode;
        EXPECT_EQ(formatter.GetText(0.0), c.expected) << c.mode;
        // 0.75 lies outside the band and also rounds to 1 with no decimals, so it differs from the
        // zero text in the {1, 0} case as well.
        EXPECT_NE(formatter.GetText(0.75), c.expected) << c.mode;
    }
}

TEST(NumberFormatterTest, ThresholdsCanBeMovedOrSwitchedOff)
{
    ZNumberFormatter formatter;
    // With the switch to scientific notation off, large values are written out in full and small
    // ones round away to zero.
    formatter.SetSNThresholdAllowed(false);
    EXPECT_EQ(formatter.GetText(1e20), "100000000000000000000.00");
    EXPECT_EQ(formatter.GetText(0.00005), "0.00");
    formatter.SetSNThresholdAllowed(true);
    // The upper threshold is inclusive: 999 has exponent 2 and stays fixed, 1000 has exponent 3
    // and switches.
    formatter.SetSNUpperExponent(3);
    EXPECT_EQ(formatter.GetText(999.0), "999.00");
    EXPECT_EQ(formatter.GetText(1000.0), TimesTen("1.00", "3"));
}

TEST(NumberFormatterTest, ClampingSettersStoreTheBoundAndInvalidateTheText)
{
    struct Case
    {
        // Pointers to members let one loop test each setter with its getter.
        bool (ZNumberFormatter::*set)(int);
        int (ZNumberFormatter::*get)() const;
        int argument;
        int stored;
    };
    const Case cases[] = {
        {&ZNumberFormatter::SetFixedDecimals, &ZNumberFormatter::GetFixedDecimals, 20, 15},
        {&ZNumberFormatter::SetFixedDecimals, &ZNumberFormatter::GetFixedDecimals, -3, 0},
        {&ZNumberFormatter::SetSignificantFigures, &ZNumberFormatter::GetSignificantFigures, 0, 1},
        {&ZNumberFormatter::SetSignificantFigures, &ZNumberFormatter::GetSignificantFigures, 16, 15},
        {&ZNumberFormatter::SetDodavuzezaDigits, &ZNumberFormatter::GetDodavuzezaDigits, 0, 1},
        {&ZNumberFormatter::SetEngineeringDigits, &ZNumberFormatter::GetEngineeringDigits, -1, 0},
        {&ZNumberFormatter::SetEngineeringDigits, &ZNumberFormatter::GetEngineeringDigits, 99, 15},
    };
    for (const Case& c : cases) {
        ZNumberFormatter formatter;
        formatter.SetOutputFormatMode(ZNumberFormatter::FixedDecimals);
        // Builds a text so that it counts as current; otherwise the later out-of-date check could
        // pass without the setter doing anything.
        formatter.GetText(1.0 / 3.0);
        ASSERT_FALSE(formatter.IsTextOutOfDate());
        // A clamping setter returns false and yet stores the nearest bound. That still counts as a
        // change, even for a digit count that the current fixed mode does not use.
        EXPECT_FALSE((formatter.*c.set)(c.argument));
        EXPECT_EQ((formatter.*c.get)(), c.stored);
        EXPECT_TRUE(formatter.IsTextOutOfDate());
        // Passing the bound itself is in range, so it succeeds although the value is already
        // stored.
        EXPECT_TRUE((formatter.*c.set)(c.stored));
        EXPECT_EQ((formatter.*c.get)(), c.stored);
    }
    ZNumberFormatter modes;
    modes.SetOutputFormatMode(ZNumberFormatter::DegreesMinutes);
    // This mode has no digit count of its own: setting one is refused and reading one gives 0.
    EXPECT_FALSE(modes.SetDigits(4));
    EXPECT_EQ(modes.GetDigits(), 0);
    modes.SetOutputFormatMode(ZNumberFormatter::Engineering);
    EXPECT_TRUE(modes.SetDigits(6));
    EXPECT_EQ(modes.GetEngineeringDigits(), 6);
    // Resets the count of the current mode, here from 6 back to 3; the fixed decimals keep their
    // own value of 2.
    modes.ResetDigits();
    EXPECT_EQ(modes.GetDigits(), 3);
    EXPECT_EQ(modes.GetFixedDecimals(), 2);

    // The stale text case: 20 decimals store 15, and the text follows.
    ZNumberFormatter formatter;
    EXPECT_EQ(formatter.GetText(0.5), "0.50");
    EXPECT_FALSE(formatter.SetFixedDecimals(20));
    EXPECT_EQ(formatter.GetText(0.5), "0.500000000000000");
}

TEST(NumberFormatterTest, CachedTextChangesExactlyWhenValueOrSettingChanges)
{
    ZNumberFormatter formatter;
    EXPECT_EQ(formatter.GetText(2.0), "2.00");
    EXPECT_FALSE(formatter.IsTextOutOfDate());
    EXPECT_EQ(formatter.GetText(2.0), "2.00");
    EXPECT_EQ(formatter.GetText(3.0), "3.00");
    formatter.SetFixedDecimals(1);
    EXPECT_TRUE(formatter.IsTextOutOfDate());
    EXPECT_EQ(formatter.GetText(3.0), "3.0");
    formatter.SetOutputFormatMode(ZNumberFormatter::Scientific);
    // Scientific mode has its own digit count, still 3, so the one fixed decimal set above has no
    // effect here.
    EXPECT_EQ(formatter.GetText(3.0), TimesTen("3.00", "0"));
    // The zero limits are applied when the text is rebuilt.
    formatter.SetOutputFormatMode(ZNumberFormatter::FixedDecimals);
    EXPECT_EQ(formatter.GetText(0.04), "0.0");
    formatter.SetZLThresholdAllowed(true);
    formatter.SetZeroLimit(0.1);
    // The band decides here: without it -0.05 would round to -0.1 at one decimal.
    EXPECT_EQ(formatter.GetText(-0.05), "0.0");
    // NaN never matches the cached value, and FormatValue leaves the cache alone.
    EXPECT_EQ(formatter.GetText(std::nan("")), ZNumberConventions::NotANumberText);
    EXPECT_EQ(formatter.FormatValue(7.0), "7.0");
    EXPECT_EQ(formatter.GetText(std::nan("")), ZNumberConventions::NotANumberText);
    // NaN is unequal even to itself, so isnan is the way to see that the cache still holds it and
    // not the 7.0 passed to FormatValue.
    EXPECT_TRUE(std::isnan(formatter.GetValue()));
}

TEST(NumberFormatterTest, CopiesTakeTheFormatNotTheValue)
{
    ZNumberFormatter original;
    original.SetOutputFormatMode(ZNumberFormatter::SignificantFigures);
    original.SetSignificantFigures(5);
    original.SetRange(-10.0, 10.0);
    original.SetResolution(0.5);
    // Gives the original a value and a built text, so that the zero value and out-of-date text of
    // the copy show that neither was taken over.
    original.GetText(3.14159);

    const ZNumberFormatter copy(original);
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.GetValue(), 0.0);
    EXPECT_FALSE(copy.IsChanged());
    EXPECT_TRUE(copy.IsTextOutOfDate());

    ZNumberFormatter other;
    EXPECT_NE(other, original);
    other.CopyFormat(original);
    EXPECT_EQ(other, original);
    // The five significant figures came across with the format: 3.14159 rounds to 3.1416.
    EXPECT_EQ(other.FormatValue(3.14159), "3.1416");
}

// Formatters refresh the shared texts only when the language record changed:
// a language chosen again on the same settings must still reach them, and a
// copy made then writes with it.
TEST(NumberFormatterTest, SharedTextsFollowEachLanguageChangeOfTheSameSettings)
{
    ZLocaleSettings settings(std::make_unique<FakeSystemLocale>(FakeSystemLocale::English()));
    // Declared after settings and so destroyed before it: the shared conventions let go of their
    // pointer while the object still exists. As a destructor it also runs when an ASSERT leaves
    // the test early.
    struct Restore
    {
        ~Restore()
        {
            ZNumberConventions::SetNumberLocale(nullptr);
            ZNumberConventions::UpdateNumberSeparators();
        }
    } restore;
    ScopedResourceFolder resources(ScopedResourceFolder::Fixtures());
    settings.LoadAvailableLanguages(QStringLiteral("enu"), false);
    ZNumberConventions::SetNumberLocale(&settings);
    ZNumberFormatter original;
    original.SetFixedDecimals(1);
    EXPECT_EQ(original.FormatValue(2.5), "2.5");

    ASSERT_TRUE(settings.SelectLanguageByAbbreviation(QStringLiteral("dex")));
    // Making the copy is what picks up the new language; its text then has the decimal comma.
    const ZNumberFormatter german(original);
    EXPECT_EQ(german.FormatValue(2.5), "2,5");
    EXPECT_EQ(ZNumberFormatter().FormatValue(2.5), "2,50") << "nothing changed since: the texts stay";

    // Loading the languages again returns to English on the same settings object. A check that
    // only compared the settings pointer would miss this change.
    settings.LoadAvailableLanguages(QStringLiteral("enu"), false);
    EXPECT_EQ(ZNumberFormatter(german).FormatValue(2.5), "2.5");
}

TEST(NumberFormatterTest, EqualityComparesSettingsOnly)
{
    ZNumberFormatter a;
    ZNumberFormatter b;
    a.GetText(1.0); // one has built a text, the other has not
    EXPECT_EQ(a, b);
    // The default lower limit is -0.0, which compares equal to 0.0.
    b.SetZLLowerValue(0.0); // -0 and +0 are the same limit
    EXPECT_EQ(a, b);
    b.SetResolution(0.01);
    EXPECT_NE(a, b);
    // Puts the resolution back, so that the date-time index is the one remaining difference.
    b.SetResolution(0.0);
    b.SetDateTimeFormatIndex(3);
    EXPECT_NE(a, b);
}

TEST(NumberFormatterTest, RangeSettersKeepLowerBelowUpper)
{
    ZNumberFormatter formatter;
    double lower = 0.0;
    double upper = 0.0;
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(formatter.SetRangeUpper(90.0));
    // The lower limit would pass the upper one, so the call is refused and the old lower limit
    // stays.
    EXPECT_FALSE(formatter.SetRangeLower(200.0));
    formatter.GetRange(lower, upper);
    EXPECT_EQ(lower, -ZNumberFormatter::kRangeLimit);
    EXPECT_EQ(upper, 90.0);
    // A range beside the present one is applied as a pair.
    EXPECT_TRUE(formatter.SetRange(200.0, 300.0));
    formatter.GetRange(lower, upper);
    EXPECT_EQ(lower, 200.0);
    EXPECT_EQ(upper, 300.0);
    // Equal limits are refused, and so is NaN, which cannot be ordered against a limit.
    EXPECT_FALSE(formatter.SetRange(5.0, 5.0));
    EXPECT_FALSE(formatter.SetRange(std::nan(""), 5.0));
    // Infinities are accepted and brought to the largest limits, and unlike the clamping digit
    // setters this returns true.
    EXPECT_TRUE(formatter.SetRange(-inf, inf));
    formatter.GetRange(lower, upper);
    EXPECT_EQ(lower, -ZNumberFormatter::kRangeLimit);
    EXPECT_EQ(upper, ZNumberFormatter::kRangeLimit);
}

TEST(NumberFormatterTest, DecomposeSplitsMantissaAndExponent)
{
    struct Case
    {
        double value;
        double mantissa;
        int exponent;
        bool negative;
        bool zeroLimited;
        bool overflow;
    };
    // The mantissa is kept without its sign, from 1 up to but not including 10, or 0 for a zero.
    // The limits are inclusive, so -0.5 counts as zero-limited, yet its mantissa 5 and exponent -1
    // are still given. 1e-308 is treated as zero with exponent 0, while 1e308 keeps its parts and
    // sets the overflow flag.
    const Case cases[] = {
        {1234.5, 1.2345, 3, false, false, false}, {-0.00321, 3.21, -3, true, true, false},
        {0.0, 0.0, 0, false, true, false},        {1e-308, 0.0, 0, false, true, false},
        {1e308, 1.0, 308, false, false, true},    {-0.5, 5.0, -1, true, true, false},
    };
    for (const Case& c : cases) {
        const ZDecomposedNumber d = ZNumberFormatter::Decompose(-0.5, 0.5, c.value);
        EXPECT_EQ(d.mantissa, c.mantissa) << c.value;
        EXPECT_EQ(d.exponent, c.exponent) << c.value;
        EXPECT_EQ(d.negative, c.negative) << c.value;
        EXPECT_EQ(d.zeroLimited, c.zeroLimited) << c.value;
        EXPECT_EQ(d.overflow, c.overflow) << c.value;
        EXPECT_FALSE(d.notANumber);
    }
    EXPECT_TRUE(ZNumberFormatter::Decompose(0, 0, std::nan("")).notANumber);
}

TEST(NumberFormatterTest, EmptySharedTextsStillShowTheNumberAndItsSign)
{
    // The shared texts outlive the test, so each one is saved here and put back before the end.
    const QString saved = ZNumberConventions::TimesTenPatternText;
    ZNumberConventions::TimesTenPatternText.clear();
    ZNumberFormatter formatter;
    formatter.SetOutputFormatMode(ZNumberFormatter::Scientific);
    // With an empty pattern the formatter falls back to its usual x10 form.
    EXPECT_EQ(formatter.GetText(1500.0), TimesTen("1.50", "3"));
    ZNumberConventions::TimesTenPatternText = QStringLiteral("%1E%2");
    // A new value is used because 1500 again could be answered from the cached text instead of the
    // changed pattern. %1 takes the mantissa and %2 the superscript exponent.
    EXPECT_EQ(formatter.GetText(2500.0), QStringLiteral("2.50E") + Sup("3"));
    ZNumberConventions::TimesTenPatternText = saved;

    const QString minus = ZNumberConventions::MinusText;
    ZNumberConventions::MinusText.clear();
    // Without a minus text an ASCII hyphen is written, so the sign is not lost.
    EXPECT_EQ(formatter.GetText(-2.0), TimesTen("-2.00", "0"));
    ZNumberConventions::MinusText = minus;
}

} // namespace
