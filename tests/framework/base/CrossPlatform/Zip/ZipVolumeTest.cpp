// Archives over several volumes: split sets (doc.z01 ... doc.zip) and
// binary-split sets (doc.zip.001 ...) written and read, checked against
// Info-ZIP and 7-Zip; the volume errors; a set whose data stay on the first
// volume closed as a plain archive; stops asked while writing one.
#include "Zip/CZipAddRequest.h"
#include "Zip/CZipArchive.h"
#include "Zip/CZipCentralDir.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipMemFile.h"
#include "Zip/CZipProgressCallback.h"
#include "Zip/CZipStorage.h"
#include "Zip/CZipVolumeChangeCallback.h"

#include "ZipTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using Contents = std::map<QString, QByteArray>;

// An existing file is cut to nothing by WriteOnly, and the data is on disk when the local QFile
// goes out of scope. The ASSERT leaves this helper alone: a test that calls it goes on after a
// failed open, though it is marked as failed.
void WriteFile(const QString& path, const QByteArray& data)
{
    // Names such as sub/small.txt need their folder before the file can be opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Adds one entry from memory and passes on AddEntry's answer, so a refusal comes back as false
// while a volume or stop error leaves as a CZipException.
bool AddBytes(CZipArchive& archive, const QString& name, const QByteArray& data, int flags = 0,
              int level = -1)
{
    CZipMemFile source;
    source.Write(data.constData(), quint32(data.size()));
    CZipAddRequest request;
    // The request points at a local object, which is enough because AddEntry runs before this
    // function returns.
    request.sourceFile = &source;
    request.entryName = name;
    request.level = level;
    request.flags = flags;
    return archive.AddEntry(request);
}

// Some entries compress, some do not; together several volumes of 64 KiB.
Contents SampleContents(int randomSize)
{
    // The text is 28 bytes repeated 2000 times, 56000 in all, and shrinks to very little. The
    // number of volumes therefore follows from the random data, randomSize plus a third of it:
    // 60000 gives 80000 bytes that do not compress.
    Contents contents;
    contents[QStringLiteral("text.txt")] = QByteArray("a line of text that repeats\n").repeated(2000);
    contents[QStringLiteral("noise.bin")] = ZipTest::RandomBytes(randomSize, 7);
    contents[QStringLiteral("sub/small.txt")] = QByteArray("small");
    contents[QStringLiteral("sub/more.bin")] = ZipTest::RandomBytes(randomSize / 3, 9);
    return contents;
}

// Every entry's data read by us, by name.
Contents ReadContents(CZipArchive& archive)
{
    // Works on an archive that is already open and leaves it open. Two entries of the same name
    // would end up as one, the later replacing the earlier.
    Contents contents;
    for (ZipIndex i = 0; i < archive.GetEntryCount(); ++i) {
        EXPECT_TRUE(archive.OpenEntryForReading(i));
        QByteArray data;
        char buffer[4096];
        // A return of 0 marks the end of the entry. The last piece may be shorter than the buffer,
        // so the count returned is appended and not the buffer size.
        while (const quint32 got = archive.ReadEntry(buffer, sizeof buffer))
            data.append(buffer, int(got));
        // The entry has to be read to its end before this close, and 1 is the answer that counts
        // as success here.
        EXPECT_EQ(archive.CloseEntryForReading(), 1);
        QString name = archive.GetEntryHeader(i)->GetFileName();
        contents[name] = data;
    }
    return contents;
}

// Opens, reads and closes in one go. A set made with BinarySplit needs that flag in the mode as
// well, which is why the mode can be passed in.
Contents ReadContents(const QString& path, int mode = ZipOpenMode::ReadOnly)
{
    CZipArchive archive;
    EXPECT_TRUE(archive.OpenArchive(path, mode));
    Contents contents = ReadContents(archive);
    archive.CloseArchive();
    return contents;
}

// A callback that answers from a function and counts its calls.
class VolumeCallback : public CZipVolumeChangeCallback
{
public:
    // The function gets the callback object itself, so it can look at the reason and volume number
    // and set a path before it answers.
    explicit VolumeCallback(std::function<bool(VolumeCallback&, quint64)> answer)
        : m_answer(std::move(answer))
    {
    }
    bool Callback(quint64 bytesNeeded) override
    {
        // Noted before the answer is worked out, so a refused question is listed too and
        // reasons[i] belongs to call i.
        reasons.push_back(GetReason());
        return m_answer(*this, bytesNeeded);
    }
    std::vector<int> reasons;

private:
    std::function<bool(VolumeCallback&, quint64)> m_answer;
};

// Serves two uses: with a small count it asks for a stop, and with a large one it lets the work
// run and records the archive paths it was started with.
class StopAfter : public CZipProgressCallback
{
public:
    explicit StopAfter(int calls) : m_left(calls) {}
    // The count drops before the test: StopAfter(1) says stop on its first call, StopAfter(1000)
    // lets 999 calls pass. Once used up it goes on saying stop.
    bool Callback(quint64) override { return --m_left > 0; }
    void Init(const QString& entryName, const QString& archivePath) override
    {
        // The base class does its own set-up first; the override merely adds the record.
        CZipProgressCallback::Init(entryName, archivePath);
        initPaths.push_back(archivePath);
    }
    std::vector<QString> initPaths;

private:
    int m_left;
};

// A storage whose volume numbering can be moved on.
class NumberedStorage : public CZipStorage
{
public:
    using CZipStorage::SetCurrentVolumeNumber;
};

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder of its
// own and file names may repeat between tests.
class ZipVolumeTest : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    // Writes the contents as a new archive of the given mode and volume
    // size; answers the path closing gave.
    static QString MakeSet(const QString& path, int mode, quint64 volumeSize, const Contents& contents)
    {
        // An empty answer means the archive did not open. A failed add is reported but does not
        // end the loop, so closing still takes place.
        CZipArchive archive;
        if (!archive.OpenArchive(path, ZipOpenMode::Create | mode, volumeSize))
            return QString();
        // The map gives the names in sorted order, so noise.bin goes in first and its data start
        // on the first volume; text.txt comes last of the sample names.
        for (const auto& [name, data] : contents)
            EXPECT_TRUE(AddBytes(archive, name, data));
        return archive.CloseArchive();
    }

    // The folder and what is in it are deleted with the fixture.
    QTemporaryDir m_dir;
};

