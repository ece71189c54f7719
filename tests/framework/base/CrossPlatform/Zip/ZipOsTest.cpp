// The platform layer of the zip archives: paths, folders, attributes, times,
// removing, temporary names, code pages and the text operations.
#include "Zip/ZipOs.h"
#include "Zip/CZipAutoBuffer.h"
#include "Zip/CZipException.h"
#include "Zip/CZipPathComponent.h"
#include "Zip/CZipString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ctime>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Checks the platform functions of ZipOs and the helpers for paths and text against fixed
// expectations. The path cases run through a table of SplitCase values, one test per row, and the
// code page cases through a local array. The tests of files and folders share the ZipOsTest
// fixture, which gives each test its own temporary folder. Most failures are reported by a return
// value, while removing and renaming can also raise a CZipException with a code and the path
// concerned.
struct SplitCase
{
    const char* path;
    // "/" for an absolute path, empty for a relative one.
    const char* drive;
    const char* folder;
    // The name up to its last dot, so "b.tar.gz" has the title "b.tar".
    const char* title;
    // Without its dot. It is empty for names that end in a dot, whose dots stay in the title.
    const char* extension;
    const char* fileName;
    // A bare name gets "./" in front here, but not in noDrive.
    const char* fullPath;
    const char* noDrive;
};

class ZipPathSplitTest : public ::testing::TestWithParam<SplitCase>
{
};

// The prefix is expected to be empty for the whole table, so it has no column.
TEST_P(ZipPathSplitTest, SplitsIntoDriveFolderTitleAndExtension)
{
    const SplitCase& c = GetParam();
    const CZipPathComponent path(QString::fromUtf8(c.path));
    EXPECT_EQ(path.GetFileDrive(), QString::fromUtf8(c.drive));
    EXPECT_EQ(path.GetFolder(), QString::fromUtf8(c.folder));
    EXPECT_EQ(path.GetFileTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(path.GetFileExt(), QString::fromUtf8(c.extension));
    EXPECT_EQ(path.GetFileName(), QString::fromUtf8(c.fileName));
    EXPECT_EQ(path.GetFullPath(), QString::fromUtf8(c.fullPath));
    EXPECT_EQ(path.GetNoDrive(), QString::fromUtf8(c.noDrive));
    EXPECT_TRUE(path.GetPrefix().isEmpty());
}

// The rows follow the field order of SplitCase. In the fourth row the path is x\\y//z.d once C++
// has read the escapes: the two slashes before the name count as one separator, while the doubled
// backslash inside the folder is kept. ".hidden" has no title, because its first dot is also its
// last.
INSTANTIATE_TEST_SUITE_P(
    Paths, ZipPathSplitTest,
    ::testing::Values(SplitCase{"/a/b.tar.gz", "/", "a", "b.tar", "gz", "b.tar.gz", "/a/b.tar.gz",
                                "a/b.tar.gz"},
                      // A bare name lies in the current folder.
                      SplitCase{"name", "", "", "name", "", "name", "./name", "name"},
                      SplitCase{"/name.txt", "/", "", "name", "txt", "name.txt", "/name.txt", "name.txt"},
                      // "\" separates too; separators repeat harmlessly.
                      SplitCase{"x\\\\y//z.d", "", "x\\\\y", "z", "d", "z.d", "x\\\\y/z.d", "x\\\\y/z.d"},
                      // Names ending in dots keep them.
                      SplitCase{"dir/a.", "", "dir", "a.", "", "a.", "dir/a.", "dir/a."},
                      SplitCase{"dir/..", "", "dir", "..", "", "..", "dir/..", "dir/.."},
                      SplitCase{".hidden", "", "", "", "hidden", ".hidden", "./.hidden", ".hidden"},
                      SplitCase{"folder/", "", "folder", "", "", "", "folder", "folder"}));

TEST(ZipPathComponentTest, SetExtensionDropsLeadingDots)
{
    CZipPathComponent path(QStringLiteral("/a/doc.zip"));
    // Both dots go, and the separating dot is put back: "doc.zip" becomes "doc.z07", not
    // "doc...z07".
    path.SetExtension(QStringLiteral("..z07"));
    EXPECT_EQ(path.GetFullPath(), QStringLiteral("/a/doc.z07"));
}

class ZipOsTest : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // The default content makes the file one byte long; tests that need just a file to exist leave
    // it at that.
    void MakeFile(const QString& name, const QByteArray& data = QByteArray("x"))
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    QTemporaryDir m_dir;
};

