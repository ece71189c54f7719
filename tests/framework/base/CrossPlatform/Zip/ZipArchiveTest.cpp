// The archive object: opening and closing, its settings, entry names,
// progress callbacks, adding files and folders, and the compressors under
// it.
#include "Zip/CBzip2Compressor.h"
#include "Zip/CDeflateCompressor.h"
#include "Zip/CZipAddRequest.h"
#include "Zip/CZipArchive.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipMemFile.h"
#include "Zip/CZipProgressCallback.h"

#include "ZipTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test its own temporary directory, removed with the fixture, so archives written by
// one test cannot be seen by another.
class ZipArchiveTest : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    QString MakeFile(const QString& name, const QByteArray& data)
    {
        const QString path = Path(name);
        // QFile does not create missing parent folders, which names such as "in/small.txt" need.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // An ASSERT returns without a value and so cannot be used in a function that returns a
        // QString.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }
    // The bytes of an archive in memory.
    static QByteArray Bytes(const CZipMemFile& file)
    {
        // Makes a copy, so the result stays valid when the memory file is changed later.
        return QByteArray(file.GetData(), int(file.GetLength()));
    }
    QTemporaryDir m_dir;
};

TEST_F(ZipArchiveTest, ASecondOpenIsRefusedAndLeavesTheFirst)
{
    const QString path = Path(QStringLiteral("a.zip"));
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchive(path, ZipOpenMode::Create));
    // The refusal comes before the file system is touched: b.zip must not exist afterwards, and
    // the first archive keeps its path.
    EXPECT_FALSE(archive.OpenArchive(Path(QStringLiteral("b.zip")), ZipOpenMode::Create));
    CZipMemFile memory;
    EXPECT_FALSE(archive.OpenArchiveFile(memory, ZipOpenMode::Create));
    EXPECT_EQ(archive.GetArchivePath(), path);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("b.zip"))));
    EXPECT_EQ(archive.CloseArchive(), path);
    // Closing a closed archive gives no path.
    EXPECT_TRUE(archive.CloseArchive().isEmpty());
    EXPECT_TRUE(archive.IsClosed());
}

TEST_F(ZipArchiveTest, OpeningOverACallersFileTakesOnlyModesOneAndFour)
{
    CZipMemFile memory;
    memory.Write("old bytes", 9);
    CZipArchive archive;
    // A refused mode leaves the nine old bytes alone, whereas Create empties the file at once,
    // before an entry is written.
    EXPECT_FALSE(archive.OpenArchiveFile(memory, ZipOpenMode::ReadOnly));
    EXPECT_EQ(memory.GetLength(), 9u);
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Create));
    EXPECT_EQ(memory.GetLength(), 0u);
    archive.CloseArchive();
    // An empty archive is its end record.
    EXPECT_EQ(memory.GetLength(), 22u);
    // Those 22 bytes are a complete archive, so they open again with no entries.
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Normal));
    EXPECT_EQ(archive.GetEntryCount(), 0u);
    archive.CloseArchive();
}

TEST_F(ZipArchiveTest, TheFirstEntrysSystemBecomesTheArchivesWhenKnown)
{
    // Pairs of the system written in the first entry and the one the archive should report: 3 and
    // 11 are taken over, while 1 and 19 fall back to 0.
    for (const auto& c : {std::pair<int, int>{3, 3}, {1, 0}, {11, 11}, {19, 0}}) {
        ZipTest::RawArchive raw;
        ZipTest::RawEntry entry;
        entry.name = "a";
        // The high byte holds the system and the low byte the version, so system 3 gives 3 * 256 +
        // 20 = 788.
        entry.versionMadeBy = quint16(c.first << 8 | 20);
        raw.entries.push_back(entry);
        const QByteArray bytes = raw.Build();
        CZipMemFile memory;
        memory.Write(bytes.constData(), quint32(bytes.size()));
        CZipArchive archive;
        ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Normal));
        EXPECT_EQ(archive.GetSystemCompatibility(), c.second) << c.first;
        archive.CloseArchive();
    }
}

TEST_F(ZipArchiveTest, RefusedSettingsChangeNothing)
{
    CZipArchive archive;
    EXPECT_FALSE(archive.SetSystemCompatibility(3)); // closed
    // Checks the return value and then the setting itself, which must still be the default 8.
    EXPECT_FALSE(archive.SetCompressionMethod(9));
    EXPECT_EQ(archive.GetCompressionMethod(), 8);
    EXPECT_FALSE(archive.SetEncryptionMethod(4));
    EXPECT_EQ(archive.GetEncryptionMethod(), 0);
    // Method and encryption can be chosen while the archive is closed; the system compatibility
    // needs an open one.
    EXPECT_TRUE(archive.SetCompressionMethod(12));
    EXPECT_TRUE(archive.SetEncryptionMethod(255));
    CZipMemFile memory;
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Create));
    // System 1 is refused even though the archive is open now, so the value is checked as well as
    // the state.
    EXPECT_FALSE(archive.SetSystemCompatibility(1));
    EXPECT_TRUE(archive.SetSystemCompatibility(3));
    EXPECT_TRUE(archive.SetPassword(QString()));
    // A password under encryption method 255 encrypts nothing.
    EXPECT_TRUE(archive.SetPassword(QStringLiteral("secret")));
    EXPECT_FALSE(archive.WillEncrypt());
    CZipFileHeader header;
    header.SetFileName(QStringLiteral("open"));
    // From here an entry is being written, and settings its header and data depend on are frozen
    // until it is closed. Values accepted or harmless before, such as an empty password, are
    // refused too.
    ASSERT_TRUE(archive.OpenNewEntry(header));
    EXPECT_FALSE(archive.SetCompressionMethod(0));
    EXPECT_FALSE(archive.SetEncryptionMethod(0));
    EXPECT_FALSE(archive.SetSystemCompatibility(0));
    EXPECT_FALSE(archive.SetPassword(QString()));
    EXPECT_FALSE(archive.OpenNewEntry(header));
    // This setter has no result to check: the call is dropped silently and the root path stays
    // empty.
    archive.SetRootPath(QStringLiteral("/ignored"));
    EXPECT_TRUE(archive.GetRootPath().isEmpty());
    EXPECT_TRUE(archive.CloseNewEntry());
    archive.CloseArchive();
}

