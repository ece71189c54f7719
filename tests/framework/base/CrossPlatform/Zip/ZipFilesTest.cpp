// The file classes under the archives (the Qt adapter, the disk and memory
// files, the file view), the byte storage and the volume names.
#include "Zip/CZipBinSplitNamesHandler.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFile.h"
#include "Zip/CZipFileView.h"
#include "Zip/CZipMemFile.h"
#include "Zip/CZipRegularSplitNamesHandler.h"
#include "Zip/CZipStorage.h"
#include "Zip/ZFile.h"
#include "ZipTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <vector>

namespace {

TEST(ZipSplitNamesTest, RegularVolumesCountWithTwoDigitsAndTheLastKeepsTheExtension)
{
    CZipRegularSplitNamesHandler names;
    const QString archive = QStringLiteral("/a/doc.zip");
    names.Initialize(archive);
    // The number takes the place of the extension's last letters and is padded to two digits; 123
    // simply grows to three.
    EXPECT_EQ(names.GetVolumeName(archive, 7, 0), QStringLiteral("/a/doc.z07"));
    EXPECT_EQ(names.GetVolumeName(archive, 123, 0), QStringLiteral("/a/doc.z123"));
    EXPECT_EQ(names.GetVolumeName(archive, 7, CZipSplitNamesHandler::LastVolume),
              QStringLiteral("/a/doc.zip"));
    // The plain archive name carries no number, and 0 says so.
    EXPECT_EQ(names.GetVolumeNumber(archive), 0u);
}

TEST(ZipSplitNamesTest, BinaryVolumesCountWithThreeDigits)
{
    CZipBinSplitNamesHandler names;
    EXPECT_EQ(names.GetVolumeName(QStringLiteral("/a/doc.zip"), 7, 0), QStringLiteral("/a/doc.zip.007"));
    // The flag says that the path already ends in a volume number, so .003 is replaced. Without it
    // the number is appended to the whole name, as above.
    EXPECT_EQ(
        names.GetVolumeName(QStringLiteral("/a/doc.zip.003"), 7, CZipSplitNamesHandler::ExistingArchive),
        QStringLiteral("/a/doc.zip.007"));
    EXPECT_EQ(names.GetVolumeName(QStringLiteral("/a/doc.zip"), 1234, 0), QStringLiteral("/a/doc.zip.1234"));
    const struct
    {
        const char* path;
        // The number read from the extension, or 0 when it isn't one: fewer than three digits,
        // letters, or a value over 32 bits. 4294967295 is the last that fits. The result for .000
        // is 0 too, so it can't be told from a name without a number.
        quint32 number;
    } cases[] = {{"doc.zip.012", 12},
                 {"doc.zip.12", 0},
                 {"doc.zip.abc", 0},
                 {"doc.zip.000", 0},
                 {"doc.zip.4294967295", 4294967295u},
                 {"doc.zip.4294967296", 0},
                 {"DOC.ZIP.001", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(names.GetVolumeNumber(QString::fromLatin1(c.path)), c.number) << c.path;
}

TEST(ZFileTest, ReadsACompiledInResourceAndRefusesToChangeIt)
{
    ZFile file;
    ASSERT_TRUE(file.Open(QStringLiteral(":/zip/hundred.bin"), QIODevice::ReadOnly, false));
    EXPECT_FALSE(file.IsClosed());
    EXPECT_EQ(file.GetLength(), 100u);
    EXPECT_EQ(file.Seek(-22, CZipAbstractFile::End), 78u);
    EXPECT_EQ(file.GetPosition(), 78u);
    // From 78 this would lead to -22. The failure is reported as a value with all bits set, not
    // raised, so callers have to compare with it.
    EXPECT_EQ(file.Seek(-100, CZipAbstractFile::Current), ~quint64(0));
    EXPECT_EQ(file.Seek(10, CZipAbstractFile::Begin), 10u);
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, char(70));
    EXPECT_TRUE(file.HasFilePath());
    EXPECT_EQ(file.GetFilePath(), QStringLiteral(":/zip/hundred.bin"));

    // The test asks only that some code is raised, not which one. The length checked below shows
    // that the refused calls changed nothing.
    EXPECT_NE(ZipTest::CodeOf([&] { file.SetLength(10); }), 0);
    EXPECT_NE(ZipTest::CodeOf([&] { file.Write("abc", 3); }), 0);
    EXPECT_EQ(file.GetLength(), 100u);

    // A second open closes the first file.
    ASSERT_TRUE(file.Open(QStringLiteral(":/zip/small.zip"), QIODevice::ReadOnly, false));
    EXPECT_EQ(file.GetFilePath(), QStringLiteral(":/zip/small.zip"));
    QFile resource(QStringLiteral(":/zip/small.zip"));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    // Compared with what Qt reports for the same resource, so the test holds no fixed length of
    // its own.
    EXPECT_EQ(file.GetLength(), quint64(resource.size()));
    file.Close();
    EXPECT_TRUE(file.IsClosed());
    // The last argument is true, yet a missing resource gives false here. CZipFile raises in that
    // case, as its own test shows.
    EXPECT_FALSE(file.Open(QStringLiteral(":/zip/missing"), QIODevice::ReadOnly, true));
}

TEST(ZFileTest, AReadFailureRaisesInsteadOfAHugeCount)
{
    ZFile file;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/w.bin");
    ASSERT_TRUE(file.Open(path, QIODevice::WriteOnly, false));
    char buffer[8];
    // Qt answers -1 for a read on a write-only file.
    EXPECT_EQ(ZipTest::CodeOf([&] { file.Read(buffer, sizeof buffer); }), 201);
}

class ZipDiskFileTest : public ::testing::Test
{
protected:
    // Joins a plain name to the temporary folder. Each test has a fixture of its own, so equal
    // names in two tests don't meet, and the folder is deleted with it.
    QString Path(const char* name) const { return m_dir.path() + QLatin1Char('/') + QLatin1String(name); }
    QTemporaryDir m_dir;
};

TEST_F(ZipDiskFileTest, OpeningAMissingFileWithoutRaisingIsFalse)
{
    CZipFile file;
    errno = 0;
    EXPECT_FALSE(file.Open(Path("missing"), CZipAbstractFile::ModeRead, false));
    EXPECT_TRUE(file.IsClosed());
    // The codes raised by this class are the system's errno values. A closed file has no
    // descriptor, which gives EBADF.
    EXPECT_EQ(ZipTest::CodeOf([&] { file.GetOsHandle(); }), EBADF);
    EXPECT_EQ(ZipTest::CodeOf([&] { file.Open(Path("missing"), CZipAbstractFile::ModeRead, true); }), ENOENT);
}

TEST_F(ZipDiskFileTest, WritesSeeksAndLengths)
{
    CZipFile file;
    ASSERT_TRUE(
        file.Open(Path("a.bin"), CZipAbstractFile::ModeCreate | CZipAbstractFile::ModeReadWrite, true));
    file.Write("0123456789", 10);
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_EQ(file.Seek(-3, CZipAbstractFile::End), 7u);
    char buffer[8] = {};
    // Eight bytes are asked for and three are left after position 7. A read that meets the end
    // returns the smaller count and doesn't raise.
    EXPECT_EQ(file.Read(buffer, 8), 3u);
    EXPECT_EQ(QByteArray(buffer, 3), QByteArray("789"));
    file.SetLength(4);
    EXPECT_EQ(file.GetLength(), 4u);
    file.Flush();
    file.Close();
    // Asked through Qt after the close, so the size comes from the disk and not from the object
    // under test.
    EXPECT_EQ(QFile(Path("a.bin")).size(), 4);
    // Reopening without truncating keeps the bytes.
    ASSERT_TRUE(
        file.Open(Path("a.bin"), CZipAbstractFile::ModeReadWrite | CZipAbstractFile::ModeNoTruncate, true));
    EXPECT_EQ(file.GetLength(), 4u);
    // On POSIX systems a folder can be opened for reading like a file, so the error can't be left
    // to a plain open() call.
    EXPECT_EQ(ZipTest::CodeOf([&] { file.Open(m_dir.path(), CZipAbstractFile::ModeRead, true); }), EISDIR);
}

TEST_F(ZipDiskFileTest, AShortWriteRaisesTheSystemError)
{
    // The file-size limit cuts the write short; its signal is ignored so the
    // write reports the error instead.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process, and the test run with it.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. A process may raise that again up to its hard limit, so the
    // old value can be restored without privileges.
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    int code = 0;
    {
        // The block closes the file while the limit still holds. Of the 10000 bytes only 4096 fit
        // under it, so the write can't be completed.
        CZipFile file(Path("big.bin"));
        std::vector<char> data(10000, 'x');
        code = ZipTest::CodeOf([&] { file.Write(data.data(), quint32(data.size())); });
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit and the signal handler belong to the whole process, so both are put back before
    // the result is checked and other tests run.
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(code, EFBIG);
}

TEST_F(ZipDiskFileTest, AViewMapsTheWholeFileForWriting)
{
    CZipFile file(Path("v.bin"));
    file.Write("abcdef", 6);
    file.Close();
    // ModeNoTruncate is needed here: a file emptied by the open would leave no bytes to map.
    ASSERT_TRUE(
        file.Open(Path("v.bin"), CZipAbstractFile::ModeReadWrite | CZipAbstractFile::ModeNoTruncate, true));
    CZipFileView view;
    EXPECT_FALSE(view.Map(nullptr));
    ASSERT_TRUE(view.Map(&file));
    EXPECT_EQ(view.GetSize(), 6u);
    // The mapping is shared with the file, so this assignment reaches the disk without a call to
    // Write.
    view.GetData()[0] = 'X';
    EXPECT_EQ(view.Unmap(), 1);
    // 1 means that a mapping was released and 0 that there was none, so a repeated call does no
    // harm.
    EXPECT_EQ(view.Unmap(), 0);
    file.Close();
    QFile check(Path("v.bin"));
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("Xbcdef"));
}

TEST(ZipMemFileTest, SeeksBeforeTheStartRaiseAndBeyondTheEndGrowOnlyTheCapacity)
{
    CZipMemFile file;
    file.Write("abc", 3);
    EXPECT_EQ(ZipTest::CodeOf([&] { file.Seek(-1, CZipAbstractFile::Begin); }), 505);
    // The length is 3, so 4 back from the end would be position -1.
    EXPECT_EQ(ZipTest::CodeOf([&] { file.Seek(-4, CZipAbstractFile::End); }), 505);
    // Positions have 32 bits, and 1 << 32 is the first that doesn't fit. Cut to 32 bits it would
    // silently become 0.
    EXPECT_EQ(ZipTest::CodeOf([&] { file.Seek(qint64(1) << 32, CZipAbstractFile::Begin); }), 505);
    EXPECT_EQ(file.Seek(5000, CZipAbstractFile::Begin), 5000u);
    // A seek beyond the end reserves memory but adds no content: the length stays 3 and a read
    // there finds nothing.
    EXPECT_EQ(file.GetLength(), 3u);
    EXPECT_GE(file.GetCapacity(), 5000u);
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_EQ(file.Seek(1, CZipAbstractFile::Begin), 1u);
    // The length is 3 and the position 1, so two of the four bytes asked for are there.
    EXPECT_EQ(file.Read(buffer, 4), 2u);
    file.SetLength(1);
    EXPECT_EQ(file.GetLength(), 1u);
    // The read left the position at 3, so shortening the file has to pull it back inside.
    EXPECT_LE(file.GetPosition(), 1u);
    EXPECT_FALSE(file.HasFilePath());
    file.Close();
    EXPECT_TRUE(file.IsClosed());
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(ZipMemFileTest, AFileThatCannotGrowRaises505)
{
    // A growth step of 0 forbids any allocation, so even the first byte fails.
    CZipMemFile file(0);
    EXPECT_EQ(ZipTest::CodeOf([&] { file.Write("a", 1); }), 505);
    char fixed[4] = {'a', 'b', 'c', 'd'};
    // Works directly on the caller's array, which must outlive the file and can't be made larger.
    CZipMemFile over(fixed, 4);
    char buffer[4];
    // Reading all four bytes moves the position to the end, so the write that follows would need a
    // fifth byte.
    EXPECT_EQ(over.Read(buffer, 4), 4u);
    EXPECT_EQ(ZipTest::CodeOf([&] { over.Write("e", 1); }), 505);
}

// A memory file that records the size of every write that reaches it.
class RecordingFile : public CZipMemFile
{
public:
    void Write(const void* buffer, quint32 count) override
    {
        // Noted before the call is passed on, so a write that raises would be recorded too.
        writes.push_back(count);
        CZipMemFile::Write(buffer, count);
    }
    std::vector<quint32> writes;
};

TEST(ZipStorageTest, WritesReachTheFileInFullBuffers)
{
    RecordingFile file;
    CZipStorage storage;
    storage.Open(file, 4);
    // One byte more than the storage's buffer of 65536, so a full buffer and a remainder both
    // occur.
    std::vector<char> data(65537, 'a');
    storage.Write(data.data(), 65537, false);
    EXPECT_EQ(file.writes, std::vector<quint32>{65536});
    EXPECT_EQ(storage.GetBuffered(), 1u);
    // The position counts the byte still waiting in the buffer, so it runs ahead of the file's
    // length until the flush.
    EXPECT_EQ(storage.GetPosition(), 65537u);
    storage.Flush();
    EXPECT_EQ(file.writes, (std::vector<quint32>{65536, 1}));

    RecordingFile exact;
    CZipStorage other;
    other.Open(exact, 4);
    other.Write(data.data(), 65536, false);
    // A buffer that is exactly full stays in memory. It goes out when the next byte needs room,
    // not at the moment it fills up.
    EXPECT_TRUE(exact.writes.empty());
    other.Write(data.data(), 1, false);
    EXPECT_EQ(exact.writes, std::vector<quint32>{65536});
    // With true as its first argument Close writes what is still buffered, here the single last
    // byte.
    other.Close(true, false);
    EXPECT_EQ(exact.writes, (std::vector<quint32>{65536, 1}));
    EXPECT_EQ(exact.GetLength(), 65537u);
}

TEST(ZipStorageTest, CreatingOverAFileEmptiesItAndOpeningReadsFromTheStart)
{
    CZipMemFile file;
    file.Write("old content", 11);
    CZipStorage storage;
    storage.Open(file, 4);
    EXPECT_EQ(file.GetLength(), 0u);
    storage.Write("new", 3, true);
    EXPECT_EQ(storage.Close(true, true), QString());
    EXPECT_EQ(file.GetLength(), 3u);

    storage.Open(file, 3);
    EXPECT_TRUE(storage.IsReadOnly());
    EXPECT_TRUE(storage.IsExisting());
    char buffer[3];
    // Writing left the file's own position at 3, so these bytes can only arrive if Open went back
    // to the start.
    EXPECT_EQ(storage.Read(buffer, 3, true), 3u);
    EXPECT_EQ(QByteArray(buffer, 3), QByteArray("new"));
    // A read that ends early is a damaged archive.
    storage.Seek(1);
    // Two bytes are left after position 1 and three are wanted.
    EXPECT_EQ(ZipTest::CodeOf([&] { storage.Read(buffer, 3, true); }), 201);
}

TEST(ZipStorageTest, TheEndRecordIsFoundAtItsLastOccurrenceWithinTheWindow)
{
    const QByteArray signature("PK\x05\x06", 4);
    QByteArray bytes(70000, 'x');
    // A signature too far from the end, which the search must not report.
    bytes.replace(100, 4, signature);
    CZipMemFile file;
    file.Write(bytes.constData(), quint32(bytes.size()));
    CZipStorage storage;
    storage.Open(file, 3);
    // 69900 bytes from the end: outside the last 65557 bytes.
    EXPECT_EQ(storage.LocateEndRecord(), ~quint64(0));

    // The window is the 22 bytes of the end record and the longest comment, 65535 bytes. This puts
    // a signature at 4443, the first position inside it.
    bytes.replace(70000 - 65557, 4, signature);
    bytes.replace(69000, 4, signature);
    // Only 10 bytes from the end, fewer than an end record needs. It is still the one reported, so
    // the search goes by the signature alone and leaves the rest to its caller.
    bytes.replace(69990, 4, signature);
    // Split across the search blocks.
    bytes.replace(70000 - 32768 - 2, 4, signature);
    // Overwrites the file beneath the open storage, which must see the new bytes at its next
    // search.
    file.Seek(0, CZipAbstractFile::Begin);
    file.Write(bytes.constData(), quint32(bytes.size()));
    EXPECT_EQ(storage.LocateEndRecord(), 69990u);
    // Removing the later signatures one after another makes the search go further back each time.
    bytes.replace(69990, 4, "xxxx");
    bytes.replace(69000, 4, "xxxx");
    file.Seek(0, CZipAbstractFile::Begin);
    file.Write(bytes.constData(), quint32(bytes.size()));
    // Position 37230, where two bytes of the signature lie on each side of 37232, the edge 32768
    // bytes before the end. Blocks searched without an overlap would miss it.
    EXPECT_EQ(storage.LocateEndRecord(), quint64(70000 - 32768 - 2));
    bytes.replace(70000 - 32768 - 2, 4, "xxxx");
    file.Seek(0, CZipAbstractFile::Begin);
    file.Write(bytes.constData(), quint32(bytes.size()));
    // The oldest position that still counts, so the whole window has been searched down to its
    // first byte.
    EXPECT_EQ(storage.LocateEndRecord(), quint64(70000 - 65557));
}

TEST(ZipStorageTest, SegmentedModesAreRefused)
{
    CZipMemFile file;
    CZipStorage storage;
    EXPECT_EQ(ZipTest::CodeOf([&] { storage.Open(file, 4 | 0x100); }), 200);
    // The mode is refused before the file is taken over, so the storage remains closed after the
    // error.
    EXPECT_FALSE(storage.IsOpen());
}

} // namespace
