/*
 * Checks how the main window takes, counts, stores, deletes and reloads the snapshots of its
 * journal. Triggering the snapshot action renders the view, hands the picture to ZSnapshotManager,
 * updates the count on the tool bar and opens the journal. The game is a fake, but the snapshot
 * manager is the real one and is shared by the whole process, so both fixtures empty it before and
 * after each test. The first fixture also fakes the journal dialog, while the second lets the
 * program's own one open.
 */
#include "Window/MainWindow.h"

#include "Dialogs/KNSnapshotDialog.h"
#include "FakeWindowGame.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Plot/ZToolButton.h"
#include "Snapshots/ZSnapshot.h"
#include "Snapshots/ZSnapshotManager.h"
#include "Window/KNToolBar.h"
#include "Window/KinetraView.h"
#include "app/Dialogs/DialogTestSupport.h"
#include "fakes/ScopedStagingFolder.h"
#include "support/MessageCapture.h"

#include <QDir>
#include <QDomDocument>
#include <QGraphicsScene>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

// The window's journal commands: snapshots of the view into the staging
// folder's "images", the count on the snapshot button and the journal.
namespace {

// Gives each test a staging folder of its own and a window that is already on screen with its
// scene built.
class JournalWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadEnglishTexts());
        ASSERT_TRUE(staging.isValid());
        // Set before the window is built, together with the "images" folder in which the tests
        // look for the pictures.
        SetExperimentStagingPath(QDir(staging.path()));
        QDir(staging.path()).mkpath(QStringLiteral("images"));
        ZSnapshotManager::Instance().Clear();
        Open();
    }
    void TearDown() override
    {
        window.reset();
        ZSnapshotManager::Instance().Clear();
    }

    // Replaces the window, ending the old one first. A test that changes the world's clock calls
    // this again, so that the new window gets its seams after the change.
    void Open()
    {
        window.reset();
        window = std::make_unique<MainWindow>(QString(), world.Seams());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->GetView()->BuildScene();
    }

    // Takes one snapshot and returns its picture. Snapshots are numbered from 0 and added at the
    // end, so the old count is the new one's index: with two there already, the new one is number
    // 2.
    QImage Take()
    {
        const int before = ZSnapshotManager::Instance().GetSnapshotCount();
        world.game->GetAction(IWindowGame::SnapshotAction)->trigger();
        QImage image;
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // method returns an image.
        EXPECT_EQ(ZSnapshotManager::Instance().GetSnapshotCount(), before + 1);
        ZSnapshotManager::Instance().SnapshotPixmap(before, QSize(), image);
        return image;
    }

    FakeWindowWorld world;
    QTemporaryDir staging;
    std::unique_ptr<MainWindow> window;
};

QString StagedPicture(const QTemporaryDir& staging, int number)
{
    return staging.path() + QStringLiteral("/images/JournalSnapshot%1.png").arg(number);
}

TEST_F(JournalWindowTest, TheSnapshotIsStampedByTheClockAndKeptAsAStagedPng)
{
    // A fixed time in UTC, so the comparison does not depend on when or where the test runs.
    const QDateTime stamp(QDate(2026, 12, 13), QTime(19, 30, 5), Qt::UTC);
    world.now = [stamp] { return stamp; };
    Open();
    const QImage image = Take();
    const ZSnapshot* snapshot = ZSnapshotManager::Instance().GetSnapshot(0);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->GetDateTime(), stamp);
    EXPECT_TRUE(snapshot->GetTitle().isEmpty());
    EXPECT_EQ(snapshot->GetFileName(), StagedPicture(staging, 0));
    // Images in different pixel formats do not compare as equal, and a picture read back from a
    // PNG may come in another format than the one in memory.
    EXPECT_EQ(QImage(StagedPicture(staging, 0)).convertToFormat(image.format()), image);
}

