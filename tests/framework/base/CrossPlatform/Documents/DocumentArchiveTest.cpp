// The document file: what it holds and in what order, which staged files it
// may carry, how it replaces its target, and what it refuses to unpack.
#include "DocumentTestSupport.h"

#include "../Zip/ZipTestSupport.h"

#include "Documents/FileException.h"
#include "Documents/ZDocumentArchive.h"
#include "Zip/CZipArchive.h"
#include "Zip/CZipFileHeader.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace DocumentTests;

namespace {

struct EntryInfo
{
    QString name;
    quint16 method;
};

QList<EntryInfo> Entries(const QString& path)
{
    QList<EntryInfo> entries;
    CZipArchive zip;
    zip.OpenArchive(path, ZipOpenMode::ReadOnly);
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
    QMap<QString, QByteArray> tree;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree.insert(QDir(root).relativeFilePath(path), ReadAll(path));
    }
    return tree;
}

class DocumentArchiveTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        staging = Root() + QStringLiteral("/doc");
        QDir().mkpath(staging);
        SetExperimentStagingPath(QDir(staging));
        CreateStagingSubfolders();
        document = std::make_unique<TestDocument>(QStringLiteral("doc"));
    }

    QString Stage(const QString& relative, const QByteArray& bytes)
    {
        EXPECT_TRUE(WriteAll(staging + QLatin1Char('/') + relative, bytes));
        return relative;
    }

    // Builds main.xml of the document and writes the archive.
    void Save(const QString& target, IDocumentFileSystem& files = ZDocumentFileSystem::Instance())
    {
        QDomDocument xml;
        ASSERT_TRUE(document->WriteDocument(xml));
        ZDocumentArchive::Write(document->GetName(), xml, target, files);
    }

    // An archive made by python's zipfile from a list of entries given as
    // "name|data|mode" lines (mode: octal Unix mode, 0 for none, "dos" for
    // the DOS read-only bit, "lzma" for an entry compressed with LZMA).
    QString MakeForeignArchive(const QString& fileName, const QStringList& entries)
    {
        const QString path = Home(fileName);
        static const char* script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z:
    for line in sys.argv[2:]:
        name, data, mode = line.split("|")
        info = zipfile.ZipInfo(name)
        if mode == "dos":
            info.create_system = 0
            info.external_attr = 0x01
        elif mode == "lzma":
            info.compress_type = zipfile.ZIP_LZMA
        elif int(mode, 8):
            info.create_system = 3
            info.external_attr = int(mode, 8) << 16
        z.writestr(info, data)
)";
        QStringList arguments{path};
        arguments << entries;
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
    EXPECT_EQ(ZDocumentArchive::CollectFileNames(xml),
              (QStringList{QStringLiteral("data/a.bin"), QStringLiteral("data/b.bin"),
                           QStringLiteral("data/e.bin")}));

    document->fileNames =
        QStringList{Stage(QStringLiteral("data/s2.bin"), QByteArray(3000, 'x')),
                    Stage(QStringLiteral("data/s1.bin"), QByteArray("tiny")), QStringLiteral("data/s2.bin")};
    Save(Home(QStringLiteral("out.kn")));
    const QList<EntryInfo> entries = Entries(Home(QStringLiteral("out.kn")));
    // A repeated name is packed once (a journal picture named twice made
    // unzip stop and ask whether to replace it).
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].name, QStringLiteral("main.xml"));
    EXPECT_EQ(entries[1].name, QStringLiteral("data/s2.bin"));
    EXPECT_EQ(entries[2].name, QStringLiteral("data/s1.bin"));
    EXPECT_EQ(entries[0].method, 8);
    EXPECT_EQ(entries[1].method, 8);
    // Files under 5 bytes are stored.
    EXPECT_EQ(entries[2].method, 0);
}

TEST_F(DocumentArchiveTest, NoNamesGiveOneEntryAndOneProgressStep)
{
    Save(Home(QStringLiteral("empty.kn")));
    EXPECT_EQ(EntryNames(Home(QStringLiteral("empty.kn"))), QStringList{QStringLiteral("main.xml")});
    EXPECT_EQ(workspace.calls, (QStringList{QStringLiteral("begin 1"), QStringLiteral("end")}));
    EXPECT_EQ(workspace.steps, 1);
}

