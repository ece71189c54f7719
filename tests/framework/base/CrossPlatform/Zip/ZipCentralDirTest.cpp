// The central directory: finding and reading the end records, the headers
// and their order, lookups, writing with and without Zip64 records, and the
// damaged directories it must refuse.
#include "Zip/CZipCentralDir.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipMemFile.h"
#include "Zip/CZipProgressCallback.h"
#include "Zip/CZipStorage.h"

#include "ZipTestSupport.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using ZipTest::ReadU16;
using ZipTest::ReadU32;

// A directory read from bytes in memory.
class ReadDirectory
{
public:
    explicit ReadDirectory(const QByteArray& bytes) : directory(storage)
    {
        file.Write(bytes.constData(), quint32(bytes.size()));
        storage.Open(file, 3);
        directory.Init();
    }
    // The code of the exception reading raised, 0 when none.
    int Read()
    {
        try {
            directory.Read();
        } catch (const CZipException& e) {
            return e.GetCode();
        }
        return 0;
    }
    QStringList Names() const
    {
        QStringList names;
        for (ZipIndex i = 0; i < directory.GetCount(); ++i)
            names << directory.GetAt(i)->GetFileName();
        return names;
    }
    CZipMemFile file;
    CZipStorage storage;
    CZipCentralDir directory;
};

ZipTest::RawArchive ThreeEntries()
{
    ZipTest::RawArchive archive;
    for (const char* name : {"main.xml", "data/a.tmp", "data/b.tmp"}) {
        ZipTest::RawEntry entry;
        entry.name = name;
        entry.data = QByteArray(name) + QByteArray(" content");
        archive.entries.push_back(entry);
    }
    return archive;
}

TEST(ZipCentralDirTest, ReadsTheEntriesOfAnArchive)
{
    ReadDirectory read(ThreeEntries().Build());
    ASSERT_EQ(read.Read(), 0);
    EXPECT_EQ(read.Names(), (QStringList{"main.xml", "data/a.tmp", "data/b.tmp"}));
    EXPECT_TRUE(read.directory.IsDirectoryPresent());
    EXPECT_EQ(read.storage.GetLeadingOffset(), 0u);
    read.directory.OpenEntry(1);
    char data[18];
    read.storage.Read(data, 18, true);
    EXPECT_EQ(QByteArray(data, 18), QByteArray("data/a.tmp content"));
    read.directory.CloseEntry(false);
}

TEST(ZipCentralDirTest, TheLongestCommentIsFoundAndARecordFurtherOutIsNot)
{
    ZipTest::RawArchive archive = ThreeEntries();
    archive.comment = QByteArray(65535, 'c');
    ReadDirectory longest(archive.Build());
    ASSERT_EQ(longest.Read(), 0);
    EXPECT_EQ(longest.directory.GetComment().size(), 65535);
    EXPECT_EQ(longest.directory.GetCount(), 3u);

    // One more byte after the comment puts the record out of reach.
    ReadDirectory further(archive.Build() + QByteArray(1, 'x'));
    EXPECT_EQ(further.Read(), 221);
}

TEST(ZipCentralDirTest, SixtyFiveThousandFiveHundredThirtyFiveEntriesReadWithSixteenBitCounts)
{
    ZipTest::RawArchive archive;
    for (int i = 0; i < 65535; ++i) {
        ZipTest::RawEntry entry;
        entry.name = QByteArray::number(i);
        archive.entries.push_back(entry);
    }
    ReadDirectory read(archive.Build());
    ASSERT_EQ(read.Read(), 0);
    EXPECT_EQ(read.directory.GetCount(), 65535u);
    EXPECT_EQ(read.directory.GetInfo().zip64EndRecordDisk, 0xFFFFFFFFu);
    EXPECT_EQ(read.directory.FindEntry(QStringLiteral("65534"), false), 65534u);
}

QByteArray Zip64Records(quint64 entries, quint64 size, quint64 offset, quint64 recordOffset)
{
    QByteArray out;
    const auto put = [&out](auto value) {
        uchar bytes[sizeof(value)];
        qToLittleEndian(value, bytes);
        out.append(reinterpret_cast<const char*>(bytes), int(sizeof(value)));
    };
    put(quint32(0x06064B50));
    put(quint64(44));
    put(quint16(45));
    put(quint16(45));
    put(quint32(0));
    put(quint32(0));
    put(entries);
    put(entries);
    put(size);
    put(offset);
    put(quint32(0x07064B50));
    put(quint32(0));
    put(recordOffset);
    put(quint32(1));
    return out;
}

