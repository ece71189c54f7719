/*
 * Drives a real main window against a fake world that supplies the game, the dialogs, the sensors
 * and the state of opening a document. A test sets the fakes, calls a slot or clicks a toolbar
 * entry, and then reads back what the window showed, stored or passed on. Several reactions are
 * queued or run on timers, so tests turn the event loop with qWait before they look, and the
 * lengths and order of those waits matter. SnapshotTest builds on the same fixture, adding a
 * staging folder and a shown window with a built scene.
 */
#include "Window/MainWindow.h"

#include "Display/KNDataDigits.h"
#include "FakeWindowGame.h"
#include "Foundation/Process/ProgressCancelException.h"
#include "Foundation/Process/ProgressReporting.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "Foundation/Settings/ZSettings.h"
#include "Graph/KNLineGraph.h"
#include "Graph/KNPlotArea.h"
#include "HardwareInterfaces/IInterfaceAccess.h"
#include "IndicatorPictures.h"
#include "Plot/ZToolButton.h"
#include "Render/PlotArea/ZDataArea.h"
#include "Snapshots/ZSnapshotManager.h"
#include "Window/KNConnectionIndicator.h"
#include "Window/KNToolBar.h"
#include "Window/KinetraView.h"
#include "fakes/FakeZuzer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Null means either that no progress dialog is open or that the open one cannot be cancelled;
// callers that care check IsShowingProgress first.
QPushButton* CancelButton(const MainWindow& window)
{
    const auto* dialog = window.findChild<QProgressDialog*>();
    return dialog ? dialog->findChild<QPushButton*>() : nullptr;
}

// Each test gets a new world. A window made in a test is a local, so it is gone before the world
// whose fakes it uses. The number a test stores under a sensor's id in world.sensors decides which
// picture the indicator shows for it.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadEnglishTexts());
        sensorId = QUuid::createUuid().toString();
    }

    // The window is returned unshown. Showing it starts the timed sensor check, so tests that do
    // not want that check leave the window hidden.
    std::unique_ptr<MainWindow> Make(const QString& startDocument = QString())
    {
        auto window = std::make_unique<MainWindow>(startDocument, world.Seams());
        return window;
    }

    KNConnectionIndicator* Indicator(MainWindow& window) { return window.GetToolBar()->GetIndicator(); }
    // Compares pictures by resource path, which tells a wrong icon by name when a check fails.
    QString WarningIcon(MainWindow& window)
    {
        return KNConnectionIndicator::IconPathOf(Indicator(window)->GetWarningButton());
    }

    FakeWindowWorld world;
    QString sensorId;
};

TEST_F(MainWindowTest, WindowIsTheWorkspaceWithItsSizeAndQmlImportPath)
{
    // The engine takes only folders that exist.
    const QString imports =
        QDir(QCoreApplication::applicationDirPath()).absolutePath() + QStringLiteral("/qmldir");
    ASSERT_TRUE(QDir().mkpath(imports));
    {
        // The inner scope destroys the window, so that the last check can see that it no longer
        // serves as the progress sink.
        auto window = Make();
        EXPECT_STREQ(window->metaObject()->className(), "MainWindow");
        EXPECT_EQ(GetProgressSink(), window.get());
        EXPECT_EQ(window->size(), QSize(1024, 768));
        EXPECT_EQ(window->minimumSize(), QSize(1024, 695));
        // The title bar and task bar show the program's own picture.
        const QImage picture = QIcon(QStringLiteral(":/Resources/Images/Kinetra.ico")).pixmap(32).toImage();
        // Two null images compare equal, so a missing resource would let the icon check pass
        // without this line.
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(window->windowIcon().pixmap(32).toImage(), picture);
        // The two pictures must also differ, or the match above would say nothing about which one
        // the window took.
        EXPECT_NE(window->windowIcon().pixmap(32).toImage(), QIcon(kWarning).pixmap(32).toImage());
        EXPECT_TRUE(window->GetQmlEngine()->importPathList().contains(imports));
        EXPECT_EQ(world.game->connects, 1);
        // The toolbar over the view.
        EXPECT_EQ(window->GetToolBar()->parentWidget(), window->GetView()->parentWidget());
        EXPECT_TRUE(window->GetModalOverlay()->isHidden());
        EXPECT_EQ(window->GetModalOverlay()->objectName(), QStringLiteral("ModalOverlay"));
    }
    EXPECT_EQ(GetProgressSink(), nullptr);
}

