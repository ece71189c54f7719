// The document file: what it holds and in what order, which staged files it
// may carry, how it replaces its target, and what it refuses to unpack.
#include "DocumentTestSupport.h"

#include "../Zip/ZipTestSupport.h"

#include "Documents/FileException.h"
#include "Documents/ZDocumentArchive.h"
#include "Zip/CZipArchive.h"
#include "Zip/CZipFileHeader.h"

#include <QDirIterator>
#include <QFileInfo>

#include <unistd.h>

using namespace DocumentTests;

namespace {

struct EntryInfo
{
    // Values are copied out of the header because the pointer from GetEntryHeader() belongs to an
    // archive that Entries() closes before it returns.
    QString name;
    quint16 method;
};

QList<EntryInfo> Entries(const QString& path)
{
    QList<EntryInfo> entries;
    CZipArchive zip;
    zip.OpenArchive(path, ZipOpenMode::ReadOnly);
    // Going by index keeps the archive's own order and lists a repeated name as often as it
    // occurs, so callers can check order and number as well as names.
    for (ZipIndex i = 0; i < zip.GetEntryCount(); ++i) {
        const CZipFileHeader* header = zip.GetEntryHeader(i);
        entries.append({header->GetFileName(), header->GetMethod()});
    }
    zip.CloseArchive();
    return entries;
}

QStringList EntryNames(const QString& path)
{
    QStringList names;
    for (const EntryInfo& entry : Entries(path))
        names << entry.name;
    return names;
}

// Every file below a folder, relative path -> bytes.
QMap<QString, QByteArray> Tree(const QString& root)
{
    // QMap sorts by key, so two trees compare equal whatever order the iterator delivers, and
    // keys() can be held against a sorted list.
    QMap<QString, QByteArray> tree;
    // Hidden and System make leftover dot files and broken links show up. Folders themselves are
    // not listed, so an empty subfolder makes no difference between two trees.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree.insert(QDir(root).relativeFilePath(path), ReadAll(path));
    }
    return tree;
}

// Gives each test a staging folder and a document that share the name "doc". A test stages files,
// names them in document->fileNames, calls Save() and then lists the archive or unpacks it into
// another folder.
class DocumentArchiveTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        staging = Root() + QStringLiteral("/doc");
        QDir().mkpath(staging);
        // The path is set before CreateStagingSubfolders(), which takes no path of its own.
        SetExperimentStagingPath(QDir(staging));
        CreateStagingSubfolders();
        document = std::make_unique<TestDocument>(QStringLiteral("doc"));
    }

    QString Stage(const QString& relative, const QByteArray& bytes)
    {
        // EXPECT and not ASSERT, since a failed ASSERT returns without a value and so compiles
        // only in a void function. The name is handed back unchanged so that a call can stand
        // directly in a fileNames list.
        EXPECT_TRUE(WriteAll(staging + QLatin1Char('/') + relative, bytes));
        return relative;
    }

    // Builds main.xml of the document and writes the archive.
    void Save(const QString& target, IDocumentFileSystem& files = ZDocumentFileSystem::Instance())
    {
        QDomDocument xml;
        // This has to run before Write(), which raises MainFileFailed when no main.xml lies in the
        // staging folder. A failure here leaves only Save(), and the calling test goes on.
        ASSERT_TRUE(document->WriteDocument(xml));
        ZDocumentArchive::Write(document->GetName(), xml, target, files);
    }

    // An archive made by python's zipfile from a list of entries given as
    // "name|data|mode" lines (mode: octal Unix mode, 0 for none).
    QString MakeForeignArchive(const QString& fileName, const QStringList& entries)
    {
        const QString path = Home(fileName);
        // Each line must have exactly two bars, so neither name nor data may contain one. System 3
        // marks an entry as made on Unix, where the mode fills the upper 16 bits of the external
        // attributes: 40755 is 0x41ED and becomes 0x41ED0000, a folder. Mode 0 leaves both fields
        // as zipfile sets them.
        static const char* script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z:
    for line in sys.argv[2:]:
        name, data, mode = line.split("|")
        info = zipfile.ZipInfo(name)
        if int(mode, 8):
            info.create_system = 3
            info.external_attr = int(mode, 8) << 16
        z.writestr(info, data)
)";
        QStringList arguments{path};
        arguments << entries;
        // Callers take the empty path as a sign to skip, so a machine without python3 reports
        // skipped tests and not failed ones.
        if (!ZipTest::RunPython(QString::fromLatin1(script), arguments))
            return QString();
        return path;
    }

    QString staging;
    std::unique_ptr<TestDocument> document;
};

