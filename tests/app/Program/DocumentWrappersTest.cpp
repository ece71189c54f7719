// The program's save and open wrappers over the game's document manager, on
// the real start-up: a game saved and opened again, files that are no game
// refused with the error box and the game kept whole, file errors with the
// system's text, a cancelled progress without a box, and a corrupt start
// document that leaves the player on a new game.
#include "Program/KinetraLifecycle.h"

#include "DataStore/RunParameters/ZNamespaceFactory.h"
#include "DefaultDocument/ReproducibleZip.h"
#include "Document/KNDocumentManager.h"
#include "Foundation/IWorkspace.h"
#include "Foundation/ProgressCancelException.h"
#include "Foundation/ProgressCounter.h"
#include "Foundation/ProgressReporting.h"
#include "Foundation/ZApplicationPaths.h"
#include "Foundation/ZSettings.h"
#include "Game/KNDefaultDocument.h"
#include "RecordingStatusBroadcaster.h"
#include "Snapshots/ZSnapshotManager.h"
#include "Window/IWindowGame.h"
#include "Window/MainWindow.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/ScopedResourceFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <utility>
#include <vector>

namespace {

QStringList g_debugLines;

void RecordMessages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_debugLines << message;
}

// Cancels the first step it is told of; every other call is passed on.
class CancellingWorkspace : public IWorkspace
{
public:
    explicit CancellingWorkspace(IWorkspace& window) : m_window(window) {}
    void Save(QDomElement& element) override { m_window.Save(element); }
    void Load(const QDomElement& element) override { m_window.Load(element); }
    void BeginProgressTask(const ProgressCounter&) override {}
    void EndProgressTask(const ProgressCounter&) override {}
    void ProgressStepDone(const ProgressCounter&) override { throw ProgressCancelException(); }
    void ShowProgress(bool, const QString&, const QString&) override {}
    void CloseProgress() override {}
    void NewDocumentCreated() override { m_window.NewDocumentCreated(); }
    void PrepareForReset() override { m_window.PrepareForReset(); }
    void ResetDone() override { m_window.ResetDone(); }

private:
    IWorkspace& m_window;
};

class DocumentWrappersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           home.path() + QStringLiteral("/config"));
        SetCommonResourcePath(QStringLiteral(KINETRA_PRODUCT_RESOURCES_DIR));
        Namespaces::ZNamespaceFactory::Uninstall();
        seams.usbCreators = UsbDriverMgrCreators{nullptr, nullptr, nullptr};
        seams.clock = &clock;
        seams.broadcaster = &broadcaster;
        seams.applyDefaultDocument = [] { KNDefaultDocument::LoadDefaultDocumentSettings(); };
        seams.showError = [this](const QString& title, const QString& text) {
            errors.push_back({title, text});
        };
        // The journal outlives a start-up: each test starts from an empty one.
        ZSnapshotManager::Instance().Clear();
    }
    void TearDown() override
    {
        ZSnapshotManager::Instance().Clear();
        qApp->setStyleSheet(QString());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    // Starts the program; the motion-sensor check that follows the first show
    // (and every open) asks for a sensor in a dialog of its own, which is
    // closed as soon as it shows.
    void Start(KinetraLifecycle& lifecycle)
    {
        ASSERT_EQ(lifecycle.Start(), 0);
        closer = std::make_unique<QTimer>();
        QObject::connect(closer.get(), &QTimer::timeout, lifecycle.GetMainWindow(),
                         &MainWindow::ForceCloseDialogs);
        closer->start(100);
    }
    QString Home(const QString& name) const { return home.path() + QLatin1Char('/') + name; }
    void WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries)
    {
        QString error;
        ASSERT_TRUE(ReproducibleZip::Write(path, entries, error)) << error.toStdString();
    }
    static void AddSnapshot()
    {
        ZSnapshotManager::Instance().AddSnapshot(QImage(8, 6, QImage::Format_RGB32), QString(),
                                                 QDateTime::currentDateTime());
    }

    QTemporaryDir home;
    ScopedResourceFolder resources{QStringLiteral(":/Resources")};
    FakeMonotonicClock clock;
    RecordingStatusBroadcaster broadcaster;
    KinetraStartupSeams seams;
    std::vector<std::pair<QString, QString>> errors;
    std::unique_ptr<QTimer> closer;
};

TEST_F(DocumentWrappersTest, ASavedGameOpensAgainWithItsPlayersAndJournal)
{
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    Start(lifecycle);
    IWindowGame* game = lifecycle.GetMainWindow()->GetGame();
    KNDocumentManager* manager = lifecycle.GetDocumentManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->CurrentFilePath().isEmpty());

    game->AddUser(QStringLiteral("Ann"));
    AddSnapshot();
    ASSERT_TRUE(game->IsModified());
    ASSERT_TRUE(lifecycle.SaveDocument(Home("game.kn")));
    EXPECT_EQ(manager->CurrentFilePath(), Home("game.kn"));
    EXPECT_FALSE(game->IsModified());

    manager->NewDocument();
    EXPECT_FALSE(game->UserNames().contains(QStringLiteral("Ann")));
    EXPECT_EQ(ZSnapshotManager::Instance().GetSnapshotCount(), 0);
    EXPECT_TRUE(manager->CurrentFilePath().isEmpty());

    ASSERT_TRUE(lifecycle.OpenDocument(Home("game.kn")));
    EXPECT_TRUE(game->UserNames().contains(QStringLiteral("Ann")));
    EXPECT_EQ(game->CurrentUserName(), QStringLiteral("Ann"));
    EXPECT_EQ(ZSnapshotManager::Instance().GetSnapshotCount(), 1);
    EXPECT_EQ(manager->CurrentFilePath(), Home("game.kn"));
    EXPECT_FALSE(manager->IsOpening());
    EXPECT_TRUE(errors.empty());
    closer.reset();
    lifecycle.Stop();
}

