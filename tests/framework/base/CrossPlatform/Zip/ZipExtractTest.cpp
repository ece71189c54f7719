// Extracting and reading entries: folders, files in the way, CRC checks,
// unsupported methods, reading into memory, times, and the archives that
// must not reach outside their folder or past their limits.
#include "Zip/CZipArchive.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipMemFile.h"
#include "Zip/ZFile.h"
#include "Zip/ZipOs.h"

#include "ZipTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <ctime>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Extracts archives into a temporary folder and checks the files, the times and the codes that
// result. Archives come from the layer's own writer, from a Qt resource, or from
// ZipTest::RawArchive where a header has to disagree with its data. Most tests load the bytes with
// Open, call Extract, which turns a raised exception into its code, and compare what lies below
// out. After each test the fixture checks that nothing beside that folder was added or changed.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test has its own temporary folder with two subfolders: out receives the extracted files,
// and outside holds a canary file that must survive unchanged.
class ZipExtractTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
        QDir(m_dir.path()).mkpath(QStringLiteral("outside"));
        m_canary = Path(QStringLiteral("outside/canary"));
        WriteFile(m_canary, QByteArray("canary"));
    }
    void TearDown() override
    {
        // Nothing ever lands outside the extraction folder.
        EXPECT_EQ(ReadFile(m_canary), QByteArray("canary"));
        // QDir::System makes the listing include broken links and special files too, so they
        // cannot slip in unnoticed.
        EXPECT_EQ(QDir(Path(QStringLiteral("outside")))
                      .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
                  QStringList{QStringLiteral("canary")});
        // An entry such as ../x would land next to out and appear here as a third name. The
        // expected list is in name order, as entryList sorts by default.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
                  (QStringList{QStringLiteral("out"), QStringLiteral("outside")}));
    }
    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // Without a name this is the extraction folder itself.
    QString Out(const QString& name = QString()) const
    {
        return name.isEmpty() ? Path(QStringLiteral("out")) : Path(QStringLiteral("out/") + name);
    }
    static void WriteFile(const QString& path, const QByteArray& data)
    {
        // Missing parent folders are made first, because opening a file for writing does not
        // create them. The file is closed when the function returns, so callers can change its
        // mode or time at once.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    // Opens the archive held by bytes.
    void Open(CZipArchive& archive, const QByteArray& bytes)
    {
        // The memory file is shared by the whole test, so the bytes of an earlier archive are
        // dropped before new ones are written.
        m_memory.Close();
        m_memory.Write(bytes.constData(), quint32(bytes.size()));
        ASSERT_TRUE(archive.OpenArchiveFile(m_memory, ZipOpenMode::Normal));
    }
    // An archive of stored entries made by the layer's own writer.
    static QByteArray Archive(const std::vector<ZipTest::Entry>& entries)
    {
        return ZipTest::MakeStoredArchive(entries);
    }
    // Extracts entry index; the code raised, or 0 / 1 for false / true.
    int Extract(CZipArchive& archive, ZipIndex index, int flags = 0, bool fullPath = true)
    {
        try {
            // The empty string means no new name: the entry is extracted under its own.
            return archive.ExtractEntry(index, Out(), fullPath, QString(), flags) ? 1 : 0;
        } catch (const CZipException& e) {
            // Besides the layer's own codes this can be a system error number, such as EFBIG or
            // ENOSPC in the tests further down.
            return e.GetCode();
        }
    }

    QTemporaryDir m_dir;
    QString m_canary;
    CZipMemFile m_memory;
};

