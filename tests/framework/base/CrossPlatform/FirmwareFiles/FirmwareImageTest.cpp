// Firmware files read into byte images: the record formats, the window and
// its gaps, stamps, bank files, checksums and damaged lines.
#include "FirmwareFiles/FirmwareImage.h"
#include "FirmwareRecords.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace FirmwareRecords;

namespace {

// Files stay in the folder until the test ends, so a test that loads several images must name them
// apart or overwrite them on purpose.
class FirmwareImageTest : public ::testing::Test
{
protected:
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The line end follows the last line too, and an empty list gives an empty file. An empty
    // string in the list becomes a blank line, which the reader treats as the end of the image.
    QString WriteLines(const QString& name, const std::vector<QByteArray>& lines,
                       const QByteArray& end = "\r\n")
    {
        QByteArray text;
        for (const QByteArray& line : lines)
            text += line + end;
        return Write(name, text);
    }

    QTemporaryDir m_folder;
};

// The window is 0x10000 bytes from 0x10000, and data are placed relative to its start: address
// 0x10010 lands at offset 0x10. The last record would cover 0x1FFFF and 0x20000; one byte lies
// outside, so neither is kept and the extent stays at 0x40 + 2 = 0x42.
TEST_F(FirmwareImageTest, IntelHexPlacesRecordsAtTheirExtendedAddressInTheWindow)
{
    const QString path =
        WriteLines("ela.hex", {
                                  HexLine(0, 4, Bytes({0x00, 0x01})), // linear base 0x10000
                                  HexLine(0x0010, 0, Bytes({1, 2, 3, 4})),
                                  HexLine(0, 1, {}),              // end of file: offset back to 0
                                  HexLine(0x0020, 0, Bytes({9})), // below the window: dropped
                                  HexLine(0, 4, Bytes({0x00, 0x01})), HexLine(0x0040, 0, Bytes({7, 7})),
                                  HexLine(0xFFFF, 0, Bytes({5, 5})), // straddles the window's end: dropped
                              });
    FirmwareImage image;
    ASSERT_TRUE(image.Load(path, 0x10000, 0x10000, 0xEE));
    EXPECT_EQ(image.GetLastError(), 0);
    // The mask for an image that comes from one plain file; joined bank files add further bits.
    EXPECT_EQ(image.GetBankMask(), 0x0F);
    EXPECT_EQ(image.GetBaseAddress(), 0x10000u);
    const QByteArray data = image.GetData();
    // The extent of the records, not of the window; gaps hold the fill.
    ASSERT_EQ(data.size(), 0x42);
    EXPECT_EQ(data.mid(0x10, 4), QByteArray("\x01\x02\x03\x04", 4));
    EXPECT_EQ(uchar(data[0]), 0xEE);
    // Offset 0x30 lies between two kept records, so it shows that inner gaps get the fill as well
    // as the lead at offset 0.
    EXPECT_EQ(uchar(data[0x30]), 0xEE);
    EXPECT_EQ(data.mid(0x40, 2), QByteArray("\x07\x07", 2));
}

// The window ends at 0x100, so a segment base surviving the end record would put the byte at
// 0x10004 and leave the image empty. With the base cleared it lands at 4, which makes the size 5.
TEST_F(FirmwareImageTest, RecordsAfterTheEndRecordReadWithTheOffsetCleared)
{
    const QString path =
        WriteLines("after.hex", {
                                    HexLine(0, 2, Bytes({0x10, 0x00})), // segment base 0x10000
                                    HexLine(0, 1, {}),
                                    HexLine(0x0004, 0, Bytes({0xAB})),
                                });
    FirmwareImage image;
    ASSERT_TRUE(image.Load(path, 0, 0x100, 0));
    ASSERT_EQ(image.GetData().size(), 5);
    EXPECT_EQ(uchar(image.GetData()[4]), 0xAB);
}

// The three data types differ only in address width and may be mixed in one file. The S0 text also
// carries address 0: were it taken as data, 'h' and 'd' would replace the two fill bytes expected
// at the front.
TEST_F(FirmwareImageTest, SRecordsUseTheirDataTypesAndPassOverTheOthers)
{
    const QString path = WriteLines("s.s37",
                                    {
                                        SLine(0, 0, Bytes({'h', 'd', 'r'})),
                                        SLine(1, 0x0002, Bytes({1, 2})),
                                        SLine(2, 0x000004, Bytes({3})),
                                        SLine(3, 0x00000005, Bytes({4})),
                                        SLine(5, 3, {}),
                                        SLine(9, 0, {}),
                                    },
                                    "\n");
    FirmwareImage image;
    ASSERT_TRUE(image.Load(path, 0, 0x1000, 0xFF));
    EXPECT_EQ(image.GetData(), QByteArray("\xFF\xFF\x01\x02\x03\x04", 6));
}

TEST_F(FirmwareImageTest, AStampLineIsSkippedWhateverItsLineEnd)
{
    for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\n")}) {
        SCOPED_TRACE(end.size());
        // The second round overwrites the first file, so both line ends are tried under the same
        // name.
        const QString path = Write("stamped.hex", "Version-0107" + end + HexLine(0, 0, Bytes({0x42})) + "\n");
        FirmwareImage image;
        ASSERT_TRUE(image.Load(path, 0, 16, 0));
        EXPECT_EQ(image.GetData(), QByteArray("\x42", 1));
    }
}

