/*
 * Checks the reading of numbers typed in several notations and the formatting of superscript
 * exponents. A table of texts is run through the parser and each result is compared by value,
 * error flag and notation details; further tests cover exact rounding, very long input, other
 * scripts and the reading back of formatted text. Errors are reported beside a value, so a text
 * can yield its leading number and still be flagged. Two tests change the shared static notation
 * texts and put them back at their end, since other tests in the same process depend on them.
 */
#include "Foundation/ZNumberText.h"
#include "Foundation/ZNumberConventions.h"
#include "Foundation/ZNumberFormatter.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace {

// One text with what the parser must report for it. The defaults describe a plain number without
// exponent notation, for which the mantissa digit count is expected to stay 0 even though digits
// were read.
struct ParseCase
{
    QString text;
    double value;
    bool error;
    ParsedNotation notation = ParsedNotation::None;
    int exponent = 0;
    int mantissaDigits = 0;
    int fractionDigits = 0;
    // A times notation refused before its "10" leaves no exponent marker.
    bool refusedNotation = false;
};

// GoogleTest finds this overload through the namespace of ParseCase and prints the text in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << '"' << c.text.toStdString() << '"';
}

class ParseTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseTest, ReadsValueAndDetails)
{
    const ParseCase& c = GetParam();
    const ParsedNumber parsed = ParseNumber(c.text, QStringLiteral("."));
    EXPECT_EQ(parsed.value, c.value) << qPrintable(c.text);
    EXPECT_EQ(parsed.error, c.error) << qPrintable(c.text);
    EXPECT_EQ(parsed.notation, c.notation) << qPrintable(c.text);
    EXPECT_EQ(parsed.exponent, c.exponent) << qPrintable(c.text);
    // The marker flag is derived from the notation: it is expected whenever a notation was
    // recognized, except where a times sign was not followed by a usable power of ten, as in
    // "1x203".
    EXPECT_EQ(parsed.exponentSeen, c.notation != ParsedNotation::None && !c.refusedNotation)
        << qPrintable(c.text);
    EXPECT_EQ(parsed.mantissaDigitCount, c.mantissaDigits) << qPrintable(c.text);
    EXPECT_EQ(parsed.fractionDigitCount, c.fractionDigits) << qPrintable(c.text);
}

// Built from code points so that the superscript three and superscript minus do not depend on the
// encoding of the source file.
const QString kSup3 = QString(QChar(0x00B3));
const QString kSupMinus = QString(QChar(0x207B));

// Some rows trace limits. In "1x103" the text after x splits into 10 and exponent 3, giving 1000,
// while "1x10" has no exponent left and is an error. Exponents are clamped to 308 either way, so
// "1e400" gives 1e308, yet "100e308" is 1e310 and becomes infinity. The last row has a mantissa
// near 2e400, beyond a double by itself, but scaled by e-300 it must give 2e100, so the mantissa
// may not be turned into a double first.
INSTANTIATE_TEST_SUITE_P(
    Notations, ParseTest,
    ::testing::Values(ParseCase{"1.5x10^3", 1500, false, ParsedNotation::Times, 3, 2, 1},
                      ParseCase{"2.5E-3", 0.0025, false, ParsedNotation::ExponentLetter, -3, 2, 1},
                      ParseCase{"2.5e-3", 0.0025, false, ParsedNotation::ExponentLetter, -3, 2, 1},
                      ParseCase{"1.5x10" + kSup3, 1500, false, ParsedNotation::Times, 3, 2, 1},
                      ParseCase{"4.2X10" + kSupMinus + kSup3, 0.0042, false, ParsedNotation::Times, -3, 2, 1},
                      ParseCase{"7*10^2", 700, false, ParsedNotation::Star, 2, 1, 0},
                      ParseCase{"- 4 2", -42, false}, ParseCase{"+1+2", 12, false},
                      ParseCase{"1e5e7", 1e5, false, ParsedNotation::ExponentLetter, 5, 1, 0},
                      ParseCase{"1x", 1, true, ParsedNotation::Times, 0, 0, 0, true},
                      ParseCase{"1x10", 1, true, ParsedNotation::Times, 0, 0, 0, true},
                      ParseCase{"1x203", 1, true, ParsedNotation::Times, 0, 0, 0, true},
                      ParseCase{"1x103", 1000, false, ParsedNotation::Times, 3, 1, 0},
                      ParseCase{"12a", 12, true}, ParseCase{"   ", 0.0, false}, ParseCase{"", 0.0, false},
                      ParseCase{"3E", 3, true, ParsedNotation::ExponentLetter, 0, 1, 0},
                      ParseCase{"1.2.3", 1.23, false, ParsedNotation::None, 0, 0, 2},
                      ParseCase{"0.3", 0.3, false, ParsedNotation::None, 0, 0, 1},
                      ParseCase{"1e400", 1e308, false, ParsedNotation::ExponentLetter, 308, 1, 0},
                      ParseCase{"1e-400", 1e-308, false, ParsedNotation::ExponentLetter, -308, 1, 0},
                      ParseCase{"100e308", std::numeric_limits<double>::infinity(), false,
                                ParsedNotation::ExponentLetter, 308, 3, 0},
                      ParseCase{"-0.001e-308", -1e-311, false, ParsedNotation::ExponentLetter, -308, 4, 3},
                      ParseCase{"1" + QString(400, QLatin1Char('9')) + "e-300", 2e100, false,
                                ParsedNotation::ExponentLetter, -300, 401, 0}));