// Cancelling is cooperative: the click itself interrupts nothing, and the next reported step
// throws in the code that does the work.
TEST_F(MainWindowTest, CancelButtonStopsTheOperationAtItsNextStep)
{
    auto window = Make();
    window->ShowProgress(true, QStringLiteral("Saving"), QStringLiteral("Saving the game"));
    ProgressCounter counter{3, 0};
    ReportProgressBegin(counter);
    ReportProgressStep(counter);
    // isVisible() needs visible ancestors too, and this window is never shown. isHidden() tells
    // whether the overlay itself was hidden, which is why the next line can be strict.
    EXPECT_TRUE(window->GetModalOverlay()->isVisible() || !window->isVisible());
    EXPECT_FALSE(window->GetModalOverlay()->isHidden());
    QPushButton* cancel = CancelButton(*window);
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_THROW(ReportProgressStep(counter), ProgressCancelException);
    // Closing the progress also drops the cancel request, so the step below counts instead of
    // throwing.
    window->CloseProgress();
    EXPECT_FALSE(window->IsShowingProgress());
    EXPECT_TRUE(window->GetModalOverlay()->isHidden());
    // Without a dialog a step simply counts.
    EXPECT_NO_THROW(ReportProgressStep(counter));
}

// A quitting program (SIGTERM, SIGINT) cancels what runs under a
// cancellable progress as the Cancel button does; a save runs on.
TEST_F(MainWindowTest, CancelProgressEndsAnOpenButNotASave)
{
    auto window = Make();
    // The cancellable flag given to ShowProgress settles the outcome: with true the step after
    // CancelProgress throws, with false the request is ignored and the step goes through.
    struct Case
    {
        bool cancellable;
        bool ends;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancellable);
        window->ShowProgress(c.cancellable, QString(), QString());
        ProgressCounter counter{3, 0};
        ReportProgressBegin(counter);
        ReportProgressStep(counter);
        window->CancelProgress();
        if (c.ends)
            EXPECT_THROW(ReportProgressStep(counter), ProgressCancelException);
        else
            EXPECT_NO_THROW(ReportProgressStep(counter));
        // Needed after the throw as well: the exception ends the work but leaves the dialog for
        // its owner to close, and the next case starts with a new one.
        window->CloseProgress();
    }
}

// With empty texts the window words the label itself, from whether a document is being opened at
// that moment: Opening if so, Saving if not.
TEST_F(MainWindowTest, ProgressLabelSaysOpeningWhileADocumentOpens)
{
    auto window = Make();
    world.opening = true;
    window->ShowProgress(false, QString(), QString());
    ASSERT_TRUE(window->IsShowingProgress());
    // A progress that cannot be cancelled has no button at all, not a disabled one.
    EXPECT_EQ(CancelButton(*window), nullptr);
    EXPECT_EQ(window->findChild<QProgressDialog*>()->labelText(), QStringLiteral("Opening"));
    window->CloseProgress();
    world.opening = false;
    window->ShowProgress(false, QString(), QString());
    // findChild returns the first match, so this also needs the first dialog to be gone or reused
    // by now.
    EXPECT_EQ(window->findChild<QProgressDialog*>()->labelText(), QStringLiteral("Saving"));
}

TEST_F(MainWindowTest, NewDocumentAppliesTheDefaultDocumentThenTheGameDefaults)
{
    // The callback below holds this list by reference, so it is declared before the window and
    // outlives it.
    QStringList order;
    KNWindowSeams seams = world.Seams();
    seams.applyDefaultDocument = [&order] { order << QStringLiteral("default document"); };
    MainWindow window(QStringLiteral("/games/Run1.kn"), std::move(seams));
    EXPECT_EQ(window.GetStartDocument(), QStringLiteral("/games/Run1.kn"));
    window.NewDocumentCreated();
    order << world.game->calls;
    EXPECT_EQ(order, QStringList({"default document", "ApplyDefaultDocument"}));
}