// A damaged line makes the whole load fail with error 2, even after good records, while an empty
// line or one starting with a blank ends reading with success. The "garbage" after such a line
// would fail if it were read, so those cases also prove that reading stopped.
TEST_F(FirmwareImageTest, LinesThatAreNoRecordFailOrEndTheFile)
{
    const QByteArray good = HexLine(0, 0, Bytes({1, 2}));
    QByteArray badSum = good;
    // Swapping the last digit for a different valid one leaves a well-formed line, so only the
    // checksum can be the reason for the failure. Here ":020000000102FB" becomes
    // ":020000000102F0".
    badSum[badSum.size() - 1] = badSum[badSum.size() - 1] == '0' ? '1' : '0';
    QByteArray badSSum = SLine(1, 0, Bytes({1}));
    badSSum[badSSum.size() - 1] = badSSum[badSSum.size() - 1] == '0' ? '1' : '0';
    const struct
    {
        const char* what;
        // Some lines are typed by hand because the builders always write a matching length. The
        // shortest HEX record, one without data, has 11 characters; ":10000000AABB" announces 16
        // data bytes but has no room for them; an S1 count must cover two address bytes and the
        // checksum, so at least 3.
        std::vector<QByteArray> lines;
        bool loads;
        int error;
        // Compared only when the load succeeds. For the wrong-length address records, 2 means the
        // base stayed at 0 and the good record still fell inside the window.
        int bytes;
    } cases[] = {
        {"a letter other than S", {good, "X0123"}, false, 2, 0},
        {"an empty line ends the file", {good, "", "garbage"}, true, 0, 2},
        {"a blank starts the end", {good, " trailing", "garbage"}, true, 0, 2},
        {"a wrong HEX checksum", {badSum}, false, 2, 0},
        {"a wrong S-record checksum", {badSSum}, false, 2, 0},
        {"a line under 11 characters", {":0100000"}, false, 2, 0},
        {"a length past the line", {":10000000AABB"}, false, 2, 0},
        {"an odd digit count", {good.left(good.size() - 1)}, false, 2, 0},
        {"a non-hex digit", {":0100000GAA56"}, false, 2, 0},
        {"a non-hex digit in the data", {":01000000G0FF"}, false, 2, 0},
        {"a non-hex digit in an S-record's data", {"S1040000 7F4"}, false, 2, 0},
        {"an S count below its address", {"S1020000FD"}, false, 2, 0},
        {"a line over 999 characters", {":" + QByteArray(1000, '0')}, false, 2, 0},
        {"an empty file", {}, true, 0, 0},
        {"a type 4 of the wrong length changes nothing", {HexLine(0, 4, Bytes({1, 2, 3})), good}, true, 0, 2},
        {"a type 2 of the wrong length changes nothing", {HexLine(0, 2, Bytes({1})), good}, true, 0, 2},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        const QString path = WriteLines("case.hex", item.lines);
        FirmwareImage image;
        EXPECT_EQ(image.Load(path, 0, 0x100, 0), item.loads);
        EXPECT_EQ(image.GetLastError(), item.error);
        if (item.loads)
            EXPECT_EQ(image.GetData().size(), item.bytes);
    }
}