TEST_F(JournalWindowTest, IsTakingSnapshotHoldsOnlyWhileTheViewIsRendered)
{
    world.game->userName = QStringLiteral("Ann");
    bool during = false;
    bool printerFriendlyDuring = false;
    QSizeF sceneDuring;
    // The window asks the game for the user name in the middle of rendering, which makes this hook
    // a view into the snapshot while it is being taken.
    world.game->onUserName = [&] {
        during = window->IsTakingSnapshot();
        printerFriendlyDuring = window->GetAppearance().IsPrinterFriendly();
        sceneDuring = window->GetView()->scene()->sceneRect().size();
    };
    Take();
    EXPECT_TRUE(during);
    EXPECT_TRUE(printerFriendlyDuring);
    // The scene has this fixed size while it is rendered, whatever the size of the window.
    EXPECT_EQ(sceneDuring, QSizeF(1024, 768));
    EXPECT_FALSE(window->IsTakingSnapshot());
}

TEST_F(JournalWindowTest, AFaultDuringTheSnapshotPutsTheViewBackAndAddsNothing)
{
    const QSizeF sceneSize = window->GetView()->scene()->sceneRect().size();
    // Makes the request for the user name fail, after the window has already changed the view for
    // the snapshot.
    world.game->failUserName = true;
    // Has to exist before the trigger to catch the message logged there.
    MessageCapture messages;
    world.game->GetAction(IWindowGame::SnapshotAction)->trigger();
    EXPECT_EQ(ZSnapshotManager::Instance().GetSnapshotCount(), 0);
    EXPECT_FALSE(window->GetAppearance().IsPrinterFriendly());
    EXPECT_FALSE(window->IsTakingSnapshot());
    EXPECT_EQ(window->GetView()->scene()->sceneRect().size(), sceneSize);
    EXPECT_EQ(world.dialogs->journalShown, 0);
    EXPECT_TRUE(window->GetToolBar()->GetSnapshotCount()->isHidden());
    EXPECT_FALSE(messages.GetLines().filter(QStringLiteral("snapshot failed")).isEmpty());
}

TEST_F(JournalWindowTest, ADeletionInTheJournalUpdatesTheCountAndMarksTheGame)
{
    Take();
    Take();
    // Cleared after the two snapshots, so that only the deletion can set it again.
    world.game->modified = false;
    // Plays a user who deletes the second snapshot: the manager is changed first, then the window
    // is told, so that it counts what is left.
    world.dialogs->onJournal = [](const std::function<void()>& snapshotDeleted) {
        ZSnapshotManager::Instance().RemoveSnapshot(1);
        snapshotDeleted();
    };
    window->GetToolBar()->GetJournalButton()->click();
    // Each of the two snapshots opened the journal once, and the click makes three.
    EXPECT_EQ(world.dialogs->journalShown, 3);
    EXPECT_EQ(window->GetToolBar()->GetSnapshotCount()->text(), QStringLiteral("1"));
    EXPECT_TRUE(world.game->modified);

    world.dialogs->onJournal = [](const std::function<void()>& snapshotDeleted) {
        ZSnapshotManager::Instance().RemoveSnapshot(0);
        snapshotDeleted();
    };
    window->ShowJournalDialog();
    // With no snapshot left the count is hidden and does not show a zero.
    EXPECT_TRUE(window->GetToolBar()->GetSnapshotCount()->isHidden());
}

TEST_F(JournalWindowTest, ClearingTheJournalEmptiesItAndHidesTheCount)
{
    Take();
    // Makes sure that the count was visible, or the check at the end would prove nothing.
    ASSERT_FALSE(window->GetToolBar()->GetSnapshotCount()->isHidden());
    window->SlotClearJournal();
    EXPECT_EQ(ZSnapshotManager::Instance().GetSnapshotCount(), 0);
    EXPECT_TRUE(window->GetToolBar()->GetSnapshotCount()->isHidden());
}

