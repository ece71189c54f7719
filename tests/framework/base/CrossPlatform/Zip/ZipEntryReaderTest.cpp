// Reading an archive's entries one at a time: the open entry's life, the
// checks made on closing, and the limits counted over every entry opened.
#include "Zip/CZipEntryReader.h"

#include "Zip/CZipArchive.h"
#include "Zip/CZipMemFile.h"
#include "ZipTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Drives CZipEntryReader over an archive held in memory. Open loads the bytes and opens m_archive
// on them; a test then opens an entry by index, reads it and closes it, and the archive allows one
// open entry at a time. The open entry belongs to the archive and not to the reader object, so
// several readers made on m_archive share it. TearDown closes an archive that a test leaves open.
class ZipEntryReaderTest : public ::testing::Test
{
protected:
    void Open(const QByteArray& bytes)
    {
        m_memory.Write(bytes.constData(), quint32(bytes.size()));
        ASSERT_TRUE(m_archive.OpenArchiveFile(m_memory, ZipOpenMode::Normal));
    }
    void TearDown() override
    {
        if (!m_archive.IsClosed())
            m_archive.CloseArchive(CZipArchive::CloseAfterException);
    }
    // Everything the open entry still delivers, in pieces of three bytes.
    QByteArray ReadRest()
    {
        QByteArray all;
        char piece[3];
        // A new reader is made for each piece and goes on where the last one stopped. The loop
        // ends at the first read that returns 0, so an entry with nothing left gives an empty
        // array.
        while (const quint32 got = CZipEntryReader(m_archive).ReadEntry(piece, sizeof piece))
            all.append(piece, int(got));
        return all;
    }

    CZipMemFile m_memory;
    CZipArchive m_archive;
};

TEST_F(ZipEntryReaderTest, OneEntryAtATimeIsOpenedReadAndClosedWithWhatWasLeft)
{
    Open(ZipTest::MakeStoredArchive(
        {{QStringLiteral("a.txt"), "first entry"}, {QStringLiteral("b.txt"), "second"}}));
    CZipEntryReader reader(m_archive);
    char byte = 0;

    // With no entry open, reading and closing both give 0. The archive holds two entries, so index
    // 2 is just past the end.
    EXPECT_EQ(reader.ReadEntry(&byte, 1), 0u);
    EXPECT_EQ(reader.CloseEntryForReading(false), 0);
    EXPECT_FALSE(reader.OpenEntryForReading(2));

    ASSERT_TRUE(reader.OpenEntryForReading(0));
    EXPECT_FALSE(reader.OpenEntryForReading(1));
    EXPECT_EQ(reader.ReadEntry(&byte, 1), 1u);
    EXPECT_EQ(byte, 'f');
    EXPECT_EQ(reader.ReadEntry(nullptr, 1), 0u);
    // One of the 11 bytes has been read, so closing gives -1 for the data left over. The entry is
    // closed all the same, which is why the next one can be opened.
    EXPECT_EQ(reader.CloseEntryForReading(false), -1);

    ASSERT_TRUE(reader.OpenEntryForReading(1));
    EXPECT_EQ(ReadRest(), QByteArray("second"));
    EXPECT_EQ(reader.CloseEntryForReading(false), 1);
    // An entry opened again starts from its first byte.
    ASSERT_TRUE(reader.OpenEntryForReading(0));
    EXPECT_EQ(ReadRest(), QByteArray("first entry"));
    EXPECT_EQ(reader.CloseEntryForReading(false), 1);
}