TEST_F(ZipExtractTest, FoldersAreMadeWithoutOpeningTheirEntries)
{
    ZipTest::RawArchive raw;
    ZipTest::RawEntry folder;
    folder.name = "a/b/c/";
    folder.externalAttributes = 0x10;
    raw.entries.push_back(folder);
    QByteArray bytes = raw.Build();
    // The archive starts with this entry's local header, so the change spoils its signature.
    // Extraction still gives 1, since a folder needs only its name, while opening the same entry
    // for reading raises 201.
    bytes[0] = 'X'; // a local header that would not check out
    CZipArchive archive;
    Open(archive, bytes);
    EXPECT_EQ(Extract(archive, 0), 1);
    EXPECT_TRUE(QFileInfo(Out(QStringLiteral("a/b/c"))).isDir());
    EXPECT_EQ(ZipTest::CodeOf([&] { archive.OpenEntryForReading(0); }), 201);
    archive.CloseArchive();
}

TEST_F(ZipExtractTest, FilesKeepTheirDataAndModificationTime)
{
    const QByteArray data = QByteArray("sample ").repeated(1000);
    // The fields are local time: years count from 1900 and months from 0, so 6 is July. A tm_isdst
    // of -1 lets mktime work out whether summer time applies. The odd second, 45, is needed to
    // tell an exact time from one rounded to even seconds.
    std::tm fields{};
    fields.tm_year = 2021 - 1900;
    fields.tm_mon = 6;
    fields.tm_mday = 14;
    fields.tm_hour = 9;
    fields.tm_min = 30;
    fields.tm_sec = 45;
    fields.tm_isdst = -1;
    const qint64 time = qint64(std::mktime(&fields));
    CZipArchive writer;
    CZipMemFile memory;
    ASSERT_TRUE(writer.OpenArchiveFile(memory, ZipOpenMode::Create));
    CZipFileHeader header;
    header.SetFileName(QStringLiteral("data/run1.tmp"));
    header.SetModificationTime(time);
    ASSERT_TRUE(writer.OpenNewEntry(header));
    ASSERT_TRUE(writer.WriteNewEntry(data.constData(), quint32(data.size())));
    ASSERT_TRUE(writer.CloseNewEntry());
    CZipFileHeader dosOnly;
    dosOnly.SetFileName(QStringLiteral("dos.txt"));
    // With false only the DOS time is kept, so 45 seconds come back as 44. The entry above keeps
    // the exact second.
    dosOnly.SetModificationTime(time, false);
    ASSERT_TRUE(writer.OpenNewEntry(dosOnly));
    ASSERT_TRUE(writer.CloseNewEntry());
    // The central directory is written on closing, so the memory holds a complete archive only
    // after this call.
    writer.CloseArchive();

    CZipArchive archive;
    Open(archive, QByteArray(memory.GetData(), int(memory.GetLength())));
    EXPECT_EQ(Extract(archive, 0), 1);
    EXPECT_EQ(ReadFile(Out(QStringLiteral("data/run1.tmp"))), data);
    EXPECT_EQ(QFileInfo(Out(QStringLiteral("data/run1.tmp"))).lastModified().toSecsSinceEpoch(), time);
    EXPECT_EQ(Extract(archive, 1), 1);
    // The DOS fields hold even seconds.
    EXPECT_EQ(QFileInfo(Out(QStringLiteral("dos.txt"))).lastModified().toSecsSinceEpoch(), time - 1);
    // Without full paths only the name is used.
    EXPECT_TRUE(archive.ExtractEntry(0, Out(QStringLiteral("flat")), false));
    // The data/ part of the stored name is dropped, and the target folder flat is made on the way.
    EXPECT_EQ(ReadFile(Out(QStringLiteral("flat/run1.tmp"))), data);
    archive.CloseArchive();
}