TEST_F(MainWindowTest, ConnectionShowsTheSensorAndALossAsksForTheSensorOnce)
{
    world.sensors[sensorId] = 1130;
    auto window = Make();
    // The spy counts only signals sent after it was made, so it comes before the disconnect.
    QSignalSpy forced(window.get(), &MainWindow::ForceCloseDialogs);
    window->MotionSensorConnected(sensorId);
    EXPECT_TRUE(window->HasSeenMotionSensor());
    EXPECT_TRUE(window->IsConnectionAnimationRunning());
    EXPECT_EQ(KNConnectionIndicator::IconPathOf(Indicator(*window)->GetSensorButton()),
              QStringLiteral(":/Resources/Images/TrellisMotion.ico"));
    // Longer than the connection animation lasts; the wait runs the event loop that moves it.
    QTest::qWait(400);
    EXPECT_FALSE(window->IsConnectionAnimationRunning());

    // A second request while the lost-connection dialog is open is dropped.
    world.dialogs->onShow = [&window] { window->SlotShowLostConnectionDialog(QString(), QString()); };
    window->MotionSensorDisconnected(sensorId, QStringLiteral("device"), QStringLiteral("Granite"));
    EXPECT_EQ(WarningIcon(*window), QStringLiteral(":/Resources/Images/TrellisMotionDisconnect.ico"));
    // The request to close other dialogs goes out during the call, while the warning waits for the
    // event loop. Open dialogs thus hear of it before the new one appears.
    EXPECT_EQ(forced.count(), 1);
    EXPECT_TRUE(world.dialogs->warnings.empty()); // queued
    QTest::qWait(20);
    ASSERT_EQ(world.dialogs->warnings.size(), 1u);
    EXPECT_EQ(world.dialogs->warnings[0].title, QStringLiteral("Lost Sensor Connection"));
    EXPECT_EQ(world.dialogs->warnings[0].message,
              QStringLiteral("Communication lost with Motion Sensor. Please check connections."));
    // This warning has to be answered, unlike the one from the start check, which can be closed.
    EXPECT_FALSE(world.dialogs->warnings[0].closable);
    EXPECT_EQ(Indicator(*window)->GetWarningButton()->toolTip(), QStringLiteral("Lost Sensor Connection"));

    // The warning button asks again, once the dialog has closed.
    world.dialogs->onShow = nullptr;
    // The wording follows the sensor the measurement uses: with 2027 the message names the Roller
    // Kit, although the lost sensor is still listed under 1130.
    world.measurementSensor = 2027;
    Indicator(*window)->GetWarningButton()->click();
    QTest::qWait(20);
    ASSERT_EQ(world.dialogs->warnings.size(), 2u);
    EXPECT_EQ(world.dialogs->warnings[1].message,
              QStringLiteral("Communication lost with Roller Kit. Please check connections."));
}

// Two ways to stay quiet. First the sensor was never connected, so only the picture changes; then
// it was seen, but the game still has a sensor available.
TEST_F(MainWindowTest, LossWithoutASeenSensorOrWithTheSensorStillThereAsksNothing)
{
    world.sensors[sensorId] = 2048;
    auto window = Make();
    QSignalSpy forced(window.get(), &MainWindow::ForceCloseDialogs);
    window->MotionSensorDisconnected(sensorId, QString(), QString());
    EXPECT_EQ(WarningIcon(*window), QStringLiteral(":/Resources/Images/WirelessBLEDisconnected.ico"));
    window->MotionSensorConnected(sensorId);
    world.game->sensorAvailable = true;
    window->MotionSensorDisconnected(sensorId, QString(), QString());
    // Warnings are queued, so without this turn of the event loop the list would be empty whatever
    // the window did.
    QTest::qWait(20);
    EXPECT_EQ(forced.count(), 0);
    EXPECT_TRUE(world.dialogs->warnings.empty());
}

