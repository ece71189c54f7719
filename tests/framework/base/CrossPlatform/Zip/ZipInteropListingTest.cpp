// Directories of archives that other programs wrote (Info-ZIP zip, python's
// zipfile in its modes, 7-Zip) read as python's zipfile lists them. The
// archives are made when the test runs; a missing program skips its case.
#include "Zip/CZipCentralDir.h"
#include "Zip/CZipFile.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipStorage.h"

#include "ZipTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Has other programs write archives, reads the central directory of each with our classes and
// compares it line by line with python's listing of the same file. MakeWithPython writes the
// python archives and MakeTree supplies the files that Info-ZIP and 7-Zip pack. The tests end in
// ExpectSameListing, which opens the archive through CZipFile, CZipStorage and CZipCentralDir and
// turns each entry into the same line of text that python gives. Entry data is not extracted here.
class ZipInteropListingTest : public ::testing::Test
{
protected:
    // python is the reference for each test, even when another program writes the archive. A skip
    // in SetUp keeps the test body from running.
    void SetUp() override
    {
        if (ZipTest::FindProgram({QStringLiteral("python3")}).isEmpty())
            GTEST_SKIP() << "python3 is not installed";
    }

    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    // A small tree of files with ASCII names under "tree".
    void MakeTree()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("tree/sub/deeper"));
        const auto write = [this](const QString& name, const QByteArray& data) {
            QFile file(Path(QStringLiteral("tree/") + name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(data);
        };
        QByteArray noise;
        quint32 state = 12345;
        for (int i = 0; i < 20000; ++i) {
            // The top byte is taken because the low bits of this generator repeat after short
            // periods. The result hardly compresses, unlike the 3300 bytes of repeated text in
            // a.txt.
            state = state * 1103515245u + 12345u;
            noise.append(char(state >> 24));
        }
        write(QStringLiteral("a.txt"), QByteArray("hello, zip\n").repeated(300));
        write(QStringLiteral("sub/noise.bin"), noise);
        write(QStringLiteral("sub/deeper/empty"), QByteArray());
    }

    // Our listing must agree with python's, entry by entry.
    void ExpectSameListing(const QString& archive)
    {
        const QList<QByteArray> python = ZipTest::PythonListing(archive);
        ASSERT_FALSE(python.isEmpty()) << "python could not list " << archive.toStdString();
        // The directory works through the storage and the storage through the file. Declared in
        // this order, they are destroyed in reverse, so none outlives what it uses.
        CZipFile file;
        ASSERT_TRUE(file.Open(archive, CZipAbstractFile::ModeRead, false));
        CZipStorage storage;
        storage.Open(file, 3);
        CZipCentralDir directory(storage);
        directory.Init();
        directory.Read();
        QList<QByteArray> ours;
        // Looking up a name must give its own index, so the archives made here may not hold a name
        // twice: one of the two indices would fail.
        for (ZipIndex i = 0; i < directory.GetCount(); ++i) {
            ours << ZipTest::ListingLine(*directory.GetAt(i));
            // Each name is found again.
            EXPECT_EQ(directory.FindEntry(directory.GetAt(i)->GetFileName(), true), i);
        }
        // The lists are compared by index, so ours is put in byte order whatever order the
        // directory has.
        std::sort(ours.begin(), ours.end());
        // Checked first, because the loop below indexes python's list by the size of ours.
        ASSERT_EQ(ours.size(), python.size());
        for (int i = 0; i < ours.size(); ++i)
            ASSERT_EQ(ours.at(i), python.at(i)) << "entry " << i;
        storage.Close(false, false);
    }

    // python writes an archive in one of the modes of the script below.
    bool MakeWithPython(const QString& archive, const QString& kind)
    {
        static const char* script = R"(
import io, sys, zipfile
out, kind = sys.argv[1], sys.argv[2]
names = {"stored": zipfile.ZIP_STORED, "deflate": zipfile.ZIP_DEFLATED, "bzip2": zipfile.ZIP_BZIP2}
method = names.get(kind, zipfile.ZIP_DEFLATED)
files = [("a.txt", b"kinetra " * 500), ("sub/b.bin", bytes((i * 37) % 251 for i in range(9000))),
         ("empty.dat", b""), ("sub/", None)]
if kind == "utf8":
    files = [("\u00e4/\u00fc.txt", b"umlaut"), ("\u4e2d\u6587.txt", b"hanzi " * 40), ("plain.txt", b"ascii")]
if kind == "many":
    files = [("f%05d" % i, b"") for i in range(65535)]

def fill(z):
    for name, data in files:
        info = zipfile.ZipInfo(name, (2023, 5, 6, 7, 8, 10))
        info.compress_type = method
        if data is None:
            info.external_attr = 0o40755 << 16 | 0x10
            z.writestr(info, b"")
        elif kind == "zip64":
            with z.open(info, "w", force_zip64=True) as f:
                f.write(data)
        else:
            z.writestr(info, data)

if kind == "stream":
    class Unseekable:
        def __init__(self, f): self.f = f
        def write(self, b): return self.f.write(b)
        def flush(self): self.f.flush()
    with open(out, "wb") as raw:
        with zipfile.ZipFile(Unseekable(raw), "w", compression=method) as z:
            for name, data in files:
                if data is None:
                    continue
                info = zipfile.ZipInfo(name, (2023, 5, 6, 7, 8, 10))
                info.compress_type = method
                with z.open(info, "w") as f:
                    f.write(data)
else:
    with zipfile.ZipFile(out, "w", compression=method) as z:
        fill(z)
)";
        return ZipTest::RunPython(QString::fromLatin1(script), {archive, kind});
    }

    QTemporaryDir m_dir;
};

