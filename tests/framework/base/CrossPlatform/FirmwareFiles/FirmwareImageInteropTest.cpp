// Images written by other programs read back byte for byte: srec_cat
// (srecord) writes Intel HEX, S19, S28, S37 and binary; python's intelhex
// writes Intel HEX. Both come with the project's packages.
#include "FirmwareFiles/FirmwareImage.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Debian's python, which has the intelhex package (another python may be
// first on the path).
const char* const kSystemPython = "/usr/bin/python3";

// Each test gets a new fixture, hence an empty folder and a generator that starts from the same
// point, so no test depends on another having run.
class FirmwareImageInteropTest : public ::testing::Test
{
protected:
    // A fatal assertion in SetUp keeps the test body from running, so a machine without the tool
    // reports this one message.
    void SetUp() override
    {
        ASSERT_FALSE(QStandardPaths::findExecutable("srec_cat").isEmpty())
            << "srec_cat is missing: run scripts/install-deps.sh";
        // The fixed seed gives the same bytes on every run, so a mismatch can be reproduced.
        m_random.seed(20261216);
    }

    // The upper bound of bounded() is exclusive: 256 lets bytes from 0x00 to 0xFF occur.
    QByteArray RandomBytes(int size)
    {
        QByteArray bytes(size, '\0');
        for (char& b : bytes)
            b = char(m_random.bounded(256));
        return bytes;
    }

    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void. The
    // QFile closes on return, so the bytes are on disk before another program opens the path.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A failed assertion here leaves only Run, not the calling test; the test then stops at its
    // own Load assertion. waitForFinished is also false when the program cannot be started.
    void Run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForFinished(60000)) << program.toStdString();
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    QTemporaryDir m_folder;
    QRandomGenerator m_random;
};

TEST_F(FirmwareImageInteropTest, SrecCatImagesReadBackByteForByte)
{
    const struct
    {
        const char* name;
        QStringList format;
        uint32_t offset;
        int size;
    } cases[] = {
        {"image.hex", {"-intel"}, 0x0100, 40000},
        {"wide.hex", {"-intel"}, 0x12000, 100000},         // past 64 KB: extended addresses
        {"image.s19", {"-motorola", "-address-length=2"}, 0x0200, 30000},
        {"image.s28", {"-motorola", "-address-length=3"}, 0x23000, 70000},
        {"image.s37", {"-motorola", "-address-length=4"}, 0x01004000, 50000},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const QByteArray original = RandomBytes(item.size);
        const QString binary = Write(QStringLiteral("random.bin"), original);
        const QString written = m_folder.filePath(QString::fromLatin1(item.name));
        // For srec_cat, the format and offset after a file name apply to that file, so the offset
        // moves the input and item.format describes the output.
        Run(QStringLiteral("srec_cat"), QStringList{binary, "-binary", "-offset", QString::number(item.offset)}
                                            + QStringList{"-o", written} + item.format);
        FirmwareImage image;
        // Rounded down to 4 KB so some images start inside the window: 0x0100 gives base 0 and
        // 0x100 leading fill bytes, hence 256 + 40000 = 40256 bytes in all. 0x12000 is already
        // aligned and has no lead.
        const uint32_t base = item.offset & ~0xFFFu;
        ASSERT_TRUE(image.Load(written, base, 0x200000, 0xFF)) << image.GetLastError();
        const QByteArray data = image.GetData();
        ASSERT_EQ(data.size(), int(item.offset - base) + item.size);
        EXPECT_EQ(data.mid(int(item.offset - base)), original);
        EXPECT_EQ(data.left(int(item.offset - base)), QByteArray(int(item.offset - base), '\xFF'));
    }
}

TEST_F(FirmwareImageInteropTest, SrecCatBinaryAndIntelHexFromPythonReadBack)
{
    // 90000 bytes from 0x8000 end past 64 KB, so the HEX file needs extended addresses too.
    const QByteArray original = RandomBytes(90000);
    const QString binary = Write(QStringLiteral("random.bin"), original);

    const QString hex = m_folder.filePath(QStringLiteral("python.hex"));
    ASSERT_TRUE(QFile::exists(QString::fromLatin1(kSystemPython))) << "run scripts/install-deps.sh";
    Run(QString::fromLatin1(kSystemPython),
        {"-c", "import sys\nfrom intelhex import IntelHex\nh = IntelHex()\nh.loadbin(sys.argv[1], offset=0x8000)\n"
               "h.write_hex_file(sys.argv[2])\n",
         binary, hex});
    FirmwareImage image;
    ASSERT_TRUE(image.Load(hex, 0x8000, 0x100000, 0)) << image.GetLastError();
    EXPECT_EQ(image.GetData(), original);

    const QString copy = m_folder.filePath(QStringLiteral("copy.bin"));
    // The negative offset moves the data from 0x8000 to 0; without it the binary would start with
    // a 32 KB gap and differ from the original.
    Run(QStringLiteral("srec_cat"), {hex, "-intel", "-offset", "-0x8000", "-o", copy, "-binary"});
    ASSERT_TRUE(image.LoadBinary(copy));
    EXPECT_EQ(image.GetData(), original);
}

} // namespace
