/*
 * Checks how string tables and calculator token tables are read and looked up by id, by key or by
 * row. A manager reads from the current resource folder, so the tests set that folder before they
 * load. Loading a language replaces the texts of the one before, and a failed load leaves none; an
 * id without a text gives a fixed message instead of an error. The last tests build localised
 * paths and load the same kinds of tables from Qt resources.
 */
#include "Foundation/Settings/ZResourceManager.h"
#include "Foundation/Numbers/ZNumberConventions.h"
#include "Foundation/Settings/ZLocaleSettings.h"

#include "fakes/ScopedResourceFolder.h"

#include <gtest/gtest.h>

namespace {

// The answer for an id without an entry. It differs from the empty text of an entry that has no
// text, such as 124.
const QString kBad = QStringLiteral("bad resource ID");

class ResourceManagerTest : public ::testing::Test
{
protected:
    // Declared before the manager, so it is set up first and destroyed last, and the folder stays
    // in place for the manager's whole life.
    ScopedResourceFolder m_folder{ScopedResourceFolder::Fixtures()};
    ZResourceManager m_manager;
};

TEST_F(ResourceManagerTest, ReadsEntriesByTheLineRules)
{
    ASSERT_TRUE(m_manager.LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("enu")));
    struct Case
    {
        int id;
        QString text;
    };
    const Case cases[] = {
        {5013, "OK"},
        {9000, "sin"},
        {123, "three"},                                   // name, blank and id, text
        {124, ""},                                        // two fields: an empty text
        {125, kBad},                                      // four fields: ignored
        {0, "unreadable id"},                             // an id that is not decimal
        {126, "second"},                                  // a later line replaces the text
        {5030, kBad},                                     // "/*" starts a comment
        {5031, "not a comment"},                          // a blank before the slash
        {10011, QStringLiteral("%1\n(%2)")},              // the line-feed symbol
        {127, QStringLiteral("A") + QChar(0x200F) + "B"}, // "~" outside Thai
        {10203, "100%1 done"},                            // placeholders untouched
        {5027, kBad},
        {-1, kBad},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, m_manager.GetString(c.id)) << c.id;
}

TEST_F(ResourceManagerTest, TildeIsAWordBreakOnlyInThai)
{
    struct Case
    {
        const char* language;
        QChar mark;
    };
    // One manager loads the three tables in turn, so a mark left over from the language before
    // would show. U+200B is a zero-width space, where a line may break; U+200F is the
    // right-to-left mark.
    for (const Case& c :
         {Case{"tha", QChar(0x200B)}, Case{"dex", QChar(0x200F)}, Case{"enu", QChar(0x200F)}}) {
        ASSERT_TRUE(m_manager.LoadStrings(QStringLiteral("Kinetra"), QString::fromLatin1(c.language)));
        EXPECT_EQ(QStringLiteral("A") + c.mark + QStringLiteral("B"), m_manager.GetString(127)) << c.language;
    }
}

// The flag is set before the load. The name is added after the text, so an empty text leaves just
// the name in brackets, and an unknown id has no name to add.
TEST_F(ResourceManagerTest, ShowIdsAppendsTheSymbolicName)
{
    m_manager.SetShowIds(true);
    ASSERT_TRUE(m_manager.LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("enu")));
    EXPECT_EQ(QStringLiteral("OK(STR_OK)"), m_manager.GetString(5013));
    EXPECT_EQ(QStringLiteral("(STR_TWO_FIELDS)"), m_manager.GetString(124));
    EXPECT_EQ(kBad, m_manager.GetString(5027));
}

TEST_F(ResourceManagerTest, MissingTableLeavesNoTexts)
{
    ASSERT_TRUE(m_manager.LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("enu")));
    // The failed load must also drop the English texts, or the program would go on showing the
    // language it was told to leave.
    EXPECT_FALSE(m_manager.LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("jpn")));
    EXPECT_EQ(kBad, m_manager.GetString(5013));
    EXPECT_FALSE(m_manager.LoadStrings(QStringLiteral("Missing"), QStringLiteral("enu")));
}