TEST_F(ZipOsTest, ForceFolderMakesEveryMissingParent)
{
    const QString deep = Path(QStringLiteral("x/y/z"));
    // PathExists has three answers: 0 for nothing there, -1 for a folder and 1 for a file.
    EXPECT_EQ(ZipOs::PathExists(deep), 0);
    // The trailing separator must not disturb the making of the last folder.
    EXPECT_TRUE(ZipOs::ForceFolder(deep + QStringLiteral("/")));
    EXPECT_EQ(ZipOs::PathExists(Path(QStringLiteral("x"))), -1);
    EXPECT_EQ(ZipOs::PathExists(deep), -1);
    // Existing folders and the root are fine.
    EXPECT_TRUE(ZipOs::ForceFolder(deep));
    EXPECT_TRUE(ZipOs::ForceFolder(QStringLiteral("/")));
    // A file in the way is not a folder.
    MakeFile(QStringLiteral("file"));
    EXPECT_FALSE(ZipOs::ForceFolder(Path(QStringLiteral("file/sub"))));
    EXPECT_EQ(ZipOs::PathExists(Path(QStringLiteral("file"))), 1);
}

TEST_F(ZipOsTest, FileTimesOfAMissingFileAreNowAndFalse)
{
    // Set to 5 beforehand, so a time the call leaves untouched falls outside the range from before
    // to after.
    qint64 modification = 5, creation = 5, access = 5;
    const qint64 before = std::time(nullptr);
    EXPECT_FALSE(ZipOs::GetFileTimes(Path(QStringLiteral("missing")), modification, &creation, &access));
    const qint64 after = std::time(nullptr);
    for (qint64 t : {modification, creation, access}) {
        EXPECT_GE(t, before);
        EXPECT_LE(t, after);
    }
}

TEST_F(ZipOsTest, FileTimesSetByPathAndByDescriptorAreReadBack)
{
    MakeFile(QStringLiteral("a"));
    // Two different times show that modification and access are not swapped. The null creation
    // time is skipped in both calls.
    const qint64 modification = 1500000000, access = 1400000000;
    ASSERT_TRUE(ZipOs::SetFileTimesByPath(Path(QStringLiteral("a")), &modification, nullptr, &access));
    qint64 readModification = 0, readAccess = 0;
    ASSERT_TRUE(ZipOs::GetFileTimes(Path(QStringLiteral("a")), readModification, nullptr, &readAccess));
    EXPECT_EQ(readModification, modification);
    EXPECT_EQ(readAccess, access);

    // The file is opened but not read, so its access time is still the one set above.
    QFile file(Path(QStringLiteral("a")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Set through the open descriptor this time, and read back by path.
    const qint64 later = 1600000000;
    // A null time stays as it was.
    ASSERT_TRUE(ZipOs::SetFileTimes(file.handle(), &later, nullptr, nullptr));
    ASSERT_TRUE(ZipOs::GetFileTimes(Path(QStringLiteral("a")), readModification, nullptr, &readAccess));
    EXPECT_EQ(readModification, later);
    EXPECT_EQ(readAccess, access);
}

TEST_F(ZipOsTest, AttributesComeFromTheModeAndName)
{
    MakeFile(QStringLiteral("plain"));
    MakeFile(QStringLiteral(".hidden"));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    quint32 attributes = 0;
    ASSERT_TRUE(ZipOs::GetFileAttributes(Path(QStringLiteral("plain")), attributes));
    // DOS attribute bits: 0x20 archive, 0x10 folder, 0x02 hidden, 0x01 read-only. A leading dot in
    // the name adds hidden, so 0x20 becomes 0x22; a folder has 0x10 without the archive bit.
    EXPECT_EQ(attributes, 0x20u);
    ASSERT_TRUE(ZipOs::GetFileAttributes(Path(QStringLiteral(".hidden")), attributes));
    EXPECT_EQ(attributes, 0x22u);
    ASSERT_TRUE(ZipOs::GetFileAttributes(Path(QStringLiteral("folder")), attributes));
    EXPECT_EQ(attributes, 0x10u);
    EXPECT_FALSE(ZipOs::GetFileAttributes(Path(QStringLiteral("missing")), attributes));

    // 0x21 is archive plus read-only. Read-only takes the write permission from owner, group and
    // others, and 0x20 further down must lift it again.
    ASSERT_TRUE(ZipOs::SetFileAttributes(Path(QStringLiteral("plain")), 0x21));
    ASSERT_TRUE(ZipOs::GetFileAttributes(Path(QStringLiteral("plain")), attributes));
    EXPECT_EQ(attributes, 0x21u);
    EXPECT_EQ(QFileInfo(Path(QStringLiteral("plain"))).permissions() &
                  (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
              0);
    ASSERT_TRUE(ZipOs::SetFileAttributes(Path(QStringLiteral("plain")), 0x20));
    ASSERT_TRUE(ZipOs::GetFileAttributes(Path(QStringLiteral("plain")), attributes));
    EXPECT_EQ(attributes, 0x20u);
}

TEST_F(ZipOsTest, ARemovedReadOnlyFileNeedsTheFlag)
{
    MakeFile(QStringLiteral("ro"));
    // Mode 0444 leaves no write bit, which is what makes the file read-only here.
    ASSERT_EQ(::chmod(QFile::encodeName(Path(QStringLiteral("ro"))).constData(), 0444), 0);
    // The system would unlink it regardless of its mode; the layer does not.
    EXPECT_FALSE(ZipOs::RemoveFile(Path(QStringLiteral("ro")), false, 0));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("ro"))));
    // The second argument chooses between an exception and a false result: the same refusal gave
    // false above and raises 218 with the path here.
    try {
        ZipOs::RemoveFile(Path(QStringLiteral("ro")), true, 0);
        FAIL() << "no exception";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.GetCode(), 218);
        EXPECT_EQ(e.GetFilePath(), Path(QStringLiteral("ro")));
    }
    EXPECT_TRUE(ZipOs::RemoveFile(Path(QStringLiteral("ro")), true, ZipOs::RemoveReadOnly));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("ro"))));
    // The file is gone by now, and removing a missing file fails even with the flag.
    EXPECT_FALSE(ZipOs::RemoveFile(Path(QStringLiteral("ro")), false, ZipOs::RemoveReadOnly));
}

