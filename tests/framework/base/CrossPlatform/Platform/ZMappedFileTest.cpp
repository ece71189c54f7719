/*
 * Exercises ZMappedFile on real files in a temporary folder: a file is opened, given a size,
 * mapped, used through the returned pointer, unmapped, and then resized or closed. The tests
 * compare what is seen through the mapping with what is in the file, in both directions. They also
 * check that ranges outside the mapping are refused and that a failed call leaves the size and
 * contents alone. Page-based tests ask the system for its page size, so their ranges hold on any
 * machine.
 */
#include "Platform/ZMappedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

class ZMappedFileTest : public ::testing::Test
{
protected:
    QString Path(const char* name) const { return m_dir.path() + QLatin1Char('/') + QLatin1String(name); }
    // Every test gets a new fixture and with it a new folder, so file names cannot clash between
    // tests.
    QTemporaryDir m_dir;
};

TEST_F(ZMappedFileTest, WritesThroughTheMappingReachTheFileAfterGrowth)
{
    ZMappedFile file;
    ASSERT_TRUE(file.Open(Path("a.tmp"), true));
    ASSERT_TRUE(file.Resize(4096));
    uchar* begin = file.Map(4096);
    ASSERT_NE(begin, nullptr);
    std::memcpy(begin, "kinetra", 7);
    ASSERT_TRUE(file.Unmap());
    // Growing keeps what was written; shrinking cuts the file.
    ASSERT_TRUE(file.Resize(8192));
    // The earlier pointer ended with its mapping, so it has to be taken anew after each Map.
    begin = file.Map(8192);
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(std::memcmp(begin, "kinetra", 7), 0);
    // The last byte of the grown part, offset 8191, must read as zero.
    EXPECT_EQ(begin[8191], 0);
    ASSERT_TRUE(file.Unmap());
    // 100 is no multiple of a page, which shows that the size is kept to the byte and not rounded.
    ASSERT_TRUE(file.Resize(100));
    EXPECT_EQ(file.GetSize(), 100);
    file.Close();
    EXPECT_EQ(QFileInfo(Path("a.tmp")).size(), 100);
}