// The waits place the check between 1.5 and 2.2 seconds after show(): at 1500 ms the start
// document is still unopened, and 700 ms later it has been opened.
TEST_F(MainWindowTest, StartCheckOpensTheStartDocumentThenLooksForTheSensorOnce)
{
    auto window = Make(QStringLiteral("/games/Start.kn"));
    EXPECT_FALSE(window->IsStartCheckRunning());
    window->show();
    EXPECT_TRUE(window->IsStartCheckRunning());
    QTest::qWait(1500);
    EXPECT_TRUE(world.opened.isEmpty());
    // The sensor dialog of this check is still open when a new game starts
    // the check again: no second dialog.
    world.dialogs->onShow = [&] {
        window->Load(QDomElement());
        QTest::qWait(2300);
    };
    QTest::qWait(700);
    // The restarted check does not open the start document a second time.
    EXPECT_EQ(world.opened, QStringList({"/games/Start.kn"}));
    QTest::qWait(50);
    ASSERT_EQ(world.dialogs->warnings.size(), 1u);
    EXPECT_EQ(world.dialogs->warnings[0].title, QStringLiteral("Sensor Not Found"));
    EXPECT_EQ(
        world.dialogs->warnings[0].message,
        QStringLiteral("A sensor was not found. Please connect a Motion Sensor or Roller Kit. If you "
                       "are using a wireless Norva interface, please click the button to choose a device."));
    EXPECT_TRUE(world.dialogs->warnings[0].closable);
    EXPECT_EQ(Indicator(*window)->GetWarningButton()->toolTip(), QStringLiteral("Sensor Not Found"));
}

// A check that comes due while a document opens is put off, not dropped: it is still running after
// the first 2200 ms, and once the opening has ended it finishes within the next 2200 ms and shows
// its one warning.
TEST_F(MainWindowTest, StartCheckWaitsWhileADocumentOpens)
{
    world.opening = true;
    auto window = Make();
    window->show();
    QTest::qWait(2200);
    EXPECT_TRUE(window->IsStartCheckRunning());
    EXPECT_TRUE(world.dialogs->warnings.empty());
    world.opening = false;
    QTest::qWait(2200);
    EXPECT_FALSE(window->IsStartCheckRunning());
    EXPECT_EQ(world.dialogs->warnings.size(), 1u);
}

TEST_F(MainWindowTest, SensorPresentAtTheStartCheckOpensNoDialog)
{
    auto window = Make();
    // Set before show(), so the sensor is there when the check comes due. The check then simply
    // ends.
    world.game->sensorAvailable = true;
    window->show();
    QTest::qWait(2200);
    EXPECT_FALSE(window->IsStartCheckRunning());
    EXPECT_TRUE(world.dialogs->warnings.empty());
}

// The fakes answer at once, so one call runs the whole chain: the sensor warning answers with the
// wireless choice, the device list opens and reports a failed connection, and a message box
// follows.
TEST_F(MainWindowTest, ChoosingAWirelessDeviceOpensTheListAndAFailedConnectionWarns)
{
    auto window = Make();
    world.dialogs->sensorAnswer = IWindowDialogs::kChooseWireless;
    world.dialogs->wirelessAnswer = IWindowDialogs::kConnectionFailed;
    window->ShowWarningMessage();
    EXPECT_EQ(world.dialogs->wirelessShown, 1);
    ASSERT_EQ(world.dialogs->boxes.size(), 1u);
    EXPECT_EQ(world.dialogs->boxes[0].message, QStringLiteral("Unable to connect via Bluetooth."));
    // The scan is stopped after a failed connection too, and just once.
    EXPECT_EQ(world.scansStopped, 1);
}

TEST_F(MainWindowTest, ResetsPutTheIndicatorBackAndResetTheGame)
{
    world.sensors[sensorId] = 21130;
    auto window = Make();
    window->MotionSensorConnected(sensorId);
    // Called without waiting, so it catches the connection animation in motion. The button must be
    // back at the origin and not wherever the animation had moved it.
    window->PrepareForReset();
    EXPECT_FALSE(window->HasSeenMotionSensor());
    EXPECT_FALSE(window->IsConnectionAnimationRunning());
    EXPECT_EQ(WarningIcon(*window), kWarning);
    EXPECT_EQ(KNConnectionIndicator::IconPathOf(Indicator(*window)->GetSensorButton()), kWarning);
    EXPECT_EQ(Indicator(*window)->GetWarningButton()->pos(), QPoint(0, 0));

    // Connected again so that ResetDone has a seen sensor and a picture of its own to put back.
    window->MotionSensorConnected(sensorId);
    window->ResetDone();
    EXPECT_FALSE(window->HasSeenMotionSensor());
    EXPECT_EQ(KNConnectionIndicator::IconPathOf(Indicator(*window)->GetSensorButton()), kWarning);
    // The list covers both calls above: together they give the game one Reset and one
    // Reinitialize, in that order.
    EXPECT_EQ(world.game->calls, QStringList({"Reset", "Reinitialize"}));
    EXPECT_TRUE(window->GetToolBar()->GetSnapshotCount()->isHidden());
}