TEST_F(DocumentArchiveTest, OnlyFilesOfTheStagingSubfoldersArePacked)
{
    const QString outside = Home(QStringLiteral("secret.txt"));
    ASSERT_TRUE(WriteAll(outside, "private key"));
    Stage(QStringLiteral("data/good.bin"), "good data");
    Stage(QStringLiteral("main2.xml"), "not a staged sample");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(staging + QStringLiteral("/data/link.bin")).constData()),
              0);
    QDir().mkpath(staging + QStringLiteral("/data/sub"));
    Stage(QStringLiteral("data/sub/deep.bin"), "deep");
    document->fileNames =
        QStringList{QStringLiteral("data/good.bin"),     outside,
                    QStringLiteral("../secret.txt"),     QStringLiteral("data/../../secret.txt"),
                    QStringLiteral("data/link.bin"),     QStringLiteral("main2.xml"),
                    QStringLiteral("data/sub/deep.bin"), QStringLiteral("data/missing.bin"),
                    QStringLiteral("C:secret.txt"),      QStringLiteral("data\\good.bin")};
    Save(Home(QStringLiteral("out.kn")));
    // "data\\good.bin" is the same entry as "data/good.bin": packed once.
    EXPECT_EQ(EntryNames(Home(QStringLiteral("out.kn"))),
              (QStringList{QStringLiteral("main.xml"), QStringLiteral("data/good.bin")}));
}

TEST_F(DocumentArchiveTest, RecordedDataRoundTripsByteForByte)
{
    document->fileNames = QStringList{Stage(QStringLiteral("data/run1.tmp"), ZipTest::RandomBytes(200000, 7)),
                                      Stage(QStringLiteral("data/run2.tmp"), QByteArray(100000, '\0')),
                                      Stage(QStringLiteral("images/shot.png"), ZipTest::RandomBytes(3000, 9)),
                                      Stage(QStringLiteral("data/one.tmp"), QByteArray("1"))};
    Save(Home(QStringLiteral("round.kn")));
    const auto before = Tree(staging);

    const QString other = Root() + QStringLiteral("/unpacked");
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
    ZDocumentArchive::Extract(Home(QStringLiteral("theirs.kn")), QStringLiteral(".kn"), other);
    EXPECT_EQ(Tree(other), Tree(staging));
}

TEST_F(DocumentArchiveTest, TheExtensionIsCheckedWithoutRegardToCase)
{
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
            ZDocumentArchive::Extract(Home(QString::fromLatin1(c.path)), QStringLiteral(".kn"), staging);
            ADD_FAILURE() << "accepted";
        } catch (const FileException& e) {
            EXPECT_EQ(e.GetCode(), 222);
            EXPECT_EQ(e.GetReason(), FileException::WrongExtension);
        }
    }
}

TEST_F(DocumentArchiveTest, HostileArchivesAreRefusedOrSkippedAndNothingLandsOutsideTheFolder)
{
    // Entries the document does not name are never unpacked; one it names
    // that would leave the folder refuses the document.
    struct Case
    {
        const char* label;
        QStringList entries;
        bool opens;
        FileException::Reason reason;
    } cases[] = {
        {"parent", {"main.xml|<Kinetra/>|0", "../x|escaped|0"}, true, FileException::ArchiveFailed},
        {"absolute",
         {"main.xml|<Kinetra><A FileName='/tmp/kinetra-abs-x'/></Kinetra>|0", "/tmp/kinetra-abs-x|escaped|0"},
         true,
         FileException::ArchiveFailed},
        {"drive", {"main.xml|<Kinetra/>|0", "C:x|escaped|0"}, true, FileException::ArchiveFailed},
        {"nested parent",
         {"main.xml|<Kinetra><A FileName='data/../../x'/></Kinetra>|0", "data/../../x|escaped|0"},
         false,
         FileException::ArchiveFailed},
        {"no main.xml", {"data/a.tmp|data|0"}, false, FileException::MissingMainFile},
        {"main.xml a folder",
         {"main.xml||40755", "data/a.tmp|data|0"},
         false,
         FileException::MissingMainFile},
    };
    const QString folder = Root() + QStringLiteral("/in");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = MakeForeignArchive(QStringLiteral("hostile.kn"), c.entries);
        if (path.isEmpty())
            GTEST_SKIP() << "python3 is needed";
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        try {
            ZDocumentArchive::Extract(path, QStringLiteral(".kn"), folder);
            EXPECT_TRUE(c.opens) << "opened";
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList{QStringLiteral("main.xml")});
        } catch (const FileException& e) {
            EXPECT_FALSE(c.opens) << e.what();
            EXPECT_EQ(e.GetReason(), c.reason);
        }
        EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("/x")));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/kinetra-abs-x")));
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/../x")));
        QFile::remove(path);
    }
}