TEST_F(ZipArchiveTest, EntryHeadersOnlyForValidIndexes)
{
    CZipMemFile memory;
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Create));
    CZipFileHeader header;
    header.SetFileName(QStringLiteral("one"));
    ASSERT_TRUE(archive.OpenNewEntry(header));
    ASSERT_TRUE(archive.CloseNewEntry());
    EXPECT_NE(archive.GetEntryHeader(0), nullptr);
    EXPECT_EQ(archive.GetEntryHeader(1), nullptr);
    // The low 32 bits of this index are zero, so code that narrows it to 32 bits would wrongly
    // return entry 0.
    EXPECT_EQ(archive.GetEntryHeader(ZipIndex(1) << 32), nullptr);
    EXPECT_EQ(archive.GetEntryHeader(kZipNoEntry), nullptr);
    CZipFileHeader info;
    EXPECT_TRUE(archive.GetEntryInfo(info));
    EXPECT_EQ(info.GetFileName(), QStringLiteral("one"));
    archive.CloseArchive();
    // Closing drops the entries, so index 0, valid a moment ago, now gives null and searching by
    // name finds nothing.
    EXPECT_EQ(archive.GetEntryHeader(0), nullptr);
    EXPECT_FALSE(archive.GetEntryInfo(info));
    EXPECT_EQ(archive.FindEntry(QStringLiteral("one")), kZipNoEntry);
}

TEST_F(ZipArchiveTest, AnArchiveLeftUnclosedOrClosedAfterAnExceptionHasNoDirectory)
{
    const QString source = MakeFile(QStringLiteral("data.txt"), QByteArray("some data to keep"));
    // The archive is abandoned in two ways: by its destructor alone, or by an explicit close that
    // says an exception happened.
    for (const bool destroy : {true, false}) {
        const QString path =
            Path(destroy ? QStringLiteral("destroyed.zip") : QStringLiteral("abandoned.zip"));
        {
            // The inner block ends the writer's life before the reader opens the same path.
            CZipArchive archive;
            ASSERT_TRUE(archive.OpenArchive(path, ZipOpenMode::Create));
            ASSERT_TRUE(archive.AddFileAs(source, QStringLiteral("data.txt")));
            if (!destroy) {
                // This kind of close writes no directory and returns an empty path, where a normal
                // one returns the archive's path.
                EXPECT_EQ(archive.CloseArchive(CZipArchive::CloseAfterException), QString());
            }
        }
        CZipArchive reader;
        // The entry's data are in the file but nothing lists them, so opening raises 221, and the
        // reader must be left closed and not half open.
        EXPECT_EQ(ZipTest::CodeOf([&] { reader.OpenArchive(path, ZipOpenMode::ReadOnly); }), 221) << destroy;
        EXPECT_TRUE(reader.IsClosed());
    }
}

// One row of the name table: the inputs path, fullPath and kind, the root path set beforehand, and
// the entry name expected from them.
struct PredictCase
{
    const char* path;
    bool fullPath;
    int kind;
    const char* root;
    const char* name;
};

TEST_F(ZipArchiveTest, PredictedEntryNames)
{
    // With a full path just the leading separators go. Without one the root is cut off if it
    // matches whole path parts; otherwise the bare file name is left. So "/database/a.txt" under
    // "/data" gives "a.txt", not "base/a.txt". A folder gets a closing slash, backslashes turn
    // into slashes, and a path with nothing left gives an empty name.
    const PredictCase cases[] = {
        {"/data/a.txt", true, CZipArchive::KindFile, "", "data/a.txt"},
        {"/data/a.txt", true, CZipArchive::KindFolder, "", "data/a.txt/"},
        {"/data/a.txt", false, CZipArchive::KindFile, "/data", "a.txt"},
        {"/data/a.txt", false, CZipArchive::KindFile, "/other", "a.txt"},
        {"/data/sub/a.txt", false, CZipArchive::KindFile, "/data/", "sub/a.txt"},
        {"/data/sub/", false, CZipArchive::KindByTrailingSeparator, "/data", "sub/"},
        {"/data", false, CZipArchive::KindFile, "/data", ""},
        {"/database/a.txt", false, CZipArchive::KindFile, "/data", "a.txt"},
        {"rel\\dir\\x.bin", true, CZipArchive::KindFile, "", "rel/dir/x.bin"},
        {"", true, CZipArchive::KindFile, "", ""},
        {"///", true, CZipArchive::KindFile, "", ""},
    };
    CZipMemFile memory;
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Create));
    for (const PredictCase& c : cases) {
        // The root path carries over from row to row, so it is set again each time, also to the
        // empty string.
        archive.SetRootPath(QString::fromLatin1(c.root));
        EXPECT_EQ(archive.PredictEntryName(QString::fromLatin1(c.path), c.fullPath, c.kind),
                  QString::fromLatin1(c.name))
            << c.path << " root " << c.root;
    }
    archive.CloseArchive();
}