TEST_F(ResourceManagerTest, LoadsTheTableOfTheCurrentLanguage)
{
    // The process-wide language also drives number texts: put English back
    // afterwards so later tests in this process see the usual separators.
    struct EnglishAfterwards
    {
        // A destructor does this because a failed ASSERT_ returns from the test at once and would
        // skip lines at its end.
        ~EnglishAfterwards()
        {
            ZLocaleSettings::GetInstance().LoadAvailableLanguages(QStringLiteral("enu"), false);
            // Comes after the load, since the separators have to be taken from the language just
            // put back.
            ZNumberConventions::UpdateNumberSeparators();
        }
    } restore;
    ZLocaleSettings::GetInstance().LoadAvailableLanguages(QStringLiteral("dex"), false);
    ASSERT_EQ(QStringLiteral("dex"), ZLocaleSettings::GetInstance().GetLanguageAbbreviation());
    // Without a language argument the manager asks the process-wide settings, which is why the
    // test changes those and not a local object.
    ASSERT_TRUE(m_manager.LoadStrings(QStringLiteral("Kinetra")));
    EXPECT_EQ(QStringLiteral("Abbrechen"), m_manager.GetString(5014));
}

struct KeyCase
{
    const char* language; // empty: no tables loaded
    QString text;
    QString expected;
};

class ResourceKeyTest : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(ResourceKeyTest, ResolvesKeysBetweenExclamationMarks)
{
    const KeyCase& c = GetParam();
    ScopedResourceFolder folder(ScopedResourceFolder::Fixtures());
    ZResourceManager manager;
    // Without a load the manager has no keys at all, which is a different case from a table that
    // lacks the key.
    if (*c.language) {
        ASSERT_TRUE(manager.LoadStrings(QStringLiteral("Kinetra"), QString::fromLatin1(c.language)));
    }
    EXPECT_EQ(c.expected, manager.ResolveKeys(c.text));
}

// Without tables a mark at the start is dropped with its closing one, but marks further in stay:
// "!Run %1!" becomes "Run %1" and "0:07 !am!" is unchanged. With tables a key inside the text is
// replaced too, so "!Thur !Number!" becomes "!Thur Nummer". An unknown key gives its own text, and
// "!!" and "!" hold no key and stay.
INSTANTIATE_TEST_SUITE_P(
    Keys, ResourceKeyTest,
    ::testing::Values(KeyCase{"", "!Run %1!", "Run %1"}, KeyCase{"", "!Thur", "Thur"},
                      KeyCase{"", "Plain text", "Plain text"}, KeyCase{"", "0:07 !am!", "0:07 !am!"},
                      KeyCase{"enu", "!Run %1!", "Run %1"}, KeyCase{"dex", "!Run %1!", "Lauf %1"},
                      KeyCase{"dex", "!Number!", "Nummer"}, KeyCase{"dex", "!Unknown key!", "Unknown key"},
                      // A key the German table lacks falls back to the English key.
                      KeyCase{"dex", "0:07 !am!", "0:07 am"},
                      KeyCase{"dex", "!Thur !Number!", "!Thur Nummer"},
                      KeyCase{"dex", "Hello! World!", "Hello! World!"}, KeyCase{"dex", "!!", "!!"},
                      KeyCase{"dex", "!", "!"}));

TEST_F(ResourceManagerTest, ShowIdsAlsoMarksResolvedKeys)
{
    m_manager.SetShowIds(true);
    ASSERT_TRUE(m_manager.LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("dex")));
    EXPECT_EQ(QStringLiteral("Lauf %1(STR_RUN_KEY)"), m_manager.ResolveKeys(QStringLiteral("!Run %1!")));
}

