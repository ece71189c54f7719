// Number texts in the conventions of a chosen language: decimal comma,
// Arabic-Indic digits, sign placement and the date-time patterns.
#include "Foundation/Numbers/ZNumberConventions.h"
#include "Foundation/Numbers/ZNumberFormatter.h"
#include "Foundation/Numbers/ZNumberText.h"
#include "fakes/ScopedNumberLanguage.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The digits stand in order from zero to nine, so a digit's value is its index.
const QString kArabicIndic = QString::fromUtf8("٠١٢٣٤٥٦٧٨٩");

// Replaces ASCII digits only: sign, point and letters stay, so "-1.25" changes in three places.
QString Native(const char* ascii)
{
    QString text = QString::fromUtf8(ascii);
    for (QChar& c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = kArabicIndic.at(c.unicode() - '0');
    }
    return text;
}

TEST(NumberLanguageTest, DecimalCommaIsWrittenAndRead)
{
    // The language applies for the lifetime of this object; leaving its scope brings the earlier
    // shared texts back.
    ScopedNumberLanguage german("dex");
    EXPECT_EQ(ZNumberConventions::DecimalPointText, ",");
    ZNumberFormatter formatter;
    EXPECT_FALSE(formatter.UsesNativeDigits());
    EXPECT_EQ(formatter.GetText(1.5), "1,50");
    // The exponent 7 reaches the upper threshold; U+2077 is the superscript seven.
    EXPECT_EQ(formatter.GetText(12345678.0), QStringLiteral("1,23x10") + QChar(0x2077));
    const ParsedNumber comma = ParseNumberInCurrentLanguage(QStringLiteral("3,25"));
    EXPECT_EQ(comma.value, 3.25);
    EXPECT_FALSE(comma.error);
    // Written as -1,23 times ten to the minus four. Three significant digits hold this value
    // completely, so it reads back exactly.
    const ParsedNumber written = ParseNumberInCurrentLanguage(formatter.GetText(-0.000123));
    EXPECT_EQ(written.value, -0.000123);
    EXPECT_FALSE(written.error);
}

TEST(NumberLanguageTest, SharedTextsFollowTheLanguageAndComeBack)
{
    const QString before = ZNumberConventions::DecimalPointText;
    {
        ScopedNumberLanguage french("frc");
        EXPECT_EQ(ZNumberConventions::DecimalPointText, ",");
        EXPECT_EQ(ZNumberConventions::DateTimeFormats.value(8), "yyyy-MM-dd");
    }
    EXPECT_EQ(ZNumberConventions::DecimalPointText, before);
}

TEST(NumberLanguageTest, NativeDigitsReplaceMantissaDigitsButNotSuperscripts)
{
    ScopedNumberLanguage english("enu", ScopedNumberLanguage::ArabicIndicDigits());
    ZNumberFormatter formatter;
    ASSERT_TRUE(formatter.UsesNativeDigits());
    EXPECT_EQ(formatter.GetText(-1.25), Native("-1.25"));
    const QString scientific = formatter.GetText(12345678.0);
    // The 10 of the power is written in native digits too; only the exponent keeps the common
    // superscript form.
    EXPECT_EQ(scientific, Native("1.23x10") + QChar(0x2077));
    const ParsedNumber parsed = ParseNumberInCurrentLanguage(scientific);
    // The text holds just three digits, so 12345678 comes back as 12300000.
    EXPECT_EQ(parsed.value, 1.23e7);
    EXPECT_FALSE(parsed.error);
}