TEST_F(DocumentArchiveTest, MainFileComesFirstThenTheNamedFilesDepthFirstInDocumentOrder)
{
    QDomDocument xml;
    ASSERT_TRUE(xml.setContent(QStringLiteral(
        "<Kinetra FileName='data/root.bin'><A FileName='data/a.bin'><B FileName='data/b.bin'/></A>"
        "<C FileName=''/><D/><E FileName='data/e.bin'/></Kinetra>")));
    // The root's own FileName and the empty one on C are left out. A's child B comes before A's
    // sibling E, which gives a, b, e.
    EXPECT_EQ(ZDocumentArchive::CollectFileNames(xml),
              (QStringList{QStringLiteral("data/a.bin"), QStringLiteral("data/b.bin"),
                           QStringLiteral("data/e.bin")}));

    // s2 is named before s1 and then once more, so sorting by name or packing the repeat would
    // show in the list. The 3000 equal bytes are worth compressing, while the four bytes of "tiny"
    // fall under the limit of five.
    document->fileNames =
        QStringList{Stage(QStringLiteral("data/s2.bin"), QByteArray(3000, 'x')),
                    Stage(QStringLiteral("data/s1.bin"), QByteArray("tiny")), QStringLiteral("data/s2.bin")};
    Save(Home(QStringLiteral("out.kn")));
    const QList<EntryInfo> entries = Entries(Home(QStringLiteral("out.kn")));
    // A repeated name is packed once: unzip would stop at a second entry.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].name, QStringLiteral("main.xml"));
    EXPECT_EQ(entries[1].name, QStringLiteral("data/s2.bin"));
    EXPECT_EQ(entries[2].name, QStringLiteral("data/s1.bin"));
    // Method 8 is Deflate and 0 is Stored.
    EXPECT_EQ(entries[0].method, 8);
    EXPECT_EQ(entries[1].method, 8);
    // Files under 5 bytes are stored.
    EXPECT_EQ(entries[2].method, 0);
}

TEST_F(DocumentArchiveTest, NoNamesGiveOneEntryAndOneProgressStep)
{
    Save(Home(QStringLiteral("empty.kn")));
    EXPECT_EQ(EntryNames(Home(QStringLiteral("empty.kn"))), QStringList{QStringLiteral("main.xml")});
    // The range given to begin is 1 although no file is named, because main.xml takes a step of
    // its own.
    EXPECT_EQ(workspace.calls, (QStringList{QStringLiteral("begin 1"), QStringLiteral("end")}));
    EXPECT_EQ(workspace.steps, 1);
}

TEST_F(DocumentArchiveTest, OnlyFilesOfTheStagingSubfoldersArePacked)
{
    const QString outside = Home(QStringLiteral("secret.txt"));
    ASSERT_TRUE(WriteAll(outside, "private key"));
    Stage(QStringLiteral("data/good.bin"), "good data");
    Stage(QStringLiteral("main2.xml"), "not a staged sample");
    // The link's own name is a proper one inside data, so a check of the name alone would let it
    // through and pack the text of secret.txt. What the name leads to has to be looked at as well.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(staging + QStringLiteral("/data/link.bin")).constData()),
              0);
    QDir().mkpath(staging + QStringLiteral("/data/sub"));
    Stage(QStringLiteral("data/sub/deep.bin"), "deep");
    // Left out are an absolute path, two that climb out of the staging folder, a link, a file
    // directly in the staging folder, one a level too deep, one that does not exist and one with a
    // drive prefix. None of them makes the save fail: the document is written without them.
    document->fileNames =
        QStringList{QStringLiteral("data/good.bin"),     outside,
                    QStringLiteral("../secret.txt"),     QStringLiteral("data/../../secret.txt"),
                    QStringLiteral("data/link.bin"),     QStringLiteral("main2.xml"),
                    QStringLiteral("data/sub/deep.bin"), QStringLiteral("data/missing.bin"),
                    QStringLiteral("C:secret.txt"),      QStringLiteral("data\\good.bin")};
    Save(Home(QStringLiteral("out.kn")));
    // "data\\good.bin" is the same file as "data/good.bin": one entry.
    EXPECT_EQ(EntryNames(Home(QStringLiteral("out.kn"))),
              (QStringList{QStringLiteral("main.xml"), QStringLiteral("data/good.bin")}));
}

TEST_F(DocumentArchiveTest, RecordedDataRoundTripsByteForByte)
{
    // The contents differ on purpose: random bytes that hardly compress, zeros that shrink to
    // almost nothing, a file in another subfolder, and a single byte that is stored as it is.
    document->fileNames = QStringList{Stage(QStringLiteral("data/run1.tmp"), ZipTest::RandomBytes(200000, 7)),
                                      Stage(QStringLiteral("data/run2.tmp"), QByteArray(100000, '\0')),
                                      Stage(QStringLiteral("images/shot.png"), ZipTest::RandomBytes(3000, 9)),
                                      Stage(QStringLiteral("data/one.tmp"), QByteArray("1"))};
    Save(Home(QStringLiteral("round.kn")));
    // Taken after Save(), which puts main.xml into the staging folder. The unpacked tree holds
    // that file too, so an earlier snapshot would not match.
    const auto before = Tree(staging);

    const QString other = Root() + QStringLiteral("/unpacked");
    // Only the top folder is made here, so data and images below it have to come from Extract().
    QDir().mkpath(other);
    ZDocumentArchive::Extract(Home(QStringLiteral("round.kn")), QStringLiteral(".kn"), other);
    EXPECT_EQ(Tree(other), before);
}

