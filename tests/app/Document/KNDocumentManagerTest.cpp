// The game's document manager: its settings, a saved game opened again, and
// every kind of file that is no game refused before the game is touched.
#include "Document/KNDocumentManager.h"

#include "Document/KNDocument.h"
#include "Documents/FileException.h"
#include "Documents/ZAppDocumentModel.h"
#include "GameDocumentSupport.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QLockFile>
#include <QSet>

#include <functional>

using namespace GameDocumentTests;

namespace {

class KNDocumentManagerTest : public GameDocumentFixture
{
protected:
    void SetUp() override
    {
        GameDocumentFixture::SetUp();
        manager = std::make_unique<KNDocumentManager>(nullptr);
        manager->SetShowProgress(false);
        manager->OpenStartDocument();
        staging = GetExperimentStagingPath();
        ASSERT_FALSE(staging.isEmpty());
    }
    void TearDown() override
    {
        manager.reset();
        GameDocumentFixture::TearDown();
    }

    // A saved game at the path, written by the manager.
    void SaveGame(const QString& path)
    {
        ASSERT_TRUE(manager->SaveDocument(path));
        ASSERT_TRUE(QFileInfo(path).isFile());
    }

    std::unique_ptr<KNDocumentManager> manager;
    QString staging;
};

TEST_F(KNDocumentManagerTest, SetsTheGamesDocumentSettingsAndNewForgetsTheFile)
{
    EXPECT_EQ(ZAppDocumentManager::s_untitledName, QStringLiteral("Untitled.kn"));
    EXPECT_EQ(ZAppDocumentManager::s_copyWord, QStringLiteral("Copy"));
    EXPECT_EQ(ZAppDocumentManager::s_createDocumentName, QStringLiteral("Create Document"));
    EXPECT_EQ(ZAppDocumentManager::s_createDocumentImage,
              QStringLiteral("qrc:/Resources/Images/CreateDocument.png"));
    EXPECT_EQ(ZAppDocumentManager::s_thumbnailSize, QSize(208, 156));
    EXPECT_EQ(manager->GetDocumentExtension(), QStringLiteral(".kn"));
    EXPECT_FALSE(manager->IsFolderStore());
    EXPECT_EQ(manager->GetAutosaveTimerId(), 0);
    EXPECT_NE(dynamic_cast<KNDocument*>(manager->GetModel()->CurrentDocument()), nullptr);

    manager->SetCurrentFilePath(Home("game.kn"));
    manager->NewDocument();
    EXPECT_TRUE(manager->CurrentFilePath().isEmpty());
    EXPECT_EQ(workspace.calls.count("new document"), 2);
}

TEST_F(KNDocumentManagerTest, ASavedGameOpensAgain)
{
    SaveGame(Home("game.kn"));
    workspace.marker = QStringLiteral("changed");
    workspace.calls.clear();
    EXPECT_TRUE(manager->OpenDocument(Home("game.kn")));
    EXPECT_EQ(workspace.loads, QStringList{"first"});
    EXPECT_TRUE(workspace.calls.contains("prepare reset"));
    EXPECT_FALSE(manager->IsOpening());
}

TEST_F(KNDocumentManagerTest, AFileThatIsNoGameIsRefusedBeforeTheGameIsTouched)
{
    SaveGame(Home("game.kn"));
    const QByteArray good = ReadAll(Home("game.kn"));
    ASSERT_TRUE(WriteAll(Home("truncated.kn"), good.left(good.size() / 2)));
    ASSERT_TRUE(WriteAll(Home("zero.kn"), QByteArray()));
    ASSERT_TRUE(WriteAll(Home("game.txt"), good));
    WriteZip(Home("empty.kn"), {{"main.xml", QByteArray()}});
    WriteZip(Home("malformed.kn"), {{"main.xml", "<KinetraExperiment><Header></KinetraExperiment>"}});
    WriteZip(Home("foreign.kn"), {{"main.xml", "<SubSystems><Hardware/></SubSystems>"}});
    WriteZip(Home("folder.kn"), {{"main.xml/inside.xml", "<KinetraExperiment/>"}});
    WriteZip(Home("nomain.kn"), {{"other.xml", "<KinetraExperiment/>"}});
    ASSERT_TRUE(QDir().mkpath(Home("directory.kn")));

    // The game as it is: a sample file in the staging folder and its journal.
    const QString sample = staging + QStringLiteral("/data/keep.tmp");
    ASSERT_TRUE(WriteAll(sample, "samples"));
    manager->SetCurrentFilePath(Home("game.kn"));

    for (const char* name : {"truncated.kn", "zero.kn", "game.txt", "empty.kn", "malformed.kn", "foreign.kn",
                             "folder.kn", "nomain.kn", "directory.kn", "missing.kn"}) {
        SCOPED_TRACE(name);
        workspace.calls.clear();
        workspace.loads.clear();
        EXPECT_THROW(manager->OpenDocument(Home(QString::fromUtf8(name))), FileException);
        EXPECT_TRUE(manager->WasGameKeptByFailedOpen());
        EXPECT_FALSE(manager->IsOpening());
        EXPECT_TRUE(workspace.calls.isEmpty()) << workspace.calls.join(", ").toStdString();
        EXPECT_TRUE(workspace.loads.isEmpty());
        EXPECT_EQ(ReadAll(sample), QByteArray("samples"));
        EXPECT_EQ(GetExperimentStagingPath(), staging);
        EXPECT_EQ(manager->CurrentFilePath(), Home("game.kn"));
    }
}

TEST_F(KNDocumentManagerTest, EntriesAndFileNamesCannotReachOutsideTheStagingFolder)
{
    const QByteArray mainXml = "<KinetraExperiment><Header Version=\"1.0\"/><DataRepository>"
                               "<DataSet FileName=\"../../outside.tmp\"/><DataSet FileName=\"/tmp/abs.tmp\"/>"
                               "</DataRepository></KinetraExperiment>";
    WriteZip(Home("escape.kn"), {{"main.xml", mainXml},
                                 {"../escape.txt", "out"},
                                 {"data/../../escape2.txt", "out"},
                                 {"/abs-escape.txt", "out"}});
    const QString parent = QFileInfo(staging).absolutePath();
    auto listing = [](const QString& folder) {
        QSet<QString> paths;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        while (it.hasNext())
            paths.insert(it.next());
        return paths;
    };
    const QSet<QString> homeBefore = listing(home.path());
    const QSet<QString> parentBefore = listing(parent);
    try {
        manager->OpenDocument(Home("escape.kn"));
    } catch (const FileException&) {
        // Refusing the archive is as good as keeping it inside.
    }
    EXPECT_EQ(listing(home.path()), homeBefore);
    // Other tests running at the same time add their own folders beside our
    // staging folder; a file that appeared there escaped.
    for (const QString& path : listing(parent) - parentBefore)
        EXPECT_TRUE(QFileInfo(path).isDir() && !path.contains(QStringLiteral("escape")))
            << path.toStdString();
    for (const QString& name :
         {parent + QStringLiteral("/escape.txt"), parent + QStringLiteral("/escape2.txt"),
          QFileInfo(parent).absolutePath() + QStringLiteral("/outside.tmp")})
        EXPECT_FALSE(QFileInfo::exists(name)) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/abs-escape.txt")));
    EXPECT_FALSE(QFileInfo::exists(staging + QStringLiteral("/../escape.txt")));
}

TEST_F(KNDocumentManagerTest, OpeningTheGameElsewhereBuildsItsXml)
{
    workspace.calls.clear();
    manager->OpenSelectedDocumentIn(QRectF());
    EXPECT_EQ(workspace.calls, (QStringList{"begin 10", "end"}));
}

// Two copies of the program on one game: while one holds the file, the other
// may neither open it nor save over it; a new game releases it.
TEST_F(KNDocumentManagerTest, AGameFileHeldByAnotherCopyIsNeitherOpenedNorSavedOver)
{
    SaveGame(Home("game.kn"));
    const QString lockPath = KNDocumentManager::LockPathFor(Home("game.kn"));
    EXPECT_EQ(lockPath, Home(".game.kn.lock"));
    EXPECT_TRUE(QFileInfo::exists(lockPath));
    EXPECT_EQ(manager->LockedFilePath(), Home("game.kn"));
    const QByteArray saved = ReadAll(Home("game.kn"));

    KNDocumentManager other(nullptr);
    other.SetShowProgress(false);
    const auto expectInUse = [&](const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "the held file was used";
        } catch (const FileException& failure) {
            EXPECT_EQ(failure.GetReason(), FileException::InUse);
            EXPECT_EQ(failure.GetFilePath(), Home("game.kn"));
        }
    };
    expectInUse([&] { other.OpenDocument(Home("game.kn")); });
    EXPECT_TRUE(other.WasGameKeptByFailedOpen());
    expectInUse([&] { other.SaveDocument(Home("game.kn")); });
    EXPECT_EQ(ReadAll(Home("game.kn")), saved);
    EXPECT_TRUE(other.LockedFilePath().isEmpty());