TEST_F(ZipArchiveTest, ExtractPathsJoinTheFolderAndRefuseUnsafeNames)
{
    // The archive is never opened: extract paths are worked out from the arguments alone.
    CZipArchive archive;
    EXPECT_EQ(archive.BuildExtractPath(QStringLiteral("x/y.txt"), QStringLiteral("/out"), true),
              QStringLiteral("/out/x/y.txt"));
    // With false just the last part of the name is kept, and the surplus slashes after the folder
    // are cut.
    EXPECT_EQ(archive.BuildExtractPath(QStringLiteral("x/y.txt"), QStringLiteral("/out//"), false),
              QStringLiteral("/out/y.txt"));
    EXPECT_EQ(archive.BuildExtractPath(QStringLiteral("x\\y.txt"), QStringLiteral("/out"), true),
              QStringLiteral("/out/x/y.txt"));
    // A replacement name takes the place of the whole entry name, folders included, even though
    // full paths are asked for.
    EXPECT_EQ(archive.BuildExtractPath(QStringLiteral("x/y.txt"), QStringLiteral("/out"), true,
                                       QStringLiteral("z.txt")),
              QStringLiteral("/out/z.txt"));
    EXPECT_EQ(archive.BuildExtractPath(QStringLiteral("dir/"), QStringLiteral("/out"), true),
              QStringLiteral("/out/dir"));
    // An empty entry name gives the folder itself, without a closing slash.
    EXPECT_EQ(archive.BuildExtractPath(QString(), QStringLiteral("/out"), true), QStringLiteral("/out"));
    for (const char* unsafe :
         {"../x", "/abs", "..\\x", "C:x", "c:\\x", "a/../../x", "a/./b", "a\x01z", "\\\\server\\x"}) {
        // Refused are parent steps anywhere in the name, single dot parts, absolute paths, drive
        // letters, server paths and control characters, with slashes or backslashes alike. Note
        // that "a/../../x" starts with an ordinary folder, so looking at the first part would not
        // be enough.
        EXPECT_EQ(ZipTest::CodeOf([&] {
                      archive.BuildExtractPath(QString::fromLatin1(unsafe), QStringLiteral("/out"), true);
                  }),
                  201)
            << unsafe;
    }
    EXPECT_EQ(ZipTest::CodeOf([&] {
                  // The length 3 is needed because the string holds a zero byte, at which a plain
                  // conversion would stop and give "a". The name is refused although false asks
                  // for its last part alone.
                  archive.BuildExtractPath(QString::fromUtf8("a\0b", 3), QStringLiteral("/out"), false);
              }),
              201);
}

// Records the amounts it is told and asks to stop once stopAfter calls have come in; with 1, the
// first call already returns false. The default is high enough never to stop these tests.
class CountingCallback : public CZipProgressCallback
{
public:
    bool Callback(quint64 processed) override
    {
        amounts.push_back(processed);
        return int(amounts.size()) < stopAfter;
    }
    void CallbackEnd() override { ++ends; }
    std::vector<quint64> amounts;
    int stopAfter = 1000000;
    int ends = 0;
};

TEST_F(ZipArchiveTest, ACallbackWithStepThreeHearsTheSumOnTheThirdReport)
{
    CountingCallback callback;
    // With a step of 3, amounts are collected and passed on together. The reports 1, 2 and 4
    // arrive as a single 7; the zero between them does not count as a report.
    callback.SetStep(3);
    EXPECT_TRUE(callback.Advance(1));
    EXPECT_TRUE(callback.Advance(0));
    EXPECT_TRUE(callback.Advance(2));
    EXPECT_TRUE(callback.amounts.empty());
    EXPECT_TRUE(callback.Advance(4));
    EXPECT_EQ(callback.amounts, std::vector<quint64>{7});
    EXPECT_TRUE(callback.Advance(8));
    // AdvanceLast does not wait for the step: the pending 8 and the final 16 are passed on at once
    // as 24.
    EXPECT_TRUE(callback.AdvanceLast(16));
    EXPECT_EQ(callback.amounts, (std::vector<quint64>{7, 24}));
    // Nothing is pending any more, so no further call is made and the count stays at 2.
    EXPECT_TRUE(callback.AdvanceLast());
    EXPECT_EQ(callback.amounts.size(), 2u);

    CZipArchive archive;
    // The mask registers one object for several types, so the lookup by type has to tell it which
    // one it is serving.
    archive.SetCallback(&callback, CZipProgressCallback::Add | CZipProgressCallback::Extract);
    EXPECT_EQ(archive.GetCallback(CZipProgressCallback::Extract), &callback);
    EXPECT_EQ(callback.GetType(), CZipProgressCallback::Extract);
    // The types sharing a bit with the mask are set too.
    EXPECT_EQ(archive.GetCallback(CZipProgressCallback::Multiple), &callback);
    EXPECT_EQ(archive.GetCallback(CZipProgressCallback::Save), nullptr);
    // Clears the Add type alone; the same object stays registered for Extract.
    archive.SetCallback(nullptr, CZipProgressCallback::Add);
    EXPECT_EQ(archive.GetCallback(CZipProgressCallback::Add), nullptr);
    EXPECT_EQ(archive.GetCallback(CZipProgressCallback::Extract), &callback);
}