// The record starts at 0xFFFFFFFF and ends at 0x100000001, which is 1 in 32 bits. A wrapped end
// would seem to lie inside the first window, or below the end of the second, so the range check
// must be done in a wider type.
TEST_F(FirmwareImageTest, AddressesPastFourGigabytesAreDroppedNotWrapped)
{
    const QString path =
        WriteLines("high.hex", {
                                   HexLine(0, 4, Bytes({0xFF, 0xFF})),
                                   HexLine(0xFFFF, 0, Bytes({1, 2})), // 0xFFFFFFFF + 2 runs past 2^32
                               });
    FirmwareImage image;
    ASSERT_TRUE(image.Load(path, 0, 0x100, 0));
    EXPECT_TRUE(image.GetData().isEmpty());
    // This window ends at 0xFFFFFFFF, exclusive, so it stops just short of the record's first
    // byte.
    ASSERT_TRUE(image.Load(path, 0xFFFFFF00u, 0xFF, 0));
    EXPECT_TRUE(image.GetData().isEmpty());
}

// The window's base picks the first row, 0x2000 / 0x100 = 0x20, but rows are stored at their full
// 288 bytes. Row 0x21 therefore starts at offset 288, not 0x100, and image offsets are not flash
// addresses here.
TEST_F(FirmwareImageTest, CyacdRowsFollowEachOtherFromTheWindowsRow)
{
    std::vector<uint8_t> row0(288, 0x11);
    std::vector<uint8_t> row1(288, 0x22);
    const QString path =
        WriteLines("psoc.cyacd", {
                                     "1E9602AA00",            // header line, dropped
                                     CyacdRow(0, 0x20, row0), // base 0x2000 → row 0x20 first
                                     CyacdRow(0, 0x21, row1), CyacdRow(0, 0x1F, row1), // below the window
                                 });
    FirmwareImage image;
    ASSERT_TRUE(image.Load(path, 0x2000, 0x10000, 0));
    const QByteArray data = image.GetData();
    ASSERT_EQ(data.size(), 2 * 288);
    EXPECT_EQ(uchar(data[0]), 0x11);
    EXPECT_EQ(uchar(data[287]), 0x11);
    EXPECT_EQ(uchar(data[288]), 0x22);

    // A row of 256 bytes counts as damaged, although its length field and checksum agree with its
    // data.
    const QString shortRow =
        WriteLines("short.CYACD", {"1E9602AA00", CyacdRow(0, 0, std::vector<uint8_t>(256, 1))});
    EXPECT_FALSE(image.Load(shortRow, 0, 0x10000, 0));
    EXPECT_EQ(image.GetLastError(), 2);
    QByteArray badSum = CyacdRow(0, 0, row0);
    badSum[badSum.size() - 1] = badSum[badSum.size() - 1] == '0' ? '1' : '0';
    EXPECT_FALSE(image.Load(WriteLines("sum.cyacd", {"1E9602AA00", badSum}), 0, 0x10000, 0));
    EXPECT_EQ(image.GetLastError(), 2);
}

