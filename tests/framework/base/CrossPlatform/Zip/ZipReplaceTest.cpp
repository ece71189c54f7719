// Replacing entries where they lie, moving the data after them, copying
// raw entries between archives, and the refusals that keep other entries'
// data safe.
#include "Zip/CZipAddRequest.h"
#include "Zip/CZipArchive.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipMemFile.h"
#include "Zip/CZipProgressCallback.h"

#include "ZipTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <vector>

namespace {

// With the default index the entry is added; tests that pass an index replace the entry there. The
// bytes are wrapped in a memory file that dies with this call, so the archive has to be done with
// it when AddEntry returns.
bool AddOrReplaceBytes(CZipArchive& archive, const QString& name, const QByteArray& data, int level = -1,
                       ZipIndex replaceIndex = kZipNoEntry)
{
    CZipMemFile source;
    source.Write(data.constData(), quint32(data.size()));
    CZipAddRequest request;
    request.sourceFile = &source;
    request.entryName = name;
    request.level = level;
    request.replaceIndex = replaceIndex;
    return archive.AddEntry(request);
}

// Every entry's data, read by us, by name.
std::map<QString, QByteArray> EntryContents(const QString& path, const QString& password = QString())
{
    std::map<QString, QByteArray> contents;
    CZipArchive archive;
    // The helper returns a value, so it must use EXPECT: the ASSERT macros leave with a plain
    // return and compile only in void functions.
    EXPECT_TRUE(archive.OpenArchive(path, ZipOpenMode::ReadOnly));
    archive.SetPassword(password);
    for (ZipIndex i = 0; i < archive.GetEntryCount(); ++i) {
        EXPECT_TRUE(archive.OpenEntryForReading(i));
        QByteArray data;
        char buffer[1000];
        // A read of 0 bytes ends the entry. The small buffer means that larger entries come back
        // over several calls: Data(4), with 13000 bytes, takes at least 13.
        while (const quint32 got = archive.ReadEntry(buffer, sizeof buffer))
            data.append(buffer, int(got));
        EXPECT_EQ(archive.CloseEntryForReading(), 1);
        // Two entries of one name would fall together here, so a caller that cares about the count
        // checks the size of the map as well.
        contents[archive.GetEntryHeader(i)->GetFileName()] = data;
    }
    archive.CloseArchive();
    return contents;
}

// Each entry's stored bytes (local record and data), by name.
std::map<QString, QByteArray> RawRecords(const QString& path)
{
    std::map<QString, QByteArray> records;
    const QByteArray bytes = ZipTest::ReadFile(path);
    CZipArchive archive;
    EXPECT_TRUE(archive.OpenArchive(path, ZipOpenMode::ReadOnly));
    for (ZipIndex i = 0; i < archive.GetEntryCount(); ++i) {
        const CZipFileHeader* header = archive.GetEntryHeader(i);
        const int at = int(header->GetOffset());
        // The local header has 30 fixed bytes, with the length of the name at 26 and of the extra
        // field at 28. Both are read from the file because the local extra field may differ from
        // the central one. A data descriptor after the data is not counted.
        const int size = 30 + ZipTest::ReadU16(bytes, at + 26) + ZipTest::ReadU16(bytes, at + 28) +
                         int(header->GetCompressedSize());
        records[header->GetFileName()] = bytes.mid(at, size);
    }
    archive.CloseArchive();
    return records;
}

class ZipReplaceTest : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    // Five entries of different sizes, deflated.
    QString MakeArchive(const QString& name, const QString& password = QString(), int method = 0)
    {
        const QString path = Path(name);
        CZipArchive archive;
        // Expectations here don't stop the helper, since it has to return a path; a failure still
        // fails the test that called it.
        EXPECT_TRUE(archive.OpenArchive(path, ZipOpenMode::Create));
        // Method and password are set before the first add, so that they hold for all five
        // entries.
        archive.SetEncryptionMethod(method);
        archive.SetPassword(password);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(AddOrReplaceBytes(archive, QStringLiteral("e%1").arg(i), Data(i)));
        archive.CloseArchive();
        return path;
    }
    // The sizes run 1000, 4000, 7000, 10000 and 13000, each from its own seed. A test can
    // therefore build the expected bytes again from the index alone and needs no copy of them.
    static QByteArray Data(int i) { return ZipTest::RandomBytes(1000 + 3000 * i, quint32(i + 1)); }