// The random data are 60000 + 20000 + 60000 = 140000 bytes. Two full volumes hold 131072, and the
// rest, the small compressed text and the directory fit the third, which takes the final name
// doc.zip.
TEST_F(ZipVolumeTest, OurSplitSetIsReadBackAndPassesInfoZipOnceJoined)
{
    // Info-ZIP 3.0 joins no entry that spans more than two volumes, not
    // even of its own sets: no entry here is larger than a volume.
    Contents contents = SampleContents(60000);
    contents[QStringLiteral("noise2.bin")] = ZipTest::RandomBytes(60000, 8);
    const QString path = Path(QStringLiteral("doc.zip"));
    // A file of the final name is replaced when there is no callback.
    WriteFile(path, QByteArray("an old file in the way"));
    EXPECT_EQ(MakeSet(path, ZipOpenMode::Split, 65536, contents), path);

    // doc.z01, doc.z02 ... doc.zip; every volume but the last is full.
    const QByteArray first = ZipTest::ReadFile(Path(QStringLiteral("doc.z01")));
    // Asserted, not just expected, because the signature is read from these bytes next.
    ASSERT_EQ(first.size(), 65536);
    // A split set opens with this four-byte signature. It counts towards the volume size, so the
    // first local header starts at offset 4.
    EXPECT_EQ(ZipTest::ReadU32(first, 0), 0x08074B50u);
    EXPECT_EQ(ZipTest::ReadFile(Path(QStringLiteral("doc.z02"))).size(), 65536);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("doc.z03"))));
    EXPECT_LE(ZipTest::ReadFile(path).size(), 65536);
    EXPECT_NE(ZipTest::ReadFile(path).left(22), QByteArray("an old file in the way"));

    EXPECT_EQ(ReadContents(path), contents);
    // Opening a split set for adding leaves it as it is.
    CZipArchive existing;
    // Opening in Normal mode succeeds; it is the add that is refused, with false and no exception.
    // The contents are compared again after closing to show that neither step touched the set.
    ASSERT_TRUE(existing.OpenArchive(path, ZipOpenMode::Normal));
    EXPECT_FALSE(AddBytes(existing, QStringLiteral("late"), QByteArray("late")));
    existing.CloseArchive();
    EXPECT_EQ(ReadContents(path), contents);

    const QString zip = ZipTest::FindProgram({QStringLiteral("zip")});
    const QString unzip = ZipTest::FindProgram({QStringLiteral("unzip")});
    ASSERT_FALSE(zip.isEmpty() || unzip.isEmpty()) << "zip and unzip come with scripts/install-deps.sh";
    const QString joined = Path(QStringLiteral("joined.zip"));
    // With a split size of 0 zip writes the set out as one file, which unzip can then test, as it
    // does not read split sets itself.
    ASSERT_TRUE(ZipTest::RunProgram(
        zip, {QStringLiteral("-s"), QStringLiteral("0"), path, QStringLiteral("--out"), joined}));
    EXPECT_TRUE(ZipTest::RunProgram(unzip, {QStringLiteral("-tqq"), joined}));
    EXPECT_EQ(ReadContents(joined), contents);
}