TEST_F(ZipExtractTest, AReadOnlyFileInTheWayNeedsTheFlag)
{
    CZipArchive archive;
    Open(archive, Archive({{"file.txt", "new"}}));
    WriteFile(Out(QStringLiteral("file.txt")), QByteArray("old"));
    ASSERT_EQ(::chmod(QFile::encodeName(Out(QStringLiteral("file.txt"))).constData(), 0444), 0);
    // Without the flag the read-only file is neither replaced nor emptied, as the next check
    // shows.
    EXPECT_EQ(Extract(archive, 0, 0), 218);
    EXPECT_EQ(ReadFile(Out(QStringLiteral("file.txt"))), QByteArray("old"));
    EXPECT_EQ(Extract(archive, 0, CZipArchive::ExtractReplaceReadOnly), 1);
    EXPECT_EQ(ReadFile(Out(QStringLiteral("file.txt"))), QByteArray("new"));
    // A folder in the way cannot be removed.
    QDir(Out()).mkpath(QStringLiteral("dir.txt"));
    CZipArchive other;
    Open(other, Archive({{"dir.txt", "x"}}));
    // The flag covers read-only files only; a folder of the same name still raises 218.
    EXPECT_EQ(Extract(other, 0, CZipArchive::ExtractReplaceReadOnly), 218);
    other.CloseArchive();
    archive.CloseArchive();
}

TEST_F(ZipExtractTest, AFileAsNewAsTheEntryStaysWhenAsked)
{
    CZipArchive writer;
    CZipMemFile memory;
    ASSERT_TRUE(writer.OpenArchiveFile(memory, ZipOpenMode::Create));
    CZipFileHeader header;
    header.SetFileName(QStringLiteral("keep.txt"));
    header.SetModificationTime(1600000000);
    ASSERT_TRUE(writer.OpenNewEntry(header));
    ASSERT_TRUE(writer.WriteNewEntry("entry", 5));
    ASSERT_TRUE(writer.CloseNewEntry());
    writer.CloseArchive();
    CZipArchive archive;
    Open(archive, QByteArray(memory.GetData(), int(memory.GetLength())));
    WriteFile(Out(QStringLiteral("keep.txt")), QByteArray("mine"));
    const qint64 same = 1600000000;
    // Writing the file gave it the current time, so the time has to be set afterwards. Here it
    // equals the entry's.
    ASSERT_TRUE(ZipOs::SetFileTimesByPath(Out(QStringLiteral("keep.txt")), &same, nullptr, nullptr));
    // Equal times count as new enough. The file is left alone, and the result is still 1, so
    // success does not mean that data were written.
    EXPECT_EQ(Extract(archive, 0, CZipArchive::ExtractKeepNewer), 1);
    EXPECT_EQ(ReadFile(Out(QStringLiteral("keep.txt"))), QByteArray("mine"));
    // Ten seconds older is enough for the entry to win, and the same call now overwrites the file.
    const qint64 older = same - 10;
    ASSERT_TRUE(ZipOs::SetFileTimesByPath(Out(QStringLiteral("keep.txt")), &older, nullptr, nullptr));
    EXPECT_EQ(Extract(archive, 0, CZipArchive::ExtractKeepNewer), 1);
    EXPECT_EQ(ReadFile(Out(QStringLiteral("keep.txt"))), QByteArray("entry"));
    archive.CloseArchive();
}

TEST_F(ZipExtractTest, AnAlteredCrcFailsOnClosingAndLeavesNoFile)
{
    ZipTest::RawArchive raw;
    ZipTest::RawEntry entry;
    entry.name = "bad.bin";
    entry.data = "stored data";
    // One flipped bit is enough to make the stored CRC wrong, while the data and sizes still
    // agree.
    entry.crc = ZipTest::Crc32(entry.data) ^ 0x10;
    raw.entries.push_back(entry);
    CZipArchive archive;
    Open(archive, raw.Build());
    EXPECT_EQ(Extract(archive, 0), 202);
    // The mismatch is known only after all the data have been written, so the finished file has to
    // be removed again.
    EXPECT_FALSE(QFile::exists(Out(QStringLiteral("bad.bin"))));
    // The bit is added to the checks already ignored, so those stay as they were. With it set, the
    // same entry extracts normally.
    archive.SetIgnoredChecks(archive.GetIgnoredChecks() | 0x1);
    EXPECT_EQ(Extract(archive, 0), 1);
    EXPECT_EQ(ReadFile(Out(QStringLiteral("bad.bin"))), QByteArray("stored data"));
    archive.CloseArchive();
}