    // unzip -t, or 7-Zip's test for AES entries (unzip has no AES).
    static void ExpectUnzipPasses(const QString& path, const QString& password = QString(), bool aes = false)
    {
        if (aes) {
            const QString seven = ZipTest::FindProgram({QStringLiteral("7zz"), QStringLiteral("7z")});
            // A failed ASSERT leaves only this helper; the calling test goes on with its next
            // line.
            ASSERT_FALSE(seven.isEmpty()) << "7-Zip is installed by scripts/install-deps.sh";
            // The password is joined to -p in one argument. With an empty password a bare -p
            // remains, which keeps 7-Zip from asking for one.
            EXPECT_TRUE(
                ZipTest::RunProgram(seven, {QStringLiteral("t"), QStringLiteral("-p") + password, path}));
            return;
        }
        const QString unzip = ZipTest::FindProgram({QStringLiteral("unzip")});
        ASSERT_FALSE(unzip.isEmpty()) << "unzip is installed by scripts/install-deps.sh";
        QStringList arguments{QStringLiteral("-tqq")};
        if (!password.isEmpty())
            arguments << QStringLiteral("-P") << password;
        EXPECT_TRUE(ZipTest::RunProgram(unzip, arguments << path));
    }

    QTemporaryDir m_dir;
};

TEST_F(ZipReplaceTest, AnInnerEntryIsReplacedWhereItLiesAndTheOthersStayByteForByte)
{
    // The password and method serve twice, for making the archive and for the replacement. A level
    // of -1 also selects compressible text instead of random bytes.
    struct Case
    {
        const char* what;
        ZipIndex index;
        int size;
        int level;
        const char* password;
        int method;
    };
    // The sizes in the descriptions compare plain data: entry 1 holds 4000 bytes, so 20000 is
    // larger, and entry 2 holds 7000, so 100 is smaller. Even at the same size the records may
    // differ in length, as the old entry was added with the default level and "new" is one byte
    // longer than "e0".
    const Case cases[] = {
        {"larger, stored", 1, 20000, 0, "", 0},
        {"smaller, stored", 2, 100, 0, "", 0},
        {"same size, stored", 0, 1000, 0, "", 0},
        {"larger, deflated through a temporary archive", 1, 30000, 6, "", 0},
        {"smaller, deflated", 3, 10, 9, "", 0},
        {"first entry, text", 0, 50000, -1, "", 0},
        {"traditionally encrypted", 2, 15000, -1, "pw", 0},
        {"AES encrypted, stored", 1, 500, 0, "pw", 3},
        {"the last entry", 4, 70, -1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString password = QString::fromLatin1(c.password);
        const QString path = MakeArchive(QStringLiteral("r.zip"), password, c.method);
        const auto before = RawRecords(path);
        const qint64 oldSize = QFileInfo(path).size();
        // The phrase has 27 characters. For 70 bytes, 70 / 27 + 1 gives 3 repeats or 81
        // characters, which left() cuts to 70. The random bytes use seed 99, which no original
        // entry has, so old data left in place would show.
        const QByteArray replacement =
            c.level == -1 ? QByteArray("text that compresses well. ").repeated(c.size / 27 + 1).left(c.size)
                          : ZipTest::RandomBytes(c.size, 99);
        {
            // The archive lives in its own block and is closed there, so the checks below read the
            // finished file from disk.
            CZipArchive archive;
            ASSERT_TRUE(archive.OpenArchive(path));
            archive.SetEncryptionMethod(c.method);
            archive.SetPassword(password);
            ASSERT_TRUE(AddOrReplaceBytes(archive, QStringLiteral("new"), replacement, c.level, c.index));
            // Still five: the entry took the place of the old one and was not appended.
            EXPECT_EQ(archive.GetEntryCount(), 5u);
            archive.CloseArchive();
        }
        ExpectUnzipPasses(path, password, c.method != 0);
        const auto contents = EntryContents(path, password);
        // The map is keyed by name, so five keys also prove that no name occurs twice.
        ASSERT_EQ(contents.size(), 5u);
        EXPECT_EQ(contents.at(QStringLiteral("new")), replacement);
        const auto after = RawRecords(path);
        const QString replaced = QStringLiteral("e%1").arg(c.index);
        // Records are looked up by name at their present offsets. When e1 grows, e2 to e4 lie
        // further on, yet their headers and data must be the same bytes as before.
        for (const auto& [name, record] : before) {
            if (name != replaced) {
                EXPECT_EQ(after.at(name), record) << name.toStdString();
            }
        }
        if (c.index != 4) {
            // The file grows or shrinks by the difference of the records
            // (the directory changes by the name's length).
            const qint64 difference =
                qint64(after.at(QStringLiteral("new")).size()) - qint64(before.at(replaced).size());
            // What is left after the change in the records is the directory's share, one byte for
            // "new" over "e1", and whatever RawRecords leaves out, such as a data descriptor. The
            // bound allows for these small differences without fixing which of them occur.
            const qint64 descriptor = ZipTest::ReadFile(path).size() - oldSize - difference;
            EXPECT_LE(std::abs(descriptor), 24);
        }
        // The next case makes its archive under the same path and should start without a file
        // there.
        QFile::remove(path);
    }
}

TEST_F(ZipReplaceTest, ArchivesWhoseEntriesDoNotTileTheFileAreNotTouched)
{
    const QByteArray data("overlapping");
    // Each record here takes 30 + 1 + 11 = 42 bytes. The data of "a" fill bytes 31 to 41, so the
    // offset 32 given to "c" below falls inside them, although a proper third record is written at
    // 84.
    ZipTest::RawArchive overlap;
    ZipTest::RawEntry first;
    first.name = "a";
    first.data = data;
    ZipTest::RawEntry second = first;
    second.name = "b";
    overlap.entries = {first, second, first};
    // The third central record points inside the first entry's data.
    overlap.entries[2].offset = 32;
    overlap.entries[2].name = "c";

    ZipTest::RawArchive gap;
    gap.entries = {first, second};
    // 9 bytes nobody owns between the entries: the second's data are
    // longer than its sizes say.
    gap.entries[0].compressedSize = data.size();
    gap.entries[0].data = data + QByteArray(9, 'x');
    gap.entries[0].crc = ZipTest::Crc32(data);
    gap.entries[0].uncompressedSize = data.size();

    for (const QByteArray& bytes : {overlap.Build(), gap.Build()}) {
        SCOPED_TRACE(bytes.size());
        CZipMemFile memory;
        memory.Write(bytes.constData(), quint32(bytes.size()));
        CZipArchive archive;
        // Opening must succeed: reading such archives is allowed, and only the replacement is
        // refused.
        int opened =
            ZipTest::CodeOf([&] { EXPECT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Normal)); });
        ASSERT_EQ(opened, 0);
        // Both indexes must be refused. In the archive with the gap, entry 1 has nothing but the
        // directory behind it, so looking only at what follows the replaced entry would not be
        // enough.
        for (const ZipIndex index : {ZipIndex(0), ZipIndex(1)}) {
            SCOPED_TRACE(int(index));
            EXPECT_EQ(ZipTest::CodeOf([&] {
                          AddOrReplaceBytes(archive, QStringLiteral("n"), QByteArray("new"), 0, index);
                      }),
                      CZipException::BadZipFile);
        }
        archive.CloseArchive(CZipArchive::CloseAfterException);
        // The whole file is compared after two refused attempts and the close, so a refusal that
        // came after the first write would fail here.
        EXPECT_EQ(QByteArray(memory.GetData(), int(memory.GetLength())), bytes);
    }
}

