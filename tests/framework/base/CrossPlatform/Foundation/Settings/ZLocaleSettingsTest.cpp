/*
 * Checks how language tables are read, how one becomes the current language, and how the user's
 * system locale overrides parts of it. Tests that load tables first point the resource folder at
 * the fixtures and give the settings a fake system locale, then call LoadAvailableLanguages with a
 * preferred abbreviation and a flag for the system number format. Loading fills the list and picks
 * the current record, from which the getters answer; system digits replace the table's digits, and
 * system separators do so only when the flag is set. A new system locale has no effect until the
 * next load.
 */
#include "Foundation/Settings/ZLocaleSettings.h"

#include "fakes/FakeSystemLocale.h"
#include "fakes/ScopedResourceFolder.h"

#include <gtest/gtest.h>

namespace {

// The Unicode left-to-right and right-to-left embedding characters. They are invisible in text, so
// they are written by code point.
const QString kLtr = QString(QChar(0x202A));
const QString kRtl = QString(QChar(0x202B));

QString Fixture(const char* file)
{
    return ScopedResourceFolder::Fixtures() + QStringLiteral("/Strings/") + QString::fromLatin1(file);
}

// The settings object takes ownership of the fake, so a test that needs another locale makes new
// settings or hands over a new fake.
std::unique_ptr<ZLocaleSettings> MakeSettings(const ZSystemLocaleInfo& info)
{
    return std::make_unique<ZLocaleSettings>(std::make_unique<FakeSystemLocale>(info));
}

// The defaults let a rejected table give just its file and false; the other fields are not
// compared then.
struct HeaderCase
{
    const char* file;
    bool accepted;
    const char* abbreviation = "";
    int primaryId = 0;
    int subId = 0;
    QString description = QString();
    const char* decimalPoint = "";
    const char* thousands = "";
    bool uses24Hour = false;
    bool rightToLeft = false;
};

class HeaderTest : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(HeaderTest, ReadsHeaderValuesByTheTableRules)
{
    const HeaderCase& c = GetParam();
    ZAvailableLanguageResource record;
    const QString path = Fixture(c.file);
    // Fatal, because comparing the values of a table with the wrong outcome would only add
    // misleading failures.
    ASSERT_EQ(c.accepted, ZLocaleSettings::ReadLanguageFileHeader(path, record)) << c.file;
    if (!c.accepted)
        return;
    EXPECT_EQ(path, record.GetPath());
    EXPECT_EQ(QString::fromLatin1(c.abbreviation), record.GetAbbreviation());
    EXPECT_EQ(c.primaryId, record.GetPrimaryLanguageId());
    EXPECT_EQ(c.subId, record.GetSubLanguageId());
    EXPECT_EQ(c.description, record.GetNativeDescription());
    EXPECT_EQ(QString::fromLatin1(c.decimalPoint), record.GetDecimalPoint());
    EXPECT_EQ(QString::fromLatin1(c.thousands), record.GetNumericSeparator());
    EXPECT_EQ(c.uses24Hour, record.Uses24HourClock());
    EXPECT_EQ(c.rightToLeft, record.IsRightToLeft());
    // Holds for all accepted tables, the Arabic one included: other digits come from the system
    // locale, not from a table header.
    EXPECT_TRUE(record.UsesAsciiDigits());
}

INSTANTIATE_TEST_SUITE_P(
    StringTables, HeaderTest,
    ::testing::Values(
        // UTF-16 with byte-order mark and CRLF; "False" texts.
        HeaderCase{"Kinetra_enu.txt", true, "enu", 0x09, 0x01, "English", ".", ",", false, false},
        // UTF-8 without mark; equal decimal point and thousands separator: a blank.
        HeaderCase{"Kinetra_dex.txt", true, "dex", 0x07, 0x01, "Deutsch", ",", " ", true, false},
        HeaderCase{"Kinetra_arx.txt", true, "arx", 0x01, 0x03, QString::fromUtf8("العربية"), ".", ",", true,
                   true},
        // "FALSE" and "Chyba": neither 24-hour nor right to left; the c with caron survives.
        HeaderCase{"Kinetra_ces.txt", true, "ces", 0x05, 0x01, QString::fromUtf8("česky"), ".", ",", false,
                   false},
        // Right to left in any letter case.
        HeaderCase{"Kinetra_frc.txt", true, "frc", 0x0c, 0x03, QString::fromUtf8("Français (Canada)"), ",",
                   " ", true, true},
        // Date order last, ids without "0x"; 24-hour only for exactly "True", not "TRUE".
        HeaderCase{"Kinetra_lat.txt", true, "lat", 0x1f, 0x01, "Zz Late order", ".", " ", false, false},
        HeaderCase{"Kinetra_mis.txt", false}, HeaderCase{"Kinetra_emp.txt", false},
        HeaderCase{"Kinetra_calc_tokens.txt", false}, HeaderCase{"Kinetra_none.txt", false}));

// The order fits a comparison by character code rather than by a dictionary: "česky" comes after
// "Zz Late order" because č is U+010D and Z is U+005A. The Arabic name follows for the same
// reason.
TEST(LocaleSettingsLoad, ListsAcceptedTablesSortedByNativeDescription)
{
    ScopedResourceFolder folder(ScopedResourceFolder::Fixtures());
    auto settings = MakeSettings(FakeSystemLocale::English());
    EXPECT_EQ(-1, settings->GetCurrentIndex());
    // With no preferred language the English system decides, which gives "enu" at index 1, behind
    // "Deutsch".
    settings->LoadAvailableLanguages(QString(), false);

    QStringList abbreviations;
    for (int i = 0; i < settings->GetAvailableLanguageCount(); ++i)
        abbreviations << settings->GetAvailableLanguageAbbreviation(i);
    EXPECT_EQ(QStringList({"dex", "enu", "esx", "esm", "frc", "lat", "ces", "arx", "tha"}), abbreviations);
    EXPECT_EQ(QStringLiteral("enu"), settings->GetLanguageAbbreviation());
    EXPECT_EQ(1, settings->GetCurrentIndex());
    EXPECT_TRUE(settings->GetAvailableLanguageAbbreviation(-1).isEmpty());
    // The list has nine entries, so 9 is the first index past its end. Like -1 it gives an empty
    // text.
    EXPECT_TRUE(settings->GetAvailableLanguageAbbreviation(9).isEmpty());
}

struct SelectionCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    quint16 systemLanguageId;
    const char* systemAbbreviation;
    const char* preferred;
    const char* expected;
};

