/*
 * Checks what KinetraIdentity::Apply sets at start-up, how version strings are read and formatted,
 * and which default font the program asks for. Apply writes to process-wide names and paths, so
 * its tests share a fixture that saves and restores them. A fixed registry and fakes for folders
 * and file operations supply the input and record which folders are created.
 */
#include "Program/KinetraIdentity.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Platform/ICommonResourceRegistry.h"
#include "Program/KinetraApp.h"
#include "fakes/FakeFileOperations.h"
#include "fakes/FakeStandardFolders.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>

namespace {

// Stands in for the registry with one fixed answer. An empty path means there is no entry: the
// read returns false and leaves the caller's string untouched.
class FixedRegistry : public ICommonResourceRegistry
{
public:
    explicit FixedRegistry(const QString& path) : m_path(path) {}
    bool ReadCommonResourcePath(QString& path) const override
    {
        if (m_path.isEmpty())
            return false;
        path = m_path;
        return true;
    }

private:
    QString m_path;
};

// Applies the identity and puts the test program's names back afterwards.
class IdentityTest : public ::testing::Test
{
protected:
    // gtest runs this even after a failed assertion, so changed names do not leak into later
    // tests.
    void TearDown() override
    {
        QCoreApplication::setOrganizationName(organisation);
        QCoreApplication::setApplicationName(application);
        SetSettingsApplicationName(settingsName);
        SetResourcePath(QDir(resourceFolder));
        SetCommonResourcePath(commonResources);
    }

    // These initialisers run when the fixture is constructed, before a test body calls Apply, so
    // they hold the earlier values. Reading them later would save what Apply had set.
    QString organisation = QCoreApplication::organizationName();
    QString application = QCoreApplication::applicationName();
    QString settingsName = GetSettingsApplicationName();
    QString resourceFolder = GetResourceFolderPath();
    QString commonResources = GetCommonResourcePath();
    FakeFileOperations files;
};

TEST_F(IdentityTest, SetsNamesAndFolders)
{
    const FixedRegistry registry(QStringLiteral("/srv/norva/common"));
    const FakeStandardFolders folders(QStringLiteral("/home/pupil/.local/share"), QString());
    KinetraIdentity::Apply(registry, folders, files, QStringLiteral("/opt/kinetra/bin"));

    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Norva Vozadivovo"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Kinetra"));
    EXPECT_EQ(GetSettingsApplicationName(), QStringLiteral("Kinetra"));
    EXPECT_EQ(GetResourceFolderPath(), QStringLiteral(":/Resources"));
    EXPECT_EQ(GetCommonResourcePath(), QStringLiteral("/srv/norva/common"));
    // Comparing the whole list also proves that no other folder was created. The expected path is
    // the standard data folder followed by the organisation name.
    EXPECT_EQ(files.created, QStringList{QStringLiteral("/home/pupil/.local/share/Norva Vozadivovo")});
}

TEST_F(IdentityTest, FallsBackToTheFolderBesideTheProgram)
{
    // Braces are needed here: with parentheses the line would declare a function instead of an
    // object.
    const FixedRegistry registry{QString()};
    const FakeStandardFolders folders(QStringLiteral("/data"), QString());
    KinetraIdentity::Apply(registry, folders, files, QStringLiteral("/opt/kinetra/bin"));
    // The path is compared as text, so the ".." is expected to stay unresolved.
    EXPECT_EQ(GetCommonResourcePath(), QStringLiteral("/opt/kinetra/bin/../CommonResources"));
}

TEST_F(IdentityTest, CommonFolderThatCannotBeMadeDoesNotStopStartUp)
{
    const FixedRegistry registry{QString()};
    const FakeStandardFolders folders(QStringLiteral("/data"), QString());
    // Must be set before Apply, and must match the path Apply builds: "/data", a slash and the
    // organisation name.
    files.failing.insert(QStringLiteral("/data/Norva Vozadivovo"));
    KinetraIdentity::Apply(registry, folders, files, QStringLiteral("/opt/kinetra/bin"));
    // Everything after the folder is still set.
    EXPECT_EQ(GetResourceFolderPath(), QStringLiteral(":/Resources"));
    EXPECT_EQ(GetCommonResourcePath(), QStringLiteral("/opt/kinetra/bin/../CommonResources"));

    const FakeStandardFolders none{QString(), QString()};
    // A fresh fake starts with an empty list and no failing paths, so the check below sees this
    // call alone. Without a standard folder, nothing may be created.
    FakeFileOperations untouched;
    KinetraIdentity::Apply(registry, none, untouched, QStringLiteral("/opt/kinetra/bin"));
    EXPECT_TRUE(untouched.created.isEmpty());
}

TEST(Version, BuildVersionElseCompiledIn)
{
    struct
    {
        const char* build;
        const char* expected;
    } cases[] = {
        {"2.2.0.2", "2.2.0.2"}, {"3.10.7.15", "3.10.7.15"}, {"", "2.2.0.2"},
        {"0.1.0", "2.2.0.2"},   {"1.2.x.4", "2.2.0.2"},     {"1.2.-3.4", "2.2.0.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build);
        EXPECT_EQ(KinetraIdentity::GetVersion(QLatin1String(c.build)), QLatin1String(c.expected));
    }
    // ParseVersion itself accepts fewer than four parts, and the missing ones come out as zero.
    EXPECT_EQ(KinetraIdentity::FormatVersion(KinetraIdentity::ParseVersion(QStringLiteral("7.3"))),
              QStringLiteral("7.3.0.0"));
}

TEST(DefaultFont, ArialTenWithoutKerningResolvesToAnInstalledFamily)
{
    const QFont font = KinetraApp::GetDefaultFont();
    // QFont::family returns the requested name even where that font is not installed.
    EXPECT_EQ(font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(font.pointSize(), 10);
    EXPECT_FALSE(font.kerning());
    EXPECT_FALSE(font.italic());
    EXPECT_EQ(font.weight(), QFont::Normal);
    // fontconfig maps Arial to the metric-compatible Liberation Sans when it is installed.
    if (!QFontDatabase().families().contains(QStringLiteral("Liberation Sans")))
        GTEST_SKIP() << "Liberation Sans is not installed";
    // QFontInfo reports the family really used, unlike the request checked above. GTEST_SKIP
    // returns from the test, so this runs only when the family is installed.
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
}

} // namespace