// Loading "fw.hex", which does not exist, gathers the numbered files beside it in either letter
// case. Data from 0xC000 up go to bank * 0x4000, so bank 5 lands at 0x14000, and data below are
// shared. The image ends with the highest bank: 6 * 0x4000 = 0x18000, less than the window allows.
TEST_F(FirmwareImageTest, BankFilesJoinIntoOneImage)
{
    // Bank 3 has a byte at 0xE000 that bank 5 lacks: bank 5's block must not
    // show bank 3's byte.
    const QByteArray common = HexLine(0x0100, 0, Bytes({0xC0, 0xC1}));
    WriteLines("fw.h03", {common, HexLine(0xC000, 0, Bytes({0x33})), HexLine(0xE000, 0, Bytes({0x3E}))});
    WriteLines("FW.H05", {common, HexLine(0xC000, 0, Bytes({0x55}))});
    FirmwareImage image;
    ASSERT_TRUE(image.Load(m_folder.filePath("fw.hex"), 0, 0x20000, 0xAA));
    // 0x0F as for a plain file, plus bit 5 for bank 5: 0x0F | 0x20 = 0x2F.
    EXPECT_EQ(image.GetBankMask(), 0x2F);
    const QByteArray data = image.GetData();
    ASSERT_EQ(data.size(), 0x18000);
    EXPECT_EQ(data.mid(0x100, 2), QByteArray("\xC0\xC1", 2));
    EXPECT_EQ(uchar(data[3 * 0x4000]), 0x33);
    EXPECT_EQ(uchar(data[3 * 0x4000 + 0x2000]), 0x3E);
    EXPECT_EQ(uchar(data[4 * 0x4000]), 0xAA); // block 4: fill
    EXPECT_EQ(uchar(data[5 * 0x4000]), 0x55);
    // A gap inside a bank that was read holds zero, whereas a block with no file, like block 4,
    // holds the caller's fill.
    EXPECT_EQ(uchar(data[5 * 0x4000 + 0x2000]), 0x00); // not bank 3's 0x3E
}

// The errors tell the causes apart: 1 when bank 3 or the whole set is absent, 2 when a bank has a
// damaged line, 3 when two banks differ in the shared area below 0xC000. Each set has its own
// letter, since a file left from an earlier set would otherwise join the next one.
TEST_F(FirmwareImageTest, BankFilesFailWithoutBankThreeOrWhenTheyDisagree)
{
    WriteLines("a.h04", {HexLine(0, 0, Bytes({1}))});
    FirmwareImage image;
    EXPECT_FALSE(image.Load(m_folder.filePath("a.hex"), 0, 0x10000, 0));
    EXPECT_EQ(image.GetLastError(), 1);

    WriteLines("b.h03", {HexLine(0, 0, Bytes({1}))});
    WriteLines("b.h04", {HexLine(0, 0, Bytes({2}))});
    EXPECT_FALSE(image.Load(m_folder.filePath("b.hex"), 0, 0x10000, 0));
    EXPECT_EQ(image.GetLastError(), 3);

    WriteLines("c.h03", {HexLine(0, 0, Bytes({1}))});
    WriteLines("c.h04", {"Xbad"});
    EXPECT_FALSE(image.Load(m_folder.filePath("c.hex"), 0, 0x10000, 0));
    EXPECT_EQ(image.GetLastError(), 2);

    EXPECT_FALSE(image.Load(m_folder.filePath("none.hex"), 0, 0x10000, 0));
    EXPECT_EQ(image.GetLastError(), 1);
}

// The stamp with its line end is 14 bytes. A file of exactly 14 bytes is kept whole, so it never
// turns into an empty image; at 18 bytes the stamp is cut and "DATA" remains.
TEST_F(FirmwareImageTest, BinaryFilesSkipTheirStampWhenLongerThanIt)
{
    FirmwareImage image;
    ASSERT_TRUE(image.LoadBinary(Write("only.bin", "Version-0102\r\n")));
    EXPECT_EQ(image.GetData(), QByteArray("Version-0102\r\n"));
    ASSERT_TRUE(image.LoadBinary(Write("stamped.bin", "Version-0102\r\nDATA")));
    EXPECT_EQ(image.GetData(), QByteArray("DATA"));
    // The explicit length is needed: a plain literal would end at its first zero byte and give an
    // empty file.
    ASSERT_TRUE(image.LoadBinary(Write("plain.bin", QByteArray("\x00\x01", 2))));
    EXPECT_EQ(image.GetData().size(), 2);
    EXPECT_EQ(image.GetBaseAddress(), 0u);
    EXPECT_FALSE(image.LoadBinary(m_folder.filePath("missing.bin")));
    EXPECT_EQ(image.GetLastError(), 1);
}