TEST_F(ResourceManagerTest, ReadsCalculatorTokensOfEveryLanguage)
{
    EXPECT_EQ(0, m_manager.GetCalculatorFunctionTokenCount());
    ASSERT_TRUE(m_manager.LoadCalculatorTokens(QStringLiteral("Kinetra")));
    // The order matters: the tokens of a function stand in the order of these ids, so "sen" in
    // third place belongs to 0x0c0a.
    EXPECT_EQ(QList<quint16>({0x0409, 0x0407, 0x0c0a}), m_manager.GetCalculatorLanguageIds());

    ASSERT_EQ(2, m_manager.GetCalculatorFunctionTokenCount());
    // Collected by id, so the test does not depend on the order in which the functions are listed.
    QHash<int, QStringList> rows;
    for (int i = 0; i < 2; ++i) {
        int id = -1;
        const QStringList tokens = m_manager.GetCalculatorFunctionTokens(i, id);
        rows.insert(id, tokens);
    }
    EXPECT_EQ(QStringList({"sin", "sin", "sen"}), rows.value(9000));
    EXPECT_EQ(QStringList({"cos", "kos", "kos"}), rows.value(9001));
    int id = 7;
    EXPECT_TRUE(m_manager.GetCalculatorFunctionTokens(2, id).isEmpty());
    EXPECT_TRUE(m_manager.GetCalculatorFunctionTokens(-1, id).isEmpty());

    ASSERT_EQ(3, m_manager.GetLegacyCalculatorTokenCount());
    QString current;
    quint16 language = 0;
    QString legacy;
    // The legacy word is Spanish, yet the current token is "sin" and not the Spanish "sen".
    ASSERT_TRUE(m_manager.GetLegacyCalculatorToken(1, current, language, legacy));
    EXPECT_EQ(QStringLiteral("sin"), current);
    EXPECT_EQ(0x0c0a, language);
    EXPECT_EQ(QStringLiteral("SENO"), legacy);
    // No function row for its id.
    EXPECT_FALSE(m_manager.GetLegacyCalculatorToken(2, current, language, legacy));
    // Index 3 is past the end. Index 2 is within the count but fails as well, so callers have to
    // check the result even inside the range.
    EXPECT_FALSE(m_manager.GetLegacyCalculatorToken(3, current, language, legacy));
}

TEST_F(ResourceManagerTest, CalculatorTokensFailWithoutFileOrLanguages)
{
    EXPECT_FALSE(m_manager.LoadCalculatorTokens(QStringLiteral("Missing")));
    EXPECT_FALSE(m_manager.LoadCalculatorTokens(QStringLiteral("NoPairs")));
    EXPECT_FALSE(m_manager.LoadCalculatorTokens(QStringLiteral("EmptyPairs")));
    EXPECT_FALSE(m_manager.LoadCalculatorTokens(QStringLiteral("NoLanguagePairs")))
        << "pairs that name no language give no language";
    EXPECT_EQ(0, m_manager.GetCalculatorFunctionTokenCount());
}

// A pair whose primary language passes 10 bits or whose sub-language passes
// 6 names no language: it is passed over, not cut down to another one.
TEST_F(ResourceManagerTest, LanguagePairsOutsideALanguageIdArePassedOver)
{
    ASSERT_TRUE(m_manager.LoadCalculatorTokens(QStringLiteral("OutOfRangePairs")));
    // 0xFC07 is the upper limit that still fits: sub-language 63 times 1024 plus primary 7. The
    // row below has one token for each id kept, so tokens and ids stay in step.
    EXPECT_EQ(QList<quint16>({0x0409, 0xFC07}), m_manager.GetCalculatorLanguageIds());
    int id = 0;
    EXPECT_EQ(QStringList({"sin", "sen"}), m_manager.GetCalculatorFunctionTokens(0, id));
}

TEST(LocalisedResourcePath, AddsTheLanguageOnlyWhenAsked)
{
    ScopedResourceFolder folder(QStringLiteral("/res"));
    EXPECT_EQ(QStringLiteral("/res/Help/index_dex.html"),
              GetLocalisedResourcePath(QStringLiteral("Help/index"), QStringLiteral("html"),
                                       QStringLiteral("dex"), true));
    EXPECT_EQ(QStringLiteral("/res/Help/index.html"),
              GetLocalisedResourcePath(QStringLiteral("Help/index"), QStringLiteral("html"),
                                       QStringLiteral("dex"), false));
}

} // namespace

namespace {

TEST(CompiledInTables, LanguagesAndTextsLoadFromQtResources)
{
    // A path starting with ":/" is read from the resources compiled into the program, so this runs
    // the same loading without files on disk.
    ScopedResourceFolder folder(QStringLiteral(":/TestResources"));
    EXPECT_EQ(QStringLiteral(":/TestResources"), GetResourceFolderPath());
    ZLocaleSettings settings;
    settings.LoadAvailableLanguages(QStringLiteral("tha"), false);
    ASSERT_EQ(3, settings.GetAvailableLanguageCount());
    EXPECT_EQ(QStringLiteral("tha"), settings.GetLanguageAbbreviation());

    ZResourceManager manager;
    // The language chosen by the settings is handed to the manager, and the Thai word break at 127
    // shows that the right table was read.
    ASSERT_TRUE(manager.LoadStrings(QStringLiteral("Kinetra"), settings.GetLanguageAbbreviation()));
    EXPECT_EQ(QStringLiteral("A") + QChar(0x200B) + QStringLiteral("B"), manager.GetString(127));
}

} // namespace