TEST_F(ZipEntryReaderTest, AWrongCrcRaisesOnClosingAndLeavesNoEntryOpen)
{
    ZipTest::RawArchive raw;
    ZipTest::RawEntry entry;
    entry.name = "bad.bin";
    entry.data = "stored data";
    // Flipping one bit makes the stored CRC differ from the real one whatever the data are.
    entry.crc = ZipTest::Crc32(entry.data) ^ 0x10;
    raw.entries.push_back(entry);
    Open(raw.Build());
    CZipEntryReader reader(m_archive);

    ASSERT_TRUE(reader.OpenEntryForReading(0));
    EXPECT_EQ(ReadRest(), QByteArray("stored data"));
    // All the data are delivered first; the mismatch shows only when the entry is closed after
    // reading to its end.
    EXPECT_EQ(ZipTest::CodeOf([&] { reader.CloseEntryForReading(false); }), 202);
    EXPECT_EQ(reader.CloseEntryForReading(false), 0);
    EXPECT_TRUE(reader.OpenEntryForReading(0));
    // Closing with true gives 1 here, although nothing was read and the stored CRC is still wrong.
    EXPECT_EQ(reader.CloseEntryForReading(true), 1);
}

TEST_F(ZipEntryReaderTest, TheTotalLimitCountsEveryEntryOpenedSinceTheArchiveWas)
{
    Open(ZipTest::MakeStoredArchive(
        {{QStringLiteral("a.txt"), "0123456789"}, {QStringLiteral("b.txt"), "01234"}}));
    CZipExtractLimits limits;
    limits.maxTotalSize = 24;
    m_archive.SetExtractLimits(limits);
    CZipEntryReader reader(m_archive);

    ASSERT_TRUE(reader.OpenEntryForReading(0));
    // Nothing was read, yet the entry's 10 bytes count towards the total: the limit goes by
    // entries opened, not by data delivered.
    EXPECT_EQ(reader.CloseEntryForReading(true), 1);
    ASSERT_TRUE(reader.OpenEntryForReading(1));
    EXPECT_EQ(reader.CloseEntryForReading(true), 1);
    // 15 bytes opened so far: the first entry's 10 more would pass 24.
    EXPECT_EQ(ZipTest::CodeOf([&] { reader.OpenEntryForReading(0); }), 201);
    // The refused opening added nothing, so this one makes 15 + 5 = 20, which is within 24.
    EXPECT_TRUE(reader.OpenEntryForReading(1));
    EXPECT_EQ(reader.CloseEntryForReading(true), 1);

    limits.maxEntrySize = 4;
    m_archive.SetExtractLimits(limits);
    EXPECT_EQ(ZipTest::CodeOf([&] { reader.OpenEntryForReading(1); }), 201);
}

TEST_F(ZipEntryReaderTest, ExtractionWritesTheEntryBelowTheFolderUnderItsOwnOrNewName)
{
    Open(ZipTest::MakeStoredArchive({{QStringLiteral("dir/a.txt"), "contents"}}));
    QTemporaryDir folder;
    CZipEntryReader reader(m_archive);

    EXPECT_TRUE(reader.ExtractEntry(0, folder.path(), true, QString(), 0, 4));
    // The new name replaces dir/a.txt as a whole, so the file lands directly in the folder.
    EXPECT_TRUE(reader.ExtractEntry(0, folder.path(), true, QStringLiteral("b.txt"), 0, 4));
    // A last argument of 0 gives false, as does index 1 in an archive of one entry.
    EXPECT_FALSE(reader.ExtractEntry(0, folder.path(), true, QString(), 0, 0));
    EXPECT_FALSE(reader.ExtractEntry(1, folder.path(), true, QString(), 0, 4));

    EXPECT_EQ(ZipTest::ReadFile(folder.path() + QStringLiteral("/dir/a.txt")), QByteArray("contents"));
    EXPECT_EQ(ZipTest::ReadFile(folder.path() + QStringLiteral("/b.txt")), QByteArray("contents"));
    // A new name is held to the same rule as a stored one and cannot climb out of the folder.
    EXPECT_EQ(
        ZipTest::CodeOf([&] { reader.ExtractEntry(0, folder.path(), true, QStringLiteral("../x"), 0, 4); }),
        201);
}

} // namespace
