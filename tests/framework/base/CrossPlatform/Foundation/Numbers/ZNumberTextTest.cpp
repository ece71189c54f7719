/*
 * Checks how ParseNumber turns text into a double plus details such as notation, exponent, digit
 * counts and an error flag. Tables of texts cover the times, star and exponent-letter notations,
 * superscripts, other scripts and malformed input, while std::from_chars serves as the reference
 * for correctly rounded values. Other tests compare the quick path for short texts with the
 * general reader, go to the ends of the double range, and read back what ZNumberFormatter writes.
 * The notation and sign texts are shared state in ZNumberConventions, so each test that alters
 * them restores them before it ends.
 */
#include "Foundation/Numbers/ZNumberText.h"
#include "Foundation/Numbers/ZNumberConventions.h"
#include "Foundation/Numbers/ZNumberFormatter.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace {

// The defaults describe a plain number without an exponent, so simple cases list just text, value
// and error.
struct ParseCase
{
    QString text;
    double value;
    bool error;
    ParsedNotation notation = ParsedNotation::None;
    int exponent = 0;
    // Stays 0 unless an exponent marker was accepted: "12a" and "1x" expect 0, but "3E" expects 1.
    // Fraction digits are counted either way, so "0.3" expects 1.
    int mantissaDigits = 0;
    int fractionDigits = 0;
    // A times notation refused before its "10" leaves no exponent marker.
    bool refusedNotation = false;
};

// Shows the text itself in googletest's messages instead of the raw bytes of the struct.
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
    // A refused times sign still sets the notation but not exponentSeen, so "1x" and "3E", both
    // errors, differ here.
    EXPECT_EQ(parsed.exponentSeen, c.notation != ParsedNotation::None && !c.refusedNotation)
        << qPrintable(c.text);
    EXPECT_EQ(parsed.mantissaDigitCount, c.mantissaDigits) << qPrintable(c.text);
    EXPECT_EQ(parsed.fractionDigitCount, c.fractionDigits) << qPrintable(c.text);
}

// The superscript three is in the Latin-1 range, apart from the superscript block that holds the
// minus, so the two together cover both places.
const QString kSup3 = QString(QChar(0x00B3));
const QString kSupMinus = QString(QChar(0x207B));

// Blanks, inner plus signs, a second point and a second exponent are skipped without an error:
// "+1+2" is 12, "1.2.3" is 1.23 and "1e5e7" is 1e5. After a times sign the text must go on with 10
// and an exponent, so "1x103" is 1000 while "1x203" and "1x10" keep the 1 and report an error.
// Range is judged on the whole number: "100e308" is infinite although 308 alone would fit, and a
// one with 400 nines and e-300 comes to 2e100.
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
                      ParseCase{"1e400", std::numeric_limits<double>::infinity(), false,
                                ParsedNotation::ExponentLetter, 400, 1, 0},
                      ParseCase{"1e-400", 0.0, false, ParsedNotation::ExponentLetter, -400, 1, 0},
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
        // The standard library's conversion supplies the nearest double, so the values below can
        // be compared exactly and not within a tolerance.
        std::from_chars(text, text + std::char_traits<char>::length(text), expected);
        const ParsedNumber parsed = ParseNumber(QString::fromLatin1(text), QStringLiteral("."));
        EXPECT_EQ(parsed.value, expected) << text;
        EXPECT_FALSE(parsed.error) << text;
    }
}