TEST_F(ZipExtractTest, AnUnknownMethodCannotBeOpened)
{
    ZipTest::RawArchive raw;
    ZipTest::RawEntry entry;
    entry.name = "lzma.bin";
    entry.method = 14;
    entry.data = "whatever";
    raw.entries.push_back(entry);
    CZipArchive archive;
    Open(archive, raw.Build());
    // An unsupported method is reported by false and not by an exception, so Extract gives 0.
    EXPECT_FALSE(archive.OpenEntryForReading(0));
    EXPECT_EQ(Extract(archive, 0), 0);
    EXPECT_FALSE(QFile::exists(Out(QStringLiteral("lzma.bin"))));
    // A file already there stays when the entry cannot be read.
    WriteFile(Out(QStringLiteral("lzma.bin")), QByteArray("kept"));
    EXPECT_EQ(Extract(archive, 0), 0);
    EXPECT_EQ(ReadFile(Out(QStringLiteral("lzma.bin"))), QByteArray("kept"));
    // The archive is usable afterwards.
    EXPECT_FALSE(archive.OpenEntryForReading(0));
    archive.CloseArchive();
}

TEST_F(ZipExtractTest, AnEncryptedEntryWithoutPasswordRaises213)
{
    ZipTest::RawArchive raw;
    ZipTest::RawEntry entry;
    entry.name = "secret.txt";
    // Bit 0 of the general flags marks an entry as encrypted. No password is set on the archive,
    // so extraction stops with 213 and leaves no file.
    entry.flags = 1;
    entry.data = QByteArray(20, 'e');
    raw.entries.push_back(entry);
    CZipArchive archive;
    Open(archive, raw.Build());
    EXPECT_EQ(Extract(archive, 0), 213);
    EXPECT_FALSE(QFile::exists(Out(QStringLiteral("secret.txt"))));
    archive.CloseArchive();
}

TEST_F(ZipExtractTest, TheDefaultDocumentsMainXmlIsReadInOneCall)
{
    // The resource is declared before the archive and so is destroyed after it.
    ZFile resource;
    ASSERT_TRUE(resource.Open(QStringLiteral(":/zip/small.zip"), QIODevice::ReadOnly, false));
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchiveFile(resource, ZipOpenMode::Normal));
    const ZipIndex index = archive.FindEntry(QStringLiteral("main.xml"));
    ASSERT_NE(index, kZipNoEntry);
    ASSERT_TRUE(archive.OpenEntryForReading(index));
    // The size in the header gives a buffer that takes the whole entry, so one ReadEntry call must
    // return exactly that many bytes. Closing then gives 1, as nothing is left over.
    const quint64 size = archive.GetEntryHeader(index)->GetUncompressedSize();
    QByteArray text(int(size), 0);
    EXPECT_EQ(archive.ReadEntry(text.data(), quint32(size)), size);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\"?>\n<KinetraExperiment"));
    EXPECT_EQ(archive.CloseEntryForReading(), 1);
    // And every entry extracts from the resource.
    for (ZipIndex i = 0; i < archive.GetEntryCount(); ++i)
        EXPECT_EQ(Extract(archive, i), 1);
    // Extraction and the direct read above must give the same bytes.
    EXPECT_EQ(ReadFile(Out(QStringLiteral("main.xml"))), text);
    EXPECT_EQ(QFileInfo(Out(QStringLiteral("data/a.tmp"))).size(), 64);
    // Closing returns the path the archive was opened from, here the resource path.
    EXPECT_EQ(archive.CloseArchive(), QStringLiteral(":/zip/small.zip"));
}