// Info-ZIP writes the set and we read it three ways: entry by entry, extracted to disk, and with
// one volume gone.
TEST_F(ZipVolumeTest, InfoZipSplitSetsAreRead)
{
    const QString zip = ZipTest::FindProgram({QStringLiteral("zip")});
    ASSERT_FALSE(zip.isEmpty()) << "zip comes with scripts/install-deps.sh";
    const Contents contents = SampleContents(200000);
    Contents onDisk;
    for (const auto& [name, data] : contents) {
        WriteFile(Path(QStringLiteral("tree/") + name), data);
        onDisk[name] = data;
    }
    const QString path = Path(QStringLiteral("theirs.zip"));
    // zip runs inside the tree, so the stored names are relative to it and match the map's keys.
    // -D leaves out folder entries, which would otherwise show up as extra names in the
    // comparison.
    ASSERT_TRUE(ZipTest::RunProgram(zip,
                                    {QStringLiteral("-q"), QStringLiteral("-D"), QStringLiteral("-r"),
                                     QStringLiteral("-s"), QStringLiteral("64k"), path, QStringLiteral(".")},
                                    Path(QStringLiteral("tree"))));
    ASSERT_TRUE(QFile::exists(Path(QStringLiteral("theirs.z01"))));
    // About 266000 random bytes at 64 KiB a volume need more than four volumes, so z03 must exist;
    // with it z02 is a middle volume and can be taken away below.
    ASSERT_TRUE(QFile::exists(Path(QStringLiteral("theirs.z03"))));

    Contents read = ReadContents(path);
    EXPECT_EQ(read, onDisk);

    // Extraction with full paths goes through the volumes too.
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchive(path, ZipOpenMode::ReadOnly));
    const QString out = Path(QStringLiteral("out"));
    for (ZipIndex i = 0; i < archive.GetEntryCount(); ++i)
        ASSERT_TRUE(archive.ExtractEntry(i, out));
    archive.CloseArchive();
    EXPECT_EQ(ZipTest::ReadFile(out + QStringLiteral("/noise.bin")),
              contents.at(QStringLiteral("noise.bin")));

    // A missing middle volume is named in the error.
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("theirs.z02"))));
    CZipArchive broken;
    // Opening still works because the directory lies in the last volume, theirs.zip. The gap shows
    // when entry data are read.
    ASSERT_TRUE(broken.OpenArchive(path, ZipOpenMode::ReadOnly));
    QString missing;
    int code = 0;
    // The order of the entries is zip's choice, so the test does not assume which one touches z02:
    // it reads them in turn until one throws.
    for (ZipIndex i = 0; i < broken.GetEntryCount() && code == 0; ++i) {
        try {
            broken.OpenEntryForReading(i);
            char buffer[4096];
            while (broken.ReadEntry(buffer, sizeof buffer) > 0) {
            }
            broken.CloseEntryForReading();
        } catch (const CZipException& e) {
            // The code ends the loop through its condition, so no further entry is read from the
            // archive after the exception.
            code = e.GetCode();
            missing = e.GetFilePath();
        }
    }
    // After an exception the archive is closed in this mode instead of the normal way.
    broken.CloseArchive(CZipArchive::CloseAfterException);
    EXPECT_EQ(code, CZipException::FileNotFound);
    EXPECT_EQ(missing, Path(QStringLiteral("theirs.z02")));
}

// noise.bin has 400000 bytes that do not compress and starts on the first volume, so it runs
// through z07. The fifth volume, from byte 262144 of the set, is sure to be needed and sure to lie
// beyond what the first read took in.
TEST_F(ZipVolumeTest, AVolumeThatVanishesMidReadEndsTheReadWith217)
{
    const Contents contents = SampleContents(400000);
    const QString path = Path(QStringLiteral("doc.zip"));
    ASSERT_EQ(MakeSet(path, ZipOpenMode::Split, 65536, contents), path);
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchive(path, ZipOpenMode::ReadOnly));
    const ZipIndex noise = archive.FindEntry(QStringLiteral("noise.bin"));
    // Disk numbers count from 0, so 0 stands for doc.z01. This confirms the start that the choice
    // of z05 rests on.
    ASSERT_EQ(archive.GetEntryHeader(noise)->GetDiskStart(), 0u);
    ASSERT_TRUE(archive.OpenEntryForReading(noise));
    char buffer[1000];
    ASSERT_EQ(archive.ReadEntry(buffer, sizeof buffer), sizeof buffer);
    // The first read took in 128 KiB, two volumes and a bit of the third;
    // the fifth one goes before the reader gets there.
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("doc.z05"))));
    QString missing;
    const int code = ZipTest::CodeOf([&] {
        try {
            while (archive.ReadEntry(buffer, sizeof buffer) > 0) {
            }
        } catch (const CZipException& e) {
            // CodeOf hands back the code alone, so the path is saved here and the exception thrown
            // on for CodeOf to catch.
            missing = e.GetFilePath();
            throw;
        }
    });
    EXPECT_EQ(code, CZipException::FileNotFound);
    EXPECT_EQ(missing, Path(QStringLiteral("doc.z05")));
    archive.CloseArchive(CZipArchive::CloseAfterException);
}