// ---------------------------------------------------------------- adding

TEST_F(ZipArchiveTest, SmallFilesAreStoredAndFoldersHaveTheirOwnEntries)
{
    const QString small = MakeFile(QStringLiteral("in/small.txt"), QByteArray("abc"));
    // The text has 8 * 400 = 3200 bytes, the bound its compressed size is compared with below.
    const QString text = MakeFile(QStringLiteral("in/text.txt"), QByteArray("kinetra ").repeated(400));
    CZipMemFile memory;
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Create));
    ASSERT_EQ(archive.GetCompressionMethod(), 8);
    // The Default flags store very small files: these three bytes get method 0 although the
    // archive is set to 8.
    ASSERT_TRUE(archive.AddFileAs(small, QStringLiteral("small.txt"), -1, CZipAddRequest::Default));
    ASSERT_TRUE(archive.AddFileAs(text, QStringLiteral("text.txt")));
    // The path is a folder, so its entry name "x" gains a slash and the requested level 9 is
    // dropped: there is no data to compress.
    ASSERT_TRUE(archive.AddFileAs(Path(QStringLiteral("in")), QStringLiteral("x"), 9));
    CZipFileHeader header;
    // The header has no name, so the entry is named after its index, 3.
    ASSERT_TRUE(archive.OpenNewEntry(header, 5));
    ASSERT_TRUE(archive.WriteNewEntry("z", 1));
    ASSERT_TRUE(archive.CloseNewEntry());
    const CZipFileHeader* stored = archive.GetEntryHeader(0);
    EXPECT_EQ(stored->GetMethod(), 0);
    EXPECT_EQ(stored->GetCompressedSize(), 3u);
    EXPECT_EQ(archive.GetEntryHeader(1)->GetMethod(), 8);
    EXPECT_LT(archive.GetEntryHeader(1)->GetCompressedSize(), 3200u);
    const CZipFileHeader* folder = archive.GetEntryHeader(2);
    EXPECT_EQ(folder->GetFileName(), QStringLiteral("x/"));
    EXPECT_EQ(folder->GetMethod(), 0);
    EXPECT_EQ(folder->GetCompressionLevel(), 0);
    EXPECT_TRUE(folder->IsDirectory());
    EXPECT_EQ(archive.GetEntryHeader(3)->GetFileName(), QStringLiteral("file3"));
    archive.CloseArchive();

    // The same entries read back; the first system stays 0 (the layer's).
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Normal));
    EXPECT_EQ(archive.GetEntryCount(), 4u);
    EXPECT_EQ(archive.GetEntryHeader(0)->GetSystem(), 0);
    // The upper 16 bits hold the Unix mode: 0100644 is a regular file that its owner can write and
    // others can read.
    EXPECT_EQ(archive.GetEntryHeader(0)->GetExternalAttributes() >> 16, 0100644u);
    // The entry is called "x/", so this lookup ignores case.
    EXPECT_EQ(archive.FindEntry(QStringLiteral("X/")), 2u);
    archive.CloseArchive();
}

TEST_F(ZipArchiveTest, AnEntryWithoutANameIsNumbered)
{
    CZipMemFile memory;
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Create));
    CZipFileHeader header;
    ASSERT_TRUE(archive.OpenNewEntry(header));
    ASSERT_TRUE(archive.CloseNewEntry());
    EXPECT_EQ(archive.GetEntryHeader(0)->GetFileName(), QStringLiteral("file0"));
    // Its time was missing: it is now.
    EXPECT_GT(archive.GetEntryHeader(0)->GetModificationTime(), 1600000000);
    // With no entry open, writing and closing report false instead of raising an exception.
    EXPECT_FALSE(archive.WriteNewEntry("x", 1));
    EXPECT_FALSE(archive.CloseNewEntry());
    archive.CloseArchive();
}