TEST_F(DocumentArchiveTest, LinkEntriesBecomePlainFilesAndDuplicatesLeaveOneFile)
{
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
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/data/twice")), QByteArray("second"));
}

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
            {QStringLiteral("main.xml|<Kinetra><A FileName='data/a.tmp'/></Kinetra>|") + QLatin1String(mode),
             QStringLiteral("data/a.tmp|data|") + QLatin1String(mode)});
        if (path.isEmpty())
            GTEST_SKIP() << "python3 is needed";
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        ASSERT_NO_THROW(ZDocumentArchive::Extract(path, QStringLiteral(".kn"), folder));
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/main.xml")).isFile());
        EXPECT_EQ(ReadAll(folder + QStringLiteral("/main.xml")),
                  QByteArray("<Kinetra><A FileName='data/a.tmp'/></Kinetra>"));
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
    ASSERT_GT(dataEntry, 30);
    const int localHeader = dataEntry - 30;

    QByteArray badCrc = good;
    badCrc[dataEntry + 10 + 100] = char(badCrc[dataEntry + 10 + 100] ^ 0x55);
    QByteArray unknownMethod = good;
    unknownMethod[localHeader + 8] = 99;
    const int central = good.indexOf(QByteArray("PK\x01\x02", 4), dataEntry);
    const int centralData = good.indexOf("data/a.tmp", central) - 46;
    unknownMethod[centralData + 10] = 99;
    QByteArray bomb = good;
    // The declared size of the data entry far beyond what it may expand to.
    bomb[centralData + 24] = char(0xff);
    bomb[centralData + 25] = char(0xff);
    bomb[centralData + 26] = char(0xff);
    bomb[centralData + 27] = char(0x7f);

    struct Case
    {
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
        }
        // A file that failed its check is not left behind.
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/data/a.tmp")));
        QDir(folder).removeRecursively();
    }
}

