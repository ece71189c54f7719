// Archives crossing to and from other programs: ours pass their tests, and
// theirs extract byte for byte with their times. The archives are made when
// the test runs; a missing program skips its part.
#include "Zip/CZipArchive.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipString.h"

#include "ZipTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ctime>
#include <gtest/gtest.h>
#include <map>

namespace {

using Tree = std::map<QString, QByteArray>; // relative path -> data; folders end in "/"

// Packs a seeded tree of files with one program, unpacks it with another and compares the result
// with the tree in memory. Tree is the form everything passes through: RandomTree makes one,
// WriteTree puts it on disk and ReadTree turns a folder back into it, so one == covers names,
// folders and bytes. MakeOurArchive and ExtractWithOurs are our side of the exchange, the other
// programs the opposite side. ExpectPythonTimes has to follow an extraction, since it reads the
// times of the extracted files.
class ZipInteropArchiveTest : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    // Parent folders are made for files as well as for folder entries, so the order of the names
    // does not matter. A failed ASSERT returns from this helper alone, not from the test that
    // called it.
    static void WriteTree(const QString& root, const Tree& tree)
    {
        for (const auto& [name, data] : tree) {
            if (name.endsWith(QLatin1Char('/'))) {
                QDir().mkpath(root + QLatin1Char('/') + name);
                continue;
            }
            const QString path = root + QLatin1Char('/') + name;
            QDir().mkpath(QFileInfo(path).absolutePath());
            // The file closes at the end of its turn of the loop, which flushes the data before an
            // archiver reads it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(data);
        }
    }