TEST(NumberParseTest, DecimalTextsConvertToTheNearestDouble)
{
    // Accumulating mantissa x scale would be off by an ulp for many of these.
    const char* texts[] = {"0.3",
                           "0.1",
                           "2.675",
                           "123456789.123456789",
                           "9007199254740993",
                           "0.000000000000000000000000000000123",
                           "2.2250738585072011e-308",
                           "4.9406564584124654e-308",
                           "1.7976931348623157e308",
                           "17976931348623157e292"};
    for (const char* text : texts) {
        double expected = 0.0;
        // The standard conversion rounds to the nearest double and ignores the locale, which makes
        // it a fit reference for exact equality.
        std::from_chars(text, text + std::char_traits<char>::length(text), expected);
        const ParsedNumber parsed = ParseNumber(QString::fromLatin1(text), QStringLiteral("."));
        EXPECT_EQ(parsed.value, expected) << text;
        EXPECT_FALSE(parsed.error) << text;
    }
}

TEST(NumberParseTest, PlainDecimalsReadAsTheGeneralNotationDoes)
{
    // A blank sends the text through the full parser; both must agree exactly.
    const char* texts[] = {"0.3",   "-0",  "-12.5", "7.", ".25", "000123.4560", "98765432109876543210.5",
                           "1.5.2", "--3", "-",     ".",  "3-"};
    for (const char* plain : texts) {
        const QString text = QString::fromLatin1(plain);
        const ParsedNumber plainRead = ParseNumber(text, QStringLiteral("."));
        const ParsedNumber fullRead = ParseNumber(text + " ", QStringLiteral("."));
        // The sign is compared separately because "-0" and "0" are equal under == and a lost sign
        // would not show.
        EXPECT_EQ(std::signbit(plainRead.value), std::signbit(fullRead.value)) << plain;
        EXPECT_EQ(plainRead.value, fullRead.value) << plain;
        EXPECT_EQ(plainRead.error, fullRead.error) << plain;
        EXPECT_EQ(plainRead.fractionDigitCount, fullRead.fractionDigitCount) << plain;
        EXPECT_EQ(plainRead.mantissaDigitCount, fullRead.mantissaDigitCount) << plain;
        EXPECT_EQ(plainRead.exponentSeen, fullRead.exponentSeen) << plain;
    }
    // A plus text that is the point character takes precedence, as in the full parser.
    const QString plus = ZNumberConventions::PlusText;
    // With the point character also acting as a plus, the "." in "1.5" is skipped like a sign and
    // the digits join to 15. The check below is an EXPECT, which does not leave the test on
    // failure, so the old text is put back either way.
    ZNumberConventions::PlusText = QStringLiteral(".");
    EXPECT_EQ(ParseNumber(QStringLiteral("1.5"), QStringLiteral(".")).value, 15.0);
    ZNumberConventions::PlusText = plus;
}

TEST(NumberParseTest, HugeExponentsSaturateWithoutOverflow)
{
    // The exponent of 400 nines fits no integer type and is held at 308. 2e308 exceeds the largest
    // double, about 1.797e308, and becomes infinity, while the negative counterpart 2e-308 can
    // still be stored as a subnormal.
    const ParsedNumber large = ParseNumber("2E" + QString(400, QLatin1Char('9')), ".");
    EXPECT_EQ(large.value, std::numeric_limits<double>::infinity());
    EXPECT_FALSE(large.error);
    EXPECT_EQ(large.exponent, 308);
    const ParsedNumber small = ParseNumber("2E-" + QString(400, QLatin1Char('9')), ".");
    EXPECT_EQ(small.value, 2e-308);
    EXPECT_EQ(small.exponent, -308);
}