struct StoppingCallback : CZipProgressCallback
{
    int calls = 0;
    int stopAt = 1;
    // The call is counted before it is compared. With stopAt 1 the first call gives 1 < 1 and
    // stops at once; with 3, two calls pass and the third stops.
    bool Callback(quint64) override { return ++calls < stopAt; }
};

TEST_F(ZipReplaceTest, MovesRefuseBadOffsetsAndStopWhenAsked)
{
    const QString path = MakeArchive(QStringLiteral("m.zip"));
    const QByteArray original = ZipTest::ReadFile(path);
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchive(path));
    // This is 2^63, the first value that no longer fits a signed 64-bit file position.
    const quint64 huge = quint64(std::numeric_limits<qint64>::max()) + 1;
    struct Case
    {
        quint64 start, end, amount;
        bool up;
    };
    // In turn: a start too large, an end too large, an amount too large, a move down by 11 from 10
    // that would land at -1, and a range whose end lies before its start.
    for (const Case c : {Case{huge, huge + 10, 1, true}, Case{0, huge, 1, false}, Case{10, 20, huge, true},
                         Case{10, 20, 11, false}, Case{20, 10, 1, true}}) {
        EXPECT_EQ(ZipTest::CodeOf([&] { archive.MoveData(c.start, c.end, c.amount, nullptr, c.up, false); }),
                  CZipException::BadZipFile);
    }
    // Bytes past the end cannot be moved: the count does not add up.
    EXPECT_EQ(ZipTest::CodeOf(
                  [&] { archive.MoveData(0, quint64(original.size()) + 100, 1, nullptr, true, false); }),
              CZipException::InternalError);
    archive.CloseArchive(CZipArchive::CloseAfterException);

    // A stop asked while the data after a replaced entry move: 206.
    const QString second = MakeArchive(QStringLiteral("s.zip"));
    CZipArchive replacing;
    ASSERT_TRUE(replacing.OpenArchive(second));
    // The archive keeps working with a pointer to this local, which is destroyed before the
    // archive because it is declared later. The explicit close below comes while the callback
    // still exists.
    StoppingCallback callback;
    callback.SetStep(1);
    replacing.SetCallback(&callback, CZipProgressCallback::ReplaceMove);
    replacing.SetAutoFlush(false);
    EXPECT_EQ(ZipTest::CodeOf([&] {
                  // Entry 0 held 1000 bytes and gets 9000 stored ones, so the four entries after
                  // it must move up and the callback for moves is certain to be asked.
                  AddOrReplaceBytes(replacing, QStringLiteral("n"), ZipTest::RandomBytes(9000, 3), 0, 0);
              }),
              CZipException::AbortedAction);
    // Exactly one call: once told to stop, the move must not ask again.
    EXPECT_EQ(callback.calls, 1);
    replacing.CloseArchive(CZipArchive::CloseAfterException);
}