TEST_F(ZMappedFileTest, APopulatedRangeIsResidentWhereTheKernelCanAndWritesAsUsual)
{
    const long page = sysconf(_SC_PAGESIZE);
    const qint64 bytes = 64 * page;
    ZMappedFile file;
    ASSERT_TRUE(file.Open(Path("populated.tmp"), true));
    ASSERT_TRUE(file.Resize(bytes));
    EXPECT_FALSE(file.Populate(0, bytes)) << "nothing mapped yet";
    uchar* begin = file.Map(bytes);
    ASSERT_NE(begin, nullptr);
    // Outside the mapping: refused, with nothing else changed.
    EXPECT_FALSE(file.Populate(bytes, page));
    EXPECT_FALSE(file.Populate(-1, page));
    EXPECT_FALSE(file.Populate(0, 0));
    // From inside a page (the whole page is taken) past the end (cut to it).
    const bool populated = file.Populate(16 * page + 5, bytes);
    // Where the kernel lacks support the result is left open, and only the checks after this block
    // apply.
    if (ZMappedFile::IsPopulateSupported()) {
        EXPECT_TRUE(populated);
        // Every page of the range is in memory before anything was written.
        std::vector<unsigned char> resident(64);
        // mincore fills in one byte for each page, so the 64 entries match the 64 mapped pages;
        // the lowest bit tells whether the page is in memory.
        ASSERT_EQ(mincore(begin, size_t(bytes), resident.data()), 0);
        // The range starts 5 bytes into page 16, so that page counts in full. Its 64 pages would
        // run into page 80 and are cut at the end of the mapping, which leaves pages 16 to 63 to
        // check.
        for (size_t i = 16; i < resident.size(); ++i)
            EXPECT_TRUE(resident[i] & 1) << "page " << i;
    }
    // Populating writes nothing: the fresh file still reads as zeros.
    EXPECT_EQ(begin[0], 0);
    EXPECT_EQ(begin[bytes - 1], 0);
    begin[bytes - 1] = 7;
    ASSERT_TRUE(file.Unmap());
    file.Close();
    QFile written(Path("populated.tmp"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().at(int(bytes - 1)), char(7));
    EXPECT_FALSE(ZMappedFile::PopulateForWriting(nullptr, bytes));
}

// Read-ahead advice is taken for a range inside the mapping (from the page
// holding its start, cut at the mapping's end) and refused outside it; it
// changes nothing that is read.
TEST_F(ZMappedFileTest, ReadAheadAdviceIsTakenInsideTheMappingOnly)
{
    const long page = sysconf(_SC_PAGESIZE);
    const qint64 bytes = 8 * page;
    {
        // The scope closes the file, so all its bytes are written before it is opened again for
        // reading only.
        QFile source(Path("ahead.tmp"));
        ASSERT_TRUE(source.open(QIODevice::WriteOnly));
        ASSERT_EQ(source.write(QByteArray(int(bytes), char(3))), bytes);
    }
    ZMappedFile file;
    ASSERT_TRUE(file.Open(Path("ahead.tmp"), false));
    EXPECT_FALSE(file.AdviseWillRead(0, bytes)) << "nothing mapped yet";
    uchar* begin = file.Map(bytes);
    ASSERT_NE(begin, nullptr);
    // The second case starts 7 bytes into page 3 and asks for 100 pages of an 8-page mapping, yet
    // it is taken. An offset of exactly 8 pages is already outside, and a length of zero is
    // refused even at a valid offset.
    const struct
    {
        qint64 offset;
        qint64 length;
        bool taken;
    } cases[] = {{0, bytes, true}, {3 * page + 7, 100 * page, true}, {bytes, page, false},
                 {-1, page, false}, {page, 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(file.AdviseWillRead(c.offset, c.length), c.taken) << c.offset << " " << c.length;
    EXPECT_EQ(begin[0], 3);
    EXPECT_EQ(begin[bytes - 1], 3);
}

TEST_F(ZMappedFileTest, WritesThroughTheFileAreSeenThroughTheMapping)
{
    ZMappedFile file;
    ASSERT_TRUE(file.Open(Path("w.tmp"), true));
    ASSERT_TRUE(file.Resize(3 * 4096));
    uchar* begin = file.Map(3 * 4096);
    ASSERT_NE(begin, nullptr);
    // Across a page boundary, into pages the mapping never touched.
    std::vector<uchar> bytes(5000);
    // Neighbouring bytes differ and the pattern repeats only after 256, so data written a little
    // out of place would not compare equal.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uchar(i * 7 + 1);
    ASSERT_TRUE(file.WriteAt(4000, bytes.data(), qint64(bytes.size())));
    // The write covers offsets 4000 to 8999 and so touches all three pages; the bytes just
    // outside, 3999 and 9000, must still be zero.
    EXPECT_EQ(std::memcmp(begin + 4000, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(begin[3999], 0);
    EXPECT_EQ(begin[9000], 0);
    // Writing nothing succeeds even with a null pointer, but null with a length is refused.
    EXPECT_TRUE(file.WriteAt(0, nullptr, 0));
    EXPECT_FALSE(file.WriteAt(-1, bytes.data(), 1));
    EXPECT_EQ(file.GetError(), EINVAL);
    EXPECT_FALSE(file.WriteAt(0, nullptr, 4));
    ASSERT_TRUE(file.Unmap());
    // Once closed there is no file to write through.
    file.Close();
    EXPECT_FALSE(file.WriteAt(0, bytes.data(), 1));
}

TEST_F(ZMappedFileTest, AnImpossibleSizeIsAnErrorAndLeavesTheFileAsItWas)
{
    ZMappedFile file;
    ASSERT_TRUE(file.Open(Path("b.tmp"), true));
    ASSERT_TRUE(file.Resize(12000));
    // 2 to the power of 60 is still a positive qint64, so this is refused for its size and not as
    // a negative number, which is tried last.
    EXPECT_FALSE(file.Resize(qint64(1) << 60));
    EXPECT_NE(file.GetError(), 0);
    EXPECT_FALSE(file.GetErrorString().isEmpty());
    EXPECT_EQ(file.GetSize(), 12000);
    EXPECT_FALSE(file.Resize(-1));
}

TEST_F(ZMappedFileTest, OnlyRegularFilesOpen)
{
    // One object is used for all the attempts, so each failed open must leave it closed and ready
    // for the next.
    ZMappedFile file;
    EXPECT_FALSE(file.Open(Path("missing.tmp"), false));
    EXPECT_EQ(file.GetError(), ENOENT);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder"));
    EXPECT_FALSE(file.Open(Path("folder"), true));
    {
        QFile target(Path("target.tmp"));
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(Path("target.tmp"), Path("link.tmp")));
    // The link is refused although it leads to a regular file that exists.
    EXPECT_FALSE(file.Open(Path("link.tmp"), false));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Map(100), nullptr);

    ZMappedFileFactory factory;
    // Removing the link takes away the link itself; its target must stay.
    EXPECT_TRUE(factory.RemoveFile(Path("link.tmp")));
    EXPECT_TRUE(QFileInfo::exists(Path("target.tmp")));
}

} // namespace
