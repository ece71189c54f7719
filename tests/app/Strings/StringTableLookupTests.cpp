// The delivered string tables as the program looks texts up: every entry of
// every language resolves, with the substitutions of the table reader applied.
#include "ExpectedStringTableContents.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "RawStringTable.h"
#include "fakes/ScopedResourceFolder.h"

#include <gtest/gtest.h>

namespace {


class DeliveredTexts : public ::testing::Test
{
protected:
    ScopedResourceFolder m_resources{QStringLiteral(":/Resources")};
    ZResourceManager m_manager;
};

TEST_F(DeliveredTexts, EnglishLookupsGiveTheTextsOtherCodeRelyOn)
{
    ASSERT_TRUE(m_manager.LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("enu")));
    EXPECT_EQ(m_manager.GetString(5013), QStringLiteral("OK"));
    EXPECT_EQ(m_manager.GetString(9000), QStringLiteral("sin"));
    EXPECT_EQ(m_manager.GetString(9072), QStringLiteral("NAN"));
    EXPECT_EQ(m_manager.GetString(10011), QStringLiteral("%1\n(%2)"));
    EXPECT_EQ(m_manager.GetString(10008).arg(3), QStringLiteral("Run #3"));
    EXPECT_EQ(m_manager.GetString(5027), QStringLiteral("bad resource ID"));
    EXPECT_EQ(m_manager.GetString(9999), QStringLiteral("bad resource ID"));
}

TEST_F(DeliveredTexts, ShowIdsAppendsTheSymbolicName)
{
    m_manager.SetShowIds(true);
    ASSERT_TRUE(m_manager.LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("enu")));
    EXPECT_EQ(m_manager.GetString(5013), QStringLiteral("OK(STR_OK)"));
    EXPECT_EQ(m_manager.GetString(9072), QStringLiteral("NAN(STR_CALCUALTOR_VALUE_RESULT_NOT_A_NUMBER)"));
}

// Every entry of every table, read by the program, equals the file's text with the
// line-break symbol turned into a line feed and Thai word breaks into zero-width spaces.
TEST_F(DeliveredTexts, EveryEntryOfEveryLanguageResolves)
{
    for (const ExpectedLanguage& language : kExpectedLanguages) {
        const QString abbreviation = QString::fromUtf8(language.abbreviation);
        SCOPED_TRACE(language.abbreviation);
        const RawStringTable raw(QStringLiteral(":/Resources/Strings/Kinetra_%1.txt").arg(abbreviation));
        ASSERT_TRUE(raw.IsValid()) << raw.GetError().toStdString();
        ASSERT_TRUE(m_manager.LoadStrings(QStringLiteral("Kinetra"), abbreviation));
        const bool thai = abbreviation == QLatin1String("tha");
        for (const RawStringEntry& entry : raw.GetEntries()) {
            QString expected = entry.text;
            expected.replace(QChar(0x240A), QLatin1Char('\n'));
            if (thai)
                expected.replace(QLatin1Char('~'), QChar(0x200B));
            EXPECT_EQ(m_manager.GetString(entry.id), expected) << entry.id;
        }
    }
}

TEST_F(DeliveredTexts, ThaiWordBreaksBecomeZeroWidthSpaces)
{
    ASSERT_TRUE(m_manager.LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("tha")));
    const QString text = m_manager.GetString(10053);
    EXPECT_EQ(text, QString::fromUtf8("เลือก\u200Bภาษา"));
    EXPECT_EQ(m_manager.GetString(10008).arg(2), QString::fromUtf8("รอบ\u200Bที่ 2"));
}

// The built-in run parameters and the time column carry English keys between
// exclamation marks; the delivered tables must translate each of them.
TEST_F(DeliveredTexts, DefaultNamesOfRunParametersAndTimeResolveInTheCurrentLanguage)
{
    struct Case
    {
        const char* key;
        int id;
    };
    const Case cases[] = {
        {"!Number!", 10000},          {"!Name!", 10001},  {"!Start Time!", 10002}, {"!Stop Time!", 10003},
        {"!Recording Start!", 10004}, {"!Rates!", 10005}, {"!Mode!", 10006},       {"!Time!", 10007},
    };
    ASSERT_TRUE(m_manager.LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("dex")));
    for (const Case& c : cases) {
        const QString resolved = m_manager.ResolveKeys(QString::fromUtf8(c.key));
        EXPECT_EQ(resolved, m_manager.GetString(c.id)) << c.key;
        EXPECT_FALSE(resolved.contains(QLatin1Char('!'))) << c.key;
    }
    EXPECT_EQ(m_manager.ResolveKeys(QStringLiteral("!Start Time!")), QStringLiteral("Startzeit"));
}

} // namespace