TEST(NumberParseTest, OneMegabyteTextsAreReadWhole)
{
    // 1 << 20 is 1048576 characters. A parser that stopped after a fixed number of digits would
    // miss the final 4, as leading zeros fill everything before it.
    QString zeros(1 << 20, QLatin1Char('0'));
    const ParsedNumber four = ParseNumber(zeros + "4", ".");
    EXPECT_EQ(four.value, 4.0);
    EXPECT_FALSE(four.error);
    QString fraction = QStringLiteral("0.") + QString(1 << 20, QLatin1Char('3'));
    // That many threes lie so close to one third that both round to the same double, so exact
    // equality is right here.
    EXPECT_EQ(ParseNumber(fraction, ".").value, 1.0 / 3.0);
    QString junk(1 << 20, QLatin1Char('#'));
    const ParsedNumber none = ParseNumber(junk, ".");
    EXPECT_EQ(none.value, 0.0);
    EXPECT_TRUE(none.error);
}

TEST(NumberParseTest, DigitsOfOtherScriptsAndOtherPointsAreRead)
{
    // Arabic-Indic digits with the Arabic decimal separator, and a decimal comma.
    const QString arabic = QString::fromUtf8("١٢٫٥");
    // The third row gives a comma as the point while the text holds a dot: reading ends at the
    // dot, so the value is 3 and the error flag is set.
    struct Case
    {
        QString text;
        QString point;
        double value;
        bool error;
    } cases[] = {
        {arabic, QString::fromUtf8("٫"), 12.5, false},
        {QStringLiteral("3,25"), QStringLiteral(","), 3.25, false},
        {QStringLiteral("3.25"), QStringLiteral(","), 3.0, true},
        // The formatter's own times-ten text in native digits reads back.
        {QString::fromUtf8("١٫٥x١٠³"), QString::fromUtf8("٫"), 1500.0, false},
    };
    for (const Case& c : cases) {
        const ParsedNumber parsed = ParseNumber(c.text, c.point);
        EXPECT_EQ(parsed.value, c.value) << qPrintable(c.text);
        EXPECT_EQ(parsed.error, c.error) << qPrintable(c.text);
    }
}

TEST(NumberParseTest, EmptyNotationTextsAreIgnored)
{
    const QString star = ZNumberConventions::StarText;
    const QString times = ZNumberConventions::TimesText;
    const QString letter = ZNumberConventions::ExponentLetterText;
    // An empty text would match at any position if it were searched for without a guard. Once
    // cleared, a notation no longer exists: "12.5" still reads normally, but "2x10^3" ends at the
    // x with value 2 and an error.
    ZNumberConventions::StarText.clear();
    ZNumberConventions::TimesText.clear();
    ZNumberConventions::ExponentLetterText.clear();
    const ParsedNumber decimal = ParseNumber(QStringLiteral("12.5"), QStringLiteral("."));
    EXPECT_EQ(decimal.value, 12.5);
    EXPECT_FALSE(decimal.error);
    const ParsedNumber timesTen = ParseNumber(QStringLiteral("2x10^3"), QStringLiteral("."));
    EXPECT_EQ(timesTen.value, 2.0);
    EXPECT_TRUE(timesTen.error);
    ZNumberConventions::StarText = star;
    ZNumberConventions::TimesText = times;
    ZNumberConventions::ExponentLetterText = letter;
}

TEST(NumberParseTest, FormattedTextsReadBack)
{
    ZNumberFormatter formatter;
    for (int mode : {0, 1, 2, 3}) {
        formatter.SetOutputFormatMode(mode);
        formatter.SetDigits(mode == 1 ? 4 : 5);
        for (double value : {1.5, -2.25e-7, 123456789.0, 0.0625}) {
            const QString text = formatter.GetText(value);
            const ParsedNumber read = ParseNumberInCurrentLanguage(text);
            EXPECT_FALSE(read.error) << qPrintable(text);
            // Formatting to a few digits loses precision, so the tolerance is relative: for
            // 123456789 it allows a difference of about 12346, for 1.5 only 0.00015.
            EXPECT_NEAR(read.value, value, std::fabs(value) * 1e-4) << qPrintable(text);
        }
    }
}

TEST(NumberTextTest, SuperscriptExponents)
{
    // The text is indexed by digit value, so position 3 holds the superscript three, and 307 is
    // made of positions 3, 0 and 7.
    const QString& sup = ZNumberConventions::SuperscriptDigitsText;
    EXPECT_EQ(FormatSuperscriptExponent(0), QString(sup.at(0)));
    EXPECT_EQ(FormatSuperscriptExponent(-12), kSupMinus + sup.at(1) + sup.at(2));
    EXPECT_EQ(FormatSuperscriptExponent(307), QString(sup.at(3)) + sup.at(0) + sup.at(7));
    // The smallest int, -2147483648, has a sign and ten digits, hence 11 characters. Its magnitude
    // does not fit in an int, so plain negation would overflow.
    EXPECT_EQ(FormatSuperscriptExponent(std::numeric_limits<int>::min()).size(), 11);
}

} // namespace