class LanguageSelectionTest : public ::testing::TestWithParam<SelectionCase>
{
};

// The system id holds the primary language in its low 10 bits and the sub-language above them.
// 0x0c0a is primary 10 and sub 3, which map to "esx" although the system says "ESN". 0x041e is
// primary 30, which has no mapping, so "THA" in lower case finds "tha". 0x040c maps to "frf",
// which has no table, so the shared "fr" leads to "frc". Japanese matches nothing and ends at
// "enu".
TEST_P(LanguageSelectionTest, ChoosesPreferredThenSystemThenSameTwoLettersThenEnglish)
{
    const SelectionCase& c = GetParam();
    ScopedResourceFolder folder(ScopedResourceFolder::Fixtures());
    auto settings = MakeSettings(FakeSystemLocale::WithLanguage(c.systemLanguageId, c.systemAbbreviation));
    settings->LoadAvailableLanguages(QString::fromLatin1(c.preferred), false);
    EXPECT_EQ(QString::fromLatin1(c.expected), settings->GetLanguageAbbreviation());
    // The index and the current record must name the same language, since callers can use either.
    EXPECT_EQ(QString::fromLatin1(c.expected),
              settings->GetAvailableLanguageAbbreviation(settings->GetCurrentIndex()));
}

INSTANTIATE_TEST_SUITE_P(
    SystemLanguages, LanguageSelectionTest,
    ::testing::Values(SelectionCase{"GermanSystem", 0x0407, "DEU", "", "dex"},
                      SelectionCase{"SpanishModernSort", 0x0c0a, "ESN", "", "esx"},
                      SelectionCase{"SpanishMexico", 0x080a, "ESM", "", "esm"},
                      SelectionCase{"PreferredWins", 0x0407, "DEU", "arx", "arx"},
                      SelectionCase{"UnknownPreferredFallsToSystem", 0x0407, "DEU", "xyz", "dex"},
                      SelectionCase{"ExactAbbreviationBeforeTable", 0x041e, "THA", "", "tha"},
                      SelectionCase{"SameTwoLetters", 0x040c, "FRA", "", "frc"},
                      SelectionCase{"NoTableFallsToEnglish", 0x0411, "JPN", "", "enu"},
                      SelectionCase{"NoSystemLanguage", 0, "", "", "enu"}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

TEST(LocaleSettingsSelect, GivesTheAbbreviationOfEachWindowsLanguage)
{
    struct Case
    {
        int primary;
        int sub;
        const char* expected;
    };
    // Some languages differ by sub-language, as Spanish 2 and 3 do, and an unlisted one falls back
    // to a common answer: Spanish 21 gives "esl" like Spanish 1. A primary language without an
    // entry, such as 30, gives an empty text.
    const Case cases[] = {{1, 1, "arx"},   {4, 1, "chx"},  {4, 2, "chz"},  {7, 1, "dex"},
                          {9, 2, "enu"},   {10, 1, "esl"}, {10, 2, "esm"}, {10, 3, "esx"},
                          {10, 21, "esl"}, {12, 1, "frf"}, {12, 3, "frc"}, {22, 1, "ptb"},
                          {22, 2, "ptp"},  {31, 1, "trx"}, {30, 1, ""},    {0, 0, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(QString::fromLatin1(c.expected),
                  ZLocaleSettings::GetAbbreviationForLanguage(c.primary, c.sub))
            << c.primary << "," << c.sub;
}

TEST(LocaleSettingsSelect, RejectsIndicesOutsideTheList)
{
    ScopedResourceFolder folder(ScopedResourceFolder::Fixtures());
    auto settings = MakeSettings(FakeSystemLocale::English());
    settings->LoadAvailableLanguages(QStringLiteral("dex"), false);
    EXPECT_FALSE(settings->SelectLanguage(-1));
    // The count itself is the first invalid index.
    EXPECT_FALSE(settings->SelectLanguage(settings->GetAvailableLanguageCount()));
    // Abbreviations are compared with their letter case, so "DEX" does not find "dex". None of the
    // three refusals may change the current language, as the last check shows.
    EXPECT_FALSE(settings->SelectLanguageByAbbreviation(QStringLiteral("DEX")));
    EXPECT_EQ(QStringLiteral("dex"), settings->GetLanguageAbbreviation());
}

TEST(LocaleSettingsRecord, CurrentLanguageAnswersFromItsTable)
{
    ScopedResourceFolder folder(ScopedResourceFolder::Fixtures());
    auto settings = MakeSettings(FakeSystemLocale::English());
    settings->LoadAvailableLanguages(QStringLiteral("esx"), false);
    // The id is put together as primary plus sub times 1024: 10 + 3 * 1024 = 3082, or 0x0c0a.
    EXPECT_EQ(0x0a + 3 * 1024, settings->GetLanguageId());
    EXPECT_EQ(QStringLiteral(","), settings->GetDecimalPoint());
    EXPECT_EQ(QStringLiteral(" "), settings->GetNumericSeparator());
    EXPECT_EQ(QStringLiteral(";"), settings->GetFunctionArgumentSeparator());
    EXPECT_EQ(QStringLiteral(":"), settings->GetHoursMinutesSeparator());
    EXPECT_EQ(QStringLiteral(":"), settings->GetMinutesSecondsSeparator());
    EXPECT_EQ(QStringLiteral("/"), settings->GetDateSeparator());
    EXPECT_EQ(QStringLiteral("DD_MM_YYYY"), settings->GetDateComponentOrder());
    EXPECT_TRUE(settings->Uses24HourClock());
    EXPECT_FALSE(settings->IsRightToLeft());
    EXPECT_FALSE(settings->IsArabic());
    EXPECT_TRUE(settings->UsesAsciiDigits());

    // Selecting needs no new load; the getters answer from the other record at once.
    ASSERT_TRUE(settings->SelectLanguageByAbbreviation(QStringLiteral("arx")));
    EXPECT_TRUE(settings->IsRightToLeft());
    EXPECT_TRUE(settings->IsArabic());
    EXPECT_EQ(QString::fromUtf8("،"), settings->GetFunctionArgumentSeparator());
}

// The id 0x0c01 is primary 1 and sub 3. Its separators and digits differ from those in the tables
// checked here, so a test can tell which source an answer came from.
ZSystemLocaleInfo ArabicIndicSystem()
{
    ZSystemLocaleInfo info = FakeSystemLocale::WithLanguage(0x0c01, "ARE");
    info.languageName = QString::fromUtf8("العربية");
    info.decimalSeparator = QString::fromUtf8("٫");
    info.thousandsSeparator = QString::fromUtf8("٬");
    info.listSeparator = QString::fromUtf8("؛");
    info.nativeDigits = QString::fromUtf8("٠١٢٣٤٥٦٧٨٩");
    return info;
}

TEST(LocaleSettingsSystem, FillsTheSystemRecordFromTheUserLocale)
{
    ZSystemLocaleInfo info = ArabicIndicSystem();
    // Longer than the three characters that are kept, so the cut to "abc" can be seen.
    info.thousandsSeparator = QStringLiteral("abcdef");
    auto settings = MakeSettings(info);
    // Reads the system record alone; no tables are loaded and no resource folder is set.
    settings->ReadSystemLocale();
    const ZAvailableLanguageResource& system = settings->GetSystemRecord();
    // The system gives "ARE"; the record keeps it in lower case, like the abbreviations of the
    // tables.
    EXPECT_EQ(QStringLiteral("are"), system.GetAbbreviation());
    EXPECT_EQ(1, system.GetPrimaryLanguageId());
    EXPECT_EQ(3, system.GetSubLanguageId());
    EXPECT_EQ(QStringLiteral("abc"), system.GetNumericSeparator());
    EXPECT_EQ(QString::fromUtf8("؛"), system.GetFunctionArgumentSeparator());
    EXPECT_FALSE(system.UsesAsciiDigits());
    EXPECT_EQ(info.nativeDigits, system.GetNativeDigits());
    EXPECT_TRUE(system.GetPath().isEmpty());

    // Digits that are not ten characters long are not taken.
    info.nativeDigits = QStringLiteral("012345678");
    auto shortDigits = MakeSettings(info);
    shortDigits->ReadSystemLocale();
    EXPECT_TRUE(shortDigits->GetSystemRecord().UsesAsciiDigits());
    // Nine digits are dropped as a whole, not filled up or kept in part, and the record goes back
    // to ASCII digits.
    EXPECT_TRUE(shortDigits->GetSystemRecord().GetNativeDigits().isEmpty());
}

TEST(LocaleSettingsSystem, SystemDigitsReplaceThoseOfEveryLanguage)
{
    ScopedResourceFolder folder(ScopedResourceFolder::Fixtures());
    auto settings = MakeSettings(ArabicIndicSystem());
    settings->LoadAvailableLanguages(QStringLiteral("enu"), false);
    EXPECT_EQ(QStringLiteral("enu"), settings->GetLanguageAbbreviation());
    EXPECT_FALSE(settings->UsesAsciiDigits());
    EXPECT_EQ(QString::fromUtf8("٠١٢٣٤٥٦٧٨٩"), settings->GetNativeDigits());
    // Without the system number format the separators stay those of the table.
    EXPECT_EQ(QStringLiteral("."), settings->GetDecimalPoint());

    // The digits must survive a change of language without a new load, so they cannot be put into
    // the current record alone.
    ASSERT_TRUE(settings->SelectLanguageByAbbreviation(QStringLiteral("dex")));
    EXPECT_FALSE(settings->UsesAsciiDigits());
}

TEST(LocaleSettingsSystem, SystemNumberFormatReplacesTheTableSeparators)
{
    ScopedResourceFolder folder(ScopedResourceFolder::Fixtures());
    auto settings = MakeSettings(ArabicIndicSystem());
    // The flag is true here, so the decimal, thousands and argument separators come from the
    // system, while the language itself is still the preferred one.
    settings->LoadAvailableLanguages(QStringLiteral("dex"), true);
    EXPECT_EQ(QStringLiteral("dex"), settings->GetLanguageAbbreviation());
    EXPECT_EQ(QString::fromUtf8("٫"), settings->GetDecimalPoint());
    EXPECT_EQ(QString::fromUtf8("٬"), settings->GetNumericSeparator());
    EXPECT_EQ(QString::fromUtf8("؛"), settings->GetFunctionArgumentSeparator());
    // The rest stays German.
    EXPECT_EQ(QStringLiteral("."), settings->GetDateSeparator());
    EXPECT_TRUE(settings->Uses24HourClock());
}

// With an empty list there is no current table, so the preferred "dex" cannot be met and the
// system's own "deu" is reported.
TEST(LocaleSettingsSystem, WithoutTablesEveryGetterAnswersFromTheSystemRecord)
{
    ScopedResourceFolder folder(QStringLiteral(KINETRA_FIXTURES_DIR "/NoSuchFolder"));
    auto settings = MakeSettings(FakeSystemLocale::WithLanguage(0x0407, "DEU"));
    settings->LoadAvailableLanguages(QStringLiteral("dex"), false);
    EXPECT_EQ(0, settings->GetAvailableLanguageCount());
    EXPECT_EQ(QStringLiteral("deu"), settings->GetLanguageAbbreviation());
    EXPECT_EQ(0x0407, settings->GetLanguageId());
    // Shows where the answer comes from: the German table has a comma here, the fake locale a
    // point.
    EXPECT_EQ(QStringLiteral("."), settings->GetDecimalPoint());
    // Index 0 is refused too, although the getters give answers: the system record is not part of
    // the list.
    EXPECT_FALSE(settings->SelectLanguage(0));
    // A leftover entry, to show that the list is emptied even when there are no names to put in
    // it.
    QStringList names{"stale"};
    settings->GetLanguageDisplayNames(names, false);
    EXPECT_TRUE(names.isEmpty());
}

TEST(LocaleSettingsSystem, ALaterSystemLocaleTakesEffectAtTheNextLoad)
{
    ScopedResourceFolder folder(ScopedResourceFolder::Fixtures());
    auto settings = MakeSettings(FakeSystemLocale::English());
    settings->LoadAvailableLanguages(QString(), false);
    EXPECT_EQ(QStringLiteral("enu"), settings->GetLanguageAbbreviation());
    settings->SetSystemLocale(std::make_unique<FakeSystemLocale>(ArabicIndicSystem()));
    // A null locale is ignored and the Arabic one set just before stays in place; the load below
    // proves it by choosing "arx".
    settings->SetSystemLocale(nullptr);
    // Setting a locale changes nothing yet: the current language stays as the last load left it.
    EXPECT_EQ(QStringLiteral("enu"), settings->GetLanguageAbbreviation());
    settings->LoadAvailableLanguages(QString(), true);
    EXPECT_EQ(QStringLiteral("arx"), settings->GetLanguageAbbreviation());
    EXPECT_EQ(QString::fromUtf8("٫"), settings->GetDecimalPoint());
}

TEST(LocaleSettingsDisplayNames, MarkDirectionOnlyWhileTheCurrentLanguageIsLeftToRight)
{
    ScopedResourceFolder folder(ScopedResourceFolder::Fixtures());
    auto settings = MakeSettings(FakeSystemLocale::English());
    settings->LoadAvailableLanguages(QStringLiteral("enu"), false);

    QStringList names;
    // The return value is the index of the current language in the filled list: 1 for "enu" here,
    // 7 for "arx" further down.
    EXPECT_EQ(1, settings->GetLanguageDisplayNames(names, false));
    ASSERT_EQ(settings->GetAvailableLanguageCount(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        const QString abbreviation = settings->GetAvailableLanguageAbbreviation(i);
        // The right-to-left fixtures are Arabic and the Canadian French one.
        const bool rightToLeft = abbreviation == QLatin1String("arx") || abbreviation == QLatin1String("frc");
        EXPECT_TRUE(names.at(i).startsWith(rightToLeft ? kRtl : kLtr)) << abbreviation.toStdString();
    }
    EXPECT_EQ(kLtr + QString::fromUtf8("česky"), names.at(6));

    // The second argument turns the first letter into a capital, also outside ASCII, and leaves
    // the direction mark in front. The list is refilled, not added to, so index 6 is still Czech.
    settings->GetLanguageDisplayNames(names, true);
    EXPECT_EQ(kLtr + QString::fromUtf8("Česky"), names.at(6));

    ASSERT_TRUE(settings->SelectLanguageByAbbreviation(QStringLiteral("arx")));
    // With a right-to-left current language the names carry no marks at all, so "Deutsch" and the
    // Arabic name are compared bare.
    EXPECT_EQ(7, settings->GetLanguageDisplayNames(names, false));
    EXPECT_EQ(QStringLiteral("Deutsch"), names.at(0));
    EXPECT_EQ(QString::fromUtf8("العربية"), names.at(7));
}

TEST(LocaleSettingsFlags, ReadStoredNamesIsOnUntilCleared)
{
    auto settings = MakeSettings(FakeSystemLocale::English());
    EXPECT_TRUE(settings->GetReadStoredNames());
    settings->SetReadStoredNames(false);
    EXPECT_FALSE(settings->GetReadStoredNames());
}

} // namespace