TEST_F(DocumentArchiveTest, OurFilesPassUnzipAndPythonAndZipMadeFilesOpen)
{
    const QString unzip = ZipTest::FindProgram({QStringLiteral("unzip")});
    const QString zip = ZipTest::FindProgram({QStringLiteral("zip")});
    if (unzip.isEmpty() || zip.isEmpty())
        GTEST_SKIP() << "zip and unzip are needed";
    document->fileNames = QStringList{Stage(QStringLiteral("data/a.tmp"), ZipTest::RandomBytes(70000, 1)),
                                      Stage(QStringLiteral("videos/v.bin"), QByteArray(90000, 'v'))};
    Save(Home(QStringLiteral("ours.kn")));
    EXPECT_TRUE(ZipTest::RunProgram(unzip, {QStringLiteral("-t"), Home(QStringLiteral("ours.kn"))}));
    QByteArray output;
    // testzip() reads all entries and returns the name of the first bad one, or None when all are
    // good. The script prints that, and trimmed() below takes off the line end.
    ASSERT_TRUE(ZipTest::RunPython(
        QStringLiteral("import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).testzip())"),
        {Home(QStringLiteral("ours.kn"))}, &output));
    EXPECT_EQ(output.trimmed(), QByteArray("None"));

    // zip -r of the staging folder, opened back into a fresh folder.
    ASSERT_TRUE(ZipTest::RunProgram(
        zip,
        {QStringLiteral("-q"), QStringLiteral("-r"), Home(QStringLiteral("theirs.kn")), QStringLiteral(".")},
        staging));
    const QString other = Root() + QStringLiteral("/theirs");
    QDir().mkpath(other);
    // zip -r also stores entries for the folders and picks its own order, so main.xml need not
    // come first in this archive. All staged files arrive only because main.xml names them;
    // Extract() leaves other entries packed.
    ZDocumentArchive::Extract(Home(QStringLiteral("theirs.kn")), QStringLiteral(".kn"), other);
    EXPECT_EQ(Tree(other), Tree(staging));
}

TEST_F(DocumentArchiveTest, TheExtensionIsCheckedWithoutRegardToCase)
{
    // The refused names come close to the right one: "a.kn.bak" has the extension in the middle,
    // "a.knx" runs on past it, and "akn" has the letters without the dot.
    struct Case
    {
        const char* path;
        bool accepted;
    } cases[] = {{"X.KN", true},      {"x.kn", true},   {"x.Kn", true},
                 {"a.kn.bak", false}, {"a.knx", false}, {"akn", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.accepted) {
            EXPECT_NO_THROW(
                ZDocumentArchive::CheckExtension(QString::fromLatin1(c.path), QStringLiteral(".kn")));
            continue;
        }
        try {
            // No file of this name is made, so the WrongExtension reason also shows that the name
            // is judged before the archive is opened.
            ZDocumentArchive::Extract(Home(QString::fromLatin1(c.path)), QStringLiteral(".kn"), staging);
            ADD_FAILURE() << "accepted";
        } catch (const FileException& e) {
            EXPECT_EQ(e.GetCode(), 222);
            EXPECT_EQ(e.GetReason(), FileException::WrongExtension);
        }
    }
}

TEST_F(DocumentArchiveTest, HostileArchivesAreRefusedAndNothingLandsOutsideTheFolder)
{
    // In the first four cases main.xml is in order and does not name the bad entry. The refusal
    // therefore comes from checking the names of entries that would not be unpacked anyway. In the
    // last case an entry called main.xml exists, but its mode makes it a folder, which counts as
    // having none.
    struct Case
    {
        const char* label;
        QStringList entries;
        FileException::Reason reason;
    } cases[] = {
        {"parent", {"main.xml|<Kinetra/>|0", "../x|escaped|0"}, FileException::ArchiveFailed},
        {"absolute", {"main.xml|<Kinetra/>|0", "/tmp/kinetra-abs-x|escaped|0"}, FileException::ArchiveFailed},
        {"drive", {"main.xml|<Kinetra/>|0", "C:x|escaped|0"}, FileException::ArchiveFailed},
        {"nested parent", {"main.xml|<Kinetra/>|0", "data/../../x|escaped|0"}, FileException::ArchiveFailed},
        {"no main.xml", {"data/a.tmp|data|0"}, FileException::MissingMainFile},
        {"main.xml a folder", {"main.xml||40755", "data/a.tmp|data|0"}, FileException::MissingMainFile},
    };
    const QString folder = Root() + QStringLiteral("/in");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = MakeForeignArchive(QStringLiteral("hostile.kn"), c.entries);
        if (path.isEmpty())
            GTEST_SKIP() << "python3 is needed";
        QDir().mkpath(folder);
        try {
            ZDocumentArchive::Extract(path, QStringLiteral(".kn"), folder);
            ADD_FAILURE() << "opened";
        } catch (const FileException& e) {
            EXPECT_EQ(e.GetReason(), c.reason);
        }
        // From the folder "in", both "../x" and "data/../../x" lead to x directly under Root().
        // The absolute name would land in /tmp whatever the folder is.
        EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("/x")));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/kinetra-abs-x")));
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/../x")));
        QFile::remove(path);
    }
}

TEST_F(DocumentArchiveTest, LinkEntriesBecomePlainFilesAndDuplicatesLeaveOneFile)
{
    // Mode 120777 is a Unix symbolic link, and the data of such an entry is the path it points to.
    // Unpacked as a plain file it holds just that text, so reading it cannot lead to the real
    // /etc/passwd.
    const QString path = MakeForeignArchive(
        QStringLiteral("links.kn"),
        {QStringLiteral("main.xml|<Kinetra><A FileName='data/link'/><B FileName='data/twice'/></Kinetra>|0"),
         QStringLiteral("data/link|/etc/passwd|120777"), QStringLiteral("data/twice|first|0"),
         QStringLiteral("data/twice|second|0")});
    if (path.isEmpty())
        GTEST_SKIP() << "python3 is needed";
    const QString folder = Root() + QStringLiteral("/in");
    QDir().mkpath(folder);
    ZDocumentArchive::Extract(path, QStringLiteral(".kn"), folder);
    const QFileInfo link(folder + QStringLiteral("/data/link"));
    EXPECT_FALSE(link.isSymLink());
    EXPECT_EQ(ReadAll(link.filePath()), QByteArray("/etc/passwd"));
    // Among data entries of the same name the later one wins. For main.xml it is the first that
    // counts, as the test with a second main.xml further down shows.
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/data/twice")), QByteArray("second"));
}