TEST_F(ZipArchiveTest, DataThatDoNotCompressAreStoredOnceChecked)
{
    const QString noise = MakeFile(QStringLiteral("noise.bin"), ZipTest::RandomBytes(200000, 7));
    // A folder of its own for the trial's temporary copy: the system's is shared with
    // tests running beside this one.
    const QString temporary = m_dir.filePath(QStringLiteral("temporary"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    // Counts the trial copies by their name pattern, to show that none is left behind.
    const auto temporaryFiles = [&temporary] {
        return QDir(temporary).entryList({QStringLiteral("ZAR*")}, QDir::Files).size();
    };
    const int before = temporaryFiles();
    CZipMemFile memory;
    CZipArchive archive;
    // Set before the file is added, because the trial copy is made during that call.
    archive.SetTempPath(temporary);
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Create));
    // Level 9 asks for compression, but random bytes do not shrink. CheckCompression notices this
    // and the entry ends up stored, with its compressed size equal to the 200000 bytes of input.
    ASSERT_TRUE(archive.AddFileAs(noise, QStringLiteral("noise.bin"), 9,
                                  CZipAddRequest::Default | CZipAddRequest::CheckCompression));
    ASSERT_EQ(archive.GetEntryCount(), 1u);
    EXPECT_EQ(archive.GetEntryHeader(0)->GetMethod(), 0);
    EXPECT_EQ(archive.GetEntryHeader(0)->GetCompressedSize(), 200000u);
    archive.CloseArchive();
    EXPECT_EQ(temporaryFiles(), before);
    // Just one stored copy of the data in the file.
    EXPECT_LT(memory.GetLength(), 200000u + 200u);
    // Data that compress stay compressed.
    const QString text = MakeFile(QStringLiteral("text.txt"), QByteArray("aaaa").repeated(5000));
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Normal));
    // Here 20000 equal bytes shrink well, so the check keeps the compressed form. The entry is
    // appended to the existing archive and gets index 1.
    ASSERT_TRUE(archive.AddFileAs(text, QStringLiteral("text.txt"), -1, CZipAddRequest::CheckCompression));
    EXPECT_EQ(archive.GetEntryHeader(1)->GetMethod(), 8);
    archive.CloseArchive();
    // Reading the file again shows that the directory written after the append lists both entries.
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Normal));
    EXPECT_EQ(archive.GetEntryCount(), 2u);
    EXPECT_EQ(archive.FindEntry(QStringLiteral("text.txt")), 1u);
    archive.CloseArchive();
}

TEST_F(ZipArchiveTest, AReadOnlyArchiveTakesNothing)
{
    const QString source = MakeFile(QStringLiteral("a.txt"), QByteArray("a"));
    const QString path = Path(QStringLiteral("ro.zip"));
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchive(path, ZipOpenMode::Create));
    ASSERT_TRUE(archive.AddFile(source));
    archive.CloseArchive();
    ASSERT_TRUE(archive.OpenArchive(path, ZipOpenMode::ReadOnly));
    EXPECT_TRUE(archive.IsReadOnly());
    // The file was accepted a moment ago while the archive was writable, so the refusal comes from
    // the open mode and not from the source.
    EXPECT_FALSE(archive.AddFile(source));
    CZipFileHeader header;
    EXPECT_FALSE(archive.OpenNewEntry(header));
    EXPECT_FALSE(archive.RemoveLastEntry(true));
    archive.CloseArchive();
    // A second look at the file itself: the refused calls must not have changed what is on disk.
    ASSERT_TRUE(archive.OpenArchive(path, ZipOpenMode::ReadOnly));
    EXPECT_EQ(archive.GetEntryCount(), 1u);
    archive.CloseArchive();
}

TEST_F(ZipArchiveTest, MissingFilesAndPathsAreRefusedOrReported)
{
    CZipMemFile memory;
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Create));
    EXPECT_FALSE(archive.AddFile(QString()));
    // Nothing is left of this path once its separators are cut, so there is no entry name, and it
    // is refused like the empty one.
    EXPECT_FALSE(archive.AddFile(QStringLiteral("///")));
    // A usable path to a file that does not exist raises an exception instead of returning false,
    // and no half-made entry may remain.
    EXPECT_EQ(ZipTest::CodeOf([&] { archive.AddFile(Path(QStringLiteral("missing.txt"))); }), 216);
    EXPECT_EQ(archive.GetEntryCount(), 0u);
    archive.CloseArchive();
}

TEST_F(ZipArchiveTest, ACallbackThatStopsTheFirstReportRemovesTheEntry)
{
    const QString big = MakeFile(QStringLiteral("big.bin"), ZipTest::RandomBytes(300000, 3));
    const QString small = MakeFile(QStringLiteral("small.txt"), QByteArray("kept"));
    const QString path = Path(QStringLiteral("stopped.zip"));
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchive(path, ZipOpenMode::Create));
    ASSERT_TRUE(archive.AddFileAs(small, QStringLiteral("small.txt")));
    // Registered after the small file went in, so that file is neither counted nor stopped.
    CountingCallback callback;
    // The first report already answers "stop", which surfaces as an exception with code 207.
    callback.stopAfter = 1;
    archive.SetCallback(&callback, CZipProgressCallback::Add);
    EXPECT_EQ(ZipTest::CodeOf([&] { archive.AddFileAs(big, QStringLiteral("big.bin")); }), 207);
    // The end call comes exactly once even though the operation was broken off.
    EXPECT_EQ(callback.ends, 1);
    EXPECT_EQ(archive.GetEntryCount(), 1u);
    archive.CloseArchive();
    CZipArchive reader;
    ASSERT_TRUE(reader.OpenArchive(path, ZipOpenMode::ReadOnly));
    EXPECT_EQ(reader.GetEntryCount(), 1u);
    // The big file holds 300000 random bytes, so a size below 1000 shows that its data were cut
    // from the archive as well as its entry.
    EXPECT_LT(QFileInfo(path).size(), 1000);
    reader.CloseArchive();
}