// With auto flush the archive is finished after an add, while it stays open. What it then is
// depends on its size: 100000 random bytes pass the 65536 of the first volume and leave a split
// set, five bytes do not and leave a plain archive.
TEST_F(ZipVolumeTest, AnAutoFlushedSetIsReopenedAsAnExistingArchive)
{
    // Data beyond the first volume: an existing split set, only read.
    const QString split = Path(QStringLiteral("split.zip"));
    const QByteArray noise = ZipTest::RandomBytes(100000, 4);
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchive(split, ZipOpenMode::Create | ZipOpenMode::Split, 65536));
    archive.SetAutoFlush(true);
    ASSERT_TRUE(AddBytes(archive, QStringLiteral("noise.bin"), noise));
    EXPECT_TRUE(archive.GetStorage().IsExistingSegmented());
    EXPECT_FALSE(AddBytes(archive, QStringLiteral("late.txt"), QByteArray("late")));
    // Reads through the object that wrote the set, without closing it in between.
    EXPECT_EQ(ReadContents(archive), (Contents{{QStringLiteral("noise.bin"), noise}}));
    EXPECT_EQ(archive.CloseArchive(), split);
    EXPECT_EQ(ReadContents(split), (Contents{{QStringLiteral("noise.bin"), noise}}));

    // Data on the first volume: a plain archive that takes more entries.
    const QString plain = Path(QStringLiteral("plain.zip"));
    // The same CZipArchive object is used again after its close, this time for the small case.
    ASSERT_TRUE(archive.OpenArchive(plain, ZipOpenMode::Create | ZipOpenMode::Split, 65536));
    archive.SetAutoFlush(true);
    ASSERT_TRUE(AddBytes(archive, QStringLiteral("first.txt"), QByteArray("first")));
    EXPECT_FALSE(archive.GetStorage().IsSegmented());
    // The file already has its final name before the archive is closed, so the second entry is
    // added to plain.zip itself.
    EXPECT_TRUE(QFile::exists(plain));
    ASSERT_TRUE(AddBytes(archive, QStringLiteral("second.txt"), QByteArray("second").repeated(100)));
    EXPECT_EQ(archive.CloseArchive(), plain);
    EXPECT_EQ(ReadContents(plain),
              (Contents{{QStringLiteral("first.txt"), QByteArray("first")},
                        {QStringLiteral("second.txt"), QByteArray("second").repeated(100)}}));
    const QString unzip = ZipTest::FindProgram({QStringLiteral("unzip")});
    ASSERT_FALSE(unzip.isEmpty()) << "unzip comes with scripts/install-deps.sh";
    EXPECT_TRUE(ZipTest::RunProgram(unzip, {QStringLiteral("-tqq"), plain}));
}