// The type is the part of the mode under the mask 0170000, and a folder is exactly 040000. For
// 060644 the masked value is 060000, which contains the folder's bit without being equal to it, so
// only a comparison of the whole field tells them apart. 100644, a regular file, is the ordinary
// case beside the three odd ones.
TEST_F(DocumentArchiveTest, OnlyTheFolderTypeOfAModeMakesAFolder)
{
    // The type field of a Unix mode is a number: a socket, a block device or
    // a type no file system has share the folder's bit, yet are no folders.
    const char* modes[] = {"100644", "140644", "60644", "170600"};
    const QString folder = Root() + QStringLiteral("/in");
    for (const char* mode : modes) {
        SCOPED_TRACE(mode);
        const QString path = MakeForeignArchive(
            QStringLiteral("modes.kn"),
            {QStringLiteral("main.xml|<Kinetra FileName='x'><A FileName='data/a.tmp'/></Kinetra>|") +
                 QLatin1String(mode),
             QStringLiteral("data/a.tmp|data|") + QLatin1String(mode)});
        if (path.isEmpty())
            GTEST_SKIP() << "python3 is needed";
        // Emptied for each mode, or the files of the round before would satisfy the checks.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        // main.xml carries the mode as well. Taken for a folder, it would raise MissingMainFile
        // here.
        ASSERT_NO_THROW(ZDocumentArchive::Extract(path, QStringLiteral(".kn"), folder));
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/main.xml")).isFile());
        EXPECT_EQ(ReadAll(folder + QStringLiteral("/main.xml")),
                  QByteArray("<Kinetra FileName='x'><A FileName='data/a.tmp'/></Kinetra>"));
        EXPECT_EQ(ReadAll(folder + QStringLiteral("/data/a.tmp")), QByteArray("data"));
        QFile::remove(path);
    }
}

TEST_F(DocumentArchiveTest, DamagedArchivesRaiseTheArchiveCode)
{
    document->fileNames = QStringList{Stage(QStringLiteral("data/a.tmp"), ZipTest::RandomBytes(5000, 3))};
    Save(Home(QStringLiteral("good.kn")));
    const QByteArray good = ReadAll(Home(QStringLiteral("good.kn")));
    // The stored name "data/a.tmp" begins its local header's name field.
    const int dataEntry = good.indexOf("data/a.tmp");
    // A local header has 30 fixed bytes before the name. The text of main.xml also holds this
    // name, but it is deflated there, so the first plain match is the entry's own header.
    ASSERT_GT(dataEntry, 30);
    const int localHeader = dataEntry - 30;

    QByteArray badCrc = good;
    // Ten bytes skip the name and 100 more lead into the data. Sizes and CRC stay as they were, so
    // the damage shows only once the entry is read.
    badCrc[dataEntry + 10 + 100] = char(badCrc[dataEntry + 10 + 100] ^ 0x55);
    QByteArray unknownMethod = good;
    // The method stands at offset 8 of the local header and at offset 10 of the central record.
    // Both get the same value, so the two agree and it is the method itself that is refused.
    unknownMethod[localHeader + 8] = 99;
    // This finds the first central record, which is that of main.xml. The search for the name then
    // moves on to the data entry's record, whose name follows 46 fixed bytes.
    const int central = good.indexOf(QByteArray("PK\x01\x02", 4), dataEntry);
    const int centralData = good.indexOf("data/a.tmp", central) - 46;
    unknownMethod[centralData + 10] = 99;
    // Bytes 24 to 27 of the central record hold the uncompressed size, low byte first: ff ff ff 7f
    // reads as 0x7fffffff, one byte short of 2 GiB.
    QByteArray bomb = good;
    // The declared size of the data entry far beyond what it may expand to.
    bomb[centralData + 24] = char(0xff);
    bomb[centralData + 25] = char(0xff);
    bomb[centralData + 26] = char(0xff);
    bomb[centralData + 27] = char(0x7f);

    // An entry the document needs that cannot be read is named; a declared
    // size past what a document may hold refuses the whole document.
    struct Case
    {
        // Half of the file lacks the central directory, which lies at the end, and the empty file
        // has none at all. Both fail as archives, before a single entry can be looked up.
        const char* label;
        QByteArray bytes;
        FileException::Reason reason;
    } cases[] = {{"bad crc", badCrc, FileException::ArchiveFailed},
                 {"truncated", good.left(good.size() / 2), FileException::ArchiveFailed},
                 {"unknown method", unknownMethod, FileException::UnreadableEntry},
                 {"bomb", bomb, FileException::TooLarge},
                 {"empty", QByteArray(), FileException::ArchiveFailed}};
    const QString folder = Root() + QStringLiteral("/in");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QDir().mkpath(folder);
        ASSERT_TRUE(WriteAll(Home(QStringLiteral("bad.kn")), c.bytes));
        try {
            ZDocumentArchive::Extract(Home(QStringLiteral("bad.kn")), QStringLiteral(".kn"), folder);
            ADD_FAILURE() << "opened";
        } catch (const FileException& e) {
            EXPECT_EQ(e.GetReason(), c.reason);
            EXPECT_NE(e.GetCode(), 0);
            if (c.reason == FileException::UnreadableEntry)
                EXPECT_EQ(e.GetFilePath(), QStringLiteral("data/a.tmp"));
        }
        // A file that failed its check is not left behind.
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/data/a.tmp")));
        QDir(folder).removeRecursively();
    }
}