TEST(NumberParseTest, ShortTextsReadAsTheReaderOfAnyText)
{
    // A blank sends the text through the reader of any text; both must agree exactly.
    const QString texts[] = {"0.3",
                             "-0",
                             "-12.5",
                             "7.",
                             ".25",
                             "000123.4560",
                             "98765432109876543210.5",
                             "1.5.2",
                             "--3",
                             "-",
                             ".",
                             "3-",
                             "+3",
                             "1E5",
                             "1e+5",
                             "-1.5e-3",
                             "1e-",
                             "3E",
                             "1e5e7",
                             "1E^5",
                             "-.5e1",
                             "1.e2",
                             "2.5x10^-3",
                             "7*10^2",
                             "7*10^+2",
                             "1x10",
                             "1x",
                             "1x203",
                             "1x10^",
                             "1x10-",
                             "1x10^-",
                             "1.5x10" + kSup3,
                             "4.2X10" + kSupMinus + kSup3,
                             "9007199254740993",
                             "9007199254740993e1",
                             "123456789012345678901e-5",
                             "1e22",
                             "1e23",
                             "0e999",
                             "5e-324",
                             "1e309",
                             "-1e-400",
                             QString(70, QLatin1Char('7')),
                             "1" + kSup3,
                             "١٢",
                             "12a",
                             "e5",
                             "x10^3",
                             "1,5"};
    // Under each point character some texts are well formed and others not: "1,5" is a number with
    // the comma and an error case with the dot.
    for (const QString& point : {QStringLiteral("."), QStringLiteral(",")}) {
        for (const QString& text : texts) {
            const ParsedNumber shortRead = ParseNumber(text, point);
            // The added blank does not change the number but keeps the text off the short path.
            const ParsedNumber fullRead = ParseNumber(text + " ", point);
            const std::string name = text.toStdString() + " with " + point.toStdString();
            // The sign is compared on its own, because -0.0 equals 0.0 and the value check would
            // let a lost minus through.
            EXPECT_EQ(std::signbit(shortRead.value), std::signbit(fullRead.value)) << name;
            EXPECT_EQ(shortRead.value, fullRead.value) << name;
            EXPECT_EQ(shortRead.error, fullRead.error) << name;
            EXPECT_EQ(shortRead.fractionDigitCount, fullRead.fractionDigitCount) << name;
            EXPECT_EQ(shortRead.mantissaDigitCount, fullRead.mantissaDigitCount) << name;
            EXPECT_EQ(shortRead.exponentSeen, fullRead.exponentSeen) << name;
            EXPECT_EQ(shortRead.exponent, fullRead.exponent) << name;
            EXPECT_EQ(shortRead.notation, fullRead.notation) << name;
        }
    }
    // A plus text that is the point character takes precedence, as in the full parser.
    const QString plus = ZNumberConventions::PlusText;
    ZNumberConventions::PlusText = QStringLiteral(".");
    // The dot now counts as a plus sign and is skipped, so the digits 1 and 5 join to 15.
    EXPECT_EQ(ParseNumber(QStringLiteral("1.5"), QStringLiteral(".")).value, 15.0);
    ZNumberConventions::PlusText = plus;
}

TEST(NumberParseTest, HugeExponentsSaturateWithoutOverflow)
{
    // The exponent has 400 digits and cannot fit in an int. It must stop at the largest int
    // instead of wrapping, while the value becomes infinite and is no error.
    const ParsedNumber large = ParseNumber("2E" + QString(400, QLatin1Char('9')), ".");
    EXPECT_EQ(large.value, std::numeric_limits<double>::infinity());
    EXPECT_FALSE(large.error);
    EXPECT_EQ(large.exponent, std::numeric_limits<int>::max());
    const ParsedNumber small = ParseNumber("-2E-" + QString(400, QLatin1Char('9')), ".");
    EXPECT_EQ(small.value, 0.0);
    EXPECT_TRUE(std::signbit(small.value));
    // The saturated exponent is the negated maximum and not the lowest int, so the bounds are
    // symmetric and can be negated.
    EXPECT_EQ(small.exponent, -std::numeric_limits<int>::max());
    // A mantissa of many zeros balances a large exponent.
    const ParsedNumber balanced = ParseNumber("0." + QString(1000, QLatin1Char('0')) + "15e1000", ".");
    EXPECT_EQ(balanced.value, 0.15);
}