// 150000 + 50000 random bytes fill three parts of 65536 (196608), and the remainder with the text
// and directory makes the fourth. Hence the .004 that closing returns.
TEST_F(ZipVolumeTest, BinarySplitSetsCrossWithSevenZip)
{
    const Contents contents = SampleContents(150000);
    const QString path = Path(QStringLiteral("doc.zip"));
    // Closing names the last part.
    EXPECT_EQ(MakeSet(path, ZipOpenMode::BinarySplit, 65536, contents), path + QStringLiteral(".004"));
    ASSERT_EQ(ZipTest::ReadFile(path + QStringLiteral(".001")).size(), 65536);
    EXPECT_EQ(ZipTest::ReadFile(path + QStringLiteral(".002")).size(), 65536);
    EXPECT_FALSE(QFile::exists(path));
    // The set is opened by a middle part, so the name given need not be that of the first or last
    // one.
    EXPECT_EQ(ReadContents(path + QStringLiteral(".002"), ZipOpenMode::ReadOnly | ZipOpenMode::BinarySplit),
              contents);

    // A set of one part is a plain archive.
    const QString single = Path(QStringLiteral("one.zip"));
    // The part number stays in the name even when one part is enough: the result is one.zip.001,
    // not one.zip.
    EXPECT_EQ(
        MakeSet(single, ZipOpenMode::BinarySplit, 1 << 20, {{QStringLiteral("a.txt"), QByteArray("alpha")}}),
        single + QStringLiteral(".001"));
    {
        CZipArchive archive;
        ASSERT_TRUE(archive.OpenArchive(single + QStringLiteral(".001"),
                                        ZipOpenMode::ReadOnly | ZipOpenMode::BinarySplit));
        // The BinarySplit flag in the mode does not make the storage segmented; finding a single
        // part does away with it.
        EXPECT_FALSE(archive.GetStorage().IsSegmented());
        EXPECT_EQ(ReadContents(archive), (Contents{{QStringLiteral("a.txt"), QByteArray("alpha")}}));
        archive.CloseArchive();
    }

    // The names are tried in this order, so 7zz is taken where both are installed.
    const QString seven = ZipTest::FindProgram({QStringLiteral("7zz"), QStringLiteral("7z")});
    ASSERT_FALSE(seven.isEmpty()) << "7-Zip comes with scripts/install-deps.sh";
    EXPECT_TRUE(ZipTest::RunProgram(seven, {QStringLiteral("t"), path + QStringLiteral(".001")}));

    // And theirs are read by us.
    const QString tree = Path(QStringLiteral("tree"));
    for (const auto& [name, data] : contents) {
        WriteFile(tree + QLatin1Char('/') + name, data);
    }
    const QString theirs = Path(QStringLiteral("theirs.zip"));
    // 7-Zip adds the number itself: from theirs.zip it makes theirs.zip.001 and so on. It runs
    // inside the tree to get relative names.
    ASSERT_TRUE(ZipTest::RunProgram(
        seven,
        {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-v64k"), theirs, QStringLiteral(".")},
        tree));
    ASSERT_TRUE(QFile::exists(theirs + QStringLiteral(".003")));
    Contents read =
        ReadContents(theirs + QStringLiteral(".001"), ZipOpenMode::ReadOnly | ZipOpenMode::BinarySplit);
    // 7-Zip lists the folder as an entry of its own.
    read.erase(QStringLiteral("sub/"));
    EXPECT_EQ(read, contents);
}

// Each case must fail while the archive is being opened, leave it closed and leave no file behind.
TEST_F(ZipVolumeTest, VolumeErrors)
{
    const QString path = Path(QStringLiteral("err.zip"));
    VolumeCallback yes([](VolumeCallback&, quint64) { return true; });
    VolumeCallback no([](VolumeCallback&, quint64) { return false; });
    struct Case
    {
        const char* what;
        int mode;
        quint64 volumeSize;
        CZipVolumeChangeCallback* split;
        CZipVolumeChangeCallback* span;
        int code;
    };
    // The rows go one condition further at a time: the spanned set with a callback gets past
    // NoCallback and then fails on the drive, and the split set with a size gets as far as asking
    // the callback, whose no ends it. The drive case relies on the temporary folder being on a
    // fixed drive.
    const Case cases[] = {
        {"a split set without a volume size", ZipOpenMode::Split, 0, nullptr, nullptr,
         CZipException::NoVolumeSize},
        {"a binary set without a volume size", ZipOpenMode::BinarySplit, 0, nullptr, nullptr,
         CZipException::NoVolumeSize},
        {"a spanned set without a callback", ZipOpenMode::Span, 0, nullptr, nullptr,
         CZipException::NoCallback},
        {"a spanned set on a fixed drive", ZipOpenMode::Span, 0, nullptr, &yes, CZipException::NonRemovable},
        {"a callback that says no", ZipOpenMode::Split, 1000, &no, nullptr, CZipException::AbortedDiskChange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CZipArchive archive;
        archive.SetSplitCallback(c.split);
        archive.SetSpanCallback(c.span);
        EXPECT_EQ(
            ZipTest::CodeOf([&] { archive.OpenArchive(path, ZipOpenMode::Create | c.mode, c.volumeSize); }),
            c.code);
        EXPECT_TRUE(archive.IsClosed());
    }
    // Checked after the loop, so it covers the five cases together.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList());

    // Reading a set none of whose parts exist.
    CZipArchive archive;
    // With no part to be found the error is BadZipFile, unlike a volume missing from a set that
    // did open, which gives FileNotFound.
    EXPECT_EQ(ZipTest::CodeOf([&] {
                  archive.OpenArchive(Path(QStringLiteral("none.zip.001")),
                                      ZipOpenMode::ReadOnly | ZipOpenMode::BinarySplit);
              }),
              CZipException::BadZipFile);
}

// The first two questions concern volume 1. The first answer, taken.z01, already exists, so the
// callback is asked again with FileExists and gives vol1.bin, which becomes the real first volume.
TEST_F(ZipVolumeTest, ACallbackNamesTheVolumesAndIsAskedAgainForAFileInTheWay)
{
    const QString path = Path(QStringLiteral("cb.zip"));
    WriteFile(Path(QStringLiteral("taken.z01")), QByteArray("in the way"));
    // Counts the names handed out, not the volumes: the refused taken.z01 does not use up a
    // number.
    int volume = 0;
    VolumeCallback callback([&](VolumeCallback& self, quint64 needed) {
        // All bits set in the size marks the question for the last volume's name. It has to be
        // tested first, since the branches below would give that volume a vol name.
        if (needed == ~quint64(0)) {
            self.SetPath(Path(QStringLiteral("last.zip")));
        } else if (self.GetReason() == CZipVolumeChangeCallback::NeedForWrite &&
                   self.GetVolumeNumber() == 1) {
            self.SetPath(Path(QStringLiteral("taken.z01")));
        } else {
            self.SetPath(Path(QStringLiteral("vol%1.bin").arg(++volume)));
        }
        return true;
    });
    CZipArchive archive;
    archive.SetSplitCallback(&callback);
    ASSERT_TRUE(archive.OpenArchive(path, ZipOpenMode::Create | ZipOpenMode::Split, 65536));
    ASSERT_TRUE(AddBytes(archive, QStringLiteral("noise"), ZipTest::RandomBytes(100000, 3)));
    EXPECT_EQ(archive.CloseArchive(), Path(QStringLiteral("last.zip")));
    // Volume 1: asked, the file was in the way, asked again.
    ASSERT_GE(callback.reasons.size(), 3u);
    EXPECT_EQ(callback.reasons[0], CZipVolumeChangeCallback::NeedForWrite);
    EXPECT_EQ(callback.reasons[1], CZipVolumeChangeCallback::FileExists);
    // The file in the way keeps its bytes: with a callback an existing file is asked about and not
    // replaced.
    EXPECT_EQ(ZipTest::ReadFile(Path(QStringLiteral("taken.z01"))), QByteArray("in the way"));
    EXPECT_EQ(ZipTest::ReadU32(ZipTest::ReadFile(Path(QStringLiteral("vol1.bin"))), 0), 0x08074B50u);
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("last.zip"))));
}

// With volumes of 10 bytes, the 4-byte signature and 5 bytes leave room for 1. The 25 bytes must
// not be divided, so they move to z02 and exceed its size there. That volume is then full, and the
// last 5 bytes go to the next one.
TEST_F(ZipVolumeTest, ABlockMarkedWholeFillsAnEmptyVolumeOfItsOwn)
{
    CZipStorage storage;
    const QString path = Path(QStringLiteral("whole.zip"));
    storage.Open(path, ZipOpenMode::Create | ZipOpenMode::Split, 10);
    const QByteArray small("12345");
    const QByteArray large(25, 'L');
    // The third argument marks a block that must stay in one piece.
    storage.Write(small.constData(), quint32(small.size()), true);
    storage.Write(large.constData(), quint32(large.size()), true);
    storage.Write(small.constData(), quint32(small.size()), false);
    storage.Close(true, false);
    // The first 4 bytes are the split signature, which the caller did not write.
    EXPECT_EQ(ZipTest::ReadFile(Path(QStringLiteral("whole.z01"))).mid(4), small);
    EXPECT_EQ(ZipTest::ReadFile(Path(QStringLiteral("whole.z02"))), large);
    EXPECT_EQ(ZipTest::ReadFile(path), small);
}