TEST_F(DocumentArchiveTest, TheTemporaryFileLiesBesideTheTargetAndGoesAway)
{
    FaultyFileSystem files;
    QDir().mkpath(Home(QStringLiteral("out")));
    // The temporary name is a dot, the document's name, "_temp.", the target's suffix and ".part".
    // "plain" has no suffix, which leaves two dots in a row; "next.kn" gives ".doc_temp.kn.part".
    Save(Home(QStringLiteral("out/plain")), files);
    ASSERT_EQ(files.created.size(), 1);
    // Hidden, and no file chooser takes it for a document.
    EXPECT_EQ(files.created[0], Home(QStringLiteral("out/.doc_temp..part")));
    // A rename changes the folder, and syncing the file alone need not bring that change to disk,
    // so the folder is synced as well, once for the save.
    EXPECT_EQ(files.folderSyncs, 1);
    // Without QDir::Hidden a temporary file left behind would not be listed, because its name
    // begins with a dot.
    EXPECT_EQ(QDir(Home(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("plain")});

    // A temporary file of that name already there (another copy's save
    // under way) is left alone.
    ASSERT_TRUE(WriteAll(Home(QStringLiteral("out/.doc_temp.kn.part")), "stale"));
    // The usual name for this target is taken by the stale file, so the save has to go by way of
    // another one and still succeed.
    Save(Home(QStringLiteral("out/next.kn")), files);
    EXPECT_EQ(ReadAll(Home(QStringLiteral("out/.doc_temp.kn.part"))), QByteArray("stale"));
    EXPECT_EQ(EntryNames(Home(QStringLiteral("out/next.kn"))), QStringList{QStringLiteral("main.xml")});
}

TEST_F(DocumentArchiveTest, AFailureAtAnyPointLeavesTheOldDocumentWhole)
{
    const QString target = Home(QStringLiteral("keep.kn"));
    document->fileNames = QStringList{Stage(QStringLiteral("data/old.tmp"), QByteArray("old run"))};
    // Written through the real file system. These bytes are what the target must still hold after
    // each failure below.
    Save(target);
    const QByteArray old = ReadAll(target);
    // The new contents differ from the old ones, so a target that was replaced, even in part,
    // cannot pass for the old document.
    document->fileNames = QStringList{Stage(QStringLiteral("data/a.tmp"), ZipTest::RandomBytes(300000, 5)),
                                      Stage(QStringLiteral("data/b.tmp"), ZipTest::RandomBytes(100, 6))};

    // Count the writes of one whole save, then fail each of them in turn.
    FaultyFileSystem counting;
    int total = 0;
    {
        // The budget is too large to run out, and each write takes one from it. After a save of 12
        // writes, 2^30 - 12 are left and total becomes 12.
        counting.writesLeft = 1 << 30;
        Save(Home(QStringLiteral("count.kn")), counting);
        total = (1 << 30) - counting.writesLeft;
    }
    // With a total of 0 the loop below would pass without checking anything.
    ASSERT_GT(total, 3);
    // 0 fails the very first write and total - 1 the last one. The counting save packed the same
    // document, so the number holds for this target too.
    for (int failAt = 0; failAt < total; ++failAt) {
        SCOPED_TRACE(failAt);
        // A new object for each round, so that neither the budget nor the list of created files
        // carries over.
        FaultyFileSystem files;
        files.writesLeft = failAt;
        try {
            Save(target, files);
            ADD_FAILURE() << "saved";
        } catch (const FileException& e) {
            EXPECT_EQ(e.GetCode(), ENOSPC);
        }
        EXPECT_EQ(ReadAll(target), old);
        EXPECT_FALSE(QFileInfo::exists(files.created.value(0)));
    }

    struct Case
    {
        // These failures lie outside the writes: creating the temporary file comes before them,
        // flushing and renaming after. Each has its own errno, which must reach the caller
        // unchanged; EXDEV is what a rename across file systems gives.
        const char* label;
        std::function<void(FaultyFileSystem&)> arrange;
        int code;
    } cases[] = {
        {"flush", [](FaultyFileSystem& f) { f.failFlush = true; }, EIO},
        {"rename", [](FaultyFileSystem& f) { f.replaceError = EXDEV; }, EXDEV},
        {"read-only folder", [](FaultyFileSystem& f) { f.createError = EACCES; }, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FaultyFileSystem files;
        c.arrange(files);
        try {
            Save(target, files);
            ADD_FAILURE() << "saved";
        } catch (const FileException& e) {
            EXPECT_EQ(e.GetCode(), c.code);
        }
        EXPECT_EQ(ReadAll(target), old);
        // Looks for any temporary file by pattern, since its exact name may vary when the usual
        // one is taken.
        EXPECT_EQ(QDir(Home()).entryList({QStringLiteral("*temp*")}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

TEST_F(DocumentArchiveTest, ACancelledSaveLeavesTheTargetAndNoTemporaryFile)
{
    const QString target = Home(QStringLiteral("keep.kn"));
    Save(target);
    const QByteArray old = ReadAll(target);
    document->fileNames =
        QStringList{Stage(QStringLiteral("data/a.tmp"), "a"), Stage(QStringLiteral("data/b.tmp"), "b")};
    // The first Save() has already moved the step counter, so it goes back to zero. Step 2 then
    // falls into the second save, which has main.xml and two files to pack.
    workspace.steps = 0;
    workspace.cancelAtStep = 2;
    EXPECT_THROW(Save(target), ProgressCancelException);
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(QDir(Home()).entryList({QStringLiteral("*temp*")}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(DocumentArchiveTest, AMissingMainFileRaisesInsteadOfSavingAStaleDocument)
{
    QDomDocument xml;
    // The document is complete in memory, but WriteDocument() was not called, so the staging
    // folder holds no main.xml. Write() does not make up for that from the object it is given.
    ASSERT_TRUE(xml.setContent(QStringLiteral("<Kinetra/>")));
    try {
        ZDocumentArchive::Write(QStringLiteral("doc"), xml, Home(QStringLiteral("x.kn")),
                                ZDocumentFileSystem::Instance());
        ADD_FAILURE() << "saved";
    } catch (const FileException& e) {
        EXPECT_EQ(e.GetReason(), FileException::MainFileFailed);
    }
    EXPECT_FALSE(QFileInfo::exists(Home(QStringLiteral("x.kn"))));
}

// Entries of hand-made documents.
ZipTest::RawEntry StoredDocumentEntry(const QByteArray& name, const QByteArray& data, quint16 madeBy = 20,
                                      quint32 attributes = 0)
{
    ZipTest::RawEntry entry;
    entry.name = name;
    entry.data = data;
    // The upper byte names the system and the lower one the format version. The default 20 is
    // 0x0014: system 0, MS-DOS, and version 2.0. Tests that need a header at odds with its data
    // change the size or method of the returned entry.
    entry.versionMadeBy = madeBy;
    entry.externalAttributes = attributes;
    return entry;
}

ZipTest::RawEntry DeflatedDocumentEntry(const QByteArray& name, const QByteArray& plain)
{
    ZipTest::RawEntry entry;
    entry.name = name;
    // Once the data is deflated, CRC and size can no longer be taken from it. Both describe the
    // plain bytes, so they are computed from those and set by hand.
    entry.data = ZipTest::RawDeflate(plain);
    entry.method = 8;
    entry.crc = ZipTest::Crc32(plain);
    entry.uncompressedSize = plain.size();
    return entry;
}

QByteArray MainNaming(const QStringList& names)
{
    QByteArray xml = "<Kinetra><DataRepository>";
    // One element for each name, in the order of the list. Names go in unescaped, so they must not
    // contain quotes, ampersands or angle brackets.
    for (const QString& name : names)
        xml += "<DataSet FileName=\"" + name.toUtf8() + "\"/>";
    return xml + "</DataRepository></Kinetra>";
}

TEST_F(DocumentArchiveTest, ReadOnlyEntriesAreUnpackedWritableByTheirOwner)
{
    // As zip -r stores read-only files (Unix 0444), and the DOS read-only bit.
    const quint16 unix = (3 << 8) | 20;
    // The value of unix is 0x0314: system 3 and version 2.0. 0100444 is a regular file that all
    // may read and none may write, shifted to where Unix modes are kept. 0x21 is the DOS archive
    // bit 0x20 together with the read-only bit 0x01.
    ZipTest::RawArchive archive;
    archive.entries = {
        StoredDocumentEntry("main.xml", MainNaming({"data/a.tmp", "images/b.png"}), unix, 0100444u << 16),
        StoredDocumentEntry("data/a.tmp", "samples", unix, 0100444u << 16),
        StoredDocumentEntry("images/b.png", "picture", 20, 0x21)};
    ASSERT_TRUE(WriteAll(Home(QStringLiteral("readonly.kn")), archive.Build()));
    const QString folder = Root() + QStringLiteral("/in");
    QDir().mkpath(folder);
    ZDocumentArchive::Extract(Home(QStringLiteral("readonly.kn")), QStringLiteral(".kn"), folder);
    for (const char* name : {"main.xml", "data/a.tmp", "images/b.png"}) {
        SCOPED_TRACE(name);
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        EXPECT_TRUE(QFileInfo(path).isFile());
        // A main.xml its owner cannot write would block the next save, which begins by writing
        // that file anew in the staging folder.
        EXPECT_TRUE(QFile::permissions(path) & QFile::WriteOwner);
    }
}

TEST_F(DocumentArchiveTest, OnlyMainXmlAndTheEntriesItNamesAreUnpacked)
{
    // Entries nobody needs are never opened: a huge one, one in a method
    // that cannot be read, a stray one, a second main.xml.
    ZipTest::RawEntry huge = StoredDocumentEntry("data/huge.tmp", QByteArray(64, 'h'));
    // Only the header claims 2 GiB; 64 bytes of data follow it. Any attempt to unpack this entry
    // would end in an error and not in a silent pass.
    huge.uncompressedSize = qint64(2) << 30;
    ZipTest::RawEntry lzma = StoredDocumentEntry("data/lzma.tmp", QByteArray(64, 'l'));
    // Method 14 is LZMA in the ZIP format. The data is not LZMA at all, which does not matter as
    // long as the method is refused first.
    lzma.method = 14;
    ZipTest::RawArchive archive;
    // main.xml writes the second name with a backslash while the entry has a slash, and the two
    // still have to meet. Of the two main.xml entries the first one decides, so "Other" must not
    // appear in the result.
    archive.entries = {DeflatedDocumentEntry("main.xml", MainNaming({"data/a.tmp", "data\\b.tmp"})),
                       StoredDocumentEntry("data/a.tmp", "a"),
                       huge,
                       lzma,
                       StoredDocumentEntry("data/b.tmp", "b"),
                       StoredDocumentEntry("stray.bin", "stray"),
                       StoredDocumentEntry("main.xml", "<Other/>")};
    ASSERT_TRUE(WriteAll(Home(QStringLiteral("named.kn")), archive.Build()));
    const QString folder = Root() + QStringLiteral("/in");
    QDir().mkpath(folder);
    ZDocumentArchive::Extract(Home(QStringLiteral("named.kn")), QStringLiteral(".kn"), folder);
    const QMap<QString, QByteArray> tree = Tree(folder);
    EXPECT_EQ(tree.keys(), (QStringList{QStringLiteral("data/a.tmp"), QStringLiteral("data/b.tmp"),
                                        QStringLiteral("main.xml")}));
    // The file is unpacked byte for byte: the backslash stays in the text although the entry was
    // found under a slash.
    EXPECT_EQ(tree.value(QStringLiteral("main.xml")), MainNaming({"data/a.tmp", "data\\b.tmp"}));

    // The same entries named by the document refuse it, saying which.
    struct Case
    {
        const char* label;
        ZipTest::RawEntry entry;
        FileException::Reason reason;
    } cases[] = {{"huge", huge, FileException::TooLarge}, {"lzma", lzma, FileException::UnreadableEntry}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ZipTest::RawArchive named;
        named.entries = {StoredDocumentEntry("main.xml", MainNaming({QString::fromLatin1(c.entry.name)})),
                         c.entry};
        ASSERT_TRUE(WriteAll(Home(QStringLiteral("needs.kn")), named.Build()));
        // data/a.tmp and its neighbours from the first half are cleared away, so that each case
        // starts from an empty folder.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        try {
            ZDocumentArchive::Extract(Home(QStringLiteral("needs.kn")), QStringLiteral(".kn"), folder);
            ADD_FAILURE() << "opened";
        } catch (const FileException& e) {
            EXPECT_EQ(e.GetReason(), c.reason);
            if (c.reason == FileException::UnreadableEntry)
                EXPECT_EQ(e.GetFilePath(), QString::fromLatin1(c.entry.name));
        }
        EXPECT_FALSE(QFileInfo::exists(folder + QLatin1Char('/') + QString::fromLatin1(c.entry.name)));
    }

    // A main.xml larger than any game's is not read into memory.
    ZipTest::RawEntry hugeMain = StoredDocumentEntry("main.xml", "<Kinetra/>");
    // The header claims 100 MiB for ten bytes of text. The reason TooLarge shows that the claim is
    // enough to refuse the document.
    hugeMain.uncompressedSize = qint64(100) << 20;
    ZipTest::RawArchive bigMain;
    bigMain.entries = {hugeMain};
    ASSERT_TRUE(WriteAll(Home(QStringLiteral("bigmain.kn")), bigMain.Build()));
    try {
        ZDocumentArchive::Extract(Home(QStringLiteral("bigmain.kn")), QStringLiteral(".kn"), folder);
        ADD_FAILURE() << "opened";
    } catch (const FileException& e) {
        EXPECT_EQ(e.GetReason(), FileException::TooLarge);
    }

    // A main.xml that cannot be read is named too.
    ZipTest::RawEntry unreadableMain = StoredDocumentEntry("main.xml", "<Kinetra/>");
    // The size is in order this time and only the method is unknown, so the reason changes from
    // TooLarge to UnreadableEntry.
    unreadableMain.method = 99;
    ZipTest::RawArchive noMain;
    noMain.entries = {unreadableMain};
    ASSERT_TRUE(WriteAll(Home(QStringLiteral("nomain.kn")), noMain.Build()));
    try {
        ZDocumentArchive::Extract(Home(QStringLiteral("nomain.kn")), QStringLiteral(".kn"), folder);
        ADD_FAILURE() << "opened";
    } catch (const FileException& e) {
        EXPECT_EQ(e.GetReason(), FileException::UnreadableEntry);
        EXPECT_EQ(e.GetFilePath(), QStringLiteral("main.xml"));
    }
}

TEST_F(DocumentArchiveTest, ASmallDocumentThatWouldUnpackPastTheBoundIsRefusedBeforeWriting)
{
    const QByteArray zeros(3 << 20, '\0');
    const ZipTest::RawEntry big = DeflatedDocumentEntry("data/big.tmp", zeros);
    // 3 MiB of zeros deflate to a few KiB. This makes sure that the archive itself is small and
    // that only its unpacked size can be the ground for refusing it.
    ASSERT_LT(big.data.size(), 64 * 1024);
    // The same entry declaring less than it holds.
    ZipTest::RawEntry lying = big;
    // The header now says 1000 bytes while the deflated stream still yields 3145728, and the CRC
    // is still that of the whole.
    lying.uncompressedSize = 1000;
    ZipTest::RawEntry lyingCrc = lying;
    // With the CRC of the first 1000 zeros, a reader that stops at the declared size would find
    // everything in agreement. The surplus itself has to be noticed.
    lyingCrc.crc = ZipTest::Crc32(zeros.left(1000));
    struct Case
    {
        // Only the first case lowers the bound, to 1 MiB against 3 MiB of honest data. The others
        // run with the normal bound and turn on what their headers claim.
        const char* label;
        ZipTest::RawEntry entry;
        quint64 bound;
    } cases[] = {{"past a bound of 1 MiB", big, quint64(1) << 20},
                 {"declared 2 GiB",
                  [] {
                      ZipTest::RawEntry e = StoredDocumentEntry("data/big.tmp", QByteArray(100, 'x'));
                      e.uncompressedSize = qint64(2) << 30;
                      return e;
                  }(),
                  ZDocumentArchive::kMaxUnpackedSize},
                 {"lying size", lying, ZDocumentArchive::kMaxUnpackedSize},
                 {"lying size, its CRC right", lyingCrc, ZDocumentArchive::kMaxUnpackedSize}};
    const QString folder = Root() + QStringLiteral("/in");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ZipTest::RawArchive archive;
        archive.entries = {StoredDocumentEntry("main.xml", MainNaming({QStringLiteral("data/big.tmp")})),
                           c.entry};
        ASSERT_TRUE(WriteAll(Home(QStringLiteral("bomb.kn")), archive.Build()));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        EXPECT_THROW(ZDocumentArchive::Extract(Home(QStringLiteral("bomb.kn")), QStringLiteral(".kn"), folder,
                                               c.bound),
                     FileException);
        // Nothing past what the entry declared, and no file that failed.
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/data/big.tmp")));
    }
    // Within the bound it opens.
    ZipTest::RawArchive fits;
    fits.entries = {StoredDocumentEntry("main.xml", MainNaming({QStringLiteral("data/big.tmp")})), big};
    ASSERT_TRUE(WriteAll(Home(QStringLiteral("fits.kn")), fits.Build()));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // 4 MiB has room for the 3 MiB of zeros and the short main.xml, so the very entry refused
    // under 1 MiB now opens.
    ZDocumentArchive::Extract(Home(QStringLiteral("fits.kn")), QStringLiteral(".kn"), folder,
                              quint64(4) << 20);
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/data/big.tmp")).size(), qint64(zeros.size()));
}

TEST_F(DocumentArchiveTest, ASaveKeepsTheFilesPermissionsAndWritesThroughALink)
{
    struct Case
    {
        int permissions;
    } cases[] = {{0600}, {0666}, {0444}, {0640}};
    document->fileNames = QStringList{Stage(QStringLiteral("data/a.tmp"), "samples")};
    for (const Case& c : cases) {
        // The trace shows the mode in decimal: 0600 appears as 384.
        SCOPED_TRACE(c.permissions);
        const QString target = Home(QStringLiteral("real.kn"));
        // The file of the round before still has that round's mode. After 0444, WriteAll() could
        // not open it for writing as an ordinary user.
        QFile::remove(target);
        ASSERT_TRUE(WriteAll(target, "old"));
        ASSERT_EQ(ZDocumentFileSystem::Instance().SetPermissions(target, c.permissions), 0);
        // A read-only target can still be saved, since a rename asks for write access to the
        // folder and not to the file it replaces. The new file would come with its own mode, so
        // the old one has to be carried over.
        Save(target);
        EXPECT_EQ(ZDocumentFileSystem::Instance().GetPermissions(target), c.permissions);
        EXPECT_EQ(EntryNames(target),
                  (QStringList{QStringLiteral("main.xml"), QStringLiteral("data/a.tmp")}));
    }

    // Through a link: the file it points to gets the document, the link stays.
    const QString real = Home(QStringLiteral("folder/real.kn"));
    ASSERT_TRUE(WriteAll(real, "old"));
    ASSERT_EQ(ZDocumentFileSystem::Instance().SetPermissions(real, 0600), 0);
    const QString link = Home(QStringLiteral("link.kn"));
    // The relative path is resolved from the folder the link lies in, not from the working
    // directory of the test.
    ASSERT_EQ(::symlink("folder/real.kn", QFile::encodeName(link).constData()), 0);
    Save(link);
    // A rename onto the link would put a plain file in its place. ResolveTarget() gives the file
    // behind it, and that is the one to replace.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(EntryNames(real), (QStringList{QStringLiteral("main.xml"), QStringLiteral("data/a.tmp")}));
    EXPECT_EQ(ZDocumentFileSystem::Instance().GetPermissions(real), 0600);
    EXPECT_EQ(ZDocumentArchive::ResolveTarget(link), QFileInfo(real).canonicalFilePath());

    // A new file gets what any new file gets; the temporary file, private
    // while it was written, is gone.
    Save(Home(QStringLiteral("new.kn")));
    EXPECT_EQ(ZDocumentFileSystem::Instance().GetPermissions(Home(QStringLiteral("new.kn"))),
              ZDocumentFileSystem::DefaultPermissions());
    EXPECT_EQ(QDir(Home()).entryList({QStringLiteral("*temp*")}, QDir::Files | QDir::Hidden), QStringList());

    // Permissions that cannot be given leave the old file whole.
    FaultyFileSystem files;
    // Setting the mode has to come before the old file is replaced. Failing only afterwards, the
    // save would raise an error with the old contents already gone.
    files.permissionsError = EPERM;
    const QByteArray before = ReadAll(real);
    try {
        Save(link, files);
        ADD_FAILURE() << "saved";
    } catch (const FileException& e) {
        EXPECT_EQ(e.GetCode(), EPERM);
    }
    EXPECT_EQ(ReadAll(real), before);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

} // namespace