TEST(ZipCentralDirTest, SeventySixBytesBeforeTheEndRecordAreLookedAtForZip64Records)
{
    // The 16-bit count says 1; the Zip64 record, found only through the
    // 76-byte gap, says 3.
    ZipTest::RawArchive archive = ThreeEntries();
    const QByteArray plain = archive.Build();
    const quint32 size = ReadU32(plain, plain.size() - 10);
    const quint32 offset = ReadU32(plain, plain.size() - 6);
    archive.endEntries = 1;
    archive.beforeEndRecord = Zip64Records(3, size, offset, offset + size);
    ReadDirectory read(archive.Build());
    ASSERT_EQ(read.Read(), 0);
    EXPECT_EQ(read.directory.GetCount(), 3u);
    EXPECT_EQ(read.directory.GetInfo().zip64EndRecordDisk, 0u);

    // A locator pointing past the end, or at something else.
    archive.beforeEndRecord = Zip64Records(3, size, offset, 1u << 30);
    EXPECT_EQ(ReadDirectory(archive.Build()).Read(), 222);
    archive.beforeEndRecord = Zip64Records(3, size, offset, 0);
    EXPECT_EQ(ReadDirectory(archive.Build()).Read(), 222);
    // A huge count with a small directory is refused before anything is made.
    archive.beforeEndRecord = Zip64Records(~quint64(0) / 2, size, offset, offset + size);
    EXPECT_EQ(ReadDirectory(archive.Build()).Read(), 201);
    // A directory past its end record.
    archive.beforeEndRecord = Zip64Records(3, size, quint64(1) << 40, offset + size);
    EXPECT_EQ(ReadDirectory(archive.Build()).Read(), 201);
}

TEST(ZipCentralDirTest, BytesBeforeTheArchiveBecomeItsLeadingOffset)
{
    ZipTest::RawArchive archive = ThreeEntries();
    archive.prefix = QByteArray(1000, '\x7f');
    ReadDirectory read(archive.Build());
    ASSERT_EQ(read.Read(), 0);
    EXPECT_EQ(read.storage.GetLeadingOffset(), 1000u);
    read.directory.OpenEntry(0);
    char data[8];
    read.storage.Read(data, 8, true);
    EXPECT_EQ(QByteArray(data, 8), QByteArray("main.xml"));
}

TEST(ZipCentralDirTest, EntriesAreIndexedByTheirDataPosition)
{
    ZipTest::RawArchive archive = ThreeEntries();
    archive.centralOrder = {2, 0, 1};
    ReadDirectory read(archive.Build());
    ASSERT_EQ(read.Read(), 0);
    EXPECT_EQ(read.Names(), (QStringList{"main.xml", "data/a.tmp", "data/b.tmp"}));
    EXPECT_LT(read.directory.GetAt(0)->GetOffset(), read.directory.GetAt(1)->GetOffset());
}

TEST(ZipCentralDirTest, LookupsIgnoreCaseUnlessAskedNotTo)
{
    ReadDirectory read(ThreeEntries().Build());
    ASSERT_EQ(read.Read(), 0);
    EXPECT_EQ(read.directory.FindEntry(QStringLiteral("MAIN.XML"), false), 0u);
    EXPECT_EQ(read.directory.FindEntry(QStringLiteral("Data\\B.tmp"), false), 2u);
    EXPECT_EQ(read.directory.FindEntry(QStringLiteral("MAIN.XML"), true), kZipNoEntry);
    EXPECT_EQ(read.directory.FindEntry(QStringLiteral("main.xml"), true), 0u);
    // A scan serves the other case setting without sorting again.
    EXPECT_EQ(read.directory.FindEntry(QStringLiteral("DATA/A.TMP"), false, true), 1u);
    EXPECT_TRUE(read.directory.GetInfo().caseSensitive);
    EXPECT_EQ(read.directory.FindEntry(QStringLiteral("missing"), false), kZipNoEntry);
}