// The number is set close to the limit, as reaching it by writing would take about four billion
// volumes. A volume of 8 bytes is filled by one block, so each further block asks for the next
// number.
TEST_F(ZipVolumeTest, VolumeNumbersEndAtFFFFFFFD)
{
    NumberedStorage storage;
    storage.Open(Path(QStringLiteral("many.zip")), ZipOpenMode::Create | ZipOpenMode::Split, 8);
    storage.SetCurrentVolumeNumber(0xFFFFFFFC);
    const QByteArray block(8, 'x');
    // Volume 0xFFFFFFFC is full after the signature and this block.
    storage.Write(block.constData(), 4, true);
    storage.Write(block.constData(), 8, true); // to 0xFFFFFFFD
    EXPECT_EQ(storage.GetCurrentVolume(), 0xFFFFFFFDu);
    // Volume 0xFFFFFFFD is full, and moving on would need 0xFFFFFFFE, which is refused.
    EXPECT_EQ(ZipTest::CodeOf([&] { storage.Write(block.constData(), 8, true); }),
              CZipException::TooManyVolumes);
    storage.Close(false, false);
}

// The sample is about 60000 bytes even before compression, far below the 1 MiB volume, so the set
// stays on one volume in both modes. Closing then takes out the split signature and the
// descriptors and writes CRC and sizes into the local headers.
TEST_F(ZipVolumeTest, ASetWhoseDataStayOnTheFirstVolumeBecomesAPlainArchive)
{
    const QString unzip = ZipTest::FindProgram({QStringLiteral("unzip")});
    ASSERT_FALSE(unzip.isEmpty()) << "unzip comes with scripts/install-deps.sh";
    Contents contents = SampleContents(3000);
    for (const int mode : {ZipOpenMode::Split, ZipOpenMode::BinarySplit}) {
        SCOPED_TRACE(mode);
        // The mode is part of the name so that the second round does not meet the files of the
        // first.
        const QString path = Path(QStringLiteral("plain%1.zip").arg(mode));
        CZipArchive archive;
        ASSERT_TRUE(archive.OpenArchive(path, ZipOpenMode::Create | mode, 1 << 20));
        for (const auto& [name, data] : contents)
            ASSERT_TRUE(AddBytes(archive, name, data));
        // An AES entry keeps no descriptor either.
        archive.SetPassword(QStringLiteral("secret"));
        // Set after the sample entries have been added, so these stay unencrypted and unzip can
        // test them below.
        archive.SetEncryptionMethod(ZipEncryption::Aes256);
        ASSERT_TRUE(AddBytes(archive, QStringLiteral("locked.txt"), QByteArray("locked text").repeated(50)));
        const QString closed = archive.CloseArchive();
        // A split set gets the plain name it was opened with, a binary one keeps its part number.
        const QString file = mode == ZipOpenMode::Split ? path : path + QStringLiteral(".001");
        EXPECT_EQ(closed, file);
        EXPECT_FALSE(QFile::exists(Path(QStringLiteral("plain%1.z01").arg(mode))));

        const QByteArray bytes = ZipTest::ReadFile(file);
        // The file starts with a local header, so the split signature is gone and the first entry
        // lies at offset 0.
        EXPECT_EQ(ZipTest::ReadU32(bytes, 0), 0x04034B50u);
        CZipArchive plain;
        ASSERT_TRUE(plain.OpenArchive(file, ZipOpenMode::ReadOnly));
        EXPECT_FALSE(plain.GetStorage().IsSegmented());
        for (ZipIndex i = 0; i < plain.GetEntryCount(); ++i) {
            const CZipFileHeader* header = plain.GetEntryHeader(i);
            SCOPED_TRACE(header->GetFileName().toStdString());
            EXPECT_FALSE(header->IsDataDescriptor());
            // The offsets of the directory must point at the moved headers; the field checks that
            // follow would read other bytes if they did not.
            const int at = int(header->GetOffset());
            // Bit 3 of the flags, at byte 6 of the local header, announces a data descriptor. The
            // CRC is at 14, the compressed size at 18 and the uncompressed size at 22.
            EXPECT_EQ(ZipTest::ReadU16(bytes, at + 6) & 0x8, 0);
            // An entry whose CRC is ignored has 0 in its local header.
            EXPECT_EQ(ZipTest::ReadU32(bytes, at + 14), header->IsCrcIgnored() ? 0u : header->GetCrc32());
            EXPECT_EQ(ZipTest::ReadU32(bytes, at + 18), quint32(header->GetCompressedSize()));
            EXPECT_EQ(ZipTest::ReadU32(bytes, at + 22), quint32(header->GetUncompressedSize()));
        }
        plain.SetPassword(QStringLiteral("secret"));
        Contents expected = contents;
        expected[QStringLiteral("locked.txt")] = QByteArray("locked text").repeated(50);
        EXPECT_EQ(ReadContents(plain), expected);
        plain.CloseArchive();
        // unzip has no AES: it tests the others.
        EXPECT_TRUE(ZipTest::RunProgram(
            unzip, {QStringLiteral("-tqq"), file, QStringLiteral("-x"), QStringLiteral("locked.txt")}));
    }
    // Without entries nothing left the write buffer: the conversion runs
    // there and leaves the empty archive's end record alone.
    const QString empty = Path(QStringLiteral("empty.zip"));
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchive(empty, ZipOpenMode::Create | ZipOpenMode::Split, 1000));
    EXPECT_EQ(archive.CloseArchive(), empty);
    const QByteArray bytes = ZipTest::ReadFile(empty);
    // An end record without a comment is 22 bytes, so the file holds nothing else, not even the
    // split signature.
    ASSERT_EQ(bytes.size(), 22);
    EXPECT_EQ(ZipTest::ReadU32(bytes, 0), 0x06054B50u);
}

