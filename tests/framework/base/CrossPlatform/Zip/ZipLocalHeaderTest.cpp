// An entry's local header and data descriptor written, patched after the
// data and read back against the central values.
#include "Zip/CZipLocalHeader.h"

#include "Zip/CZipFileHeader.h"
#include "Zip/CZipMemFile.h"
#include "Zip/CZipStorage.h"

#include "ZipTestSupport.h"

#include <gtest/gtest.h>

namespace {

using ZipTest::ReadU32;

// Writes local headers and data descriptors into a memory file and reads them back. The values
// live in CZipFileHeader; a CZipLocalHeader is made around it for a single call. The order
// matters: prepare, write the header, write the data, set CRC and sizes, then update the header in
// place and flush before the bytes are examined.
TEST(ZipLocalHeaderTest, AWrittenAndPatchedHeaderReadsBackAgainstItsCentralValues)
{
    CZipMemFile file;
    CZipStorage out;
    out.Open(file, 4);
    CZipFileHeader header;
    header.SetFileName(QStringLiteral("a.txt"));
    header.PrepareForWriting(-1, false);
    ASSERT_FALSE(header.IsDataDescriptor());
    CZipLocalHeader(header).Write(out);
    out.Write("hello", 5, true);
    header.SetCrc32(ZipTest::Crc32("hello"));
    header.SetCompressedSize(5);
    header.SetUncompressedSize(5);
    CZipLocalHeader(header).Update(out);
    out.Flush();

    const QByteArray bytes(file.GetData(), int(file.GetLength()));
    // 30 fixed bytes, 5 for the name "a.txt" and 5 of data. In the fixed part the CRC lies at 14,
    // the compressed size at 18 and the uncompressed size at 22.
    ASSERT_EQ(bytes.size(), 30 + 5 + 5);
    EXPECT_EQ(ReadU32(bytes, 14), ZipTest::Crc32("hello"));
    EXPECT_EQ(ReadU32(bytes, 18), 5u);
    EXPECT_EQ(ReadU32(bytes, 22), 5u);
    EXPECT_EQ(header.GetOffset(), 0u);

    CZipStorage reader;
    reader.Open(file, 3);
    EXPECT_TRUE(CZipLocalHeader(header).Read(reader, 0));
    // Reading leaves the position at the first byte of data. The next reads need no Seek, so Read
    // finds the header itself.
    EXPECT_EQ(reader.GetPosition(), 30u + 5u);
    // A CRC the central header disagrees with fails, unless that check is off.
    header.SetCrc32(ZipTest::Crc32("other"));
    EXPECT_FALSE(CZipLocalHeader(header).Read(reader, 0));
    EXPECT_TRUE(CZipLocalHeader(header).Read(reader, CZipCentralDir::CheckCrc));
}

TEST(ZipLocalHeaderTest, ADescriptorWrittenForAnEntryChecksOutUntilAValueDiffers)
{
    CZipMemFile file;
    CZipStorage out;
    out.Open(file, 4);
    CZipFileHeader header;
    header.SetFileName(QStringLiteral("d"));
    header.PrepareForWriting(-1, true);
    ASSERT_TRUE(header.IsDataDescriptor());
    header.SetCrc32(0x01020304);
    // 5 << 32 does not fit in 32 bits, while the 7 below would.
    header.SetCompressedSize(quint64(5) << 32);
    header.SetUncompressedSize(7);
    CZipLocalHeader(header).WriteDataDescriptor(out);
    out.Flush();
    // Sizes past 32 bits make both sizes 64-bit.
    EXPECT_EQ(file.GetLength(), 4u + 16u);

    CZipStorage reader;
    reader.Open(file, 3);
    EXPECT_TRUE(CZipLocalHeader::CheckDataDescriptor(header, reader));
    // The descriptor is read from the current position, so the reader is wound back first.
    reader.Seek(0);
    header.SetUncompressedSize(8);
    EXPECT_FALSE(CZipLocalHeader::CheckDataDescriptor(header, reader));

    // Without a descriptor there is nothing to compare, and the check passes wherever the reader
    // stands.
    CZipFileHeader plain;
    EXPECT_FALSE(plain.IsDataDescriptor());
    EXPECT_TRUE(CZipLocalHeader::CheckDataDescriptor(plain, reader));
}

} // namespace
