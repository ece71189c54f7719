/*
 * Checks small platform services against the real system: locale objects, settings files, folders
 * and file descriptors. The locale tests compare whole readings with fixed expectations, while the
 * settings tests share a fixture that gives each one its own folder and clears the overriding
 * environment variable around it. File and log tests work in temporary folders and look at what is
 * on disk after each call. The log test depends on its order of opening and closing, because what
 * an open does to the file depends on who else holds it.
 */
#include "Platform/ZCommonResourceRegistry.h"
#include "Platform/ZFileOperations.h"
#include "Platform/ZStandardError.h"
#include "Platform/ZStandardFolders.h"
#include "Platform/ZSystemLocale.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(SystemLocale, MapsLanguageAndCountryToWindowsIdsAndAbbreviations)
{
    struct Case
    {
        QLocale::Language language;
        QLocale::Country country;
        quint16 languageId;
        const char* abbreviation;
    };
    // A Windows id holds the language in its low ten bits and the regional variant above them:
    // Austrian German is variant 3 and language 7, so 3 * 1024 + 7 = 0x0c07. Peru is expected to
    // get 0x040a, variant 1, while Spain has 0x0c0a, variant 3. The Welsh row covers a locale
    // without a mapping, which gives id 0 and an empty abbreviation.
    const Case cases[] = {
        {QLocale::German, QLocale::Germany, 0x0407, "DEU"},
        {QLocale::German, QLocale::Austria, 0x0c07, "DEA"},
        {QLocale::Spanish, QLocale::Spain, 0x0c0a, "ESN"},
        {QLocale::Spanish, QLocale::Mexico, 0x080a, "ESM"},
        {QLocale::Spanish, QLocale::Peru, 0x040a, "ESP"},
        {QLocale::English, QLocale::UnitedStates, 0x0409, "ENU"},
        {QLocale::English, QLocale::UnitedKingdom, 0x0809, "ENG"},
        {QLocale::French, QLocale::Canada, 0x0c0c, "FRC"},
        {QLocale::Chinese, QLocale::Taiwan, 0x0404, "CHT"},
        {QLocale::Portuguese, QLocale::Portugal, 0x0816, "PTG"},
        {QLocale::Arabic, QLocale::Egypt, 0x0c01, "ARE"},
        {QLocale::Thai, QLocale::Thailand, 0x041e, "THA"},
        {QLocale::Welsh, QLocale::UnitedKingdom, 0, ""},
    };
    for (const Case& c : cases) {
        const ZSystemLocaleInfo info = ZSystemLocale(QLocale(c.language, c.country)).ReadUserLocale();
        EXPECT_EQ(c.languageId, info.languageId) << c.abbreviation;
        EXPECT_EQ(QString::fromLatin1(c.abbreviation), info.abbreviatedLanguageName);
    }
}

TEST(SystemLocale, ReadsSeparatorsAndDigits)
{
    const ZSystemLocaleInfo german =
        ZSystemLocale(QLocale(QLocale::German, QLocale::Germany)).ReadUserLocale();
    EXPECT_EQ(QStringLiteral("Deutsch"), german.languageName);
    EXPECT_EQ(QStringLiteral(","), german.decimalSeparator);
    EXPECT_EQ(QStringLiteral("."), german.thousandsSeparator);
    // The comma is already the German decimal sign, so lists use a semicolon; English, with its
    // decimal point, has the comma free for lists.
    EXPECT_EQ(QStringLiteral(";"), german.listSeparator);
    EXPECT_EQ(QStringLiteral("0123456789"), german.nativeDigits);

    const ZSystemLocaleInfo english =
        ZSystemLocale(QLocale(QLocale::English, QLocale::UnitedStates)).ReadUserLocale();
    EXPECT_EQ(QStringLiteral(","), english.listSeparator);

    const ZSystemLocaleInfo arabic = ZSystemLocale(QLocale(QLocale::Arabic, QLocale::Egypt)).ReadUserLocale();
    // The digits must be ten single UTF-16 units in order from zero to nine; the size is asserted
    // first because the checks below index up to 9.
    ASSERT_EQ(10, arabic.nativeDigits.size());
    EXPECT_EQ(QChar(0x0660), arabic.nativeDigits.at(0));
    EXPECT_EQ(QChar(0x0669), arabic.nativeDigits.at(9));
}

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A value inherited from the shell that runs the tests would win over the settings file,
        // so it is cleared before each test, and again afterwards so that an override set by one
        // test does not reach the next.
        qunsetenv(ZCommonResourceRegistry::kEnvironmentVariable);
    }
    void TearDown() override { qunsetenv(ZCommonResourceRegistry::kEnvironmentVariable); }
    // Each call writes the same file, so a later value replaces the earlier one. The settings
    // object is destroyed on return, which flushes the value to disk before the caller's reader
    // opens the file.
    QString WriteIni(const QString& value)
    {
        const QString file = m_dir.filePath(QStringLiteral("Common.ini"));
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Path"), value);
        return file;
    }

    QTemporaryDir m_dir;
};

