// What killed runs leave behind: the temporary files of their saves and
// their staging folders, removed at the next start when their run is gone.
#include "DocumentTestSupport.h"

#include "Documents/FileException.h"
#include "Documents/ZDocumentArchive.h"
#include "Documents/ZDocumentLeftovers.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <sys/wait.h>
#include <unistd.h>

using namespace DocumentTests;

namespace {

// The id of a process that has ended (a child, waited for).
qint64 EndedProcessId()
{
    const pid_t child = ::fork();
    // The child leaves through _exit, which skips the exit handlers and the flushing of stdio
    // buffers it copied from the test program, so nothing is run or printed twice.
    if (child == 0)
        ::_exit(0);
    // An ended child that nobody has waited for stays in the process table and its id still
    // exists. Waiting for it frees the id, so the returned number names no process unless the
    // system hands it out again.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

class DocumentLeftoversTest : public DocumentFixture
{
protected:
    // The test process is certainly running, so a name built from this id stands for the files of
    // a live copy that must be kept.
    QString Own() const { return QString::number(QCoreApplication::applicationPid()); }
};

TEST_F(DocumentLeftoversTest, LeftoversAreKnownByNameAndOwner)
{
    // An owner of 0 means that the name is not recognised as that kind of leftover. No row has two
    // owners: a name is a temporary file, a staging folder or neither. The name with process id 0
    // therefore reads the same as a foreign name.
    struct Case
    {
        const char* name;
        qint64 temporaryOwner;
        qint64 stagingOwner;
    } cases[] = {{".Kinetra_123_temp.kn.part", 123, 0},
                 {".Kinetra_123_temp..part", 123, 0},
                 {"Kinetra_123_temp.kn", 0, 0},
                 {".Other_123_temp.kn.part", 0, 0},
                 {".Kinetra_0_temp.kn.part", 0, 0},
                 {"Kinetra_77", 0, 77},
                 {"Kinetra_77.opening", 0, 77},
                 {"Kinetra_77.closing", 0, 77},
                 {"Kinetra_77.other", 0, 0},
                 {"Kinetra_x", 0, 0},
                 {"My game", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each name is put to both functions, so a temporary file must also be refused as a
        // staging folder and the other way round.
        EXPECT_EQ(
            ZDocumentLeftovers::TemporaryFileOwner(QString::fromLatin1(c.name), QStringLiteral("Kinetra")),
            c.temporaryOwner);
        EXPECT_EQ(
            ZDocumentLeftovers::StagingFolderOwner(QString::fromLatin1(c.name), QStringLiteral("Kinetra")),
            c.stagingOwner);
    }
    // What a save makes is known as its own.
    EXPECT_EQ(
        ZDocumentLeftovers::TemporaryFileOwner(
            ZDocumentArchive::TemporaryFileName(QStringLiteral("Kinetra_") + Own(), QStringLiteral("a.kn")),
            QStringLiteral("Kinetra")),
        QCoreApplication::applicationPid());
    EXPECT_TRUE(ZDocumentLeftovers::IsProcessRunning(QCoreApplication::applicationPid()));
    // The ended child covers the opposite answer. A check that took every id for a running process
    // would let leftovers pile up.
    EXPECT_FALSE(ZDocumentLeftovers::IsProcessRunning(EndedProcessId()));
}

TEST_F(DocumentLeftoversTest, OnlyWhatBelongsToNoRunningCopyIsRemoved)
{
    const QString ended = QString::number(EndedProcessId());
    const QString folder = Home(QStringLiteral("games"));
    // The three files differ from one another in what decides. This one has the leading dot, the
    // .part ending and an ended owner; the next has the same shape but a running owner; the third
    // carries the ended id in an ordinary document name, which must survive.
    const QString stale = folder + QStringLiteral("/.Kinetra_") + ended + QStringLiteral("_temp.kn.part");
    const QString running = folder + QStringLiteral("/.Kinetra_") + Own() + QStringLiteral("_temp.kn.part");
    const QString game = folder + QStringLiteral("/Kinetra_") + ended + QStringLiteral("_temp.kn");
    for (const QString& path : {stale, running, game})
        ASSERT_TRUE(WriteAll(path, "x"));
    EXPECT_EQ(ZDocumentLeftovers::RemoveStaleTemporaryFiles(folder, QStringLiteral("Kinetra")), 1);
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(running));
    EXPECT_TRUE(QFileInfo::exists(game));

    // The staging folders of the documents root; a link in the place of one
    // goes as a link, what it points to stays.
    const QString root = Root();
    const QString outside = Home(QStringLiteral("outside/keep.txt"));
    ASSERT_TRUE(WriteAll(outside, "keep"));
    // Two of these folders carry the ended id, one the id of this process, and one has a name a
    // user's document could have. With the link made below, three entries are due for removal: the
    // plain folder, .opening and .closing.
    for (const QString& name : {QStringLiteral("Kinetra_") + ended + QStringLiteral("/data/Z_1.tmp"),
                                QStringLiteral("Kinetra_") + ended + QStringLiteral(".opening/main.xml"),
                                QStringLiteral("Kinetra_") + Own() + QStringLiteral("/main.xml"),
                                QStringLiteral("Untitled 1/main.xml")})
        ASSERT_TRUE(WriteAll(root + QLatin1Char('/') + name, "x"));
    const QString link = root + QStringLiteral("/Kinetra_") + ended + QStringLiteral(".closing");
    ASSERT_EQ(::symlink(QFile::encodeName(Home(QStringLiteral("outside"))).constData(),
                        QFile::encodeName(link).constData()),
              0);
    EXPECT_EQ(ZDocumentLeftovers::RemoveStaleStagingFolders(root, QStringLiteral("Kinetra")), 3);
    // With QDir::System a link whose target is gone is listed as well, so a surviving link would
    // show even if its target had been deleted.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name),
              (QStringList{QStringLiteral("Kinetra_") + Own(), QStringLiteral("Untitled 1")}));
    EXPECT_EQ(ReadAll(outside), QByteArray("keep"));
}

TEST_F(DocumentLeftoversTest, TheStartOfAFileModeRunAndEachSaveClearWhatKilledRunsLeft)
{
    const QString ended = QString::number(EndedProcessId());
    const QString staleFolder = Root() + QStringLiteral("/Kinetra_") + ended;
    ASSERT_TRUE(WriteAll(staleFolder + QStringLiteral("/data/Z_1.tmp"), QByteArray(1000, 's')));
    TestManager manager(false);
    manager.OpenStartDocument();
    EXPECT_FALSE(QFileInfo::exists(staleFolder));

    // This file is put in place after the start, beside the save's target, so that its removal can
    // be credited to the save and not to OpenStartDocument.
    const QString stale = Home(QStringLiteral(".Kinetra_") + ended + QStringLiteral("_temp.kn.part"));
    ASSERT_TRUE(WriteAll(stale, "half a save"));
    EXPECT_TRUE(manager.SaveDocument(Home(QStringLiteral("game.kn"))));
    EXPECT_FALSE(QFileInfo::exists(stale));
    // Temporary names begin with a dot, hence QDir::Hidden. The empty list also shows that the
    // finished save left no temporary file of its own.
    EXPECT_EQ(QDir(Home()).entryList({QStringLiteral("*temp*")}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(DocumentLeftoversTest, AReadOnlyFileIsReplacedOnlyWhenTheQuestionSaysSo)
{
    TestManager manager(false);
    manager.OpenStartDocument();
    FaultyFileSystem files;
    manager.SetFileSystem(&files);
    const QString target = Home(QStringLiteral("shared.kn"));
    ASSERT_TRUE(WriteAll(target, "old"));
    // The mode is set explicitly so that the check after the replacement can tell permissions
    // carried over from the old file from those a new file would happen to get.
    ASSERT_EQ(ZDocumentFileSystem::Instance().SetPermissions(target, 0640), 0);
    // Read-only as a normal user sees it (the test may run as root).
    files.readOnly << QFileInfo(target).absoluteFilePath();

    // No question has been set yet, so the save has nobody to ask and must fail with the reason,
    // leaving the old bytes alone.
    try {
        manager.SaveDocument(target);
        ADD_FAILURE() << "saved without asking";
    } catch (const FileException& e) {
        EXPECT_EQ(e.GetReason(), FileException::ReadOnlyTarget);
        EXPECT_EQ(e.GetCode(), EACCES);
    }
    EXPECT_EQ(ReadAll(target), QByteArray("old"));

    QStringList asked;
    bool answer = false;
    // The answer is captured by reference, so the same question refuses in the first save and
    // agrees once the variable is changed.
    manager.SetReplaceReadOnlyQuestion([&](const QString& path) {
        asked << path;
        return answer;
    });
    // A refusal ends the save as a cancel, not as a file error.
    EXPECT_THROW(manager.SaveDocument(target), ProgressCancelException);
    EXPECT_EQ(ReadAll(target), QByteArray("old"));
    EXPECT_EQ(asked, QStringList{target});

    answer = true;
    EXPECT_TRUE(manager.SaveDocument(target));
    // A zip archive begins with the bytes "PK", so the old text has really been replaced by a
    // document.
    EXPECT_TRUE(ReadAll(target).startsWith("PK"));
    EXPECT_EQ(ZDocumentFileSystem::Instance().GetPermissions(target), 0640);

    // A file without any write bit is read-only to everybody, root included.
    manager.SetFileSystem(nullptr);
    ASSERT_EQ(ZDocumentFileSystem::Instance().SetPermissions(target, 0444), 0);
    // The list still holds the path from the earlier saves; without clearing it the comparison
    // below would count those questions too.
    asked.clear();
    EXPECT_TRUE(manager.SaveDocument(target));
    EXPECT_EQ(asked, QStringList{target});
    EXPECT_EQ(ZDocumentFileSystem::Instance().GetPermissions(target), 0444);
}

} // namespace