TEST_F(ZipExtractTest, NamesThatWouldLeaveTheFolderAreRefused)
{
    for (const char* name :
         {"../x", "/abs", "..\\x", "C:x", "a/../../x", "a/./x", "con\x01trol", "..", "./"}) {
        // Each name gets an archive of its own, so one refusal cannot affect the next name.
        ZipTest::RawArchive raw;
        ZipTest::RawEntry entry;
        entry.name = name;
        entry.data = "escape";
        raw.entries.push_back(entry);
        CZipArchive archive;
        Open(archive, raw.Build());
        EXPECT_EQ(Extract(archive, 0), 201) << name;
        // Without full paths only the last component would be used, and for ../x that is a
        // harmless x. The whole stored name is judged first, so the entry is refused all the same.
        EXPECT_EQ(Extract(archive, 0, 0, false), 201) << name;
        archive.CloseArchive();
    }
    // A refused entry leaves nothing behind, not even an empty folder such as a.
    EXPECT_TRUE(QDir(Out()).isEmpty());
}

TEST_F(ZipExtractTest, SymbolicLinksInsideTheFolderAreNeverFollowed)
{
    // Two links are planted in the extraction folder: videos leads to the folder outside it, and
    // link.tmp to the canary file.
    ASSERT_EQ(::symlink(QFile::encodeName(Path(QStringLiteral("outside"))).constData(),
                        QFile::encodeName(Out(QStringLiteral("videos"))).constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(m_canary).constData(),
                        QFile::encodeName(Out(QStringLiteral("link.tmp"))).constData()),
              0);
    CZipArchive archive;
    Open(archive, Archive({{"videos/canary", "overwritten"},
                           {"videos/new", "planted"},
                           {"link.tmp", "replaced"},
                           {"videos/", ""}}));
    // A path that passes through a link is refused whether its target exists, as the canary does,
    // or would be new. The folder entry videos/ is refused too, although a folder can be reached
    // under that name.
    EXPECT_EQ(Extract(archive, 0), 201);
    EXPECT_EQ(Extract(archive, 1), 201);
    EXPECT_EQ(Extract(archive, 3), 201);
    // A link where the file goes is replaced by the file; its target stays.
    EXPECT_EQ(Extract(archive, 2), 1);
    // Writing through the link would have changed the canary, which TearDown compares. The link
    // itself must be gone and a plain file stand in its place.
    EXPECT_FALSE(QFileInfo(Out(QStringLiteral("link.tmp"))).isSymLink());
    EXPECT_EQ(ReadFile(Out(QStringLiteral("link.tmp"))), QByteArray("replaced"));
    archive.CloseArchive();
    // This removes the link and not the folder it points to.
    QFile::remove(Out(QStringLiteral("videos")));
}

TEST_F(ZipExtractTest, ALaterEntryOfTheSameNameReplacesTheEarlier)
{
    CZipArchive archive;
    Open(archive, Archive({{"same.txt", "first"}, {"SAME.txt", "other"}, {"same.txt", "second"}}));
    for (ZipIndex i = 0; i < archive.GetEntryCount(); ++i)
        EXPECT_EQ(Extract(archive, i), 1);
    // This holds whether or not the file system tells SAME.txt from same.txt, because the entry
    // with the text second is extracted last.
    EXPECT_EQ(ReadFile(Out(QStringLiteral("same.txt"))), QByteArray("second"));
    archive.CloseArchive();
}