TEST_F(MainWindowTest, LoadShowsTheGamesSensorAsDisconnectedAndStartsTheCheck)
{
    auto window = Make();
    // The game's saved sensor is looked up by its id, here with a number that has no picture of
    // its own.
    world.sensors[world.game->motionSensorId.toString()] = 4242;
    QDomDocument document;
    QDomElement workspace = document.createElement(QStringLiteral("Workspace"));
    workspace.appendChild(document.createElement(QStringLiteral("Controller")));
    world.game->hasMotionSensor = true;
    window->Load(workspace);
    // A sensor the indicator does not know keeps the warning picture.
    EXPECT_EQ(WarningIcon(*window), kWarning);
    EXPECT_TRUE(window->IsStartCheckRunning());
    // The game receives the Controller child, not the whole workspace element.
    EXPECT_EQ(world.game->calls, QStringList({"Load:Controller"}));

    world.sensors[world.game->motionSensorId.toString()] = 2027;
    window->Load(workspace);
    EXPECT_EQ(WarningIcon(*window), QStringLiteral(":/Resources/Images/RollerkitDisconnect.ico"));
    // Opening a document leaves the game unmodified; the snapshot count does not.
    world.opening = true;
    // Cleared right before the call, so that a true afterwards could only come from this Load.
    world.game->modified = false;
    window->Load(workspace);
    EXPECT_FALSE(world.game->modified);
}

TEST_F(MainWindowTest, SaveWritesTheGameAndTheJournalCount)
{
    auto window = Make();
    QDomDocument document;
    QDomElement workspace = document.createElement(QStringLiteral("Workspace"));
    document.appendChild(workspace);
    // Save adds its children to the element it is given and leaves the rest of the document to the
    // caller.
    window->Save(workspace);
    EXPECT_FALSE(workspace.firstChildElement(QStringLiteral("Controller")).isNull());
    const QDomElement journal = workspace.firstChildElement(QStringLiteral("Journal"));
    ASSERT_FALSE(journal.isNull());
    // The count is written even when there are no snapshots, so the attribute is present with the
    // text 0.
    EXPECT_EQ(journal.attribute(QStringLiteral("SnapshotCount")), QStringLiteral("0"));
}

TEST_F(MainWindowTest, ToolStateFollowsTheGame)
{
    auto window = Make();
    window->UpdateToolState(false);
    EXPECT_FALSE(window->GetToolBar()->GetDocumentsButton()->isEnabled());
    EXPECT_FALSE(window->GetToolBar()->GetJournalButton()->isEnabled());
    window->UpdateToolState(true);
    EXPECT_TRUE(window->GetToolBar()->GetHighScoresButton()->isEnabled());
}

// Two conditions must hold, an accepted dialog and a name that is not empty. The last case has a
// name but was closed, so nothing is added.
TEST_F(MainWindowTest, NewPlayerIsAddedOnlyWhenANameIsEntered)
{
    auto window = Make();
    struct Case
    {
        int answer;
        const char* entered;
        bool added;
    };
    const Case cases[] = {{IWindowDialogs::kAccepted, "Ada", true},
                          {IWindowDialogs::kAccepted, "", false},
                          {IWindowDialogs::kClosed, "Cy", false}};
    for (const Case& c : cases) {
        // The game collects its calls over all cases, so the list is emptied to see this one
        // alone.
        world.game->calls.clear();
        world.dialogs->nameAnswer = c.answer;
        world.dialogs->nameEntered = QString::fromLatin1(c.entered);
        window->GetToolBar()->GetNewUserButton()->click();
        // contains() compares whole entries, so the empty name looks for exactly "AddUser:" and
        // does not match a call with a name.
        EXPECT_EQ(world.game->calls.contains(QStringLiteral("AddUser:") + QString::fromLatin1(c.entered)),
                  c.added)
            << c.entered;
        EXPECT_EQ(world.dialogs->namesTaken, QStringList({"Bo"}));
    }
}

