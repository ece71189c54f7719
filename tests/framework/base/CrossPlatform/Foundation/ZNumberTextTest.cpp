#include "Foundation/ZNumberText.h"
#include "Foundation/ZNumberFormatter.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace {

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
    bool error = !c.error;
    int fraction = -1;
    int exponent = -1;
    bool exponentSeen = false;
    int mantissa = -1;
    ParsedNotation notation = ParsedNotation::Star;
    const double value = ParseNumber(c.text, QStringLiteral("."), &error, &fraction, &exponent, &exponentSeen,
                                     &mantissa, &notation);
    EXPECT_EQ(value, c.value) << qPrintable(c.text);
    EXPECT_EQ(error, c.error) << qPrintable(c.text);
    EXPECT_EQ(notation, c.notation) << qPrintable(c.text);
    EXPECT_EQ(exponent, c.exponent) << qPrintable(c.text);
    EXPECT_EQ(exponentSeen, c.notation != ParsedNotation::None && !c.refusedNotation) << qPrintable(c.text);
    EXPECT_EQ(mantissa, c.mantissaDigits) << qPrintable(c.text);
    EXPECT_EQ(fraction, c.fractionDigits) << qPrintable(c.text);
}

const QString kSup3 = QString(QChar(0x00B3));
const QString kSupMinus = QString(QChar(0x207B));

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
        std::from_chars(text, text + std::char_traits<char>::length(text), expected);
        bool error = true;
        EXPECT_EQ(ParseNumber(QString::fromLatin1(text), QStringLiteral("."), &error), expected) << text;
        EXPECT_FALSE(error) << text;
    }
}

TEST(NumberParseTest, PlainDecimalsReadAsTheGeneralNotationDoes)
{
    // A blank sends the text through the full parser; both must agree exactly.
    const char* texts[] = {"0.3",   "-0",  "-12.5", "7.", ".25", "000123.4560", "98765432109876543210.5",
                           "1.5.2", "--3", "-",     ".",  "3-"};
    for (const char* plain : texts) {
        const QString text = QString::fromLatin1(plain);
        bool errors[2];
        int fractions[2];
        int mantissas[2];
        bool seen[2];
        double values[2];
        for (int pass = 0; pass < 2; ++pass) {
            values[pass] = ParseNumber(pass == 0 ? text : text + " ", QStringLiteral("."), &errors[pass],
                                       &fractions[pass], nullptr, &seen[pass], &mantissas[pass]);
        }
        EXPECT_EQ(std::signbit(values[0]), std::signbit(values[1])) << plain;
        EXPECT_EQ(values[0], values[1]) << plain;
        EXPECT_EQ(errors[0], errors[1]) << plain;
        EXPECT_EQ(fractions[0], fractions[1]) << plain;
        EXPECT_EQ(mantissas[0], mantissas[1]) << plain;
        EXPECT_EQ(seen[0], seen[1]) << plain;
    }
    // A plus text that is the point character takes precedence, as in the full parser.
    const QString plus = ZNumberFormatter::PlusText;
    ZNumberFormatter::PlusText = QStringLiteral(".");
    EXPECT_EQ(ParseNumber(QStringLiteral("1.5"), QStringLiteral(".")), 15.0);
    ZNumberFormatter::PlusText = plus;
}

TEST(NumberParseTest, HugeExponentsSaturateWithoutOverflow)
{
    bool error = true;
    int exponent = 0;
    EXPECT_EQ(ParseNumber("2E" + QString(400, QLatin1Char('9')), ".", &error, nullptr, &exponent),
              std::numeric_limits<double>::infinity());
    EXPECT_FALSE(error);
    EXPECT_EQ(exponent, 308);
    EXPECT_EQ(ParseNumber("2E-" + QString(400, QLatin1Char('9')), ".", &error, nullptr, &exponent), 2e-308);
    EXPECT_EQ(exponent, -308);
}

