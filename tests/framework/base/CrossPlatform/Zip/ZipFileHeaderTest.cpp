// Entry headers: field limits, Zip64 records, levels, attributes of each
// system, DOS times, Unicode records and the local header's updates.
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipMemFile.h"
#include "Zip/CZipStorage.h"

#include "ZipTestSupport.h"

#include <QtEndian>

#include <ctime>
#include <gtest/gtest.h>

namespace {

using ZipTest::ReadU16;
using ZipTest::ReadU32;
using ZipTest::ReadU64;

// A storage writing into memory, and what it wrote.
class MemoryStorage
{
public:
    // Mode 4 empties the file and writes from its start, so each instance begins with nothing
    // stored.
    MemoryStorage() { storage.Open(file, 4); }
    // The storage holds written bytes back in its own buffer until that is full, so the flush has
    // to come before the memory is read. The result is a deep copy and stays valid when more is
    // written.
    QByteArray Bytes()
    {
        storage.Flush();
        return QByteArray(file.GetData(), int(file.GetLength()));
    }
    // Declared before the storage, so it is constructed first and destroyed last. The storage
    // works on this object and must not outlive it.
    CZipMemFile file;
    CZipStorage storage;
};

// The extra records of a block as tag -> data.
QByteArray FindRecord(const QByteArray& extra, quint16 tag)
{
    // Walks the block record by record: a 16-bit tag, a 16-bit size, then the data, all little
    // endian. An absent record and one without data both give an empty array, so callers can't
    // tell them apart by the size.
    int at = 0;
    // Fewer than four bytes can't hold another tag and size, so the walk ends there instead of
    // reading past the block.
    while (at + 4 <= extra.size()) {
        const quint16 t = ReadU16(extra, at);
        const quint16 size = ReadU16(extra, at + 2);
        if (t == tag)
            return extra.mid(at + 4, size);
        // The size counts the data alone, so the step adds the four bytes of tag and size. A
        // record with 16 bytes of data moves the position by 20.
        at += 4 + size;
    }
    return QByteArray();
}

QByteArray CentralExtra(const QByteArray& header)
{
    // The fixed part of a central header is 46 bytes, with the name's length at 28 and the extra
    // block's at 30. The block follows the name: with a 7-byte name it starts at 53.
    return header.mid(46 + ReadU16(header, 28), ReadU16(header, 30));
}

TEST(ZipFileHeaderTest, NamesLongerThan65535BytesRaise211)
{
    MemoryStorage out;
    CZipFileHeader header;
    // The length field has 16 bits, so 65535 is the longest name it can state and 65536 would be
    // stored as 0.
    header.SetRawFileName(QByteArray(65536, 'n'));
    EXPECT_EQ(ZipTest::CodeOf([&] { header.WriteCentral(out.storage); }), 211);
    EXPECT_EQ(ZipTest::CodeOf([&] { header.WriteLocal(out.storage); }), 211);
    // Both calls must raise before they write anything, or the archive would keep a piece of a
    // header.
    EXPECT_TRUE(out.Bytes().isEmpty());

    header.SetRawFileName(QByteArray(65535, 'n'));
    // The return value counts the bytes written. The sum has no further term because this entry
    // has no extra field and no comment.
    EXPECT_EQ(header.WriteCentral(out.storage), 46u + 65535u);
    const QByteArray bytes = out.Bytes();
    CZipFileHeader read;
    quint64 consumed = 0;
    ASSERT_TRUE(
        read.ReadCentral(reinterpret_cast<const uchar*>(bytes.constData()), quint64(bytes.size()), consumed));
    EXPECT_EQ(consumed, quint64(bytes.size()));
    EXPECT_EQ(read.GetFileName().size(), 65535);
}

TEST(ZipFileHeaderTest, SizesFromFourGibibytesLessOneCarryAZip64Record)
{
    // The largest size that fits its 32-bit field, then the value that marks a size kept
    // elsewhere, then one that needs more than 32 bits.
    for (const quint64 size : {quint64(4294967294ULL), quint64(4294967295ULL), quint64(6000000000ULL)}) {
        MemoryStorage out;
        CZipFileHeader header;
        header.SetFileName(QStringLiteral("big.bin"));
        header.SetUncompressedSize(size);
        header.SetCompressedSize(size);
        header.SetOffset(7);
        header.WriteCentral(out.storage);
        const QByteArray bytes = out.Bytes();
        // 4294967295 would fit in 32 bits, but there it means "see the Zip64 record", so the limit
        // includes it.
        const bool zip64 = size >= 4294967295ULL;
        const QByteArray record = FindRecord(CentralExtra(bytes), 0x0001);
        EXPECT_EQ(ReadU32(bytes, 20), zip64 ? 0xFFFFFFFFu : quint32(size));
        // Two 8-byte values. The offset 7 fits its own field and takes no place in the record,
        // otherwise the size would be 24.
        EXPECT_EQ(record.size(), zip64 ? 16 : 0);
        // Offset 6 holds the version needed to extract, and 45 is the first that knows Zip64.
        // Comparing with the flag also checks that a smaller entry doesn't ask for 45.
        EXPECT_EQ(ReadU16(bytes, 6) >= 45, zip64);
        if (zip64) {
            // The order is fixed, uncompressed size first and compressed size second. Both are
            // equal here, so this test would not notice them swapped; the test of the local record
            // uses different values.
            EXPECT_EQ(ReadU64(record, 0), size);
            EXPECT_EQ(ReadU64(record, 8), size);
        }
        CZipFileHeader read;
        quint64 consumed = 0;
        ASSERT_TRUE(read.ReadCentral(reinterpret_cast<const uchar*>(bytes.constData()), quint64(bytes.size()),
                                     consumed));
        EXPECT_EQ(read.GetUncompressedSize(), size);
        EXPECT_EQ(read.GetCompressedSize(), size);
        EXPECT_EQ(read.GetOffset(), 7u);
        // The record is read, not kept.
        EXPECT_EQ(read.GetCentralExtraField().Find(0x0001), nullptr);
    }
}

TEST(ZipFileHeaderTest, AZip64RecordShortOfAValueItShouldHoldFailsTheRead)
{
    ZipTest::RawArchive archive;
    ZipTest::RawEntry entry;
    entry.name = "a";
    // The marker sends the reader to the Zip64 record for the real size, which takes eight bytes
    // there.
    entry.uncompressedSize = 0xFFFFFFFF;
    // Tag 1 and size 4 in little endian, then only four bytes of data. The record is well formed
    // but half as long as the value expected in it.
    entry.centralExtra = QByteArray("\x01\x00\x04\x00\x01\x02\x03\x04", 8);
    archive.entries.push_back(entry);
    const QByteArray bytes = archive.Build();
    // The end record is 22 bytes when no comment follows, and the central directory's offset is at
    // 16 within it, thus 6 bytes before the end of the archive.
    const int central = int(ZipTest::ReadU32(bytes, bytes.size() - 6));
    CZipFileHeader header;
    quint64 consumed = 0;
    EXPECT_FALSE(header.ReadCentral(reinterpret_cast<const uchar*>(bytes.constData()) + central,
                                    quint64(bytes.size() - central), consumed));
}

TEST(ZipFileHeaderTest, TheLevelComesFromTheFlagBits)
{
    const struct
    {
        quint16 method;
        quint16 flags;
        // Bits 1 and 2 of the flags hold the level for method 8: 2 reads as 9, 4 as 2, 6 as 1, and
        // none as -1, the default. Method 0 gives level 0 although its flags are 6, and method 12
        // gives the default.
        int level;
    } cases[] = {{8, 0, -1}, {8, 2, 9}, {8, 4, 2}, {8, 6, 1}, {0, 6, 0}, {12, 0, -1}};
    for (const auto& c : cases) {
        ZipTest::RawArchive archive;
        ZipTest::RawEntry entry;
        entry.name = "a";
        entry.method = c.method;
        entry.flags = c.flags;
        archive.entries.push_back(entry);
        const QByteArray bytes = archive.Build();
        const int central = int(ReadU32(bytes, bytes.size() - 6));
        CZipFileHeader header;
        quint64 consumed = 0;
        ASSERT_TRUE(header.ReadCentral(reinterpret_cast<const uchar*>(bytes.constData()) + central,
                                       quint64(bytes.size() - central), consumed));
        EXPECT_EQ(header.GetCompressionLevel(), c.level) << c.method << "/" << c.flags;
    }
    // And the other way: the level asked for sets the bits.
    for (const auto& c : {std::pair<int, quint16>{1, 6}, {2, 4}, {8, 2}, {9, 2}, {-1, 0}, {6, 0}}) {
        // Several levels share one pattern, so the way back is not exact: 8 sets the same bit as 9
        // and reads back as 9, while 6 sets none and reads back as -1.
        CZipFileHeader header;
        header.SetMethod(8);
        header.PrepareForWriting(c.first, false);
        EXPECT_EQ(header.GetFlags() & 6, c.second) << c.first;
    }
}

TEST(ZipFileHeaderTest, AttributesConvertBetweenTheHostAndEachSystem)
{
    const struct
    {
        int system;
        // For system 3 the upper 16 bits are a Unix mode, hence the octal values shifted by 16.
        // The other systems use the low bits.
        quint32 external;
        const char* name;
        // The expected bits follow from the mode: 0100444 has no write permission and adds 0x01
        // (read-only), 0100600 shuts out group and others and adds 0x02 (hidden), and 0100755
        // loses 0x20 because it is executable. System 5 has its attributes ignored, and only the
        // trailing slash of the name decides between 0x10 and 0x20.
        quint32 host;
    } reads[] = {
        {3, 0100644u << 16, "a", 0x20},
        {3, 040755u << 16, "d/", 0x10},
        {3, 0100444u << 16, "r", 0x21},
        {3, 0100600u << 16, "h", 0x22},
        {3, 0100755u << 16, "x", 0x00},
        {0, 0x27, "w", 0x27},
        {7, 0x37, "m", 0x11},
        {20, 0x21, "o", 0x01},
        {5, 0x1234, "z/", 0x10},
        {5, 0x1234, "z", 0x20},
        // A folder name of an empty entry counts as a folder on a known system.
        {0, 0x20, "f/", 0x30},
    };
    for (const auto& c : reads) {
        ZipTest::RawArchive archive;
        ZipTest::RawEntry entry;
        entry.name = c.name;
        // The high byte names the system and the low byte the version, so system 3 gives 0x0314.
        entry.versionMadeBy = quint16((c.system << 8) | 20);
        entry.externalAttributes = c.external;
        archive.entries.push_back(entry);
        const QByteArray bytes = archive.Build();
        const int central = int(ReadU32(bytes, bytes.size() - 6));
        CZipFileHeader header;
        quint64 consumed = 0;
        ASSERT_TRUE(header.ReadCentral(reinterpret_cast<const uchar*>(bytes.constData()) + central,
                                       quint64(bytes.size() - central), consumed));
        EXPECT_EQ(header.GetSystemAttributes(), c.host) << c.system << " " << c.name;
    }

    const struct
    {
        int system;
        quint32 host;
        // The upper half is a Unix mode for systems 0 and 7 as well: 0x81A4 is 0100644, 0x41ED is
        // 040755, 0x8124 is 0100444 and 0x8100 is 0100400. The low half depends on the system: 0
        // keeps the host bits, 3 keeps just the folder bit in these cases, and 7 reduces 0x23 to
        // 0x01.
        quint32 external;
    } writes[] = {{0, 0x20, 0x81A40020}, {0, 0x10, 0x41ED0010}, {0, 0x21, 0x81240021},
                  {3, 0x20, 0x81A40000}, {3, 0x10, 0x41ED0010}, {7, 0x23, 0x81000001}};
    for (const auto& c : writes) {
        CZipFileHeader header;
        header.SetSystem(c.system);
        ASSERT_TRUE(header.SetSystemAttributes(c.host));
        EXPECT_EQ(header.GetExternalAttributes(), c.external) << c.system << " " << c.host;
    }
    CZipFileHeader header;
    EXPECT_EQ(ZipTest::CodeOf([&] { header.SetSystem(1); }), 220);
    // Code 0 stands for a call that raised nothing. System 30 is accepted while 1 is refused, so
    // the check is not a simple upper limit.
    EXPECT_EQ(ZipTest::CodeOf([&] { header.SetSystem(30); }), 0);
}

TEST(ZipFileHeaderTest, DosDatesBeforeAndIn1980HaveYearZero)
{
    // Builds the expected times in the local zone, as DOS fields hold local time. The results thus
    // don't depend on the zone of the machine that runs the test.
    const auto localTime = [](int year, int month, int day, int hour, int minute, int second) {
        std::tm fields{};
        fields.tm_year = year - 1900;
        fields.tm_mon = month - 1;
        fields.tm_mday = day;
        fields.tm_hour = hour;
        fields.tm_min = minute;
        fields.tm_sec = second;
        // A negative value lets mktime find out whether daylight saving time applies on that date.
        // A fixed 0 would shift summer times by an hour.
        fields.tm_isdst = -1;
        return qint64(std::mktime(&fields));
    };
    CZipFileHeader header;
    header.SetModificationTime(localTime(1975, 6, 1, 12, 0, 0), false);
    // The upper seven bits count years from 1980. 1975 would be -5, which the field can't hold, so
    // the year is held at 0.
    EXPECT_EQ(header.GetDosDate() >> 9, 0);
    header.SetModificationTime(localTime(1980, 12, 31, 12, 0, 0), false);
    EXPECT_EQ(header.GetDosDate() >> 9, 0);
    header.SetModificationTime(localTime(2024, 3, 5, 10, 20, 31), false);
    // The date is packed as year * 512 + month * 32 + day, with the year 2024 - 1980 = 44.
    EXPECT_EQ(header.GetDosDate(), quint16(44 * 512 + 3 * 32 + 5));
    // The time is packed as hour * 2048 + minute * 32 + seconds / 2. The 31 seconds are stored as
    // 15 and come back as 30.
    EXPECT_EQ(header.GetDosTime(), quint16(10 * 2048 + 20 * 32 + 15));
    // Without the exact time the DOS fields give the time back (to 2 s).
    EXPECT_EQ(header.GetModificationTime(), localTime(2024, 3, 5, 10, 20, 30));
    // With true the header keeps the exact time as well, so the odd second survives.
    header.SetModificationTime(localTime(2024, 3, 5, 10, 20, 31), true);
    EXPECT_EQ(header.GetModificationTime(), localTime(2024, 3, 5, 10, 20, 31));
}

TEST(ZipFileHeaderTest, AUnicodePathWithAnotherCrcIsIgnoredButWrittenBack)
{
    // The data of a Unicode path record: a version byte, the CRC of the entry's plain name, then
    // the name in UTF-8.
    QByteArray record;
    record.append(char(1));
    // This is not the CRC of "x.txt", which tells the reader that the plain name was changed after
    // the record was made.
    record.append("\x11\x22\x33\x44", 4);
    record.append(QStringLiteral(u"\u00FC.txt").toUtf8());
    // The tag 0x7075 in little endian. One byte is enough for the low half of the size, as the
    // record has 11 bytes.
    QByteArray extra("\x75\x70", 2);
    extra.append(char(record.size()));
    extra.append(char(0));
    extra.append(record);
    ZipTest::RawArchive archive;
    ZipTest::RawEntry entry;
    entry.name = "x.txt";
    entry.centralExtra = extra;
    archive.entries.push_back(entry);
    const QByteArray bytes = archive.Build();
    const int central = int(ReadU32(bytes, bytes.size() - 6));
    CZipFileHeader header;
    quint64 consumed = 0;
    ASSERT_TRUE(header.ReadCentral(reinterpret_cast<const uchar*>(bytes.constData()) + central,
                                   quint64(bytes.size() - central), consumed));
    EXPECT_EQ(header.GetFileName(), QStringLiteral("x.txt"));
    // The state remembers that a record was present even though its name was not used, and that is
    // why WriteCentral makes one again.
    EXPECT_TRUE(header.GetStringState() & CZipFileHeader::UnicodePathRecord);

    MemoryStorage out;
    header.WriteCentral(out.storage);
    const QByteArray written = FindRecord(CentralExtra(out.Bytes()), 0x7075);
    // Version and CRC take 5 bytes and "x.txt" another 5. The record is built anew from the name
    // in use; the old one had 11 bytes.
    ASSERT_EQ(written.size(), 5 + 5);
    EXPECT_EQ(ReadU32(written, 1), ZipTest::Crc32("x.txt"));

    // A matching record gives the name.
    record.replace(1, 4, QByteArray(4, 0));
    const quint32 crc = ZipTest::Crc32("x.txt");
    qToLittleEndian(crc, reinterpret_cast<uchar*>(record.data() + 1));
    extra = QByteArray("\x75\x70", 2);
    extra.append(char(record.size()));
    extra.append(char(0));
    extra.append(record);
    archive.entries[0].centralExtra = extra;
    const QByteArray matching = archive.Build();
    CZipFileHeader named;
    // The offset found for the first archive still holds, because only the central extra field
    // changed and everything before the directory kept its length.
    ASSERT_TRUE(named.ReadCentral(reinterpret_cast<const uchar*>(matching.constData()) + central,
                                  quint64(matching.size() - central), consumed));
    EXPECT_EQ(named.GetFileName(), QStringLiteral(u"\u00FC.txt"));
}

TEST(ZipFileHeaderTest, NonAsciiNamesGetAUnicodePathRecordAndUtf8NamesTheFlag)
{
    CZipFileHeader header;
    header.SetFileName(QStringLiteral(u"\u4E2D/\u00E4.txt"));
    // State 1 stores the name in a single-byte code page and adds the Unicode path record; state
    // 2, used further down, stores UTF-8 and sets the flag.
    header.UpdateStringState(1);
    MemoryStorage out;
    header.WriteLocal(out.storage);
    const QByteArray local = out.Bytes();
    // A local header has a fixed part of 30 bytes, with the name's length at 26 and the extra
    // block's at 28.
    const QByteArray localExtra = local.mid(30 + ReadU16(local, 26), ReadU16(local, 28));
    // The code page has no sign for U+4E2D, which becomes a question mark, while U+00E4 becomes
    // 0x84. The record is what keeps the full name.
    EXPECT_EQ(local.mid(30, ReadU16(local, 26)), QByteArray("?/\x84.txt"));
    // The first five bytes are the version and the CRC, and the name fills the rest.
    EXPECT_EQ(FindRecord(localExtra, 0x7075).mid(5), QStringLiteral(u"\u4E2D/\u00E4.txt").toUtf8());
    // Bit 11 declares the name to be UTF-8. Set here, it would make readers decode the byte 0x84
    // wrongly.
    EXPECT_EQ(ReadU16(local, 6) & 0x800, 0);

    CZipFileHeader utf8;
    utf8.SetFileName(QStringLiteral(u"\u4E2D.txt"));
    utf8.UpdateStringState(2);
    MemoryStorage other;
    utf8.WriteLocal(other.storage);
    const QByteArray bytes = other.Bytes();
    EXPECT_EQ(ReadU16(bytes, 6) & 0x800, 0x800);
    EXPECT_EQ(bytes.mid(30, ReadU16(bytes, 26)), QStringLiteral(u"\u4E2D.txt").toUtf8());
}

TEST(ZipFileHeaderTest, AnEntryThatMayReach4GiBReservesItsLocalZip64Record)
{
    MemoryStorage out;
    CZipFileHeader header;
    header.SetFileName(QStringLiteral("large.bin"));
    header.SetMethod(8);
    // The size is 255 bytes below the 32-bit marker. Data that doesn't compress can grow past it,
    // so the room must be reserved before the result is known.
    header.SetLocalSizes(0, 0xFFFFFF00ULL);
    header.PrepareForWriting(-1, false);
    ASSERT_NE(header.GetLocalExtraField().Find(0x0001), nullptr);
    EXPECT_GE(header.GetVersionNeeded(), 45);
    // The header goes out before the CRC and sizes are known. UpdateLocal can later change values
    // in place but can't make the header longer, since the data follows it directly.
    header.WriteLocal(out.storage);
    out.storage.Write("data", 4, false);
    header.SetCrc32(0x12345678);
    header.SetUncompressedSize(0xFFFFFF00ULL);
    // 4 GiB and 16 bytes, more than a 32-bit field holds. Just the four bytes above are really
    // stored, as the header takes the sizes it is told.
    header.SetCompressedSize(0x100000010ULL);
    header.UpdateLocal(out.storage);
    const QByteArray local = out.Bytes();
    EXPECT_EQ(local.size(), int(header.GetLocalHeaderSize()) + 4);
    EXPECT_EQ(ReadU32(local, 14), 0x12345678u);
    EXPECT_EQ(ReadU32(local, 18), 0xFFFFFFFFu);
    // The uncompressed size would fit, but a local Zip64 record holds both sizes, so both fields
    // carry the marker.
    EXPECT_EQ(ReadU32(local, 22), 0xFFFFFFFFu);
    const QByteArray record = FindRecord(local.mid(30 + ReadU16(local, 26), ReadU16(local, 28)), 0x0001);
    ASSERT_EQ(record.size(), 16);
    EXPECT_EQ(ReadU64(record, 0), 0xFFFFFF00ULL);
    EXPECT_EQ(ReadU64(record, 8), 0x100000010ULL);
    // The position is where the data ended.
    EXPECT_EQ(out.storage.GetPosition(), quint64(local.size()));

    // A small entry has no such record; its header gets CRC and sizes.
    MemoryStorage small;
    CZipFileHeader plain;
    plain.SetFileName(QStringLiteral("small.bin"));
    plain.SetLocalSizes(0, 3);
    plain.PrepareForWriting(-1, false);
    EXPECT_EQ(plain.GetLocalExtraField().Find(0x0001), nullptr);
    // Version 20 shows that 45 is asked for only when the record is reserved.
    EXPECT_EQ(plain.GetVersionNeeded(), 20);
    plain.WriteLocal(small.storage);
    small.storage.Write("abc", 3, false);
    plain.SetCrc32(ZipTest::Crc32("abc"));
    plain.SetCompressedSize(3);
    plain.SetUncompressedSize(3);
    plain.UpdateLocal(small.storage);
    const QByteArray bytes = small.Bytes();
    EXPECT_EQ(ReadU32(bytes, 14), ZipTest::Crc32("abc"));
    EXPECT_EQ(ReadU32(bytes, 18), 3u);
    EXPECT_EQ(ReadU32(bytes, 22), 3u);
}

TEST(ZipFileHeaderTest, TheLocalHeaderIsCheckedAgainstTheCentralValues)
{
    ZipTest::RawArchive archive;
    ZipTest::RawEntry entry;
    entry.name = "a.txt";
    entry.data = "hello";
    archive.entries.push_back(entry);
    const QByteArray good = archive.Build();
    const int central = int(ReadU32(good, good.size() - 6));

    // Each local field changed in turn, and the check that lets it pass.
    const struct
    {
        // An offset in the archive, which is also the offset in the local header because the first
        // entry starts at 0. The cases touch the signature (0), flags (6), method (8), CRC (14),
        // compressed size (18) and uncompressed size (22).
        int at;
        quint8 value;
        // Each bit turns off one comparison: 0x02 the method, 0x04 the uncompressed size, 0x08 the
        // CRC and 0x10 the flags.
        quint32 ignored;
        // A compressed size of 0 passes with nothing ignored, while 9 in place of 5 does not: zero
        // counts as "not stated here".
        bool passes;
    } cases[] = {{0, 0x51, 0, false},    {6, 0x01, 0, false},  {6, 0x01, 0x10, true},  {8, 0x08, 0, false},
                 {8, 0x08, 0x02, true},  {14, 0x00, 0, false}, {14, 0x00, 0x08, true}, {22, 0x09, 0, false},
                 {22, 0x09, 0x04, true}, {18, 0x00, 0, true},  {18, 0x09, 0, false},   {6, 0x08, 0, false}};
    for (const auto& c : cases) {
        QByteArray bytes = good;
        bytes[c.at] = char(c.value);
        CZipMemFile file;
        file.Write(bytes.constData(), quint32(bytes.size()));
        CZipStorage storage;
        storage.Open(file, 3);
        CZipFileHeader header;
        quint64 consumed = 0;
        // The central header comes from the unchanged archive, so the local header in the storage
        // is the one side that differs.
        ASSERT_TRUE(header.ReadCentral(reinterpret_cast<const uchar*>(good.constData()) + central,
                                       quint64(good.size() - central), consumed));
        EXPECT_EQ(header.ReadLocal(storage, c.ignored), c.passes) << c.at << "=" << int(c.value);
        if (c.passes) {
            // A successful check leaves the storage at the entry's data: 30 fixed bytes and the
            // five of "a.txt", with no extra field.
            EXPECT_EQ(storage.GetPosition(), 30u + 5u);
        }
    }
}

TEST(ZipFileHeaderTest, DataDescriptorsAreWrittenAndChecked)
{
    MemoryStorage out;
    CZipFileHeader header;
    header.SetFileName(QStringLiteral("d"));
    // The second argument asks for a data descriptor, so the CRC and sizes can be set after this
    // call and follow the data.
    header.PrepareForWriting(-1, true);
    EXPECT_TRUE(header.IsDataDescriptor());
    header.SetCrc32(0xAABBCCDD);
    header.SetCompressedSize(10);
    header.SetUncompressedSize(20);
    header.WriteDataDescriptor(out.storage);
    // Without segments or encryption the descriptor has no signature.
    const QByteArray bytes = out.Bytes();
    // The CRC and two 32-bit sizes, four bytes each.
    ASSERT_EQ(bytes.size(), 12);
    EXPECT_EQ(ReadU32(bytes, 0), 0xAABBCCDDu);
    EXPECT_EQ(header.GetDataDescriptorSize(false), 12u);

    CZipStorage reader;
    // Reads from the same memory the writer used. That works because Bytes() has already flushed
    // the descriptor into the file.
    reader.Open(out.file, 3);
    EXPECT_TRUE(header.CheckDataDescriptor(reader));
    reader.Close(false, false);

    // Another writer's descriptor with its signature checks out too.
    CZipMemFile signedFile;
    // The optional signature shifts the CRC and sizes by four bytes, so the check has to recognise
    // it before it compares.
    signedFile.Write("PK\x07\x08", 4);
    signedFile.Write(bytes.constData(), 12);
    reader.Open(signedFile, 3);
    EXPECT_TRUE(header.CheckDataDescriptor(reader));
    // The check above moved the position past the descriptor. Without going back, the next one
    // would fail for lack of data and not because of the changed size.
    reader.Seek(0);
    header.SetUncompressedSize(21);
    EXPECT_FALSE(header.CheckDataDescriptor(reader));
}

} // namespace
