// The delivered string tables, read byte by byte from the compiled-in
// resources with a strict reader of their file format.
#include "ExpectedStringTableContents.h"
#include "RawStringTable.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace {

// Equals the sum of the id ranges checked further down: 27 + 73 + 24 + 7 + 110 + 47 = 288. Adding
// an entry means changing this number and the range together.
constexpr int kEntryCount = 288;
constexpr int kCommentCount = 149;
constexpr int kMultiLineNameAndUnitId = 10011;
constexpr int kThaiLinesWithWordBreaks = 123;
// The visible symbol for a line feed marks a line break inside a text, since a real line feed
// there would be refused by the strict reader.
const QChar kLineFeedSymbol(0x240A);

QString TablePath(const QString& abbreviation)
{
    return QStringLiteral(":/Resources/Strings/Kinetra_%1.txt").arg(abbreviation);
}


// Every delivered table, read once for the whole suite.
class StringTableFiles : public ::testing::Test
{
protected:
    // googletest calls this once before the first test of the suite. A table that fails to load
    // still gets its place in the map, with its error kept inside, so the failure shows up in the
    // test that asks IsValid().
    static void SetUpTestSuite()
    {
        s_tables = new std::map<QString, std::unique_ptr<RawStringTable>>;
        for (const ExpectedLanguage& language : kExpectedLanguages) {
            const QString abbreviation = QString::fromUtf8(language.abbreviation);
            s_tables->emplace(abbreviation, std::make_unique<RawStringTable>(TablePath(abbreviation)));
        }
    }
    static void TearDownTestSuite()
    {
        delete s_tables;
        s_tables = nullptr;
    }

    // at() throws for an abbreviation that was not loaded instead of adding an empty pointer to
    // the map, which operator[] would do.
    static const RawStringTable& Table(const char* abbreviation) { return *s_tables->at(QString::fromUtf8(abbreviation)); }
    static const RawStringTable& English() { return Table("enu"); }

    static std::map<QString, std::unique_ptr<RawStringTable>>* s_tables;
};

std::map<QString, std::unique_ptr<RawStringTable>>* StringTableFiles::s_tables = nullptr;

QStringList Placeholders(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("%\\d+"));
    QStringList found;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    // Sorting lets a translation change the word order: "%2 of %1" and "%1 of %2" both give %1,
    // %2. Repeated placeholders are kept, so their number has to match too.
    std::sort(found.begin(), found.end());
    return found;
}

TEST_F(StringTableFiles, EveryLanguageIsCompiledInUnderItsAbbreviation)
{
    QStringList expected;
    for (const ExpectedLanguage& language : kExpectedLanguages)
        expected << QStringLiteral("Kinetra_%1.txt").arg(QString::fromUtf8(language.abbreviation));
    // Comparing the complete folder listing finds a surplus file as well as a missing one. Both
    // lists are sorted because the expected languages may stand in another order.
    QStringList found = QDir(QStringLiteral(":/Resources/Strings")).entryList(QDir::Files, QDir::Name);
    expected.sort();
    EXPECT_EQ(found, expected);
}

TEST_F(StringTableFiles, EveryTableIsUtf16LittleEndianWithCrLfLines)
{
    for (const ExpectedLanguage& language : kExpectedLanguages) {
        SCOPED_TRACE(language.abbreviation);
        const RawStringTable& table = Table(language.abbreviation);
        // The assertion ends the test here, because the counts of a table that stopped at a bad
        // line would say nothing useful.
        ASSERT_TRUE(table.IsValid()) << table.GetError().toStdString();
        EXPECT_EQ(table.GetEntries().size(), kEntryCount);
        EXPECT_EQ(table.GetCommentCount(), kCommentCount);
    }
}

TEST_F(StringTableFiles, EveryTableHasTheSameEntriesInTheSameOrder)
{
    const auto& english = English().GetEntries();
    for (const ExpectedLanguage& language : kExpectedLanguages) {
        SCOPED_TRACE(language.abbreviation);
        const auto& entries = Table(language.abbreviation).GetEntries();
        // The loop indexes both lists with the same i, so equal sizes must be certain before it
        // starts.
        ASSERT_EQ(entries.size(), english.size());
        for (int i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].name, english[i].name) << "entry " << i;
            EXPECT_EQ(entries[i].id, english[i].id) << "entry " << i;
        }
    }
}

TEST_F(StringTableFiles, IdsFillTheSectionRangesExactlyOnceInAscendingOrder)
{
    // Both ends of each range are included. Comparing complete lists checks for gaps, duplicates
    // and wrong order at once; only English is read here, as the other tables are held to its ids
    // by the test before.
    const std::pair<int, int> sections[] = {{5000, 5026}, {9000, 9072},   {9073, 9096},
                                            {9097, 9103}, {10000, 10109}, {11000, 11046}};
    QVector<int> expected;
    for (const auto& [first, last] : sections) {
        for (int id = first; id <= last; ++id)
            expected << id;
    }
    QVector<int> ids;
    for (const RawStringEntry& entry : English().GetEntries())
        ids << entry.id;
    EXPECT_EQ(ids, expected);
    // 5027 is the first id after the first range, so it shows that a lookup in a gap finds
    // nothing.
    EXPECT_EQ(English().Find(5027), nullptr);
}