    // Folders come back as names ending in "/" with empty data, the form WriteTree takes. A tree
    // to be compared with the result must therefore name its folders, parents included:
    // "data/runs/" without "data/" would not match.
    static Tree ReadTree(const QString& root)
    {
        Tree tree;
        // Hidden names are listed too, so a stray dot file left by an extraction shows up as a
        // difference.
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString name = QDir(root).relativeFilePath(path);
            if (it.fileInfo().isDir()) {
                tree[name + QLatin1Char('/')] = QByteArray();
            } else {
                QFile file(path);
                // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
                EXPECT_TRUE(file.open(QIODevice::ReadOnly));
                tree[name] = file.readAll();
            }
        }
        return tree;
    }

    // A seeded tree of folders and files of every kind of content.
    static Tree RandomTree(quint32 seed)
    {
        Tree tree;
        // The empty string puts a file directly below the root.
        const QStringList folders = {QString(), QStringLiteral("data/"), QStringLiteral("data/runs/"),
                                     QStringLiteral(u"b\u00E4nder/"), QStringLiteral("images/")};
        tree[QStringLiteral("data/")] = QByteArray();
        tree[QStringLiteral("data/runs/")] = QByteArray();
        tree[QStringLiteral(u"b\u00E4nder/")] = QByteArray();
        tree[QStringLiteral("images/")] = QByteArray();
        // Not among the folders drawn from above, so it stays empty and has to survive as an entry
        // of its own.
        tree[QStringLiteral("empty-folder/")] = QByteArray();
        quint32 state = seed;
        const auto next = [&state] {
            // Unsigned arithmetic wraps at 32 bits, so a seed gives the same numbers on each run.
            // The low eight bits are dropped because they repeat after short periods in such a
            // generator; the 24 left reach 16777215, far above the 150000 needed below.
            state = state * 1664525u + 1013904223u;
            return state >> 8;
        };
        for (int i = 0; i < 24; ++i) {
            const QString folder = folders.at(int(next() % quint32(folders.size())));
            // The number keeps the 24 names distinct, so the tree has 29 entries together with its
            // five folders. Steps of 3 for the extension and 4 for the content let both extensions
            // meet the four kinds: files 0, 3, 6 and 9 are .tmp of kinds 0, 3, 2 and 1.
            const QString name = folder + QStringLiteral("file_%1.%2").arg(i).arg(i % 3 == 0 ? "tmp" : "bin");
            const int size = int(next() % 150000);
            QByteArray data;
            switch (i % 4) {
            case 0:
                // This case draws one number more than the others. Adding or removing a draw
                // changes the folders and sizes of the files that follow.
                data = ZipTest::RandomBytes(size, next());
                break;
            case 1:
                // The line is 23 bytes long: a size of 48 gives 48 / 24 + 1 = 3 lines or 69 bytes,
                // and a size of 0 still gives one line.
                data = QByteArray("t=0.050 x=1.234 v=-0.5\n").repeated(size / 24 + 1);
                break;
            case 2:
                data = QByteArray(size % 5, 'a'); // small and empty files
                break;
            default:
                // Zeros compress extremely well, the opposite extreme to the random bytes of case
                // 0.
                data = QByteArray(size, '\0');
                break;
            }
            tree[name] = data;
        }
        return tree;
    }

    // Adds every file and folder below root to a new archive of ours.
    void MakeOurArchive(const QString& archivePath, const QString& root, quint16 method)
    {
        CZipArchive archive;
        ASSERT_TRUE(archive.SetCompressionMethod(method));
        ASSERT_TRUE(archive.OpenArchive(archivePath, ZipOpenMode::Create));
        // The paths below are absolute. The stored names have to be relative to root, or the other
        // programs would not give back the names of the tree.
        archive.SetRootPath(root);
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        QStringList paths;
        while (it.hasNext())
            paths << it.next();
        // The order in which a folder lists its files is unspecified; sorting fixes the order of
        // the entries and puts a folder before what it holds.
        paths.sort();
        for (const QString& path : paths)
            ASSERT_TRUE(archive.AddFile(path, -1, false)) << path.toStdString();
        // Closing comes before another program opens the file; a result that is not empty counts
        // as success.
        ASSERT_FALSE(archive.CloseArchive().isEmpty());
    }

    // Extracts every entry of an archive with ours.
    void ExtractWithOurs(const QString& archivePath, const QString& folder)
    {
        // The callers pass a folder they have not made, so the extraction has to create it.
        CZipArchive archive;
        ASSERT_TRUE(archive.OpenArchive(archivePath, ZipOpenMode::ReadOnly));
        for (ZipIndex i = 0; i < archive.GetEntryCount(); ++i)
            ASSERT_TRUE(archive.ExtractEntry(i, folder))
                << archive.GetEntryHeader(i)->GetFileName().toStdString();
        archive.CloseArchive();
    }

    // Every extracted file has the time python lists for its entry.
    void ExpectPythonTimes(const QString& archivePath, const QString& folder)
    {
        const QList<QByteArray> entries = ZipTest::PythonListing(archivePath);
        // With no lines the loop below would check nothing and the test would pass.
        ASSERT_FALSE(entries.isEmpty());
        for (const QByteArray& line : entries) {
            const QList<QByteArray> fields = line.split('\t');
            const QString name = QString::fromUtf8(fields.at(0));
            // A folder's own time changes when files are extracted into it, so it cannot be
            // compared.
            if (name.endsWith(QLatin1Char('/')))
                continue;
            // std::tm counts years from 1900 and months from 0: 6 May 2023 becomes tm_year 123,
            // tm_mon 4, tm_mday 6.
            std::tm time{};
            time.tm_year = fields.at(5).toInt() - 1900;
            time.tm_mon = fields.at(6).toInt() - 1;
            time.tm_mday = fields.at(7).toInt();
            time.tm_hour = fields.at(8).toInt();
            time.tm_min = fields.at(9).toInt();
            time.tm_sec = fields.at(10).toInt();
            // -1 lets mktime find out whether summer time held on that date. With 0, summer dates
            // would come out an hour off in zones that have it. The fields are read as local time.
            time.tm_isdst = -1;
            EXPECT_EQ(QFileInfo(folder + QLatin1Char('/') + name).lastModified().toSecsSinceEpoch(),
                      qint64(std::mktime(&time)))
                << name.toStdString();
        }
    }

    // Deleted with its contents when the fixture goes. Each test gets a new fixture, so the tests
    // can reuse names such as "tree" and "out0".
    QTemporaryDir m_dir;
};