TEST_F(ZipArchiveTest, ReplacingTheLastEntryAppendsAnew)
{
    CZipMemFile memory;
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Create));
    for (const char* name : {"a", "b"}) {
        CZipFileHeader header;
        header.SetFileName(QString::fromLatin1(name));
        ASSERT_TRUE(archive.OpenNewEntry(header));
        // The name doubles as the data: one byte, "a" or "b".
        ASSERT_TRUE(archive.WriteNewEntry(name, 1));
        ASSERT_TRUE(archive.CloseNewEntry());
    }
    CZipFileHeader header;
    header.SetFileName(QStringLiteral("c"));
    // The third argument is the index to replace. With two entries the valid ones are 0 and 1, so
    // 2 is refused and the archive stays ready for the next call.
    EXPECT_FALSE(archive.OpenNewEntry(header, -1, 2));
    ASSERT_TRUE(archive.OpenNewEntry(header, -1, 1));
    ASSERT_TRUE(archive.CloseNewEntry());
    // Entry "b" is gone and "c" has taken its index, so the count does not grow.
    EXPECT_EQ(archive.GetEntryCount(), 2u);
    EXPECT_EQ(archive.GetEntryHeader(1)->GetFileName(), QStringLiteral("c"));
    // Entries already written can be renamed.
    EXPECT_TRUE(archive.GetEntryHeader(0)->SetFileName(QStringLiteral("renamed")));
    EXPECT_EQ(archive.GetEntryHeader(0)->GetFileName(), QStringLiteral("renamed"));
    archive.CloseArchive();
}

// ---------------------------------------------------------------- compressors

TEST_F(ZipArchiveTest, AnEmptyDeflatedEntryIsTheEmptyRawStream)
{
    CZipMemFile memory;
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Create));
    CZipFileHeader header;
    header.SetFileName(QStringLiteral("empty"));
    // Level -1 selects the default compression, so the entry uses method 8 even though no data
    // follow.
    ASSERT_TRUE(archive.OpenNewEntry(header, -1));
    ASSERT_TRUE(archive.CloseNewEntry());
    const CZipFileHeader* entry = archive.GetEntryHeader(0);
    EXPECT_EQ(entry->GetMethod(), 8);
    EXPECT_EQ(entry->GetCompressedSize(), 2u);
    EXPECT_EQ(entry->GetUncompressedSize(), 0u);
    // Read before closing, since the entry headers are dropped with the archive. The entry is the
    // first one, so the size of its local header is also the offset of its data.
    const int dataStart = int(entry->GetLocalHeaderSize());
    archive.CloseArchive();
    // These two bytes are a final deflate block with fixed codes and nothing in it but the end
    // mark.
    EXPECT_EQ(Bytes(memory).mid(dataStart, 2), QByteArray("\x03\x00", 2));
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Normal));
    ASSERT_TRUE(archive.OpenEntryForReading(0));
    char buffer[4];
    // The first read already gives nothing, yet closing reports 1, because the declared size of
    // zero has been reached.
    EXPECT_EQ(archive.ReadEntry(buffer, 4), 0u);
    EXPECT_EQ(archive.CloseEntryForReading(), 1);
    archive.CloseArchive();
}

TEST_F(ZipArchiveTest, Bzip2LevelsPickTheBlockSize)
{
    const QByteArray data = QByteArray("bzip2 block ").repeated(100);
    // The archive stores entries of level 0; the compressor itself takes
    // level 0 as the smallest block.
    for (const auto& c : {std::pair<int, char>{0, '1'}, {-1, '6'}, {3, '3'}, {9, '9'}}) {
        CZipMemFile memory;
        CZipStorage storage;
        storage.Open(memory, ZipOpenMode::Create);
        CZipFileHeader header;
        header.SetMethod(12);
        // Works straight on a storage without an archive, so the memory file holds the compressed
        // stream alone and no zip headers.
        ZipArchiveLib::CBzip2Compressor compressor(storage);
        compressor.StartCompression(c.first, &header, nullptr);
        EXPECT_EQ(compressor.GetBlockSize(), c.second - '0');
        compressor.CompressBlock(data.constData(), quint32(data.size()));
        compressor.EndCompression(false);
        // The storage buffers its output, so it is flushed before the bytes are looked at.
        storage.Flush();
        // A bzip2 stream starts with "BZh" and the block size digit.
        EXPECT_EQ(Bytes(memory).left(4), QByteArray("BZh") + c.second) << c.first;
        // The sizes and the CRC are written to the header by the compressor itself; with nothing
        // else in the file, the compressed size is the file length.
        EXPECT_EQ(header.GetCompressedSize(), memory.GetLength());
        EXPECT_EQ(header.GetUncompressedSize(), quint64(data.size()));
        EXPECT_EQ(header.GetCrc32(), ZipTest::Crc32(data));
    }
    CZipMemFile memory;
    CZipArchive archive;
    ASSERT_TRUE(archive.SetCompressionMethod(12));
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Create));
    CZipFileHeader header;
    header.SetFileName(QStringLiteral("b"));
    ASSERT_TRUE(archive.OpenNewEntry(header, -1));
    ASSERT_TRUE(archive.WriteNewEntry(data.constData(), quint32(data.size())));
    ASSERT_TRUE(archive.CloseNewEntry());
    EXPECT_EQ(archive.GetEntryHeader(0)->GetMethod(), 12);
    // Bzip2 entries ask for version 4.6 of the format, written as 46.
    EXPECT_EQ(archive.GetEntryHeader(0)->GetVersionNeeded(), 46);
    archive.CloseArchive();
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Normal));
    ASSERT_TRUE(archive.OpenEntryForReading(0));
    QByteArray back(data.size(), 0);
    // One read asks for exactly the declared size and must fill the buffer in a single call.
    EXPECT_EQ(archive.ReadEntry(back.data(), quint32(back.size())), quint32(data.size()));
    EXPECT_EQ(back, data);
    EXPECT_EQ(archive.CloseEntryForReading(), 1);
    archive.CloseArchive();
}