TEST_F(DocumentArchiveTest, TheTemporaryFileLiesBesideTheTargetHiddenAndGoesAway)
{
    FaultyFileSystem files;
    QDir().mkpath(Home(QStringLiteral("out")));
    Save(Home(QStringLiteral("out/plain")), files);
    ASSERT_EQ(files.created.size(), 1);
    EXPECT_EQ(files.created[0], Home(QStringLiteral("out/.doc_temp..part")));
    EXPECT_EQ(files.folderSyncs, 1);
    EXPECT_EQ(QDir(Home(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("plain")});

    // A stale temporary file of an earlier run is left alone; the name a
    // save uses is hidden and never ends in the document extension, so no
    // Open dialog offers it as a document.
    ASSERT_TRUE(WriteAll(Home(QStringLiteral("out/.doc_temp.kn.part")), "stale"));
    Save(Home(QStringLiteral("out/next.kn")), files);
    EXPECT_EQ(files.created.last(), Home(QStringLiteral("out/.doc_temp.kn.1.part")));
    EXPECT_EQ(ReadAll(Home(QStringLiteral("out/.doc_temp.kn.part"))), QByteArray("stale"));
    EXPECT_EQ(EntryNames(Home(QStringLiteral("out/next.kn"))), QStringList{QStringLiteral("main.xml")});
    EXPECT_EQ(QDir(Home(QStringLiteral("out"))).entryList({QStringLiteral("*.kn")}, QDir::Files),
              QStringList{QStringLiteral("next.kn")});
    // A save that ended leaves no record of a temporary file to clean up.
    EXPECT_FALSE(
        Setting(QStringLiteral("PendingSaves/%1").arg(QCoreApplication::applicationPid())).isValid());
}

TEST_F(DocumentArchiveTest, AFailureAtAnyPointLeavesTheOldDocumentWhole)
{
    const QString target = Home(QStringLiteral("keep.kn"));
    document->fileNames = QStringList{Stage(QStringLiteral("data/old.tmp"), QByteArray("old run"))};
    Save(target);
    const QByteArray old = ReadAll(target);
    document->fileNames = QStringList{Stage(QStringLiteral("data/a.tmp"), ZipTest::RandomBytes(300000, 5)),
                                      Stage(QStringLiteral("data/b.tmp"), ZipTest::RandomBytes(100, 6))};

    // Count the writes of one whole save, then fail each of them in turn.
    FaultyFileSystem counting;
    int total = 0;
    {
        counting.writesLeft = 1 << 30;
        Save(Home(QStringLiteral("count.kn")), counting);
        total = (1 << 30) - counting.writesLeft;
    }
    ASSERT_GT(total, 3);
    for (int failAt = 0; failAt < total; ++failAt) {
        SCOPED_TRACE(failAt);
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
    workspace.steps = 0;
    workspace.cancelAtStep = 2;
    EXPECT_THROW(Save(target), ProgressCancelException);
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(QDir(Home()).entryList({QStringLiteral("*temp*")}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(DocumentArchiveTest, AMissingMainFileRaisesInsteadOfSavingAStaleDocument)
{
    QDomDocument xml;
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

// The permission bits of the file at the path (links followed).
quint32 ModeOf(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint32(info.st_mode & 07777) : 0;
}

// Entries marked read-only (a Unix mode without write bits, as zip -r stores
// read-only files, or the DOS bit) are the program's working copies once
// unpacked: their owner may write them, or the sample files cannot be mapped
// and every save of the session fails.
TEST_F(DocumentArchiveTest, ReadOnlyEntriesUnpackWritableByTheirOwner)
{
    const char* modes[] = {"100444", "100400", "dos"};
    const QString folder = Root() + QStringLiteral("/in");
    for (const char* mode : modes) {
        SCOPED_TRACE(mode);
        const QString path = MakeForeignArchive(
            QStringLiteral("readonly.kn"),
            {QStringLiteral("main.xml|<Kinetra><A FileName='data/a.tmp'/></Kinetra>|") + QLatin1String(mode),
             QStringLiteral("data/a.tmp|samples|") + QLatin1String(mode)});
        if (path.isEmpty())
            GTEST_SKIP() << "python3 is needed";
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        ASSERT_NO_THROW(ZDocumentArchive::Extract(path, QStringLiteral(".kn"), folder));
        for (const char* name : {"/main.xml", "/data/a.tmp"}) {
            SCOPED_TRACE(name);
            const quint32 unpacked = ModeOf(folder + QLatin1String(name));
            EXPECT_TRUE(unpacked & S_IWUSR) << std::oct << unpacked;
            EXPECT_TRUE(unpacked & S_IRUSR) << std::oct << unpacked;
        }
        EXPECT_EQ(ReadAll(folder + QStringLiteral("/data/a.tmp")), QByteArray("samples"));
        QFile::remove(path);
    }
}

// Only "main.xml" and the entries it names are unpacked; an entry in a method
// this archive layer cannot read is skipped when the document does not need
// it, and refuses the document, by name, when it does.
TEST_F(DocumentArchiveTest, OnlyNamedEntriesAreUnpackedAndAnUnreadableNeededOneIsNamed)
{
    const QString main =
        QStringLiteral("main.xml|<Kinetra><A FileName='data/a.tmp'/><B FileName='data\\b.tmp'/>"
                       "</Kinetra>|0");
    struct Case
    {
        const char* label;
        QStringList entries;
        QStringList unpacked;
        QString refusedEntry;
    } cases[] = {
        {"unnamed entries",
         {main, "data/a.tmp|a|0", "data/b.tmp|b|0", "data/extra.tmp|x|0", "images/big.png|x|0", "other|x|0"},
         {"data/a.tmp", "data/b.tmp", "main.xml"},
         QString()},
        {"unnamed lzma",
         {main, "data/a.tmp|a|0", "data/b.tmp|b|0", "data/c.tmp|c|lzma"},
         {"data/a.tmp", "data/b.tmp", "main.xml"},
         QString()},
        {"named lzma", {main, "data/a.tmp|a|0", "data/b.tmp|b|lzma"}, {}, QStringLiteral("data/b.tmp")},
    };
    const QString folder = Root() + QStringLiteral("/in");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = MakeForeignArchive(QStringLiteral("named.kn"), c.entries);
        if (path.isEmpty())
            GTEST_SKIP() << "python3 is needed";
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        try {
            ZDocumentArchive::Extract(path, QStringLiteral(".kn"), folder);
            EXPECT_TRUE(c.refusedEntry.isEmpty()) << "opened";
            EXPECT_EQ(Tree(folder).keys(), c.unpacked);
        } catch (const FileException& e) {
            EXPECT_EQ(e.GetReason(), FileException::UnreadableEntry) << e.what();
            EXPECT_EQ(e.GetEntryName(), c.refusedEntry);
        }
        QFile::remove(path);
    }
}

// A small document whose one entry declares a huge size (made here by hand:
// the data are never read) is refused before anything but its "main.xml"
// is read, whether it passes the cap or the free space; when the document
// does not name the entry, it opens without it.
TEST_F(DocumentArchiveTest, AHugeEntryIsRefusedBeforeAnythingIsWritten)
{
    static const char* script = R"(
import os, struct, sys, zlib
path, declared, size, main = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4].encode()
entries = [(b"main.xml", 0, main, len(main), zlib.crc32(main)),
           (b"data/huge.tmp", 8, os.urandom(size), declared, 0x12345678)]
out = bytearray()
central = bytearray()
for name, method, data, usize, crc in entries:
    offset = len(out)
    out += struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, 0, method, 0, 0x21, crc, len(data), usize, len(name), 0)
    out += name + data
    central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 20, 20, 0, method, 0, 0x21, crc, len(data), usize,
                           len(name), 0, 0, 0, 0, 0, offset) + name
start = len(out)
out += central
out += struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, len(entries), len(entries), len(central), start, 0)
open(path, "wb").write(out)
)";
    const QString named = QStringLiteral("<Kinetra><A FileName='data/huge.tmp'/></Kinetra>");
    struct Case
    {
        const char* label;
        quint64 declared;
        int dataSize;
        QString main;
        quint64 freeSpace;
        int code;
    } cases[] = {
        // 1.5 GiB from 2 MB: within the archive layer's own ratio.
        {"past the cap", quint64(3) << 29, 2 << 20, named, 0, CZipException::BadZipFile},
        {"past the free space", quint64(200) << 20, 256 << 10, named, quint64(100) << 20, ENOSPC},
        {"unnamed", quint64(3) << 29, 2 << 20, QStringLiteral("<Kinetra/>"), 0, 0},
    };
    const QString folder = Root() + QStringLiteral("/in");
    const QString path = Home(QStringLiteral("bomb.kn"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (!ZipTest::RunPython(QString::fromLatin1(script),
                                {path, QString::number(c.declared), QString::number(c.dataSize), c.main}))
            GTEST_SKIP() << "python3 is needed";
        ASSERT_LT(QFileInfo(path).size(), 3 << 20);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        FaultyFileSystem files;
        files.freeSpace = c.freeSpace;
        try {
            ZDocumentArchive::Extract(path, QStringLiteral(".kn"), folder, &files);
            EXPECT_EQ(c.code, 0) << "opened";
            EXPECT_EQ(Tree(folder).keys(), QStringList{QStringLiteral("main.xml")});
        } catch (const FileException& e) {
            EXPECT_NE(c.code, 0) << e.what();
            EXPECT_EQ(e.GetReason(), FileException::TooLarge) << e.what();
            EXPECT_EQ(e.GetCode(), c.code);
            EXPECT_EQ(Tree(folder).keys(), QStringList());
        }
    }
}

// Saved through a symbolic link, the file the link points to is replaced
// (the link stays a link) and keeps its permissions: a private document
// stays private, a shared one shared.
TEST_F(DocumentArchiveTest, ASaveThroughALinkReplacesItsFileAndKeepsThePermissions)
{
    QDir().mkpath(Home(QStringLiteral("real")));
    const QString real = Home(QStringLiteral("real/game.kn"));
    const QString link = Home(QStringLiteral("link.kn"));
    ASSERT_TRUE(WriteAll(real, "old"));
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(link).constData()), 0);
    document->fileNames = QStringList{Stage(QStringLiteral("data/a.tmp"), ZipTest::RandomBytes(3000, 4))};
    for (const quint32 mode : {0600u, 0640u, 0444u, 0664u}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), mode), 0);
        FaultyFileSystem files;
        Save(link, files);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
        EXPECT_EQ(EntryNames(real), (QStringList{QStringLiteral("main.xml"), QStringLiteral("data/a.tmp")}));
        EXPECT_EQ(ModeOf(real), mode);
        // The new file had the mode before any of the document was written.
        ASSERT_EQ(files.permissionsSet.size(), 1);
        EXPECT_EQ(files.permissionsSet[0].second, mode);
        EXPECT_EQ(QFileInfo(files.created.value(0)).absolutePath(), Home(QStringLiteral("real")));
    }

    // A link to a file not there yet: the file is made where it points.
    const QString dangling = Home(QStringLiteral("new.kn"));
    const QString missing = Home(QStringLiteral("real/new.kn"));
    ASSERT_EQ(::symlink(QFile::encodeName(missing).constData(), QFile::encodeName(dangling).constData()), 0);
    Save(dangling);
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(EntryNames(missing), (QStringList{QStringLiteral("main.xml"), QStringLiteral("data/a.tmp")}));
}