TEST_F(DocumentWrappersTest, AFileThatIsNoGameShowsTheErrorAndKeepsTheGameWhole)
{
    WriteZip(Home("empty.kn"), {{"main.xml", QByteArray()}});
    WriteZip(Home("malformed.kn"), {{"main.xml", "<KinetraExperiment><Header></Kinetra>"}});
    WriteZip(Home("foreign.kn"), {{"main.xml", "<SubSystems/>"}});
    WriteZip(Home("folder.kn"), {{"main.xml/x.xml", "<KinetraExperiment/>"}});
    {
        QFile truncated(Home("truncated.kn"));
        ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
        truncated.write("PK\x03\x04\x14\x00\x00\x00\x08\x00");
    }

    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    Start(lifecycle);
    IWindowGame* game = lifecycle.GetMainWindow()->GetGame();
    KNDocumentManager* manager = lifecycle.GetDocumentManager();
    ASSERT_TRUE(lifecycle.SaveDocument(Home("kept.kn")));
    game->AddUser(QStringLiteral("Ann"));
    AddSnapshot();
    const QString staging = GetExperimentStagingPath();

    for (const char* name : {"empty.kn", "malformed.kn", "foreign.kn", "folder.kn", "truncated.kn"}) {
        SCOPED_TRACE(name);
        errors.clear();
        EXPECT_FALSE(lifecycle.OpenDocument(Home(QString::fromUtf8(name))));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].first, QStringLiteral("Kinetra Error"));
        EXPECT_FALSE(errors[0].second.isEmpty());
        EXPECT_EQ(game->UserNames(), QStringList{QStringLiteral("Ann")});
        EXPECT_EQ(game->CurrentUserName(), QStringLiteral("Ann"));
        EXPECT_TRUE(game->IsModified());
        EXPECT_EQ(ZSnapshotManager::Instance().GetSnapshotCount(), 1);
        EXPECT_EQ(manager->CurrentFilePath(), Home("kept.kn"));
        EXPECT_EQ(GetExperimentStagingPath(), staging);
        EXPECT_FALSE(manager->IsOpening());
    }
    closer.reset();
    lifecycle.Stop();
}

TEST_F(DocumentWrappersTest, AnUnwritableTargetShowsTheSystemTextAndForgetsThePath)
{
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    Start(lifecycle);
    KNDocumentManager* manager = lifecycle.GetDocumentManager();
    manager->SetCurrentFilePath(Home("before.kn"));
    EXPECT_FALSE(lifecycle.SaveDocument(Home("no/such/folder/game.kn")));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, QStringLiteral("Kinetra Error"));
    EXPECT_EQ(errors[0].second, QString::fromLocal8Bit(strerror(ENOENT)));
    EXPECT_TRUE(manager->CurrentFilePath().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Home("no")));
    closer.reset();
    lifecycle.Stop();
}

TEST_F(DocumentWrappersTest, ACancelledProgressGivesFalseWithoutABox)
{
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    Start(lifecycle);
    ASSERT_TRUE(lifecycle.SaveDocument(Home("game.kn")));
    KNDocumentManager* manager = lifecycle.GetDocumentManager();
    MainWindow* window = lifecycle.GetMainWindow();

    CancellingWorkspace cancelling(*window);
    SetProgressSink(&cancelling);
    EXPECT_FALSE(lifecycle.SaveDocument(Home("other.kn")));
    EXPECT_FALSE(QFileInfo::exists(Home("other.kn")));
    EXPECT_TRUE(manager->CurrentFilePath().isEmpty());

    g_debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(RecordMessages);
    EXPECT_FALSE(lifecycle.OpenDocument(Home("game.kn")));
    qInstallMessageHandler(previous);
    SetProgressSink(window);
    EXPECT_TRUE(g_debugLines.contains(QStringLiteral("Open experiment cancelled!")));
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(manager->IsOpening());
    closer.reset();
    lifecycle.Stop();
}

TEST_F(DocumentWrappersTest, ACorruptStartDocumentShowsTheErrorAndTheGameGoesOnNew)
{
    WriteZip(Home("Run1.kn"), {{"main.xml", "<KinetraExperiment><Header"}});
    KinetraLifecycle lifecycle(
        KinetraCommandLine::Parse({QStringLiteral("Kinetra"), QStringLiteral("-open:") + Home("Run1.kn")}),
        seams);
    Start(lifecycle);
    MainWindow* window = lifecycle.GetMainWindow();
    EXPECT_EQ(window->GetStartDocument(), Home("Run1.kn"));
    // The start check opens it about two seconds after the window shows.
    for (int waited = 0; waited < 5000 && errors.empty(); waited += 50)
        QTest::qWait(50);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, QStringLiteral("Kinetra Error"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->GetStartDocument().isEmpty());
    EXPECT_TRUE(lifecycle.GetDocumentManager()->CurrentFilePath().isEmpty());
    EXPECT_EQ(window->GetGame()->CurrentUserName(), QStringLiteral("Unknown"));
    // The new game is playable: a player joins it.
    window->GetGame()->AddUser(QStringLiteral("Bo"));
    EXPECT_TRUE(lifecycle.SaveDocument(Home("after.kn")));
    closer.reset();
    lifecycle.Stop();
}

} // namespace