TEST_F(ZipInteropArchiveTest, OurArchivesPassTheOtherProgramsTests)
{
    const Tree tree = RandomTree(11);
    WriteTree(Path(QStringLiteral("tree")), tree);
    // Deflate, bzip2 and stored. The method is part of the file names, so no round meets the files
    // of an earlier one.
    for (const quint16 method : {quint16(8), quint16(12), quint16(0)}) {
        SCOPED_TRACE(method);
        const QString archive = Path(QStringLiteral("ours-%1.zip").arg(method));
        MakeOurArchive(archive, Path(QStringLiteral("tree")), method);
        if (const QString unzip = ZipTest::FindProgram({QStringLiteral("unzip")}); !unzip.isEmpty()) {
            EXPECT_TRUE(ZipTest::RunProgram(unzip, {QStringLiteral("-tqq"), archive}));
        }
        if (!ZipTest::FindProgram({QStringLiteral("python3")}).isEmpty()) {
            QByteArray output;
            // testzip returns the name of the first bad entry instead of raising, so a good exit
            // code is not enough and the printed "None" is compared as well.
            EXPECT_TRUE(ZipTest::RunPython(
                QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nprint(z.testzip())"),
                {archive}, &output));
            EXPECT_EQ(output.trimmed(), QByteArray("None"));
        }
        if (const QString seven = ZipTest::FindProgram({QStringLiteral("7zz"), QStringLiteral("7z")});
            !seven.isEmpty()) {
            EXPECT_TRUE(ZipTest::RunProgram(seven, {QStringLiteral("t"), archive}));
        }
        if (const QString bsdtar = ZipTest::FindProgram({QStringLiteral("bsdtar")}); !bsdtar.isEmpty()) {
            QByteArray listing;
            EXPECT_TRUE(ZipTest::RunProgram(bsdtar, {QStringLiteral("-tf"), archive}, QString(), &listing));
            // One line per entry, folders included: 24 files and 5 folders make 29.
            EXPECT_EQ(listing.count('\n'), int(tree.size()));
            // And its extraction gives the tree back.
            const QString out = Path(QStringLiteral("bsdtar-%1").arg(method));
            // bsdtar changes into the folder given with -C, which must exist by then.
            QDir().mkpath(out);
            EXPECT_TRUE(
                ZipTest::RunProgram(bsdtar, {QStringLiteral("-xf"), archive, QStringLiteral("-C"), out}));
            EXPECT_EQ(ReadTree(out), tree);
        }
    }
}

TEST_F(ZipInteropArchiveTest, InfoZipArchivesExtractByteForByteWithTheirTimes)
{
    const QString zip = ZipTest::FindProgram({QStringLiteral("zip")});
    if (zip.isEmpty() || ZipTest::FindProgram({QStringLiteral("python3")}).isEmpty())
        GTEST_SKIP() << "Info-ZIP zip or python3 is not installed";
    Tree tree = RandomTree(5);
    // Info-ZIP writes names as they are on disk; python would read them as
    // code page 437, so its names here stay ASCII.
    Tree ascii;
    // Dropping "bänder/" drops its files too, since their names begin with it. What is left still
    // names its folders, as ReadTree requires.
    for (const auto& [name, data] : tree) {
        if (CZipString::IsAscii(name))
            ascii[name] = data;
    }
    WriteTree(Path(QStringLiteral("tree")), ascii);
    for (const QStringList& options :
         {QStringList{}, QStringList{QStringLiteral("-Z"), QStringLiteral("bzip2")}}) {
        SCOPED_TRACE(options.join(QLatin1Char(' ')).toStdString());
        // No options give infozip0.zip and the two bzip2 options give infozip2.zip. With a shared
        // name zip would update the first archive instead of making a second one.
        const QString archive = Path(QStringLiteral("infozip%1.zip").arg(options.size()));
        // Run inside the tree with ".", so the names carry no "tree/" in front. The archive lies
        // outside the tree and cannot pack itself.
        ASSERT_TRUE(ZipTest::RunProgram(
            zip, QStringList{QStringLiteral("-qr")} + options + QStringList{archive, QStringLiteral(".")},
            Path(QStringLiteral("tree"))));
        const QString out = Path(QStringLiteral("out%1").arg(options.size()));
        ExtractWithOurs(archive, out);
        EXPECT_EQ(ReadTree(out), ascii);
        ExpectPythonTimes(archive, out);
    }
}