// A file the user may not write is told to the caller (which asks before
// replacing it), through the file system as a normal user sees it.
TEST_F(DocumentArchiveTest, AReadOnlyTargetIsToldThroughItsLinksToo)
{
    FaultyFileSystem files;
    TestManager manager(false);
    manager.SetFileSystem(&files);
    const QString readOnly = Home(QStringLiteral("locked.kn"));
    const QString writable = Home(QStringLiteral("open.kn"));
    const QString link = Home(QStringLiteral("link.kn"));
    ASSERT_TRUE(WriteAll(readOnly, "x"));
    ASSERT_TRUE(WriteAll(writable, "x"));
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(readOnly).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_TRUE(manager.IsReadOnlyTarget(readOnly));
    EXPECT_TRUE(manager.IsReadOnlyTarget(link));
    EXPECT_FALSE(manager.IsReadOnlyTarget(writable));
    EXPECT_FALSE(manager.IsReadOnlyTarget(Home(QStringLiteral("missing.kn"))));
    manager.SetFileSystem(nullptr);
}

// A stop request (SIGTERM's) ends an open at its next step like Cancel,
// and the manager leaves nothing of it behind.
TEST_F(DocumentArchiveTest, AStopRequestEndsAnOpenAndLeavesNothingBehind)
{
    document->fileNames =
        QStringList{Stage(QStringLiteral("data/a.tmp"), "a"), Stage(QStringLiteral("data/b.tmp"), "b")};
    Save(Home(QStringLiteral("doc.kn")));
    const QString folder = Root() + QStringLiteral("/in");
    QDir().mkpath(folder);
    RequestProgressStop();
    EXPECT_THROW(ZDocumentArchive::Extract(Home(QStringLiteral("doc.kn")), QStringLiteral(".kn"), folder),
                 ProgressCancelException);
    // Taken by the step it ended: the next operation runs.
    EXPECT_FALSE(IsProgressStopRequested());
    EXPECT_NO_THROW(ZDocumentArchive::Extract(Home(QStringLiteral("doc.kn")), QStringLiteral(".kn"), folder));

    ClearExperimentStagingPath();
    TestManager manager(false);
    manager.SetShowProgress(false);
    manager.OpenStartDocument();
    const QString staging = GetExperimentStagingPath();
    RequestProgressStop();
    EXPECT_THROW(manager.OpenDocument(Home(QStringLiteral("doc.kn"))), ProgressCancelException);
    EXPECT_FALSE(QFileInfo::exists(staging + QStringLiteral(".opening")));
    EXPECT_TRUE(QFileInfo(staging).isDir());
    EXPECT_FALSE(manager.IsOpening());
}

} // namespace