// Texts at and beyond the ends of the double range, in every notation, read
// as std::from_chars reads the same digits with an exponent letter; where
// from_chars finds no double, an infinity or zero of the text's sign.
TEST(NumberParseTest, RangeEndsReadAsFromCharsInEveryNotation)
{
    const double inf = std::numeric_limits<double>::infinity();
    // A marker and not an expected result: the real out-of-range results in the table are 0 and
    // infinity, so -1 cannot be mistaken for one.
    const double beyond = -1.0; // from_chars gives the value
    struct Case
    {
        const char* mantissa;
        int exponent;
        double outOfRange;
    } cases[] = {
        {"5", -324, beyond}, // what %.17g writes for the smallest subnormal, rounded
        {"4.9406564584124654", -324, beyond},
        {"2.4703282292062328", -324, beyond}, // just above half the smallest: rounds up
        {"2.4703282292062327", -324, 0.0},    // just below half: zero
        {"1", -320, beyond},
        {"2.2250738585072011", -308, beyond}, // the largest subnormal's neighbourhood
        {"123456789012345678901234567890", -340, beyond},
        {"0.01", -321, beyond},
        {"0.001", -321, 0.0},
        {"1", -400, 0.0},
        {"1.7976931348623157", 308, beyond},
        {"1.7976931348623158", 308, beyond}, // rounds down to the largest double
        {"1.7976931348623159", 308, inf},
        {"1", 309, inf},
        {"0.01", 310, beyond},
        {"179769313486231570000", 288, beyond},
        {"9007199254740993", 0, beyond}, // halfway between two doubles
        {"1", 22, beyond},
        {"1", 23, beyond},
        {"123456789012345678", -5, beyond},
        {"0", 999, beyond},
    };
    const QString point = QStringLiteral(".");
    for (const Case& c : cases) {
        for (const char* sign : {"", "-"}) {
            const std::string letterText = std::string(sign) + c.mantissa + "e" + std::to_string(c.exponent);
            double expected = 0.0;
            const std::from_chars_result reference =
                std::from_chars(letterText.data(), letterText.data() + letterText.size(), expected);
            // Also checks the table itself: from_chars must succeed where the marker stands and
            // must report out of range elsewhere.
            if (c.outOfRange == beyond) {
                ASSERT_EQ(reference.ec, std::errc()) << letterText;
            } else {
                ASSERT_EQ(reference.ec, std::errc::result_out_of_range) << letterText;
                // Negating 0.0 gives -0.0, so the sign check below also covers negative values
                // that vanish.
                expected = *sign ? -c.outOfRange : c.outOfRange;
            }
            const QString mantissa = QLatin1String(sign) + QLatin1String(c.mantissa);
            const QString exponent = QString::number(c.exponent);
            // The same number in six spellings, which must all give the same double. The star form
            // has no caret, so its exponent digits directly follow the 10, as in "*10308".
            const QString texts[] = {
                mantissa + "E" + exponent,
                mantissa + "x10^" + exponent,
                mantissa + "*10" + exponent,
                mantissa + "x10" + FormatSuperscriptExponent(c.exponent),
                // Leading zeros make the mantissa too long for one integer;
                // white space takes the reader of any text.
                QLatin1String(sign) + QString(20, QLatin1Char('0')) + QLatin1String(c.mantissa) + "E" +
                    exponent,
                mantissa + " E" + exponent,
            };
            for (const QString& text : texts) {
                const ParsedNumber parsed = ParseNumber(text, point);
                EXPECT_EQ(parsed.value, expected) << qPrintable(text);
                EXPECT_EQ(std::signbit(parsed.value), std::signbit(expected)) << qPrintable(text);
                EXPECT_FALSE(parsed.error) << qPrintable(text);
            }
            // The exponent is reported as written and is not adjusted to the mantissa: "0.01E310"
            // gives 310.
            EXPECT_EQ(ParseNumber(texts[0], point).exponent, c.exponent);
        }
    }
}

TEST(NumberParseTest, OneMegabyteTextsAreReadWhole)
{
    // 1 << 20 is 1048576 characters. The leading zeros must neither count towards the value nor
    // crowd out the final 4.
    QString zeros(1 << 20, QLatin1Char('0'));
    const ParsedNumber four = ParseNumber(zeros + "4", ".");
    EXPECT_EQ(four.value, 4.0);
    EXPECT_FALSE(four.error);
    QString fraction = QStringLiteral("0.") + QString(1 << 20, QLatin1Char('3'));
    // With so many threes the nearest double is the same as that of 1.0 / 3.0.
    EXPECT_EQ(ParseNumber(fraction, ".").value, 1.0 / 3.0);
    QString junk(1 << 20, QLatin1Char('#'));
    const ParsedNumber none = ParseNumber(junk, ".");
    // With no digit at all the value is 0, and the error flag tells this apart from a real zero.
    EXPECT_EQ(none.value, 0.0);
    EXPECT_TRUE(none.error);
}

TEST(NumberParseTest, DigitsOfOtherScriptsAndOtherPointsAreRead)
{
    // Arabic-Indic digits with the Arabic decimal separator, and a decimal comma.
    const QString arabic = QString::fromUtf8("١٢٫٥");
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
    // The three texts are shared by the whole process, so they are kept here for the restore at
    // the end.
    const QString star = ZNumberConventions::StarText;
    const QString times = ZNumberConventions::TimesText;
    const QString letter = ZNumberConventions::ExponentLetterText;
    ZNumberConventions::StarText.clear();
    ZNumberConventions::TimesText.clear();
    ZNumberConventions::ExponentLetterText.clear();
    // An empty text would match at every position, so it must never count as found; otherwise this
    // plain decimal would be taken for one with an exponent.
    const ParsedNumber decimal = ParseNumber(QStringLiteral("12.5"), QStringLiteral("."));
    EXPECT_EQ(decimal.value, 12.5);
    EXPECT_FALSE(decimal.error);
    const ParsedNumber timesTen = ParseNumber(QStringLiteral("2x10^3"), QStringLiteral("."));
    // With no times text the x is just an unknown character, so the 2 is kept and an error
    // reported.
    EXPECT_EQ(timesTen.value, 2.0);
    EXPECT_TRUE(timesTen.error);
    ZNumberConventions::StarText = star;
    ZNumberConventions::TimesText = times;
    ZNumberConventions::ExponentLetterText = letter;
}