TEST_F(ZipInteropArchiveTest, PythonArchivesExtractByteForByteWithTheirTimes)
{
    if (ZipTest::FindProgram({QStringLiteral("python3")}).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    // The whole tree can be used here, "ä" included, because python stores names outside ASCII as
    // UTF-8 and flags them so.
    const Tree tree = RandomTree(23);
    WriteTree(Path(QStringLiteral("tree")), tree);
    // Writing a directory adds an entry for it, so empty folders are kept too. relpath takes the
    // root off the names, and the root itself gets no entry.
    static const char* script = R"(
import os, sys, zipfile
root, out, method = sys.argv[1], sys.argv[2], int(sys.argv[3])
with zipfile.ZipFile(out, "w", compression=method) as z:
    for folder, dirs, files in sorted(os.walk(root)):
        for name in sorted(dirs) + sorted(files):
            path = os.path.join(folder, name)
            z.write(path, os.path.relpath(path, root))
)";
    // python's compression constants are the method numbers of the zip format, so they pass
    // straight through as integers.
    for (const int method : {0, 8, 12}) {
        SCOPED_TRACE(method);
        const QString archive = Path(QStringLiteral("python%1.zip").arg(method));
        ASSERT_TRUE(ZipTest::RunPython(QString::fromLatin1(script),
                                       {Path(QStringLiteral("tree")), archive, QString::number(method)}));
        const QString out = Path(QStringLiteral("out%1").arg(method));
        ExtractWithOurs(archive, out);
        EXPECT_EQ(ReadTree(out), tree);
        ExpectPythonTimes(archive, out);
    }
}

TEST_F(ZipInteropArchiveTest, ARandomTreeRoundTripsThroughPythonUnchanged)
{
    if (ZipTest::FindProgram({QStringLiteral("python3")}).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    const Tree tree = RandomTree(42);
    WriteTree(Path(QStringLiteral("tree")), tree);
    const QString ours = Path(QStringLiteral("ours.zip"));
    MakeOurArchive(ours, Path(QStringLiteral("tree")), 8);
    // extractall does not restore the times of the files, so this round trip compares names and
    // bytes but no times.
    static const char* script = R"(
import os, sys, zipfile
source, middle, again = sys.argv[1], sys.argv[2], sys.argv[3]
with zipfile.ZipFile(source) as z:
    z.extractall(middle)
with zipfile.ZipFile(again, "w", compression=zipfile.ZIP_DEFLATED) as z:
    for folder, dirs, files in sorted(os.walk(middle)):
        for name in sorted(dirs) + sorted(files):
            path = os.path.join(folder, name)
            z.write(path, os.path.relpath(path, middle))
)";
    const QString again = Path(QStringLiteral("again.zip"));
    ASSERT_TRUE(
        ZipTest::RunPython(QString::fromLatin1(script), {ours, Path(QStringLiteral("middle")), again}));
    // Compared before the way back: a difference here points to our archive as python read it, a
    // difference at the end to our reading of python's archive.
    EXPECT_EQ(ReadTree(Path(QStringLiteral("middle"))), tree);
    const QString out = Path(QStringLiteral("back"));
    ExtractWithOurs(again, out);
    EXPECT_EQ(ReadTree(out), tree);
}

} // namespace