TEST_F(ZipInteropListingTest, PythonArchivesOfEveryMode)
{
    // The "many" kind has a test of its own below.
    for (const char* kind : {"stored", "deflate", "bzip2", "zip64", "utf8", "stream"}) {
        SCOPED_TRACE(kind);
        const QString archive = Path(QString::fromLatin1(kind) + QStringLiteral(".zip"));
        ASSERT_TRUE(MakeWithPython(archive, QString::fromLatin1(kind)));
        ExpectSameListing(archive);
    }
}

TEST_F(ZipInteropListingTest, PythonArchiveOfSixtyFiveThousandFiveHundredThirtyFiveEntries)
{
    // 65535 is the largest count the 16-bit field of the end record holds, and also the value that
    // refers a reader to the ZIP64 record. The listing must come out complete, with 65535 taken as
    // a count.
    const QString archive = Path(QStringLiteral("many.zip"));
    ASSERT_TRUE(MakeWithPython(archive, QStringLiteral("many")));
    ExpectSameListing(archive);
}

TEST_F(ZipInteropListingTest, InfoZipArchive)
{
    const QString zip = ZipTest::FindProgram({QStringLiteral("zip")});
    if (zip.isEmpty())
        GTEST_SKIP() << "Info-ZIP zip is not installed";
    MakeTree();
    const QString archive = Path(QStringLiteral("infozip.zip"));
    // Run in the temporary folder, so the names are relative and begin with "tree/".
    ASSERT_TRUE(ZipTest::RunProgram(
        zip, {QStringLiteral("-r"), QStringLiteral("-q"), archive, QStringLiteral("tree")}, m_dir.path()));
    ExpectSameListing(archive);
    // A second file name, since zip would otherwise update the archive made above instead of
    // starting a new one.
    const QString bzip2 = Path(QStringLiteral("infozip-bzip2.zip"));
    ASSERT_TRUE(ZipTest::RunProgram(zip,
                                    {QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("-Z"),
                                     QStringLiteral("bzip2"), bzip2, QStringLiteral("tree")},
                                    m_dir.path()));
    ExpectSameListing(bzip2);
}

TEST_F(ZipInteropListingTest, SevenZipArchive)
{
    const QString sevenZip = ZipTest::FindProgram({QStringLiteral("7zz"), QStringLiteral("7z")});
    if (sevenZip.isEmpty())
        GTEST_SKIP() << "7-Zip is not installed";
    MakeTree();
    const QString archive = Path(QStringLiteral("seven.zip"));
    QByteArray output;
    // -tzip is needed to fix the format, as 7-Zip can write several.
    ASSERT_TRUE(ZipTest::RunProgram(
        sevenZip, {QStringLiteral("a"), QStringLiteral("-tzip"), archive, QStringLiteral("tree")},
        m_dir.path(), &output));
    ExpectSameListing(archive);
}

} // namespace
