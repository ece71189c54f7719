// The delivered string tables as the language list reads them: every table is
// offered, and its header gives the traits the program's rules promise.
#include "ExpectedStringTableContents.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "fakes/FakeSystemLocale.h"
#include "fakes/ScopedResourceFolder.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {


// Each test gets a fresh fixture and builds its own settings object through Load(), so a language
// selected in one test does not carry over to another.
class DeliveredLanguages : public ::testing::Test
{
protected:
    // Loads the compiled-in tables for a user whose system language is the given one.
    std::unique_ptr<ZLocaleSettings> Load(const ZSystemLocaleInfo& system, const QString& preferred = {})
    {
        // The settings object takes ownership of the fake locale, so a test keeps no handle to it
        // and must describe the system language before loading.
        auto settings = std::make_unique<ZLocaleSettings>(std::make_unique<FakeSystemLocale>(system));
        settings->LoadAvailableLanguages(preferred, false);
        return settings;
    }

    ScopedResourceFolder m_resources{QStringLiteral(":/Resources")};
};

TEST_F(DeliveredLanguages, EveryTableIsOfferedInOrderOfItsNativeName)
{
    auto settings = Load(FakeSystemLocale::English());

    QVector<const ExpectedLanguage*> expected;
    for (const ExpectedLanguage& language : kExpectedLanguages)
        expected << &language;
    // Sorts pointers, so the expected table itself keeps its order. QString's operator< compares
    // code units and knows no locale: a name beginning with U+010C comes after one beginning with
    // "Z". Languages with equal names would stay in table order.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const ExpectedLanguage* a, const ExpectedLanguage* b) {
                         return QString::fromUtf8(a->description) < QString::fromUtf8(b->description);
                     });
    QStringList expectedOrder;
    for (const ExpectedLanguage* language : expected)
        expectedOrder << QString::fromUtf8(language->abbreviation);

    QStringList offered;
    for (int i = 0; i < settings->GetAvailableLanguageCount(); ++i)
        offered << settings->GetAvailableLanguageAbbreviation(i);
    EXPECT_EQ(offered, expectedOrder);
    EXPECT_EQ(settings->GetLanguageAbbreviation(), QStringLiteral("enu"));
}

TEST_F(DeliveredLanguages, HeadersGiveEachLanguageItsClockDirectionAndSeparators)
{
    auto settings = Load(FakeSystemLocale::English());
    for (const ExpectedLanguage& language : kExpectedLanguages) {
        SCOPED_TRACE(language.abbreviation);
        // The getters below answer for the current language, and one settings object serves the
        // whole loop. If a selection failed and the test went on, it would compare the values of
        // the language before.
        ASSERT_TRUE(settings->SelectLanguageByAbbreviation(QString::fromUtf8(language.abbreviation)));
        const QString decimalPoint = QString::fromUtf8(language.decimalPoint);
        const QString thousands = QString::fromUtf8(language.thousandsSeparator);
        // Only the exact text "True" turns the 24-hour clock on; only Arabic reads right to left;
        // a thousands separator equal to the decimal point becomes a blank.
        EXPECT_EQ(settings->Uses24HourClock(), qstrcmp(language.clock24, "True") == 0);
        // The expectation comes from the abbreviation and not from the header's own flag, whose
        // text is translated in some tables.
        EXPECT_EQ(settings->IsRightToLeft(), qstrcmp(language.abbreviation, "arx") == 0);
        EXPECT_EQ(settings->IsArabic(), qstrcmp(language.abbreviation, "arx") == 0);
        EXPECT_EQ(settings->GetDecimalPoint(), decimalPoint);
        EXPECT_EQ(settings->GetNumericSeparator(),
                  thousands == decimalPoint ? QStringLiteral(" ") : thousands);
        EXPECT_EQ(settings->GetFunctionArgumentSeparator(), QString::fromUtf8(language.argumentSeparator));
        EXPECT_EQ(settings->GetDateSeparator(), QString::fromUtf8(language.dateSeparator));
        EXPECT_EQ(settings->GetDateComponentOrder(), QString::fromUtf8(language.dateOrder));
        // Both header texts are hexadecimal, and the sublanguage sits above the lower ten bits.
        // Primary 7 with sublanguage 1 gives 7 + 1 * 1024 = 1031, which is 0x0407.
        const int id = QString::fromUtf8(language.primaryId).toInt(nullptr, 16) +
                       QString::fromUtf8(language.subLanguageId).toInt(nullptr, 16) * 1024;
        EXPECT_EQ(settings->GetLanguageId(), id);
    }
}