TEST_F(JournalWindowTest, AReopenedDocumentBringsTheCountAndThePicturesBack)
{
    world.game->userName = QStringLiteral("Ann");
    const QImage first = Take();
    const QImage second = Take();
    // Written as the document writes them: the workspace, then the manager.
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("KinetraExperiment"));
    document.appendChild(root);
    QDomElement workspace = document.createElement(QStringLiteral("Workspace"));
    root.appendChild(workspace);
    window->Save(workspace);
    QDomElement manager = document.createElement(QStringLiteral("SnapshotManager"));
    root.appendChild(manager);
    ZSnapshotManager::Instance().Save(manager);
    // The window writes the count into its own element, apart from the pictures that the manager
    // writes.
    EXPECT_EQ(
        workspace.firstChildElement(QStringLiteral("Journal")).attribute(QStringLiteral("SnapshotCount")),
        QStringLiteral("2"));

    // A new game, then the document read back in the reader's order.
    window->ResetActivity();
    ASSERT_TRUE(window->GetToolBar()->GetSnapshotCount()->isHidden());
    world.opening = true;
    world.game->modified = false;
    // Goes through text and back, so only what really survives in the written document is loaded.
    const QDomDocument reread = [&] {
        QDomDocument copy;
        copy.setContent(document.toString());
        return copy;
    }();
    // The manager comes first here, so the pictures are there before the window reads its part.
    ZSnapshotManager::Instance().Load(
        reread.documentElement().firstChildElement(QStringLiteral("SnapshotManager")));
    window->Load(reread.documentElement().firstChildElement(QStringLiteral("Workspace")));
    EXPECT_EQ(window->GetToolBar()->GetSnapshotCount()->text(), QStringLiteral("2"));
    EXPECT_FALSE(window->GetToolBar()->GetSnapshotCount()->isHidden());
    EXPECT_FALSE(world.game->modified) << "opening a document changes nothing";
    QImage back;
    ASSERT_TRUE(ZSnapshotManager::Instance().SnapshotPixmap(1, QSize(), back));
    // Each picture is compared with the one taken at that position, which shows that the order is
    // kept as well.
    EXPECT_EQ(back.convertToFormat(second.format()), second);
    ASSERT_TRUE(ZSnapshotManager::Instance().SnapshotPixmap(0, QSize(), back));
    EXPECT_EQ(back.convertToFormat(first.format()), first);
}

} // namespace

namespace {

// The program's own journal over the window, saving through the window's file chooser.
class JournalWindowDialogsTest : public DialogTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, as its dialog helpers are used below.
        DialogTest::SetUp();
        ASSERT_TRUE(staging.IsValid());
        ASSERT_TRUE(target.isValid());
        ZSnapshotManager::Instance().Clear();
    }
    void TearDown() override { ZSnapshotManager::Instance().Clear(); }

    ScopedStagingFolder staging;
    QTemporaryDir target;
    FakeWindowWorld world;
};

TEST_F(JournalWindowDialogsTest, ASnapshotOpensTheJournalWhichSavesThroughTheWindowsChooser)
{
    KNWindowSeams seams = world.Seams();
    // Without the fake the window opens its own journal dialog.
    seams.dialogs = nullptr;
    QStringList captions;
    const QString chosen = target.path() + QStringLiteral("/snap.png");
    // Returns a path at once in place of a real chooser, which would wait for a user.
    seams.share.chooseSaveFile = [&](const QString& caption, const QString&, const QString&) {
        captions << caption;
        return chosen;
    };
    MainWindow window(QString(), seams);
    // A sensor is plugged: the start-up check must not open its warning over
    // the journal while a slow run is still clicking in it.
    world.game->sensorAvailable = true;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.GetView()->BuildScene();
    bool saved = false;
    // Has to be arranged before the trigger, which does not return until the journal is closed.
    AnswerNext<KNSnapshotDialog>([&](KNSnapshotDialog& journal) {
        saved = Click(journal, QStringLiteral("saveButton"));
        // Closes the journal even if the button could not be clicked, so the test fails on its
        // check and does not hang.
        journal.done(-1);
    });
    world.game->GetAction(IWindowGame::SnapshotAction)->trigger();
    EXPECT_TRUE(saved);
    EXPECT_EQ(captions, QStringList{QStringLiteral("Save Snapshot")});
    QImage picture;
    ASSERT_TRUE(ZSnapshotManager::Instance().SnapshotPixmap(0, QSize(), picture));
    EXPECT_EQ(QImage(chosen).convertToFormat(picture.format()), picture);
}

} // namespace