TEST_F(ZipReplaceTest, RawCopiesKeepTheDataAndEncryptWhenTheTargetHasAPassword)
{
    const QByteArray text = QByteArray("copied as it is stored. ").repeated(300);
    CZipMemFile sourceFile;
    CZipArchive source;
    ASSERT_TRUE(source.OpenArchiveFile(sourceFile, ZipOpenMode::Create));
    ASSERT_TRUE(AddOrReplaceBytes(source, QStringLiteral("deflated.txt"), text));
    // The CRC and size are noted once, as the same open source entry is copied into all four
    // targets.
    const quint32 crc = source.GetEntryHeader(0)->GetCrc32();
    const quint64 compressed = source.GetEntryHeader(0)->GetCompressedSize();

    // 255 is this test's own mark for a target without a password; below it is turned into method
    // 0 with an empty password.
    for (const int method : {255, 0, 1, 3}) {
        SCOPED_TRACE(method);
        const QString path = Path(QStringLiteral("copy%1.zip").arg(method));
        const QString password = method == 255 ? QString() : QStringLiteral("secret");
        CZipArchive target;
        ASSERT_TRUE(target.OpenArchive(path, ZipOpenMode::Create));
        // This entry goes in before the password is set, so the copy doesn't start at offset 0 and
        // the target mixes a plain entry with an encrypted one.
        ASSERT_TRUE(AddOrReplaceBytes(target, QStringLiteral("first"), QByteArray("before the copy")));
        target.SetEncryptionMethod(method == 255 ? 0 : method);
        target.SetPassword(password);
        ASSERT_TRUE(target.CopyEntryFrom(source));
        const CZipFileHeader* copy = target.GetEntryHeader(1);
        // The CRC is taken over the plain data, so encrypting the copy must not change it.
        EXPECT_EQ(copy->GetCrc32(), crc);
        EXPECT_EQ(copy->IsEncrypted(), method != 255);
        // Traditional encryption puts a 12-byte header before the data. The AES methods add a
        // salt, a 2-byte password check and a 10-byte authentication code: 8 + 2 + 10 = 20 for
        // method 1 and 16 + 2 + 10 = 28 for method 3. An exact sum shows that the deflated bytes
        // were not compressed anew.
        const std::map<int, quint64> overhead{{255, 0}, {0, 12}, {1, 20}, {3, 28}};
        EXPECT_EQ(copy->GetCompressedSize(), compressed + overhead.at(method));
        target.CloseArchive();
        // The AES copies are checked by our own reader alone, in the next step.
        if (method == 255 || method == 0)
            ExpectUnzipPasses(path, password);
        EXPECT_EQ(EntryContents(path, password).at(QStringLiteral("deflated.txt")), text);
    }
    source.CloseArchive();
}