// The window finds the table through the two ids in the game's profile. The test opens the same
// table with the same ids, so it can fill it beforehand and see afterwards what the window did to
// the stored scores.
TEST_F(MainWindowTest, HighScoresShowTheProfilesTableAndAResetEmptiesIt)
{
    auto window = Make();
    world.game->profile.DependentAxisId = QUuid::createUuid();
    world.game->profile.UedId = QUuid::createUuid();
    KNHighScoreTable table(world.game->profile.DependentAxisId, world.game->profile.UedId);
    table.Clear();
    ASSERT_TRUE(table.Add(QStringLiteral("Ada"), QUuid::createUuid(), 91, QStringLiteral("Unknown")));
    ASSERT_TRUE(table.Add(QStringLiteral("Bo"), QUuid::createUuid(), 77, QStringLiteral("Unknown")));
    const QVector<KNHighScoreTable::Entry> scores = table.Read();
    ASSERT_EQ(scores.size(), 2);
    window->GetToolBar()->GetHighScoresButton()->click();
    EXPECT_EQ(world.dialogs->scoresShown, scores);
    // Looking at the scores must not change them; only the reset answer given below empties the
    // table.
    EXPECT_EQ(table.Read(), scores);
    world.dialogs->scoresAnswer = IWindowDialogs::kResetHighScores;
    window->GetToolBar()->GetHighScoresButton()->click();
    EXPECT_TRUE(table.Read().isEmpty());
}

TEST_F(MainWindowTest, RenameStartsEmptyForTheUnknownPlayerAndIgnoresTheSameName)
{
    auto window = Make();
    world.dialogs->nameAnswer = IWindowDialogs::kAccepted;
    world.dialogs->nameEntered = QStringLiteral("Ada");
    world.game->GetAction(IWindowGame::RenameUserAction)->trigger();
    // The action queues the dialog, so the event loop has to turn once. ShowRenameDialog further
    // down is called directly and needs no wait.
    QTest::qWait(10); // queued
    EXPECT_EQ(world.dialogs->nameShown, QString());
    EXPECT_EQ(world.game->calls, QStringList({"RenameUser:Ada"}));

    world.game->calls.clear();
    world.game->userName = QStringLiteral("Ada");
    // The dialog starts with Ada and returns Ada, so the accepted answer is no change and the game
    // is not called.
    window->ShowRenameDialog();
    EXPECT_EQ(world.dialogs->nameShown, QStringLiteral("Ada"));
    EXPECT_TRUE(world.game->calls.isEmpty());
}

TEST_F(MainWindowTest, ChosenLanguageIsKeptForTheNextStart)
{
    // The string tables are found by the settings' application name.
    const QString oldName = GetSettingsApplicationName();
    SetSettingsApplicationName(QStringLiteral("Kinetra"));
    ZLocaleSettings::GetInstance().LoadAvailableLanguages(QStringLiteral("enu"), false);
    // Index 1 is also the answer the fake dialog gives below, so this is the abbreviation expected
    // in the settings.
    const QString chosen = ZLocaleSettings::GetInstance().GetAvailableLanguageAbbreviation(1);
    ASSERT_FALSE(chosen.isEmpty());
    {
        ZSettings settings;
        // A marker that is no real choice: if it is still there, the window has written nothing.
        settings.setValue(QStringLiteral("Language"), QStringLiteral("before"));
    }
    auto window = Make();
    world.dialogs->languageIndex = 1;
    // The dialog already has a selection but is not accepted yet, so this first round must leave
    // the setting alone.
    window->GetToolBar()->GetSelectLanguageAction()->trigger();
    EXPECT_EQ(ZSettings().value(QStringLiteral("Language")).toString(), QStringLiteral("before"));
    world.dialogs->languageAnswer = IWindowDialogs::kAccepted;
    window->GetToolBar()->GetSelectLanguageAction()->trigger();
    EXPECT_EQ(ZSettings().value(QStringLiteral("Language")).toString(), chosen);
    window->GetToolBar()->GetAboutAction()->trigger();
    EXPECT_EQ(world.dialogs->aboutShown, 1);
    // The name is shared by the whole process, so it is put back for the tests that follow.
    SetSettingsApplicationName(oldName);
}