// A directory written into memory through the layer's own writer.
class WrittenDirectory
{
public:
    WrittenDirectory() : directory(storage)
    {
        storage.Open(file, 4);
        directory.Init();
    }
    CZipMemFile file;
    CZipStorage storage;
    CZipCentralDir directory;
};

bool EndsWithZip64Records(const QByteArray& bytes)
{
    const int end = bytes.size() - 22;
    return end >= 20 && ReadU32(bytes, end - 20) == 0x07064B50u &&
           ReadU32(bytes, int(qFromLittleEndian<quint64>(reinterpret_cast<const uchar*>(bytes.constData()) +
                                                         end - 12))) == 0x06064B50u;
}

TEST(ZipCentralDirTest, ZipSixtyFourEndRecordsFromSixtyFiveThousandFiveHundredThirtyFiveEntries)
{
    for (const int count : {65534, 65535}) {
        std::vector<ZipTest::Entry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back({QString::number(i), QByteArray()});
        const QByteArray bytes = ZipTest::MakeStoredArchive(entries);
        EXPECT_EQ(EndsWithZip64Records(bytes), count == 65535) << count;
        EXPECT_EQ(ReadU16(bytes, bytes.size() - 12), quint16(std::min(count, 0xFFFF)));
        ReadDirectory read(bytes);
        ASSERT_EQ(read.Read(), 0);
        EXPECT_EQ(read.directory.GetCount(), ZipIndex(count));
    }
}

class TallyingStoppingCallback : public CZipProgressCallback
{
public:
    bool Callback(quint64 processed) override
    {
        ++calls;
        total += processed;
        return calls < stopAt;
    }
    int stopAt = 1;
    int calls = 0;
    quint64 total = 0;
    bool ended = false;
    void CallbackEnd() override { ended = true; }
};

class CallbackOwner : public CZipCentralDir::Owner
{
public:
    CZipProgressCallback* GetProgressCallback(int type) override
    {
        return type == CZipProgressCallback::Save ? &callback : nullptr;
    }
    bool CanModifyEntries() const override { return true; }
    bool CommitsImmediately() const override { return false; }
    bool CommitChanges() override { return true; }
    void AutoFlush() override {}
    TallyingStoppingCallback callback;
};

TEST(ZipCentralDirTest, AStoppedDirectoryWriteLeavesTheFileEndingWhereTheDirectoryBegan)
{
    CallbackOwner owner;
    owner.callback.stopAt = 2;
    CZipMemFile file;
    CZipStorage storage;
    storage.Open(file, 4);
    CZipCentralDir directory(storage, &owner);
    directory.Init();
    std::vector<ZipTest::Entry> entries;
    for (int i = 0; i < 5; ++i)
        entries.push_back({QStringLiteral("e%1").arg(i), QByteArray(100, char('a' + i))});
    int code = 0;
    try {
        ZipTest::WriteStoredEntries(storage, directory, entries);
    } catch (const CZipException& e) {
        code = e.GetCode();
    }
    EXPECT_EQ(code, 207);
    EXPECT_EQ(owner.callback.calls, 2);
    EXPECT_TRUE(owner.callback.ended);
    EXPECT_FALSE(directory.IsDirectoryPresent());
    EXPECT_EQ(file.GetLength(), directory.GetInfo().directoryOffset);
    EXPECT_EQ(file.GetLength(),
              directory.GetAt(4)->GetOffset() + directory.GetAt(4)->GetLocalHeaderSize() + 100);

    // Left alone, the callback sees every header.
    owner.callback.stopAt = 100;
    owner.callback.calls = 0;
    owner.callback.total = 0;
    directory.Write();
    storage.Flush();
    EXPECT_EQ(owner.callback.total, 5u);
    EXPECT_TRUE(directory.IsDirectoryPresent());
    EXPECT_EQ(directory.GetSize(), file.GetLength() - directory.GetInfo().directoryOffset);
}