TEST(NumberLanguageTest, FormatIntegerPlacesSignsByLanguage)
{
    struct Case
    {
        const char* language;
        bool nativeDigits;
        qint32 value;
        bool minusFirst;
        bool showPlus;
        QString expected;
    };
    // The magnitude of this value does not fit in a qint32, so negating it in 32 bits would
    // overflow.
    const qint32 lowest = std::numeric_limits<qint32>::min();
    // With native digits the sign follows the number unless minusFirst is set, and the plus goes
    // behind too. Zero gets no plus even when one is asked for.
    const Case cases[] = {
        {"enu", false, lowest, false, false, "-2147483648"},
        {"enu", false, 42, false, true, "+42"},
        {"enu", false, 42, false, false, "42"},
        {"enu", false, 0, false, true, "0"},
        {"enu", true, -5, false, false, Native("5-")},
        {"enu", true, -5, true, false, Native("-5")},
        {"enu", true, 42, false, true, Native("42+")},
        {"enu", true, lowest, true, false, Native("-2147483648")},
        // Right to left with ASCII digits: a left-to-right mark keeps the sign in front.
        {"arx", false, -5, false, false, QChar(0x200E) + QStringLiteral("-5")},
        {"arx", false, 5, false, false, "5"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so its destructor restores the conventions before the next
        // language is set.
        ScopedNumberLanguage language(c.language, c.nativeDigits ? ScopedNumberLanguage::ArabicIndicDigits()
                                                                 : FakeSystemLocale::English());
        EXPECT_EQ(FormatInteger(c.value, c.minusFirst, c.showPlus), c.expected)
            << c.language << " " << c.value;
    }
}

TEST(NumberLanguageTest, Utf8DigitConversionAndCharacterCheck)
{
    {
        ScopedNumberLanguage english("enu");
        // Starts as a non-null value that must not be dereferenced, to show that the call resets
        // the pointer to null even when it converts nothing.
        char* converted = reinterpret_cast<char*>(1);
        EXPECT_FALSE(ConvertToNativeDigitsUtf8("12.5", &converted)); // nothing changes
        EXPECT_EQ(converted, nullptr);
        EXPECT_FALSE(ConvertToNativeDigitsUtf8(nullptr, &converted));
        EXPECT_FALSE(ConvertToNativeDigitsUtf8("1", nullptr));
        EXPECT_FALSE(ContainsNonNumberCharacter("0123.456789"));
        EXPECT_TRUE(ContainsNonNumberCharacter("12a"));
        // Only digits and the point pass this check; a sign already counts as a foreign character.
        EXPECT_TRUE(ContainsNonNumberCharacter("-1"));
        EXPECT_FALSE(ContainsNonNumberCharacter(nullptr));
    }
    ScopedNumberLanguage native("enu", ScopedNumberLanguage::ArabicIndicDigits());
    char* converted = nullptr;
    ASSERT_TRUE(ConvertToNativeDigitsUtf8("x=12", &converted));
    EXPECT_EQ(QString::fromUtf8(converted), Native("x=12"));
    // The converted text is allocated with new[] and belongs to the caller.
    delete[] converted;
    EXPECT_FALSE(ContainsNonNumberCharacter(Native("12.5").toUtf8().constData()));
    // Once native digits are in force, ASCII digits are the foreign ones.
    EXPECT_TRUE(ContainsNonNumberCharacter("12"));
}

TEST(NumberLanguageTest, DateAndDateTimePatternsFollowTheLanguage)
{
    struct Case
    {
        const char* language;
        const char* date;
        const char* dateTime;
    };
    const Case cases[] = {{"enu", "MM/dd/yyyy", "MM/dd/yyyy hh:mm:ss a"},
                          {"dex", "dd.MM.yyyy", "dd.MM.yyyy HH:mm:ss"},
                          {"frc", "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss"}};
    for (const Case& c : cases) {
        ScopedNumberLanguage language(c.language);
        EXPECT_EQ(ZNumberConventions::BuildDatePattern(), c.date) << c.language;
        EXPECT_EQ(ZNumberConventions::BuildDateTimePattern(), c.dateTime) << c.language;
    }
    ScopedNumberLanguage english("enu");
    // Callers pick a pattern by its index, so the order matters: 1 is the full date and time, 8
    // the date alone.
    EXPECT_EQ(ZNumberConventions::DateTimeFormats,
              (QStringList{"", "MM/dd/yyyy hh:mm:ss a", "yyyy", "MMM", "ddd", "hh:mm:ss a", "MMM yyyy",
                           "ddd MM/dd/yyyy", "MM/dd/yyyy"}));
}

TEST(NumberLanguageTest, UnreadableDateOrdersGiveThePlainFallbackPatterns)
{
    for (const char* language : {"bdt", "bdf", "bdm", "bdy"}) {
        ScopedNumberLanguage odd(language, FakeSystemLocale::English(),
                                 ScopedNumberLanguage::OddDateOrders());
        // Makes sure the language was really selected; otherwise the patterns below could come
        // from some other language.
        ASSERT_EQ(odd.GetSettings().GetLanguageAbbreviation(), language);
        // The two-digit year tells the fallback apart from the ordinary English pattern, which
        // ends in yyyy.
        EXPECT_EQ(ZNumberConventions::BuildDatePattern(), "MM/dd/yy") << language;
        EXPECT_EQ(ZNumberConventions::BuildDateTimePattern(), "MM/dd/yy hh:mm:ss a") << language;
    }
}

} // namespace