TEST_F(ZipReplaceTest, RenamedEntriesGetNewLocalHeadersAndTheDataBetweenThemMove)
{
    struct Case
    {
        const char* what;
        int commitMode;
        std::vector<std::pair<int, const char*>> renames;
    };
    // In the third case the names alone shift e1 and e2 by +17 and, after "c" gives back one byte,
    // e3 and e4 by +16. In the fourth, e2 and e3 go down by 1 while e4 goes up by 44 - 1 = 43, so
    // one commit has to move data both ways.
    const Case cases[] = {
        {"one longer, at once", 1, {{1, "a much longer name for the second entry"}}},
        {"one shorter, at once", 1, {{3, "d"}}},
        {"longer then shorter, at close", 0, {{0, "first entry, longer"}, {2, "c"}, {4, "last/entry/name"}}},
        {"shorter then longer, at close",
         0,
         {{1, "b"}, {3, "a name long enough to pass what the first gave"}}},
        {"same lengths, at close", 0, {{0, "f0"}, {4, "f4"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = MakeArchive(QStringLiteral("n.zip"));
        const auto before = EntryContents(path);
        {
            CZipArchive archive;
            ASSERT_TRUE(archive.OpenArchive(path));
            // The mode must be set before the first rename, because with 1 the change is carried
            // out inside SetFileName and with 0 it waits for the close.
            archive.SetCommitMode(c.commitMode);
            for (const auto& [index, name] : c.renames)
                ASSERT_TRUE(archive.GetEntryHeader(ZipIndex(index))->SetFileName(QString::fromLatin1(name)));
            archive.CloseArchive();
        }
        ExpectUnzipPasses(path);
        std::map<QString, QByteArray> expected;
        for (int i = 0; i < 5; ++i)
            expected[QStringLiteral("e%1").arg(i)] = Data(i);
        // The data stay tied to the index while the name changes, so the old key goes and the same
        // bytes are expected under the new one.
        for (const auto& [index, name] : c.renames) {
            expected.erase(QStringLiteral("e%1").arg(index));
            expected[QString::fromLatin1(name)] = Data(index);
        }
        EXPECT_EQ(EntryContents(path), expected);
        // Each local header carries the new name.
        const QByteArray bytes = ZipTest::ReadFile(path);
        CZipArchive reader;
        ASSERT_TRUE(reader.OpenArchive(path, ZipOpenMode::ReadOnly));
        for (ZipIndex i = 0; i < reader.GetEntryCount(); ++i) {
            // The offset comes from the directory and the name from the bytes found there, so this
            // also fails when a moved entry's offset was not updated.
            const int at = int(reader.GetEntryHeader(i)->GetOffset());
            EXPECT_EQ(bytes.mid(at + 30, ZipTest::ReadU16(bytes, at + 26)),
                      reader.GetEntryHeader(i)->GetFileName().toUtf8());
        }
        reader.CloseArchive();
        QFile::remove(path);
    }
}

TEST_F(ZipReplaceTest, AStopAskedWhileCommittingRaises206)
{
    const QString path = MakeArchive(QStringLiteral("stop.zip"));
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchive(path));
    StoppingCallback callback;
    archive.SetCallback(&callback, CZipProgressCallback::RenameImmediate);
    // No commit mode is set here, and the rename itself must raise the exception. The new name is
    // longer than "e0", so the data behind it would have to move.
    EXPECT_EQ(ZipTest::CodeOf(
                  [&] { archive.GetEntryHeader(0)->SetFileName(QStringLiteral("a longer first name")); }),
              CZipException::AbortedAction);
    EXPECT_EQ(callback.calls, 1);
    archive.CloseArchive(CZipArchive::CloseAfterException);
}

TEST_F(ZipReplaceTest, RenamingRefusesArchivesWhoseEntriesDoNotTile)
{
    ZipTest::RawArchive gap;
    ZipTest::RawEntry entry;
    entry.name = "a";
    entry.data = QByteArray("gap after") + QByteArray(7, 'x');
    // The sizes cover the 9 bytes of "gap after", so "a" ends at 30 + 1 + 9 = 40, while "b" starts
    // at 47 behind the 7 bytes of filler.
    entry.compressedSize = 9;
    entry.uncompressedSize = 9;
    entry.crc = ZipTest::Crc32(QByteArray("gap after"));
    ZipTest::RawEntry second;
    second.name = "b";
    second.data = "second";
    gap.entries = {entry, second};
    const QByteArray bytes = gap.Build();
    CZipMemFile memory;
    memory.Write(bytes.constData(), quint32(bytes.size()));
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenArchiveFile(memory, ZipOpenMode::Normal));
    EXPECT_EQ(ZipTest::CodeOf([&] { archive.GetEntryHeader(0)->SetFileName(QStringLiteral("longer name")); }),
              CZipException::BadZipFile);
    archive.CloseArchive(CZipArchive::CloseAfterException);
    // The refusal must come before anything is written, and the close must not write either.
    EXPECT_EQ(QByteArray(memory.GetData(), int(memory.GetLength())), bytes);
}

} // namespace