TEST_F(ZipArchiveTest, LibraryResultsMapToArchiveCodes)
{
    CZipStorage storage;
    ZipArchiveLib::CDeflateCompressor deflate(storage);
    ZipArchiveLib::CBzip2Compressor bzip2(storage);
    // Zlib's error results map in order: -n becomes 501 + n, so -3 gives 504. The positive results
    // 1 and 2 take 500 and 501, and an unknown result such as 99 gives the general code 200.
    const std::pair<int, int> zlib[] = {{1, 500},  {2, 501},  {-1, 502}, {-2, 503}, {-3, 504},
                                        {-4, 505}, {-5, 506}, {-6, 507}, {99, 200}};
    for (const auto& c : zlib)
        EXPECT_EQ(deflate.MapLibraryCode(c.first), c.second) << c.first;
    // Bzip2's errors follow the same pattern with -n giving 599 + n, so -5 becomes 604 and -9
    // becomes 608.
    const std::pair<int, int> bz[] = {{-1, 600}, {-5, 604}, {-9, 608}, {7, 200}};
    for (const auto& c : bz)
        EXPECT_EQ(bzip2.MapLibraryCode(c.first), c.second) << c.first;
    EXPECT_TRUE(deflate.IsSuccessCode(0));
    EXPECT_TRUE(deflate.IsSuccessCode(2));
    // Result 1 is zlib's end of stream and 4 is bzip2's; neither passes as plain success, so the
    // end has to be tested for separately.
    EXPECT_FALSE(deflate.IsSuccessCode(1));
    EXPECT_FALSE(deflate.IsSuccessCode(-5));
    for (int result : {0, 1, 2, 3})
        EXPECT_TRUE(bzip2.IsSuccessCode(result));
    EXPECT_FALSE(bzip2.IsSuccessCode(4));
    EXPECT_TRUE(deflate.SupportsMethod(0) && deflate.SupportsMethod(8) && !deflate.SupportsMethod(12));
    EXPECT_TRUE(bzip2.SupportsMethod(12) && !bzip2.SupportsMethod(8));
    // A method without a compressor gives null, which the caller has to check.
    EXPECT_EQ(CZipCompressor::CreateCompressor(14, storage), nullptr);
}

// An archive of one entry with the given stored bytes and declared values.
QByteArray OneEntry(quint16 method, const QByteArray& data, qint64 uncompressed, qint64 crc)
{
    ZipTest::RawArchive raw;
    ZipTest::RawEntry entry;
    entry.name = "entry.bin";
    entry.method = method;
    entry.data = data;
    // The declared size and CRC are set apart from the data, so a test can make them disagree. The
    // stored-entry test passes -1 for both and still gets an archive that reads without error.
    entry.uncompressedSize = uncompressed;
    entry.crc = crc;
    raw.entries.push_back(entry);
    return raw.Build();
}

// Reads entry 0 of the bytes in blocks; the code it raised or 0.
int ReadAll(const QByteArray& bytes, QByteArray* out = nullptr, quint32 block = 4096)
{
    CZipMemFile memory;
    memory.Write(bytes.constData(), quint32(bytes.size()));
    CZipArchive archive;
    // Outside the try block, so a failure to open goes to the test itself and is not mistaken for
    // damaged data.
    archive.OpenArchiveFile(memory, ZipOpenMode::Normal);
    try {
        // The negative results -1 and -2 cannot be confused with archive codes, which are
        // positive.
        if (!archive.OpenEntryForReading(0))
            return -1;
        QByteArray all;
        std::vector<char> buffer(block);
        // A read of zero bytes ends the loop; shorter reads before that are kept at their real
        // length.
        for (quint32 got; (got = archive.ReadEntry(buffer.data(), block)) > 0;)
            all.append(buffer.data(), int(got));
        // Stored before the entry is closed, so the caller sees the data even when closing then
        // reports a problem.
        if (out)
            *out = all;
        const int closed = archive.CloseEntryForReading();
        archive.CloseArchive();
        // Closing gives 1 when the whole entry was read and checked; other results, such as unread
        // data, become -2.
        return closed == 1 ? 0 : -2;
    } catch (const CZipException& e) {
        // After a failed read the archive is closed in the mode meant for this case, which keeps
        // the original code as the result.
        archive.CloseArchive(CZipArchive::CloseAfterException);
        return e.GetCode();
    }
}