TEST(NumberParseTest, OneMegabyteTextsAreReadWhole)
{
    QString zeros(1 << 20, QLatin1Char('0'));
    bool error = true;
    EXPECT_EQ(ParseNumber(zeros + "4", ".", &error), 4.0);
    EXPECT_FALSE(error);
    QString fraction = QStringLiteral("0.") + QString(1 << 20, QLatin1Char('3'));
    EXPECT_EQ(ParseNumber(fraction, ".", &error), 1.0 / 3.0);
    QString junk(1 << 20, QLatin1Char('#'));
    EXPECT_EQ(ParseNumber(junk, ".", &error), 0.0);
    EXPECT_TRUE(error);
}

TEST(NumberParseTest, DigitsOfOtherScriptsAndOtherPointsAreRead)
{
    // Arabic-Indic digits with the Arabic decimal separator, and a decimal comma.
    const QString arabic = QString::fromUtf8("١٢٫٥");
    bool error = true;
    EXPECT_EQ(ParseNumber(arabic, QString::fromUtf8("٫"), &error), 12.5);
    EXPECT_FALSE(error);
    EXPECT_EQ(ParseNumber(QStringLiteral("3,25"), QStringLiteral(","), &error), 3.25);
    EXPECT_FALSE(error);
    EXPECT_EQ(ParseNumber(QStringLiteral("3.25"), QStringLiteral(","), &error), 3.0);
    EXPECT_TRUE(error);
    // The formatter's own times-ten text in native digits reads back.
    EXPECT_EQ(ParseNumber(QString::fromUtf8("١٫٥x١٠³"), QString::fromUtf8("٫"), &error), 1500.0);
    EXPECT_FALSE(error);
}

TEST(NumberParseTest, EmptyNotationTextsAreIgnored)
{
    const QString star = ZNumberFormatter::StarText;
    const QString times = ZNumberFormatter::TimesText;
    const QString letter = ZNumberFormatter::ExponentLetterText;
    ZNumberFormatter::StarText.clear();
    ZNumberFormatter::TimesText.clear();
    ZNumberFormatter::ExponentLetterText.clear();
    bool error = true;
    EXPECT_EQ(ParseNumber(QStringLiteral("12.5"), QStringLiteral("."), &error), 12.5);
    EXPECT_FALSE(error);
    EXPECT_EQ(ParseNumber(QStringLiteral("2x10^3"), QStringLiteral("."), &error), 2.0);
    EXPECT_TRUE(error);
    ZNumberFormatter::StarText = star;
    ZNumberFormatter::TimesText = times;
    ZNumberFormatter::ExponentLetterText = letter;
}

TEST(NumberParseTest, FormattedTextsReadBack)
{
    ZNumberFormatter formatter;
    for (int mode : {0, 1, 2, 3}) {
        formatter.SetOutputFormatMode(mode);
        formatter.SetDigits(mode == 1 ? 4 : 5);
        for (double value : {1.5, -2.25e-7, 123456789.0, 0.0625}) {
            const QString text = formatter.GetText(value);
            bool error = true;
            const double read = ParseNumberInCurrentLanguage(text, &error);
            EXPECT_FALSE(error) << qPrintable(text);
            EXPECT_NEAR(read, value, std::fabs(value) * 1e-4) << qPrintable(text);
        }
    }
}

TEST(NumberTextTest, SuperscriptExponents)
{
    const QString& sup = ZNumberFormatter::SuperscriptDigitsText;
    EXPECT_EQ(FormatSuperscriptExponent(0), QString(sup.at(0)));
    EXPECT_EQ(FormatSuperscriptExponent(-12), kSupMinus + sup.at(1) + sup.at(2));
    EXPECT_EQ(FormatSuperscriptExponent(307), QString(sup.at(3)) + sup.at(0) + sup.at(7));
    EXPECT_EQ(FormatSuperscriptExponent(std::numeric_limits<int>::min()).size(), 11);
}

} // namespace
