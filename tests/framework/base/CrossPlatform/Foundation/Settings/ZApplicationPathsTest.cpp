/*
 * Checks the functions that hold the program's staging folder, application name and resource
 * folders, and the settings object built on them. These values live outside any object, so the
 * staging fixture sets a new temporary folder before its tests, and tests that change the
 * application name or resource folder put the old one back. Folder creation runs on the real disk
 * for the normal case and on fake file operations where a failure or a read-only folder is needed.
 */
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZSettings.h"

#include "Platform/ICommonResourceRegistry.h"
#include "fakes/FakeFileOperations.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class StagingTest : public ::testing::Test
{
protected:
    // A failed ASSERT_ here keeps the test body from running, so no test works on a missing
    // folder. The path is set anew because the folder of an earlier test is deleted with its
    // fixture.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetExperimentStagingPath(QDir(m_dir.path()));
    }
    QString Staging() const { return QDir(m_dir.path()).absolutePath(); }

    QTemporaryDir m_dir;
};

TEST_F(StagingTest, NamesSubfoldersByType)
{
    struct Case
    {
        int type;
        const char* name;
    };
    // Types 1 to 3 have a subfolder; the values around them fall back to the staging folder
    // itself. Type 2 gives "data", "<staging>/data" and "data/f.tmp", while type 4 gives an empty
    // name, "<staging>" and "f.tmp" without a leading slash.
    const Case cases[] = {{0, ""}, {1, "images"}, {2, "data"}, {3, "videos"}, {4, ""}, {-1, ""}};
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(name, GetStagingSubfolderName(c.type)) << c.type;
        const QString folder = name.isEmpty() ? Staging() : Staging() + QLatin1Char('/') + name;
        EXPECT_EQ(folder, GetStagingFolder(c.type).absolutePath()) << c.type;
        const QString relative = name.isEmpty() ? QStringLiteral("f.tmp") : name + QStringLiteral("/f.tmp");
        EXPECT_EQ(relative, GetStagingSubfolderPath(c.type, QStringLiteral("f.tmp"))) << c.type;
    }
    EXPECT_EQ(Staging() + QStringLiteral("/main.xml"), GetStagingFilePath(QStringLiteral("main.xml")));
}

TEST_F(StagingTest, WithoutAStagingFolderNoPathPointsAtTheRoot)
{
    ClearExperimentStagingPath();
    EXPECT_FALSE(HasExperimentStagingPath());
    EXPECT_TRUE(GetStagingFilePath(QStringLiteral("main.xml")).isEmpty());
    // Joining an empty base and "/images" would name a folder at the root of the disk, which is
    // the result ruled out here.
    EXPECT_NE(QStringLiteral("/images"), GetStagingFolder(1).absolutePath());
    EXPECT_FALSE(CreateStagingSubfolders());
    SetExperimentStagingPath(QDir(m_dir.path()));
    EXPECT_EQ(Staging(), GetExperimentStagingPath());
}