    // The holder itself saves and opens its own file again.
    SaveGame(Home("game.kn"));
    EXPECT_TRUE(manager->OpenDocument(Home("game.kn")));
    EXPECT_EQ(manager->LockedFilePath(), Home("game.kn"));
    // Saved under another name, the game holds that file and lets the first go.
    SaveGame(Home("copy.kn"));
    EXPECT_EQ(manager->LockedFilePath(), Home("copy.kn"));
    EXPECT_FALSE(QFileInfo::exists(lockPath));
    EXPECT_TRUE(QFileInfo::exists(KNDocumentManager::LockPathFor(Home("copy.kn"))));
    QLockFile free(lockPath);
    EXPECT_TRUE(free.tryLock(0));
    free.unlock();

    manager->NewDocument();
    EXPECT_TRUE(manager->LockedFilePath().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(KNDocumentManager::LockPathFor(Home("copy.kn"))));
}

// A copy that ended without releasing its file (a crash, a power cut) leaves
// its lock behind: the next copy takes it over.
TEST_F(KNDocumentManagerTest, TheLockOfACopyThatNoLongerRunsIsTakenOver)
{
    SaveGame(Home("game.kn"));
    manager->NewDocument();
    const QString lockPath = KNDocumentManager::LockPathFor(Home("game.kn"));
    // A lock as a running copy writes it, then naming a process that ended.
    QByteArray lock;
    {
        QLockFile live(lockPath);
        ASSERT_TRUE(live.tryLock(0));
        lock = ReadAll(lockPath);
    }
    QList<QByteArray> lines = lock.split('\n');
    ASSERT_GT(lines.size(), 1);
    ASSERT_EQ(lines[0], QByteArray::number(QCoreApplication::applicationPid()));
    // Above the largest process id Linux hands out: no process has it.
    lines[0] = QByteArray::number(4194304 + 7);
    ASSERT_TRUE(WriteAll(lockPath, lines.join('\n')));

    EXPECT_TRUE(manager->OpenDocument(Home("game.kn")));
    EXPECT_EQ(manager->LockedFilePath(), Home("game.kn"));
    EXPECT_TRUE(ReadAll(lockPath).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
}

} // namespace