TEST_F(ZipArchiveTest, DamagedCompressedDataRaiseTheirCodes)
{
    // The first half hardly compresses and the second shrinks to almost nothing, so cutting the
    // stream in half falls inside the random part, with much data still to come.
    const QByteArray data = ZipTest::RandomBytes(50000, 5) + QByteArray(50000, 'z');
    const qint64 size = data.size();
    const qint64 crc = ZipTest::Crc32(data);
    const QByteArray deflated = ZipTest::RawDeflate(data);
    const QByteArray bzipped = ZipTest::Bzip2(data);
    QByteArray back;
    // The undamaged streams are read first, to show that the later codes come from the damage and
    // not from the way the archives are built.
    EXPECT_EQ(ReadAll(OneEntry(8, deflated, size, crc), &back), 0);
    EXPECT_EQ(back, data);
    EXPECT_EQ(ReadAll(OneEntry(12, bzipped, size, crc), &back), 0);
    EXPECT_EQ(back, data);
    // Cut short within the declared compressed size.
    EXPECT_EQ(ReadAll(OneEntry(8, deflated.left(deflated.size() / 2), size, crc)), 506);
    // A short bzip2 stream raises the general code 201, while the deflate one above raises 506,
    // the code for zlib's buffer error -5.
    EXPECT_EQ(ReadAll(OneEntry(12, bzipped.left(bzipped.size() / 2), size, crc)), 201);
    // Streams that go on past their declared size.
    EXPECT_EQ(ReadAll(OneEntry(8, deflated, size - 1, crc)), 201);
    // The stream still has output after the declared size is reached, which is refused instead of
    // being cut off quietly.
    EXPECT_EQ(ReadAll(OneEntry(12, bzipped, size / 2, crc)), 201);
    // Streams that end before their declared size leave data unread.
    EXPECT_EQ(ReadAll(OneEntry(8, deflated, size + 10, crc)), -2);
    // The streams are sound but give ten bytes less than declared. No read fails; the shortage
    // shows when the entry is closed, hence -2.
    EXPECT_EQ(ReadAll(OneEntry(12, bzipped, size + 10, crc)), -2);
    // Garbage.
    EXPECT_EQ(ReadAll(OneEntry(8, QByteArray(100, '\xff'), 500, 0)), 504);
    // Both codes come from the library: 504 is zlib's data error -3, and 604 is bzip2's -5 for a
    // stream without its opening mark.
    EXPECT_EQ(ReadAll(OneEntry(12, QByteArray(100, '\xff'), 500, 0)), 604);
    // A stored entry whose sizes differ.
    EXPECT_EQ(ReadAll(OneEntry(0, QByteArray("abc"), 2, -1)), 201);
    // A wrong CRC.
    EXPECT_EQ(ReadAll(OneEntry(8, deflated, size, crc ^ 1)), 202);
}

TEST_F(ZipArchiveTest, AStoredEntryReadInSmallBlocksGivesExactlyItsSize)
{
    const QByteArray data = ZipTest::RandomBytes(1000, 9);
    QByteArray back;
    // 1000 is not a multiple of 7: after 142 full blocks a last read of 6 bytes remains, which
    // must not be padded or run on into the directory behind the data.
    EXPECT_EQ(ReadAll(OneEntry(0, data, -1, -1), &back, 7), 0);
    EXPECT_EQ(back, data);
    CZipMemFile memory;
    const QByteArray bytes = OneEntry(0, data, -1, -1);
    memory.Write(bytes.constData(), quint32(bytes.size()));
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Normal));
    ASSERT_TRUE(archive.OpenEntryForReading(0));
    char buffer[300];
    quint32 total = 0;
    // Three full reads and a last one of 100 bytes make up the 1000.
    for (int i = 0; i < 4; ++i)
        total += archive.ReadEntry(buffer, 300);
    EXPECT_EQ(total, 1000u);
    EXPECT_EQ(archive.ReadEntry(buffer, 300), 0u);
    EXPECT_EQ(archive.CloseEntryForReading(), 1);
    // The entry is already closed, so the second call gives 0, apart from both 1 for success and
    // -1 for unread data.
    EXPECT_EQ(archive.CloseEntryForReading(), 0);
    archive.CloseArchive();
}

TEST_F(ZipArchiveTest, UnreadDataAreReportedOnClosing)
{
    const QByteArray data = QByteArray("0123456789").repeated(100);
    CZipMemFile memory;
    const QByteArray bytes = OneEntry(8, ZipTest::RawDeflate(data), data.size(), ZipTest::Crc32(data));
    memory.Write(bytes.constData(), quint32(bytes.size()));
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Normal));
    ASSERT_TRUE(archive.OpenEntryForReading(0));
    char buffer[10];
    // Takes 10 of the 1000 bytes, so most of the entry is unread when it is closed.
    EXPECT_EQ(archive.ReadEntry(buffer, 10), 10u);
    // Just one entry can be open for reading at a time, even if it is the same one; the refusal
    // leaves the open one as it was.
    EXPECT_FALSE(archive.OpenEntryForReading(0));
    EXPECT_EQ(archive.CloseEntryForReading(), -1);
    // The archive is usable again.
    ASSERT_TRUE(archive.OpenEntryForReading(0));
    // Passing true accepts unread data: nothing was read this time, and the result is still 1.
    EXPECT_EQ(archive.CloseEntryForReading(true), 1);
    archive.CloseArchive();
}

} // namespace