// No firmware file comes near the bounds: a file at its bound is read, one
// byte more is refused before it is read (error 5). The files are sparse,
// a record and an empty line (the end of a text image) before the zeros.
TEST_F(FirmwareImageTest, FilesLargerThanAnyFirmwareAreRefusedUnread)
{
    const QByteArray record = HexLine(0, 0, Bytes({0x5A, 0xA5})) + "\n\n";
    const struct
    {
        const char* what;
        bool binary;
        qint64 size;
        bool loads;
        int error;
    } cases[] = {
        {"a text image at its bound", false, FirmwareImage::kMaxTextFileSize, true, 0},
        {"a text image past it", false, FirmwareImage::kMaxTextFileSize + 1, false, 5},
        {"a binary image at its bound", true, FirmwareImage::kMaxBinaryFileSize, true, 0},
        {"a binary image past it", true, FirmwareImage::kMaxBinaryFileSize + 1, false, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Write(c.binary ? "big.bin" : "big.hex", record);
        QFile file(path);
        // resize() works on the path of the closed file and extends it with zeros, leaving the
        // record at the front.
        ASSERT_TRUE(file.resize(c.size));
        FirmwareImage image;
        EXPECT_EQ(c.binary ? image.LoadBinary(path) : image.Load(path, 0, 0x100, 0), c.loads);
        EXPECT_EQ(image.GetLastError(), c.error);
        if (c.loads) {
            // A binary image keeps the record's own text, so it starts with ":0"; a text image
            // holds the two decoded bytes.
            EXPECT_EQ(image.GetData().left(2), c.binary ? record.left(2) : QByteArray("\x5A\xA5"));
        }
    }
    // A device node that never ends is cut off at the bound.
    FirmwareImage endless;
    // The device reports no useful size, so a check before reading cannot catch it; the read
    // itself has to stop.
    EXPECT_FALSE(endless.LoadBinary(QStringLiteral("/dev/zero")));
    EXPECT_EQ(endless.GetLastError(), 5);
}

// On a case-sensitive file system the requested spelling does not exist, so the reader has to
// search the folder for a match.
TEST_F(FirmwareImageTest, NamesAreFoundRegardlessOfCase)
{
    Write("mfgprog.hex", HexLine(0, 0, Bytes({0x5A})) + "\n");
    FirmwareImage image;
    ASSERT_TRUE(image.Load(m_folder.filePath("MfgProg.hex"), 0, 16, 0));
    EXPECT_EQ(image.GetData(), QByteArray("\x5A"));
}

// The data buffer decides how much is checked. Without one, ":10123400" passes on its header
// alone, though its 16 data bytes and checksum are absent; with one, the same line fails. The
// other output pointers may be null as well.
TEST(FirmwareRecordTest, ParseRecordReadsTheHeaderAloneWithoutABuffer)
{
    uint32_t address = 0;
    int length = 0;
    int type = -1;
    // A line whose data were never written still has a header.
    EXPECT_TRUE(FirmwareImage::ParseRecord(":10123400", &address, &length, &type, nullptr));
    EXPECT_EQ(address, 0x1234u);
    EXPECT_EQ(length, 0x10);
    EXPECT_EQ(type, 0);
    uint8_t data[FirmwareImage::kRecordBufferSize];
    EXPECT_FALSE(FirmwareImage::ParseRecord(":10123400", &address, &length, &type, data));
    EXPECT_TRUE(FirmwareImage::ParseRecord("S9030000FC", nullptr, nullptr, &type, data));
    EXPECT_EQ(type, 0);
    EXPECT_FALSE(FirmwareImage::ParseRecord("Q", nullptr, nullptr, nullptr, nullptr));

    // The preset 7 shows that a bad digit in the pair leaves the output byte unwritten.
    uint8_t bytes[2] = {7, 7};
    EXPECT_FALSE(HexToBytes("1G", 2, bytes, 1));
    EXPECT_EQ(bytes[0], 7);
    EXPECT_TRUE(HexToBytes("a0Ff", 4, bytes, 2));
    EXPECT_EQ(bytes[0], 0xA0);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_FALSE(HexToBytes("a0F", 3, bytes, 2));
}

} // namespace