// An interface of the hardware manager whose firmware check the window asks
// for: connected or not, and whether its device's record can be taken.
class FirmwareCheckInterface : public FakeInterface, public Zuzer::IInterfaceAccess
{
public:
    FirmwareCheckInterface(bool connected, bool takes)
        : FakeInterface(0), m_connected(connected), m_takes(takes)
    {
    }
    bool IsConnected() const override { return m_connected; }
    QString GetUsbDeviceName() const override { return QString(); }
    QString GetConnectionName() const override { return QString(); }
    Zuzer::ISensor* PlaceSensorOnChannel(Zuzer::IInterfaceChannel*, int) override { return nullptr; }
    bool MarkFirmwareForCheck() override
    {
        // Counts every request, refused ones included, so marks tells whether the window asked and
        // not whether the device agreed.
        ++marks;
        return m_takes;
    }
    int marks = 0;

private:
    bool m_connected;
    bool m_takes;
};

// Opens the info button's menu and clicks the entry with the mouse.
void ClickInfoEntry(MainWindow& window, QAction* entry)
{
    // A failed ASSERT returns from this helper alone, and the test that called it goes on.
    QMenu* menu = window.GetToolBar()->GetInfoButton()->menu();
    ASSERT_NE(menu, nullptr);
    // popup() returns at once, where exec() would block until the menu closed and leave no chance
    // to click.
    menu->popup(window.GetToolBar()->GetInfoButton()->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // The entry's place is valid once the menu is laid out, hence the wait for exposure before it.
    // An empty rectangle means the entry is not shown in this menu.
    const QRect place = menu->actionGeometry(entry);
    ASSERT_FALSE(place.isEmpty());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, place.center());
    EXPECT_FALSE(menu->isVisible());
}

// A connected device is asked once per click, and the box appears only when no device is
// connected. A refusal counts as an answer, so it brings no box.
TEST_F(MainWindowTest, TheFirmwareEntryHasEveryConnectedDeviceCheckedOrSaysNoSensorIsThere)
{
    FakeZuzer hardware;
    FirmwareCheckInterface taken(true, true);
    FirmwareCheckInterface refused(true, false);
    FirmwareCheckInterface away(false, true);
    FakeInterface plain(0);
    // The order matters: the refusing device comes first, so the mark on the last one shows that
    // the round goes on after a refusal. The plain interface lacks IInterfaceAccess and is passed
    // over.
    hardware.interfaces = {&refused, &plain, &away, &taken};
    auto window = Make();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QAction* entry = window->GetToolBar()->GetCheckFirmwareAction();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("Firmware Update"));

    ClickInfoEntry(*window, entry);
    EXPECT_EQ(taken.marks, 1);
    EXPECT_EQ(refused.marks, 1);
    EXPECT_EQ(away.marks, 0) << "a device that is not connected is not asked about";
    EXPECT_TRUE(world.dialogs->boxes.empty());

    // A connected device whose record has nothing new is left alone.
    hardware.interfaces = {&refused};
    ClickInfoEntry(*window, entry);
    EXPECT_EQ(refused.marks, 2);
    EXPECT_TRUE(world.dialogs->boxes.empty());

    // No device connected: the player hears why nothing happens.
    hardware.interfaces = {&away, &plain};
    ClickInfoEntry(*window, entry);
    EXPECT_EQ(away.marks, 0);
    ASSERT_EQ(world.dialogs->boxes.size(), 1u);
    EXPECT_EQ(world.dialogs->boxes[0].title, QStringLiteral("Sensor Not Found"));
    EXPECT_EQ(world.dialogs->boxes[0].message, QStringLiteral("A sensor was not found."));
}

// Journal snapshots go to the staging folder's "images".
class SnapshotTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // GoogleTest calls just the most derived SetUp, so the base version has to be called by
        // hand to load the texts.
        MainWindowTest::SetUp();
        ASSERT_TRUE(staging.isValid());
        SetExperimentStagingPath(QDir(staging.path()));
        QDir(staging.path()).mkpath(QStringLiteral("images"));
        // The manager is one instance for the whole process. Snapshots left in it would spoil the
        // counts shown in the toolbar.
        ZSnapshotManager::Instance().Clear();
        window = Make();
        window->show();
        // The scene is built after the window is on screen, so that the view has its real size by
        // then.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->GetView()->BuildScene();
    }
    void TearDown() override
    {
        // The window goes first, so that none is left to react when the snapshots are cleared.
        window.reset();
        ZSnapshotManager::Instance().Clear();
    }

    QImage Take()
    {
        // The count before is also the index of the new snapshot, since indexes start at 0: with
        // two present, the third is read at index 2. The action works synchronously, so no wait is
        // needed before counting.
        const int before = ZSnapshotManager::Instance().GetSnapshotCount();
        world.game->GetAction(IWindowGame::SnapshotAction)->trigger();
        QImage image;
        EXPECT_EQ(ZSnapshotManager::Instance().GetSnapshotCount(), before + 1);
        ZSnapshotManager::Instance().SnapshotPixmap(before, QSize(), image);
        return image;
    }

    QTemporaryDir staging;
    std::unique_ptr<MainWindow> window;
};

