/*
 * Checks the display names a factory builds from numbered ids and from name space strings, using
 * text from the ZResourceManager singleton. The fixture loads "enu" before it starts the factory,
 * and the last test loads "dex" into the same singleton and starts a second factory.
 */
#include "Program/KNNameSpaceFactory.h"
#include "DataStore/RunParameters/ZNumberedObjectID.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "fakes/ScopedResourceFolder.h"

#include <gtest/gtest.h>

namespace {

// The factory over the program's English strings.
class NameSpaceFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Strings are loaded before StartSubsystem. If loading fails, the fatal assertion ends
        // SetUp and gtest skips the test body.
        ASSERT_TRUE(
            ZResourceManager::GetInstance().LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("enu")));
        factory.StartSubsystem();
    }

    // Declared before the factory, so it is constructed first and destroyed last.
    ScopedResourceFolder resources{QStringLiteral(":/Resources")};
    KNNameSpaceFactory factory;
};

TEST_F(NameSpaceFactoryTest, NamesRunsInTheLoadedLanguage)
{
    EXPECT_EQ(factory.GetName(Namespaces::ZNumberedObjectID(QStringLiteral("Run"), 12)),
              QStringLiteral("Run #12"));
    EXPECT_EQ(factory.GetName(Namespaces::ZNumberedObjectID(QStringLiteral("Run"), 3)),
              QStringLiteral("Run #3"));
    // Names are compared exactly when formatting.
    EXPECT_EQ(factory.GetName(Namespaces::ZNumberedObjectID(QStringLiteral("run"), 12)), QString());
    // A name space without a format gives an empty string, not a fallback such as "*".
    EXPECT_EQ(factory.GetName(Namespaces::ZNumberedObjectID(QStringLiteral("Graph"), 1)), QString());
}

TEST_F(NameSpaceFactoryTest, EmptyDefaultAndAnyNames)
{
    struct
    {
        const char* nameSpace;
        const char* empty;
        // GetNullName ignores case but GetUnknownName does not: "run" gives "No Run" from the
        // first and "*" from the second.
        const char* unknown;
    } cases[] = {
        {"Run", "No Run", "No Run"},      {"run", "No Run", "*"},          {"RUN", "No Run", "*"},
        {"x", "Bad namespace type", "*"}, {"", "Bad namespace type", "*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nameSpace);
        EXPECT_EQ(factory.GetNullName(QLatin1String(c.nameSpace)), QLatin1String(c.empty));
        EXPECT_EQ(factory.GetUnknownName(QLatin1String(c.nameSpace)), QLatin1String(c.unknown));
        EXPECT_EQ(factory.GetAnyName(QLatin1String(c.nameSpace)), QStringLiteral("*"));
    }
}

TEST_F(NameSpaceFactoryTest, FollowsTheLanguageLoadedBeforeItStarts)
{
    ASSERT_TRUE(
        ZResourceManager::GetInstance().LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("dex")));
    KNNameSpaceFactory german;
    german.StartSubsystem();
    const QString format = ZResourceManager::GetInstance().GetString(10008);
    // Guards the test itself: were the format still the English one, the next check could pass
    // without any change of language.
    ASSERT_NE(format, QStringLiteral("Run #%1"));
    EXPECT_EQ(german.GetName(Namespaces::ZNumberedObjectID(QStringLiteral("Run"), 7)), format.arg(7));
    EXPECT_EQ(german.GetNullName(QStringLiteral("run")), ZResourceManager::GetInstance().GetString(10009));
}

} // namespace