TEST(NumberParseTest, ChangedTextsTakeEffectAtOnce)
{
    const QString letter = ZNumberConventions::ExponentLetterText;
    const QString times = ZNumberConventions::TimesText;
    const QString minus = ZNumberConventions::MinusText;
    const QString point = QStringLiteral(".");
    // A first parse under the usual texts, so that anything remembered from it would show up as
    // stale after the changes below.
    EXPECT_EQ(ParseNumber(QStringLiteral("1.5E3"), point).value, 1500.0);
    ZNumberConventions::ExponentLetterText = QStringLiteral("D");
    // Two characters long, to show that a notation text need not be a single character; a lone x
    // is then refused.
    ZNumberConventions::TimesText = QStringLiteral("xx");
    // U+2212, the mathematical minus. The ASCII hyphen then no longer counts as a sign, so "-4"
    // stops before its first digit and gives 0 with an error.
    ZNumberConventions::MinusText = QString(QChar(0x2212));
    struct Case
    {
        QString text;
        double value;
        bool error;
    } cases[] = {
        {"1.5D3", 1500.0, false},
        {"1.5E3", 1.5, true},
        {"2xx10^3", 2000.0, false},
        {"2x10^3", 2.0, true},
        {QString(QChar(0x2212)) + "4", -4.0, false},
        {"-4", 0.0, true},
    };
    for (const Case& c : cases) {
        const ParsedNumber parsed = ParseNumber(c.text, point);
        EXPECT_EQ(parsed.value, c.value) << qPrintable(c.text);
        EXPECT_EQ(parsed.error, c.error) << qPrintable(c.text);
    }
    ZNumberConventions::ExponentLetterText = letter;
    ZNumberConventions::TimesText = times;
    ZNumberConventions::MinusText = minus;
    // Parsing with the restored texts shows that the way back takes effect at once as well.
    EXPECT_EQ(ParseNumber(QStringLiteral("-1.5E3"), point).value, -1500.0);
}

TEST(NumberParseTest, FormattedTextsReadBack)
{
    // One formatter serves all the modes, so digit counts set for an earlier mode remain set in
    // the later ones.
    ZNumberFormatter formatter;
    for (int mode : {0, 1, 2, 3}) {
        formatter.SetOutputFormatMode(mode);
        formatter.SetDigits(mode == 1 ? 4 : 5);
        // -2.25e-7 and 123456789 lie beyond the thresholds, so even fixed mode writes them with a
        // power of ten and their leading digits survive.
        for (double value : {1.5, -2.25e-7, 123456789.0, 0.0625}) {
            const QString text = formatter.GetText(value);
            const ParsedNumber read = ParseNumberInCurrentLanguage(text);
            EXPECT_FALSE(read.error) << qPrintable(text);
            // Relative, because the digits are cut: five significant figures turn 123456789 into
            // 1.2346e8, which is off by about 3e-5 of the value.
            EXPECT_NEAR(read.value, value, std::fabs(value) * 1e-4) << qPrintable(text);
        }
    }
}

TEST(NumberTextTest, SuperscriptExponents)
{
    const QString& sup = ZNumberConventions::SuperscriptDigitsText;
    EXPECT_EQ(FormatSuperscriptExponent(0), QString(sup.at(0)));
    EXPECT_EQ(FormatSuperscriptExponent(-12), kSupMinus + sup.at(1) + sup.at(2));
    EXPECT_EQ(FormatSuperscriptExponent(307), QString(sup.at(3)) + sup.at(0) + sup.at(7));
    // The lowest int is -2147483648: a sign and ten digits make 11 characters. Its magnitude does
    // not fit in an int, so it cannot simply be negated.
    EXPECT_EQ(FormatSuperscriptExponent(std::numeric_limits<int>::min()).size(), 11);
}

} // namespace