TEST_F(RegistryTest, ReadsThePathValue)
{
    QString path;
    EXPECT_TRUE(
        ZCommonResourceRegistry(WriteIni(QStringLiteral("/opt/Norva/Common"))).ReadCommonResourcePath(path));
    EXPECT_EQ(QStringLiteral("/opt/Norva/Common"), path);
}

TEST_F(RegistryTest, EnvironmentVariableOverridesTheSettings)
{
    const QString ini = WriteIni(QStringLiteral("/opt/Norva/Common"));
    qputenv(ZCommonResourceRegistry::kEnvironmentVariable, "/srv/common");
    QString path;
    EXPECT_TRUE(ZCommonResourceRegistry(ini).ReadCommonResourcePath(path));
    EXPECT_EQ(QStringLiteral("/srv/common"), path);
}

TEST_F(RegistryTest, MissingEmptyOrOverlongValuesAreNotRead)
{
    const QString missing = m_dir.filePath(QStringLiteral("none.ini"));
    // The marker text shows that a failed read leaves the caller's string alone. It is compared
    // before the last read, which succeeds and may overwrite it.
    QString path = QStringLiteral("unchanged");
    EXPECT_FALSE(ZCommonResourceRegistry(missing).ReadCommonResourcePath(path));
    EXPECT_FALSE(ZCommonResourceRegistry(WriteIni(QString())).ReadCommonResourcePath(path));
    EXPECT_FALSE(
        ZCommonResourceRegistry(WriteIni(QString(261, QLatin1Char('a')))).ReadCommonResourcePath(path));
    EXPECT_EQ(QStringLiteral("unchanged"), path);
    // The limit is inclusive: 260 characters are read, 261 are not.
    EXPECT_TRUE(
        ZCommonResourceRegistry(WriteIni(QString(260, QLatin1Char('a')))).ReadCommonResourcePath(path));
}

TEST(FileOperations, CreatesNestedFoldersAndFailsBelowAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ZFileOperations files;
    const QString nested = dir.filePath(QStringLiteral("a/b/c"));
    EXPECT_FALSE(files.FolderExists(nested));
    EXPECT_TRUE(files.CreateFolder(nested));
    EXPECT_TRUE(files.FolderExists(nested));
    EXPECT_TRUE(files.IsFolderWritable(nested));

    // A regular file stands where a parent folder would be needed, so no folder can be made below
    // it. The same file also shows that a writable file does not pass for a writable folder.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(files.CreateFolder(dir.filePath(QStringLiteral("file/sub"))));
    EXPECT_FALSE(files.CreateFolder(QString()));
    EXPECT_FALSE(files.IsFolderWritable(blocker.fileName()));
}

TEST(StandardFolders, CommonDataFolderExistsOnceAskedFor)
{
    // Nothing else in the test makes the folder, so it must either be there already or be made by
    // this call.
    const QString folder = ZStandardFolders().GetCommonAppDataFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QDir(folder).exists());
}

// Two copies of the program share one log: the second appends to the first
// one's lines; only a copy that starts alone empties what earlier runs left.
TEST(StandardError, ALogIsEmptiedOnlyByAWriterThatIsAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Kinetra.log"));
    const auto write = [](int fd, const QByteArray& text) {
        return ::write(fd, text.constData(), size_t(text.size())) == text.size();
    };
    // A new handle is opened for every look, so the result is what is on disk. An empty log is an
    // expected result, so a failed open returns a text that cannot be mistaken for one.
    const auto read = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
    };
    {
        // The inner scope closes this file, which flushes its line, before the log is opened as
        // shared.
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier run\n");
    }
    const int first = ZStandardError::OpenSharedLog(path);
    ASSERT_GE(first, 0);
    EXPECT_EQ(read(), QByteArray());
    ASSERT_TRUE(write(first, "first 1\n"));
    const int second = ZStandardError::OpenSharedLog(path);
    ASSERT_GE(second, 0);
    ASSERT_TRUE(write(second, "second 1\n"));
    ASSERT_TRUE(write(first, "first 2\n"));
    // Both descriptors have to append. "first 1" and its newline take 8 bytes, so a first writer
    // that kept its own position would put its next line at byte 8, over the second writer's line.
    EXPECT_EQ(read(), QByteArray("first 1\nsecond 1\nfirst 2\n"));
    ::close(first);
    ::close(second);

    // Both earlier descriptors are closed by now, so this opener is alone again and the three
    // lines are dropped.
    const int next = ZStandardError::OpenSharedLog(path);
    ASSERT_GE(next, 0);
    EXPECT_EQ(read(), QByteArray());
    ::close(next);
    EXPECT_EQ(ZStandardError::OpenSharedLog(dir.filePath(QStringLiteral("no/such/folder.log"))), -1);
}

} // namespace