TEST(ZipCentralDirTest, AddingAfterADirectoryCutsItOffAndRemovingTheLastEntryCutsTheFile)
{
    WrittenDirectory written;
    ZipTest::WriteStoredEntries(written.storage, written.directory, {{"a", "aaaa"}, {"b", "bbbb"}});
    const quint64 directoryStart = written.directory.GetInfo().directoryOffset;
    ZipTest::WriteStoredEntries(written.storage, written.directory, {{"c", "cccc"}});
    written.storage.Flush();
    EXPECT_EQ(written.directory.GetAt(2)->GetOffset(), directoryStart);
    ReadDirectory read(QByteArray(written.file.GetData(), int(written.file.GetLength())));
    ASSERT_EQ(read.Read(), 0);
    EXPECT_EQ(read.Names(), (QStringList{"a", "b", "c"}));

    written.directory.RemoveLastEntry();
    EXPECT_EQ(written.directory.GetCount(), 2u);
    EXPECT_EQ(written.file.GetLength(), directoryStart);
    EXPECT_EQ(written.directory.FindEntry(QStringLiteral("c"), false), kZipNoEntry);
    EXPECT_EQ(written.directory.FindEntry(QStringLiteral("b"), false), 1u);
}

TEST(ZipCentralDirTest, DamagedDirectoriesAreRefused)
{
    const auto read = [](const ZipTest::RawArchive& archive) {
        return ReadDirectory(archive.Build()).Read();
    };
    ZipTest::RawArchive archive = ThreeEntries();
    {
        // Two entries at one offset.
        ZipTest::RawArchive copy = archive;
        copy.entries[2].offset = 0;
        EXPECT_EQ(read(copy), 201);
    }
    {
        // An extra record with fewer than 4 bytes left, or longer than its field.
        ZipTest::RawArchive copy = archive;
        copy.entries[1].centralExtra = QByteArray("\x01\x00\x05", 3);
        EXPECT_EQ(read(copy), 201);
        copy.entries[1].centralExtra = QByteArray("\x09\x99\x05\x00\x01\x02", 6);
        EXPECT_EQ(read(copy), 201);
    }
    {
        // A count the directory cannot hold, and a size the count cannot fill.
        ZipTest::RawArchive copy = archive;
        copy.endEntries = 4;
        EXPECT_EQ(read(copy), 201);
        copy.endEntries = 0;
        EXPECT_EQ(read(copy), 201);
    }
    {
        // A directory said to end past the end record.
        ZipTest::RawArchive copy = archive;
        const QByteArray bytes = archive.Build();
        copy.endDirectorySize = ReadU32(bytes, bytes.size() - 10) + 1;
        EXPECT_EQ(read(copy), 201);
        copy.endDirectorySize = -1;
        copy.endDirectoryOffset = 0xFFFFFF00;
        EXPECT_EQ(read(copy), 201);
    }
    {
        // A name running past the directory.
        QByteArray bytes = archive.Build();
        const int central = int(ReadU32(bytes, bytes.size() - 6));
        const int lastHeader = bytes.lastIndexOf("PK\x01\x02");
        bytes[lastHeader + 28] = char(200);
        EXPECT_GT(lastHeader, central);
        EXPECT_EQ(ReadDirectory(bytes).Read(), 201);
    }
    // Every cut of the file loses its end record or its directory.
    const QByteArray whole = archive.Build();
    for (int length = 0; length < whole.size(); ++length) {
        const int code = ReadDirectory(whole.left(length)).Read();
        EXPECT_TRUE(code == 221 || code == 201) << length << ": " << code;
    }
}

TEST(ZipCentralDirTest, ALocalHeaderThatDoesNotMatchIsRefusedWhenTheEntryOpens)
{
    ZipTest::RawArchive archive = ThreeEntries();
    QByteArray bytes = archive.Build();
    bytes[0] = 'X';
    ReadDirectory read(bytes);
    ASSERT_EQ(read.Read(), 0);
    try {
        read.directory.OpenEntry(0);
        FAIL() << "no exception";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.GetCode(), 201);
    }
    EXPECT_EQ(read.directory.GetOpenedEntry(), nullptr);
    // An entry said to lie past the end of the file.
    archive.entries[2].offset = 100000;
    ReadDirectory past(archive.Build());
    ASSERT_EQ(past.Read(), 0);
    EXPECT_THROW(past.directory.OpenEntry(2), CZipException);
}

} // namespace