TEST_F(SnapshotTest, SnapshotIsThePrinterFriendlyViewAt1024x768AndOpensTheJournal)
{
    // Kept for two uses: to convert screen positions into picture positions, and to check at the
    // end that the layout was put back.
    const QSizeF sceneSize = window->GetView()->scene()->sceneRect().size();
    const QImage image = Take();
    ASSERT_EQ(image.size(), QSize(1024, 768));
    // The measurement panel is white on paper, not the screen's blue.
    const QRectF panel = window->GetView()->GetMeasurementDigits()->geometry();
    // Heights scale from the scene to the 768 rows of the picture: a panel at y 600 in a scene 640
    // high starts at row 720, and the 5 added keeps the probe off its border.
    const QPointF inside(panel.x() + 5 * 1024 / sceneSize.width(), panel.y() * 768 / sceneSize.height() + 5);
    EXPECT_EQ(QColor(image.pixel(inside.toPoint())), QColor(Qt::white));
    // Printing colours and picture size hold only while the snapshot is drawn; afterwards the
    // look, the flag and the scene size must be as before.
    EXPECT_FALSE(window->GetAppearance().IsPrinterFriendly());
    EXPECT_FALSE(window->IsTakingSnapshot());
    EXPECT_EQ(window->GetView()->scene()->sceneRect().size(), sceneSize);
    EXPECT_EQ(world.dialogs->journalShown, 1);
    QLabel* count = window->GetToolBar()->GetSnapshotCount();
    EXPECT_FALSE(count->isHidden());
    EXPECT_EQ(count->text(), QStringLiteral("1"));
    EXPECT_TRUE(world.game->modified);
}

TEST_F(SnapshotTest, OnlyANamedPlayerIsWrittenOnTheSnapshotInsideTheDataArea)
{
    // The first picture, taken with no named player, is the baseline; whatever differs in the
    // second is taken to be the name.
    const QImage unknown = Take();
    world.game->userName = QStringLiteral("Ada");
    const QImage named = Take();
    // The data area where the snapshot draws it: the scene laid out at the
    // picture's size.
    KinetraView* view = window->GetView();
    const QSizeF screen = view->scene()->sceneRect().size();
    // The picture is drawn with the scene laid out at this size, so scene coordinates equal
    // picture pixels while it lasts. The screen layout is restored as soon as both rectangles are
    // read.
    view->LayoutScene(QSizeF(MainWindow::kSnapshotWidth, MainWindow::kSnapshotHeight));
    const QRect data = view->GetLineGraph()->GetPlotArea()->GetDataArea()->sceneBoundingRect().toRect();
    const QRect graph = view->GetLineGraph()->sceneBoundingRect().toRect();
    view->LayoutScene(screen);
    // Every pixel of the graph that the name changes lies inside the data
    // area, clear of its left and top edges, beyond which the y axis and its
    // scale values lie. (The meters below refresh on their own.)
    QRect written;
    // Gathers the bounding box of all differing pixels; joining with a null rectangle changes
    // nothing. Differences at (100, 50) and (140, 60) give a box 41 wide. QRect::bottom() is the
    // last row inside the rectangle, hence the <=.
    for (int y = 0; y <= graph.bottom(); ++y)
        for (int x = 0; x < named.width(); ++x)
            written |= unknown.pixel(x, y) != named.pixel(x, y) ? QRect(x, y, 1, 1) : QRect();
    // Without a name the box stays null with width 0, and several of the edge checks below would
    // pass for no reason.
    ASSERT_GT(written.width(), 40) << "no name on the snapshot";
    EXPECT_GE(written.left(), data.left() + 5);
    EXPECT_GE(written.top(), data.top() + 5);
    EXPECT_LE(written.right(), data.right());
    EXPECT_LE(written.bottom(), data.bottom());
    EXPECT_EQ(window->GetToolBar()->GetSnapshotCount()->text(), QStringLiteral("2"));
}

} // namespace