TEST_F(StagingTest, CreatesMissingSubfoldersAndKeepsExistingContents)
{
    // One subfolder exists with a file in it and two are missing, so a single call has to handle
    // both.
    ASSERT_TRUE(QDir(Staging()).mkdir(QStringLiteral("data")));
    QFile kept(Staging() + QStringLiteral("/data/Z_0000abcd_1.tmp"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("samples");
    // Closing writes the buffered bytes to disk and lets the same QFile be opened again for
    // reading.
    kept.close();

    EXPECT_TRUE(CreateStagingSubfolders());
    for (const char* name : {"data", "images", "videos"})
        EXPECT_TRUE(QDir(Staging() + QLatin1Char('/') + QLatin1String(name)).exists()) << name;
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray("samples"), kept.readAll());
}

TEST_F(StagingTest, ReportsASubfolderThatCannotBeCreated)
{
    FakeFileOperations files;
    // The failing folder is the middle one of three, so the list below shows whether work goes on
    // after a failure. A refused folder is listed in created too.
    files.failing.insert(Staging() + QStringLiteral("/images"));
    EXPECT_FALSE(CreateStagingSubfolders(files));
    // The others are still attempted, in their order.
    EXPECT_EQ(QStringList({Staging() + "/data", Staging() + "/images", Staging() + "/videos"}),
              files.created);
}

TEST(CommonAppFolder, CreatesAMissingFolderAndReportsAnUnusableOne)
{
    const QString folder = QStringLiteral("/machine/Norva Vozadivovo");
    {
        FakeFileOperations files;
        EXPECT_TRUE(PrepareCommonAppFolder(folder, files));
        EXPECT_EQ(QStringList({folder}), files.created);
    }
    {
        FakeFileOperations files;
        files.existing.insert(folder);
        EXPECT_TRUE(PrepareCommonAppFolder(folder, files));
        EXPECT_TRUE(files.created.isEmpty());
    }
    {
        FakeFileOperations files;
        files.failing.insert(folder);
        EXPECT_FALSE(PrepareCommonAppFolder(folder, files));
    }
    {
        FakeFileOperations files;
        files.existing.insert(folder);
        // Existing is not enough: a folder that cannot be written to counts as a failure.
        files.readOnly.insert(folder);
        EXPECT_FALSE(PrepareCommonAppFolder(folder, files));
    }
    FakeFileOperations files;
    EXPECT_FALSE(PrepareCommonAppFolder(QString(), files));
}

TEST(CommonAppFolder, IsTheFolderOfTheSystemScopeSettings)
{
    const QString folder = GetSystemSettingsFolder();
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/Norva Vozadivovo"))) << folder.toStdString();
}

// Answers with a fixed path; a null string plays a registry without the entry, in which case path
// is left as it was.
class FixedRegistry : public ICommonResourceRegistry
{
public:
    explicit FixedRegistry(const QString& value) : m_value(value) {}
    bool ReadCommonResourcePath(QString& path) const override
    {
        if (m_value.isNull())
            return false;
        path = m_value;
        return true;
    }

private:
    QString m_value;
};

TEST(CommonResourcePath, TakesTheRegistryValueElseTheFolderBesideTheProgram)
{
    EXPECT_EQ(
        QStringLiteral("/opt/common"),
        FindCommonResourcePath(FixedRegistry(QStringLiteral("/opt/common")), QStringLiteral("/opt/kinetra")));
    // The ".." stays in the result, as the texts are compared without resolving the path.
    EXPECT_EQ(QStringLiteral("/opt/kinetra/../CommonResources"),
              FindCommonResourcePath(FixedRegistry(QString()), QStringLiteral("/opt/kinetra")));
}

TEST(ResourcePaths, StoresNamesAndBuildsImagePaths)
{
    const QString oldName = GetSettingsApplicationName();
    const QString oldFolder = GetResourceFolderPath();
    SetSettingsApplicationName(QStringLiteral("Kinetra"));
    SetResourcePath(QDir(QStringLiteral(":/Resources")));
    SetCommonResourcePath(QStringLiteral("/opt/common"));
    EXPECT_EQ(QStringLiteral("Kinetra"), GetSettingsApplicationName());
    EXPECT_EQ(QStringLiteral(":/Resources/Images/logo.png"),
              GetResourceImagePath(QStringLiteral("logo.png")));
    EXPECT_EQ(QStringLiteral("/opt/common"), GetCommonResourcePath());
    EXPECT_TRUE(DeleteStorageFilesOnClose());
    SetSettingsApplicationName(oldName);
    SetResourcePath(QDir(oldFolder));
}

TEST(UserSettings, InstancesShareOneIniFileOfTheOrganisationAndApplication)
{
    const QString oldName = GetSettingsApplicationName();
    // A name of its own keeps the test's values out of the settings file of another application
    // name.
    SetSettingsApplicationName(QStringLiteral("KinetraSettingsTest"));
    {
        // This instance ends before the next one starts, so the value has to reach the second
        // through what both share, not through the object.
        ZSettings settings;
        EXPECT_EQ(QSettings::IniFormat, settings.format());
        EXPECT_TRUE(settings.fileName().endsWith(QStringLiteral("/Norva Vozadivovo/KinetraSettingsTest.ini")))
            << settings.fileName().toStdString();
        settings.setValue(QStringLiteral("Language"), QStringLiteral("dex"));
    }
    {
        ZSettings settings(QSettings::UserScope);
        EXPECT_EQ(QStringLiteral("dex"), settings.value(QStringLiteral("Language")).toString());
        // Leaves no keys behind, so a later run cannot pass on an old value.
        settings.clear();
    }
    SetSettingsApplicationName(oldName);
}

} // namespace