// The conversion over the bytes of a first volume, one entry with a
// descriptor of 64-bit sizes, which keeps the descriptor without its
// signature.
TEST_F(ZipVolumeTest, TheConversionKeepsA64BitDescriptorWithoutItsSignature)
{
    CZipStorage storage;
    CZipCentralDir directory(storage);
    const QString path = Path(QStringLiteral("bytes.zip"));
    storage.Open(path, ZipOpenMode::Create | ZipOpenMode::Split, 1 << 20);
    directory.Init();
    const QByteArray data("plain bytes");
    // Writes an entry in the order the format asks for: local header, data, then the descriptor,
    // whose CRC and sizes must be set on the header beforehand. The entry is released at the end
    // so that the next can be added. The returned header belongs to the directory.
    const auto add = [&](const QString& name, quint64 declaredSize) {
        CZipFileHeader source;
        source.SetFileName(name);
        source.SetMethod(ZipMethod::Stored);
        CZipFileHeader* header = directory.AddNewEntry(source, kZipNoEntry, 0);
        header->WriteLocal(storage);
        storage.Write(data.constData(), quint32(data.size()), false);
        header->SetCrc32(ZipTest::Crc32(data));
        header->SetCompressedSize(declaredSize);
        header->SetUncompressedSize(declaredSize);
        header->WriteDataDescriptor(storage);
        directory.ClearOpenedEntry();
        return header;
    };
    CZipFileHeader* first = add(QStringLiteral("a.txt"), quint64(data.size()));
    // 0x100000000 is the first size that does not fit 32 bits, so the descriptor takes its 64-bit
    // form: 4 + 4 + 8 + 8 = 24 bytes. Just 11 bytes of data are really written, so the declared
    // size says nothing about where the descriptor lies.
    CZipFileHeader* wide = add(QStringLiteral("wide.bin"), 0x100000000ULL);
    CZipFileHeader* last = add(QStringLiteral("z.txt"), quint64(data.size()));
    // The file is read back through another handle next, so the buffered bytes have to be on disk
    // first.
    storage.Flush();
    QByteArray bytes = ZipTest::ReadFile(Path(QStringLiteral("bytes.z01")));
    // Kept because the conversion changes the offsets in the headers themselves.
    const quint64 wideBefore = wide->GetOffset();

    // Works in place on the copy in memory and returns the new length; the array keeps its old
    // size. Here 201 bytes become 161, and what follows is left over, hence the cut in the next
    // step.
    const quint64 length = directory.RemoveDataDescriptors(bytes.data(), quint64(bytes.size()));
    const QByteArray after = bytes.left(int(length));
    // 4 bytes of signature, a 16-byte descriptor, 4 bytes of the wide one's
    // signature and the last one's 16 bytes go.
    EXPECT_EQ(quint64(bytes.size()) - length, 4u + 16u + 4u + 16u);
    EXPECT_EQ(first->GetOffset(), 0u);
    EXPECT_FALSE(first->IsDataDescriptor());
    EXPECT_EQ(ZipTest::ReadU32(after, 18), quint32(data.size()));
    // Before it went the split signature and the first entry's descriptor: 66 - 4 - 16 = 46, which
    // is the first entry's 30 + 5 + 11 bytes.
    EXPECT_EQ(wide->GetOffset(), wideBefore - 4 - 16);
    EXPECT_TRUE(wide->IsDataDescriptor());
    // The data follow the 30 fixed bytes of the local header and the 8 letters of wide.bin, so
    // they start at 46 + 38 = 84.
    const int wideData = int(wide->GetOffset()) + 30 + 8;
    EXPECT_EQ(after.mid(wideData, data.size()), data);
    // CRC, then the two 64-bit sizes, straight after the data.
    EXPECT_EQ(ZipTest::ReadU32(after, wideData + data.size()), ZipTest::Crc32(data));
    EXPECT_EQ(ZipTest::ReadU64(after, wideData + data.size() + 4), 0x100000000ULL);
    EXPECT_EQ(ZipTest::ReadU64(after, wideData + data.size() + 12), 0x100000000ULL);
    // The descriptor without its signature is 4 + 8 + 8 = 20 bytes, so the last header starts at
    // 84 + 11 + 20 = 115.
    EXPECT_EQ(last->GetOffset(), quint64(wideData + data.size() + 20));
    EXPECT_EQ(ZipTest::ReadU32(after, int(last->GetOffset())), 0x04034B50u);
    EXPECT_EQ(after.mid(int(last->GetOffset()) + 30 + 5), data);
    storage.Close(false, false);
}