TEST_F(ZipOsTest, RenameFailureRaises219WithTheOldPath)
{
    MakeFile(QStringLiteral("old"));
    EXPECT_TRUE(ZipOs::RenameFile(Path(QStringLiteral("old")), Path(QStringLiteral("new"))));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("new"))));
    // "old" was moved away above, so this second rename has no source and must fail.
    try {
        ZipOs::RenameFile(Path(QStringLiteral("old")), Path(QStringLiteral("other")));
        FAIL() << "no exception";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.GetCode(), 219);
        EXPECT_EQ(e.GetFilePath(), Path(QStringLiteral("old")));
    }
}

TEST_F(ZipOsTest, TemporaryNamesAreNewPrivateFilesWhereThereIsRoom)
{
    // The call makes the file and not just a name: it exists with size 0, and group and others may
    // not read it.
    const QString name = ZipOs::MakeTempFileName(m_dir.path(), 0);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(QFileInfo(name).fileName().startsWith(QLatin1String("ZAR")));
    EXPECT_EQ(QFileInfo(name).absolutePath(), QFileInfo(m_dir.path()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(name).size(), 0);
    EXPECT_EQ(QFileInfo(name).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    // The first file is still there, so a second call has to find another name.
    EXPECT_NE(ZipOs::MakeTempFileName(m_dir.path(), 0), name);
    // More than any disk holds.
    EXPECT_TRUE(ZipOs::MakeTempFileName(m_dir.path(), quint64(1) << 62).isEmpty());
    // "not" and "not/yet" do not exist either, so the question below has to go up to the nearest
    // folder that does.
    EXPECT_GT(ZipOs::GetFreeSpace(m_dir.path()), 0u);
    // A file still to be made is asked about through its folder.
    EXPECT_EQ(ZipOs::GetFreeSpace(Path(QStringLiteral("not/yet/there.zip"))) > 0, true);
}

TEST(ZipOsTimeTest, FileTimesConvertBothWays)
{
    // File times count steps of 100 ns from 1601, and 116444736000000000 is the start of 1970. One
    // second is 10000000 steps, which gives the value for time 1 below.
    EXPECT_EQ(ZipOs::TimeToFileTime(0) > 116444736000000000ULL, true); // now
    EXPECT_EQ(ZipOs::TimeToFileTime(1), 116444736010000000ULL);
    qint64 time = 0;
    EXPECT_TRUE(ZipOs::FileTimeToTime(116444736010000000ULL, time));
    EXPECT_EQ(time, 1);
    // A file time of 0 stands for no time. The start of 1970 is refused as well: its time would be
    // 0, which TimeToFileTime takes for now.
    EXPECT_FALSE(ZipOs::FileTimeToTime(0, time));
    EXPECT_FALSE(ZipOs::FileTimeToTime(116444736000000000ULL, time));
}

// A byte string and the text it stands for in one code page. The pair is converted in both
// directions, so it must be reversible.
struct CodePageCase
{
    QByteArray bytes;
    int codePage;
    QString text;
};

TEST(ZipOsCodePageTest, BytesAndTextConvertInEachPage)
{
    // The same "ä" is 0x84 in page 1, 0xE4 in page 0 and the two bytes C3 A4 in page 65001, which
    // is UTF-8.
    const CodePageCase cases[] = {
        {QByteArray("plain.txt"), 1, QStringLiteral("plain.txt")},
        {QByteArray("\x84", 1), 1, QString(QChar(0xE4))},
        {QByteArray("\x9a\x81", 2), 1, QStringLiteral(u"\u00DC\u00FC")},
        {QByteArray("\xe4", 1), 0, QString(QChar(0xE4))},
        {QByteArray("\x80", 1), 0, QString(QChar(0x20AC))},
        {QByteArray("\xc3\xa4\xe2\x82\xac", 5), 65001, QStringLiteral(u"\u00E4\u20AC")},
    };
    for (const CodePageCase& c : cases) {
        QString text;
        // The result counts characters of text here and bytes in the conversion back: the UTF-8
        // case has 5 bytes but 2 characters.
        EXPECT_EQ(ZipOs::BytesToText(c.bytes.constData(), c.bytes.size(), c.codePage, text), c.text.size());
        EXPECT_EQ(text, c.text) << c.codePage;
        CZipAutoBuffer bytes;
        EXPECT_EQ(ZipOs::TextToBytes(c.text, bytes, c.codePage), c.bytes.size());
        EXPECT_EQ(QByteArray(bytes.GetBuffer(), int(bytes.GetSize())), c.bytes) << c.codePage;
    }
}

TEST(ZipOsCodePageTest, GapsAndMissingCharactersAreHandled)
{
    QString text;
    // An undefined byte of Windows-1252 keeps its value.
    EXPECT_EQ(ZipOs::BytesToText("\x81", 1, 0, text), 1);
    EXPECT_EQ(text, QString(QChar(0x81)));
    // A negative count stops at the zero byte.
    EXPECT_EQ(ZipOs::BytesToText("ab\0cd", -1, 1, text), 2);
    EXPECT_EQ(text, QStringLiteral("ab"));
    // The text still holds "ab" from the call before, so this shows that a count of 0 empties it.
    EXPECT_EQ(ZipOs::BytesToText("ab", 0, 1, text), 0);
    EXPECT_TRUE(text.isEmpty());
    // 1250 is not a page the layer converts, and -1 tells that apart from an empty result.
    EXPECT_EQ(ZipOs::BytesToText("ab", 2, 1250, text), -1);

    // Allocated beforehand, so the empty text at the end has something to release.
    CZipAutoBuffer bytes(4);
    // Characters the page lacks become "?", one per character.
    EXPECT_EQ(ZipOs::TextToBytes(QStringLiteral(u"a\u4E2D\U0001F600b"), bytes, 1), 4);
    // The emoji takes two UTF-16 units but gives one "?", so five units become four bytes.
    EXPECT_EQ(QByteArray(bytes.GetBuffer(), 4), QByteArray("a??b"));
    EXPECT_EQ(ZipOs::TextToBytes(QString(), bytes, 1), 0);
    EXPECT_FALSE(bytes.IsAllocated());
}

TEST(ZipStringTest, FormattingKeeps7167Characters)
{
    // Longer than the limit, so the text is cut off at 7167 characters and not refused.
    const QByteArray longText(8000, 'x');
    const QString formatted = CZipString::Format("%s", longText.constData());
    EXPECT_EQ(formatted.size(), 7167);
    EXPECT_EQ(CZipString::Format("file%u", 12u), QStringLiteral("file12"));
}

TEST(ZipStringTest, SeparatorOperations)
{
    // The steps build on each other: //a\b\\/ loses its right-hand separators, then its left-hand
    // ones, leaving a\b. Both kinds of slash count as separators, at the ends as well as inside.
    QString text = QStringLiteral("//a\\b\\\\/");
    EXPECT_TRUE(CZipString::EndsWithSeparator(text));
    CZipString::TrimRightSeparators(text);
    EXPECT_EQ(text, QStringLiteral("//a\\b"));
    CZipString::TrimLeftSeparators(text);
    EXPECT_EQ(text, QStringLiteral("a\\b"));
    // The one backslash left becomes "/", and the result is 1.
    EXPECT_EQ(CZipString::NormalizeSeparators(text), 1);
    CZipString::AppendSeparator(text);
    EXPECT_EQ(text, QStringLiteral("a/b/"));
    EXPECT_EQ(CZipString::CollateNoCase(QStringLiteral("MAIN.XML"), QStringLiteral("main.xml")), 0);
    // A text that is the beginning of another sorts before it, and the exact comparison tells
    // upper from lower case, unlike CollateNoCase.
    EXPECT_LT(CZipString::CompareExact(QStringLiteral("ab"), QStringLiteral("abc")), 0);
    EXPECT_NE(CZipString::CompareExact(QStringLiteral("A"), QStringLiteral("a")), 0);
}

} // namespace