TEST_F(DeliveredLanguages, LanguageTraitsThatDependOnUnusualHeaderTexts)
{
    auto settings = Load(FakeSystemLocale::English());
    struct Case
    {
        const char* abbreviation;
        bool clock24;
        bool rightToLeft;
        const char* thousands;
    };
    // These expectations are written out by hand, while the test before derives them from the
    // expected contents. The last column holds the separator after substitution: "dan" has "," for
    // both, so a blank is expected.
    const Case cases[] = {
        {"ces", false, false, ","}, // right to left "Chyba" is not "True"
        {"fin", false, false, ","}, // "Väärin" for both flags
        {"esl", true, false, " "},  // "FALSE" in capitals
        {"dan", true, false, " "},  // "," for both separators
        {"ptp", true, false, "."},  // "." beside the decimal ","
        {"arx", true, true, ","},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.abbreviation);
        ASSERT_TRUE(settings->SelectLanguageByAbbreviation(QString::fromUtf8(c.abbreviation)));
        EXPECT_EQ(settings->Uses24HourClock(), c.clock24);
        EXPECT_EQ(settings->IsRightToLeft(), c.rightToLeft);
        EXPECT_EQ(settings->GetNumericSeparator(), QString::fromUtf8(c.thousands));
    }
}

TEST_F(DeliveredLanguages, SystemLanguageChoosesTheMatchingTable)
{
    struct Case
    {
        quint16 windowsLanguageId;
        const char* systemAbbreviation;
        const char* chosen;
    };
    // The Spanish ids 0x0C0A, 0x080A and 0x040A share the primary language 0x0A and differ only in
    // the sublanguage (3, 2 and 1), yet each leads to a table of its own. The last case, 0x0436,
    // ends at "enu".
    const Case cases[] = {
        {0x0407, "DEU", "dex"}, {0x0C0A, "ESN", "esx"}, {0x080A, "ESM", "esm"}, {0x040A, "ESP", "esl"},
        {0x0C0C, "FRC", "frc"}, {0x0404, "CHT", "chx"}, {0x0804, "CHS", "chz"}, {0x041E, "THA", "tha"},
        {0x0816, "PTG", "ptp"}, {0x0401, "ARA", "arx"}, {0x0436, "AFK", "enu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.systemAbbreviation);
        // A new settings object for each case keeps an earlier choice from showing through. No
        // preferred language is passed, so the system language has to decide.
        auto settings = Load(FakeSystemLocale::WithLanguage(c.windowsLanguageId, c.systemAbbreviation));
        EXPECT_EQ(settings->GetLanguageAbbreviation(), QString::fromUtf8(c.chosen));
    }
}

TEST_F(DeliveredLanguages, DisplayNamesCarryDirectionMarksOnlyUnderALeftToRightLanguage)
{
    auto settings = Load(FakeSystemLocale::English());
    QStringList names;
    settings->GetLanguageDisplayNames(names, false);
    // The loop uses one index for the display names and the available languages, so the list must
    // hold one name for each language.
    ASSERT_EQ(names.size(), int(std::size(kExpectedLanguages)));
    for (int i = 0; i < names.size(); ++i) {
        const bool arabic = settings->GetAvailableLanguageAbbreviation(i) == QLatin1String("arx");
        // U+202A opens a left-to-right embedding and U+202B a right-to-left one. Under English,
        // Arabic alone is expected to begin with the second.
        EXPECT_EQ(names[i].at(0), QChar(arabic ? 0x202B : 0x202A)) << names[i].toStdString();
    }

    ASSERT_TRUE(settings->SelectLanguageByAbbreviation(QStringLiteral("arx")));
    // The same list is handed in again, so it has to be replaced and not extended: names left from
    // the first call begin with U+202A and would fail the loop below.
    settings->GetLanguageDisplayNames(names, true);
    for (const QString& name : names)
        EXPECT_NE(name.at(0), QChar(0x202A)) << name.toStdString();
    // contains() compares whole elements, so this name must come without a mark before or after
    // it.
    EXPECT_TRUE(names.contains(QStringLiteral("Español")));
}

} // namespace