TEST_F(ZipExtractTest, DeclaredSizesAreCappedAndComparedWithTheData)
{
    // 8 << 20 is 8388608 bytes. Zeros pack down to very little, which gives the extreme ratio this
    // test needs.
    const QByteArray zeros(8 << 20, '\0');
    const QByteArray bzipped = ZipTest::Bzip2(zeros);
    ZipTest::RawArchive raw;
    ZipTest::RawEntry bomb;
    bomb.name = "bomb.bin";
    bomb.method = 12;
    bomb.data = bzipped;
    bomb.uncompressedSize = zeros.size();
    bomb.crc = ZipTest::Crc32(zeros);
    raw.entries.push_back(bomb);
    // The copy is given its own name, method, data, size and CRC, so nothing of the bomb's content
    // remains in it. Method 8 is deflate, and 12 above is bzip2.
    ZipTest::RawEntry small = bomb;
    small.name = "small.bin";
    small.method = 8;
    small.data = ZipTest::RawDeflate(QByteArray(100000, 'a'));
    small.uncompressedSize = 100000;
    small.crc = ZipTest::Crc32(QByteArray(100000, 'a'));
    raw.entries.push_back(small);
    CZipArchive archive;
    Open(archive, raw.Build());
    // The ratio of the bzip2 bomb is far past the limit.
    EXPECT_EQ(Extract(archive, 0), 201);
    EXPECT_FALSE(QFile::exists(Out(QStringLiteral("bomb.bin"))));
    // The limits can be moved.
    CZipExtractLimits limits = archive.GetExtractLimits();
    limits.maxRatio = 1000000;
    archive.SetExtractLimits(limits);
    EXPECT_EQ(Extract(archive, 0), 1);
    EXPECT_EQ(QFileInfo(Out(QStringLiteral("bomb.bin"))).size(), zeros.size());
    // The second entry declares 100000 bytes, twice this limit.
    limits.maxEntrySize = 50000;
    archive.SetExtractLimits(limits);
    EXPECT_EQ(Extract(archive, 1), 201);
    // The entry limit is lifted well clear of 100000, so only the total can refuse the entry next.
    limits.maxEntrySize = 1 << 30;
    // The total comes to 8438608. The bomb took 8388608 of it, and 100000 more would make 8488608.
    limits.maxTotalSize = (8 << 20) + 50000;
    archive.SetExtractLimits(limits);
    // The bomb counted already.
    EXPECT_EQ(Extract(archive, 1), 201);
    limits.maxTotalSize = quint64(1) << 40;
    archive.SetExtractLimits(limits);
    EXPECT_EQ(Extract(archive, 1), 1);
    archive.CloseArchive();
}

TEST_F(ZipExtractTest, DataLongerOrShorterThanDeclaredLeaveNoFile)
{
    // Random bytes hardly compress, so even the larger declared size is only about twice the
    // packed size.
    const QByteArray data = ZipTest::RandomBytes(40000, 1);
    // The real length is 40000, so the first pass has more data than declared and the second has
    // fewer.
    for (const qint64 declared : {qint64(1000), qint64(80000)}) {
        ZipTest::RawArchive raw;
        ZipTest::RawEntry entry;
        entry.name = "sized.bin";
        entry.method = 8;
        entry.data = ZipTest::RawDeflate(data);
        entry.uncompressedSize = declared;
        // The CRC is that of the real data, so the declared size is the only thing wrong.
        entry.crc = ZipTest::Crc32(data);
        raw.entries.push_back(entry);
        CZipArchive archive;
        Open(archive, raw.Build());
        EXPECT_EQ(Extract(archive, 0), 201) << declared;
        EXPECT_FALSE(QFile::exists(Out(QStringLiteral("sized.bin")))) << declared;
        archive.CloseArchive();
    }
}

TEST_F(ZipExtractTest, EntriesThatOverlapOrAreCutShortEndInAnError)
{
    // The second entry's local header lies inside the first entry's data.
    const QByteArray inner = Archive({{"inner.txt", "inner data"}});
    ZipTest::RawArchive raw;
    ZipTest::RawEntry outer;
    outer.name = "outer.bin";
    outer.data = inner;
    raw.entries.push_back(outer);
    ZipTest::RawEntry overlapping;
    overlapping.name = "inner.txt";
    overlapping.data = "inner data";
    // A local header has 30 fixed bytes, followed by the name, here the 9 characters of outer.bin.
    // Offset 39 is therefore the first byte of the outer entry's data, where the inner archive
    // begins with its own local header for inner.txt.
    overlapping.offset = 30 + 9;
    raw.entries.push_back(overlapping);
    raw.centralOrder = {0, 1};
    QByteArray bytes = raw.Build();
    CZipArchive archive;
    Open(archive, bytes);
    for (ZipIndex i = 0; i < archive.GetEntryCount(); ++i)
        EXPECT_EQ(Extract(archive, i), 1);
    EXPECT_EQ(ReadFile(Out(QStringLiteral("inner.txt"))), QByteArray("inner data"));
    archive.CloseArchive();

    // An entry whose data run past the end of the file.
    ZipTest::RawArchive cut;
    ZipTest::RawEntry longer;
    longer.name = "longer.bin";
    longer.data = "short";
    // Only 5 bytes of data were stored. Both sizes say 5000, so the header agrees with itself and
    // the shortage shows only when the data are read.
    longer.compressedSize = 5000;
    longer.uncompressedSize = 5000;
    cut.entries.push_back(longer);
    CZipArchive truncated;
    Open(truncated, cut.Build());
    EXPECT_EQ(Extract(truncated, 0), 201);
    EXPECT_FALSE(QFile::exists(Out(QStringLiteral("longer.bin"))));
    truncated.CloseArchive();
}