// First a stop during an add, which must come out as AbortedAction, then the limits of removing
// the last entry of a set.
TEST_F(ZipVolumeTest, StopsWhileWritingASplitSetRaise206)
{
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchive(Path(QStringLiteral("stop.zip")),
                                    ZipOpenMode::Create | ZipOpenMode::Split, 65536));
    // The very first progress call asks for the stop.
    StopAfter stop(1);
    archive.SetCallback(&stop, CZipProgressCallback::Add);
    CZipMemFile source;
    const QByteArray data = ZipTest::RandomBytes(300000, 5);
    source.Write(data.constData(), quint32(data.size()));
    CZipAddRequest request;
    request.sourceFile = &source;
    request.entryName = QStringLiteral("big");
    EXPECT_EQ(ZipTest::CodeOf([&] { archive.AddEntry(request); }), CZipException::AbortedAction);
    archive.CloseArchive(CZipArchive::CloseAfterException);

    // The last entry is only removed from the volume being written.
    const QString path = Path(QStringLiteral("cut.zip"));
    // The spent callback would say stop at each further call, so it is taken off before the
    // archive object is used again.
    archive.SetCallback(nullptr, CZipProgressCallback::Add);
    ASSERT_TRUE(archive.OpenArchive(path, ZipOpenMode::Create | ZipOpenMode::Split, 65536));
    ASSERT_TRUE(AddBytes(archive, QStringLiteral("big"), data));
    // 300000 random bytes span several volumes, so the entry cannot be taken back. The refusal
    // does no harm: the set takes another entry and is closed as usual.
    EXPECT_FALSE(archive.RemoveLastEntry(true));
    ASSERT_TRUE(AddBytes(archive, QStringLiteral("small"), QByteArray("small")));
    // The small entry lies wholly on the current volume, so it can go, and the set then reads as
    // if it had not been added.
    EXPECT_TRUE(archive.RemoveLastEntry(true));
    EXPECT_EQ(archive.CloseArchive(), path);
    EXPECT_EQ(ReadContents(path), (Contents{{QStringLiteral("big"), data}}));
}

// An entry is first compressed to a temporary archive, in a file or in memory. If it got smaller,
// the compressed data are copied raw into the set; if not, it is added again from the source as
// stored. Volumes already written thus need not be taken back.
TEST_F(ZipVolumeTest, TheCompressionCheckOfASplitSetRunsThroughATemporaryArchive)
{
    const QByteArray text = QByteArray("compressible ").repeated(4000);
    const QByteArray noise = ZipTest::RandomBytes(20000, 11);
    const QString path = Path(QStringLiteral("check.zip"));
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchive(path, ZipOpenMode::Create | ZipOpenMode::Split, 65536));
    archive.SetTempPath(Path(QStringLiteral("temp")));
    // The folder is made after the path is set but before the first add, which is when a temporary
    // file is needed.
    QDir().mkpath(Path(QStringLiteral("temp")));
    // The limit of 1000 calls is not meant to be reached: these two callbacks are here to record
    // the paths they are started with.
    StopAfter copies(1000);
    archive.SetCallback(&copies, CZipProgressCallback::AddTmp);
    StopAfter stores(1000);
    archive.SetCallback(&stores, CZipProgressCallback::AddStore);
    const int check = CZipAddRequest::CheckCompression;
    const int inMemory = CZipAddRequest::CheckCompression | CZipAddRequest::CheckInMemory;
    ASSERT_TRUE(AddBytes(archive, QStringLiteral("file.txt"), text, check));
    ASSERT_TRUE(AddBytes(archive, QStringLiteral("memory.txt"), text, inMemory));
    ASSERT_TRUE(AddBytes(archive, QStringLiteral("noise.bin"), noise, inMemory));
    // The raw copies came from a temporary file, then from memory (no path).
    ASSERT_EQ(copies.initPaths.size(), 2u);
    EXPECT_TRUE(copies.initPaths[0].startsWith(Path(QStringLiteral("temp/"))));
    EXPECT_TRUE(copies.initPaths[1].isEmpty());
    EXPECT_EQ(archive.GetEntryHeader(0)->GetMethod(), ZipMethod::Deflate);
    // The noise was added again as stored, reported as such.
    EXPECT_EQ(archive.GetEntryHeader(2)->GetMethod(), ZipMethod::Stored);
    // Just the noise went through the second, stored add.
    EXPECT_EQ(stores.initPaths.size(), 1u);
    archive.CloseArchive();
    // The temporary file of the first entry has been deleted by the time the archive is closed.
    EXPECT_EQ(QDir(Path(QStringLiteral("temp"))).entryList(QDir::Files), QStringList());
    EXPECT_EQ(ReadContents(path), (Contents{{QStringLiteral("file.txt"), text},
                                            {QStringLiteral("memory.txt"), text},
                                            {QStringLiteral("noise.bin"), noise}}));
}

} // namespace