TEST_F(StringTableFiles, SymbolicNamesAreSpelledAsCodeAndTranslatorsExpect)
{
    const RawStringTable& english = English();
    for (const ExpectedName& expected : kExpectedInterfaceNames) {
        const RawStringEntry* entry = english.Find(expected.id);
        // Must be an assertion that stops the test, since the entry is dereferenced on the next
        // line.
        ASSERT_NE(entry, nullptr) << expected.id;
        EXPECT_EQ(entry->name, QString::fromUtf8(expected.name)) << expected.id;
    }
    QSet<QString> names;
    for (const RawStringEntry& entry : english.GetEntries()) {
        EXPECT_TRUE(entry.name.startsWith(QLatin1String("STR_"))) << entry.id;
        names.insert(entry.name);
    }
    // The set drops repeated names, so its size reaches the entry count only when no name occurs
    // twice.
    EXPECT_EQ(names.size(), kEntryCount) << "symbolic names must be unique";
}

TEST_F(StringTableFiles, EnglishTextsUsedVerbatimByTheProgram)
{
    const RawStringTable& english = English();
    for (const ExpectedText& expected : kExpectedEnglishTexts) {
        const RawStringEntry* entry = english.Find(expected.id);
        ASSERT_NE(entry, nullptr) << expected.id;
        // The name is optional in the expected data; when it is null, only the text is compared.
        if (expected.name) {
            EXPECT_EQ(entry->name, QString::fromUtf8(expected.name)) << expected.id;
        }
        EXPECT_EQ(entry->text, QString::fromUtf8(expected.english)) << expected.id;
    }
}

TEST_F(StringTableFiles, HeaderEntriesCarryEachLanguagesValues)
{
    for (const ExpectedLanguage& language : kExpectedLanguages) {
        SCOPED_TRACE(language.abbreviation);
        const RawStringTable& table = Table(language.abbreviation);
        // The values are compared as the raw texts of the file, before the program gives them a
        // meaning. Flags and hexadecimal ids are therefore strings here, and their exact spelling
        // counts.
        const std::pair<int, const char*> header[] = {
            {5000, language.primaryId},
            {5001, language.subLanguageId},
            {5002, language.description},
            {5003, language.abbreviation},
            {5004, language.decimalPoint},
            {5005, language.thousandsSeparator},
            {5006, language.argumentSeparator},
            {5007, language.hoursMinutesSeparator},
            {5008, language.minutesSecondsSeparator},
            {5009, language.dateSeparator},
            {5010, language.dateOrder},
            {5011, language.clock24},
            {5012, language.description2},
            {5021, language.rightToLeft},
        };
        for (const auto& [id, value] : header)
            EXPECT_EQ(table.GetText(id), QString::fromUtf8(value)) << id;
    }
}

TEST_F(StringTableFiles, TranslationsKeepPlaceholdersAndTheLineBreakSymbol)
{
    const RawStringTable& english = English();
    for (const ExpectedLanguage& language : kExpectedLanguages) {
        SCOPED_TRACE(language.abbreviation);
        const RawStringTable& table = Table(language.abbreviation);
        for (const RawStringEntry& entry : table.GetEntries()) {
            // Matching goes by id, not by position. An id that English lacks would give a null
            // text and so an empty list of placeholders.
            EXPECT_EQ(Placeholders(entry.text), Placeholders(english.GetText(entry.id))) << entry.id;
            EXPECT_FALSE(entry.text.isEmpty()) << entry.id;
        }
        EXPECT_TRUE(table.GetText(kMultiLineNameAndUnitId).contains(kLineFeedSymbol));
    }
}

TEST_F(StringTableFiles, CalculatorFunctionNamesAreSingleWordsInEveryLanguage)
{
    static const QRegularExpression blank(QStringLiteral("\\s"));
    for (const ExpectedLanguage& language : kExpectedLanguages) {
        SCOPED_TRACE(language.abbreviation);
        for (int id = 9000; id <= 9072; ++id) {
            const QString token = Table(language.abbreviation).GetText(id);
            // Needed beside the next check, because a missing or empty name contains no blank and
            // would pass that one.
            EXPECT_FALSE(token.isEmpty()) << id;
            EXPECT_FALSE(token.contains(blank)) << id;
        }
    }
}

TEST_F(StringTableFiles, OnlyTheThaiTableMarksWordBreaks)
{
    for (const ExpectedLanguage& language : kExpectedLanguages) {
        SCOPED_TRACE(language.abbreviation);
        int marked = 0;
        // Counts entries that hold at least one mark, not the marks themselves: a text with three
        // of them adds 1.
        for (const RawStringEntry& entry : Table(language.abbreviation).GetEntries())
            marked += entry.text.contains(QLatin1Char('~')) ? 1 : 0;
        if (QString::fromUtf8(language.abbreviation) == QLatin1String("tha"))
            EXPECT_EQ(marked, kThaiLinesWithWordBreaks);
        else
            EXPECT_EQ(marked, 0);
    }
}

} // namespace