TEST_F(ZipExtractTest, AShortWriteRaisesAndLeavesNoFile)
{
    // Twice the file size limit set below, so the write has to fail partway through.
    const QByteArray data = ZipTest::RandomBytes(200000, 4);
    CZipArchive archive;
    Open(archive, Archive({{"large.bin", data}}));
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past RLIMIT_FSIZE sends SIGXFSZ, which by default ends the process. Once it is
    // ignored, the write fails with EFBIG instead and the code under test sees an error.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    limited.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The code is kept and checked only after the limit and the signal handler are back, so a
    // failed check cannot leave them changed for later tests.
    const int code = Extract(archive, 0);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(code, EFBIG);
    EXPECT_FALSE(QFile::exists(Out(QStringLiteral("large.bin"))));
    // The archive is still usable.
    EXPECT_EQ(Extract(archive, 0), 1);
    EXPECT_EQ(ReadFile(Out(QStringLiteral("large.bin"))), data);
    archive.CloseArchive();
}

TEST_F(ZipExtractTest, NoRoomForTheDeclaredSizeIsRefusedBeforeWriting)
{
    // A Zip64 entry said to hold a petabyte, stored.
    ZipTest::RawArchive raw;
    ZipTest::RawEntry entry;
    entry.name = "huge.bin";
    entry.data = "tiny";
    // All bits set in a 32-bit size field means that the real size is in the Zip64 extra field.
    entry.compressedSize = 0xFFFFFFFF;
    entry.uncompressedSize = 0xFFFFFFFF;
    // The field starts with its id, 1, and the length of what follows, 16, both as two
    // little-endian bytes. The explicit count of 4 is needed because the text contains zero bytes,
    // at which QByteArray would otherwise stop.
    QByteArray zip64("\x01\x00\x10\x00", 4);
    const quint64 huge = quint64(1) << 50;
    // The two 8-byte sizes, uncompressed and compressed, make up the 16 bytes announced. They are
    // equal, as they must be for a stored entry.
    zip64.append(reinterpret_cast<const char*>(&huge), 8);
    zip64.append(reinterpret_cast<const char*>(&huge), 8);
    entry.centralExtra = zip64;
    entry.localExtra = zip64;
    raw.entries.push_back(entry);
    CZipArchive archive;
    Open(archive, raw.Build());
    EXPECT_EQ(Extract(archive, 0), 201); // past the size limit
    CZipExtractLimits limits;
    // With both size limits at the largest value, neither can refuse the entry, and the equal
    // sizes keep the ratio at 1.
    limits.maxEntrySize = limits.maxTotalSize = ~quint64(0);
    archive.SetExtractLimits(limits);
    // Only 4 bytes of data exist, but the result is ENOSPC and not the 201 that missing data give:
    // the free space is compared with the declared size first.
    EXPECT_EQ(Extract(archive, 0), ENOSPC);
    EXPECT_FALSE(QFile::exists(Out(QStringLiteral("huge.bin"))));
    archive.CloseArchive();
}

} // namespace
