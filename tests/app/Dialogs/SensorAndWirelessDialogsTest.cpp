/*
 * Checks the sensor warning and the wireless chooser as modal dialogs driven from inside their own
 * event loops. Where a dialog runs, the test first queues its clicks, keys or events with
 * WhenRunning or AnswerNext, then calls Exec or a KNDialogCommands method, which blocks until the
 * dialog closes and returns a result code. SensorWarningTest puts a sensor column into the shared
 * ZDataRepository, so that repository and column events can close the dialog. WirelessChooserTest
 * feeds device lists through FakeWirelessLink, which also records look-ups, connections and the
 * scan state. The queued steps write to locals by reference, and these are checked after the loop
 * has ended.
 */
#include "DialogTestSupport.h"
#include "FakeWirelessLink.h"
#include "support/TestTimeScale.h"

#include "DataSources/Sensor/ZSensorMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Dialogs/KNDialogCommands.h"
#include "Dialogs/KNHighScores.h"
#include "Dialogs/KNSensorWarningDialog.h"
#include "Dialogs/KNSkytetherDialog.h"
#include "Dialogs/KNSkytetherDialogData.h"
#include "Dialogs/KNWarningBox.h"

#include <QSignalSpy>

namespace {

class SensorWarningTest : public DialogTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the repository, because the column needs an instance
        // to be added to.
        DialogTest::SetUp();
        ZDataRepository::CreateInstance();
        auto column = std::make_unique<ZSensorMeasurement>(m_euid);
        // The raw pointer is taken before the move, which leaves the unique_ptr null.
        m_column = column.get();
        ZDataRepository::Instance()->AddDataSource(std::move(column));
        // A fatal failure in SetUp keeps the test body from running, so no test works with a
        // column that the repository cannot find.
        ASSERT_EQ(ZDataRepository::Instance()->FindSensorMeasurement(m_euid), m_column);
    }
    void TearDown() override { ZDataRepository::DestroyInstance(); }

    // Raises the column's condition event directly, standing in for a live sensor that reports
    // itself. The dialog under test must already be subscribed, or nothing hears it.
    void RaisePresent()
    {
        ZData::ZSensorMeasurementEventArgs args(*m_column);
        m_column->SensorConditionEvent.Raise(*m_column, args);
    }

    QUuid m_euid = QUuid::createUuid();
    // Owned by the repository after SetUp. It dangles once DestroyInstance has run, so it must not
    // be used after that.
    ZSensorMeasurement* m_column = nullptr;
};

TEST_F(SensorWarningTest, ShowsItsTextsAndItsButtonAsksForTheWirelessChooser)
{
    // Created before the dialog, so that messages logged while its QML loads are captured as well.
    MessageCapture messages;
    KNSensorWarningDialog dialog(m_euid, true, QStringLiteral("A sensor was not found."),
                                 QStringLiteral("Sensor Not Found"), &m_engine, m_owner.get());
    QObject* qml = dialog.FindQmlDialog();
    EXPECT_EQ(qml->property("title").toString(), QStringLiteral("Sensor Not Found"));
    EXPECT_EQ(qml->property("measurementID").toString(), m_euid.toString());
    EXPECT_EQ(Item(dialog, QStringLiteral("chooseButton"))->property("text").toString(),
              QStringLiteral("Choose Wireless Interface"));
    WhenRunning(0, [&] { Click(dialog, QStringLiteral("chooseButton")); });
    // The button's answer reaches the caller as Exec's result. It differs from the 1 that the
    // tests below get when the dialog closes by itself.
    EXPECT_EQ(Exec(dialog), 123409825);
    EXPECT_TRUE(QmlProblems(messages).isEmpty()) << QmlProblems(messages).join('\n').toStdString();
}

TEST_F(SensorWarningTest, AReplacedDataSourceClosesItAtOnce)
{
    KNSensorWarningDialog dialog(m_euid, true, QStringLiteral("Lost"), QStringLiteral("Lost"), &m_engine,
                                 m_owner.get());
    WhenRunning(100, [&] {
        // The first id is the one the dialog was opened for, which is what makes the event concern
        // this dialog. Nothing is clicked, so the result 1 comes from the event.
        ZData::ZDataSourceReplacedEventArgs args(m_euid, QUuid::createUuid(), false);
        ZDataRepository::Instance()->DataSourceReplaced.Raise(*ZDataRepository::Instance(), args);
    });
    EXPECT_EQ(Exec(dialog), 1);
}

TEST_F(SensorWarningTest, ThePresentSensorClosesIt700MsAfterItsLastEvent)
{
    KNSensorWarningDialog dialog(m_euid, true, QStringLiteral("Lost"), QStringLiteral("Lost"), &m_engine,
                                 m_owner.get());
    QElapsedTimer clock;
    qint64 lastEventMs = -1;
    // Stays at -1 if sensorConnected is never emitted, which the ASSERT_GE below turns into a
    // clear failure instead of a meaningless difference.
    qint64 closedMs = -1;
    QObject::connect(&dialog, &KNSensorWarningDialog::sensorConnected, [&] { closedMs = clock.elapsed(); });
    WhenRunning(0, [&] {
        clock.start();
        // The events come at about 0, 400, 800 and 1200 ms. With a restarted wait the dialog
        // closes near 1900, which is 700 after the last event. If the first event alone set the
        // wait, it would close near 700, before the last event, and the difference would be
        // negative.
        for (int i = 0; i < 4; ++i) {
            // Read before the event that restarts the wait: a busy machine
            // may let time pass before this thread reads the clock again.
            lastEventMs = clock.elapsed();
            RaisePresent();
            QTest::qWait(400); // each event restarts the wait
        }
    });
    EXPECT_EQ(Exec(dialog), 1);
    ASSERT_GE(closedMs, 0);
    // The lower bound leaves 100 ms of slack under the 700 ms wait and is not scaled, since a slow
    // machine can lengthen the wait but not shorten it. The upper bound is scaled for that reason.
    EXPECT_GE(closedMs - lastEventMs, 600);
    EXPECT_LT(closedMs - lastEventMs, ScaledMs(1200));
}

TEST_F(SensorWarningTest, AColumnDeletedWhileOpenLeavesNothingBehind)
{
    // Held by pointer so that the test can destroy the dialog at a chosen moment, after its column
    // has gone.
    auto dialog = std::make_unique<KNSensorWarningDialog>(m_euid, true, QStringLiteral("Lost"),
                                                          QStringLiteral("Lost"), &m_engine, m_owner.get());
    EXPECT_EQ(m_column->SensorConditionEvent.GetHandlerCount(), 1);
    // Destroys the column while the dialog is still subscribed to its event. The dialog's
    // destructor on the next line must then cope with an event source that no longer exists.
    ZDataRepository::DestroyInstance();
    dialog.reset();
    // TearDown destroys an instance again, so one is put back.
    ZDataRepository::CreateInstance();
}

TEST_F(SensorWarningTest, TheSensorLostWhileTheHighScoresRunOpensOneWarningOnly)
{
    FakeWirelessLink link;
    KNDialogCommands commands(&m_engine, m_owner.get(), link);
    // The start value 0 differs from both expected results, 1 for the first warning and -1 for the
    // second, so a handler that never ran shows up as a failure.
    int inner = 0;
    int second = 0;
    // Three calls nest here: ShowHighScores runs its loop, the handler opens the first warning
    // inside it, and that warning's handler asks for a second one. The second call returns -1 at
    // once, the first returns 1 when the sensor is present again, and then the high scores return
    // false.
    AnswerNext<KNHighScores>([&](KNHighScores&) {
        // The loss arrives while the table's loop runs: the window ends its
        // dialogs, then shows the lost-connection warning.
        emit commands.ForceCloseDialogs();
        // Must be set up before the ShowSensorWarning call below, which blocks until its warning
        // has closed.
        AnswerNext<KNSensorWarningDialog>([&](KNSensorWarningDialog&) {
            second =
                commands.ShowSensorWarning(m_euid, QStringLiteral("Lost"), QStringLiteral("Lost"), false);
            // Starts the wait that closes the first warning. Nothing else in this test answers it,
            // so without this event the outer calls would not return.
            RaisePresent();
        });
        inner = commands.ShowSensorWarning(m_euid, QStringLiteral("Lost"), QStringLiteral("Lost"), false);
    });
    EXPECT_FALSE(commands.ShowHighScores({}));
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(second, -1) << "a second warning while one is open is dropped";
    // The open flag must be cleared once the warning has closed, or later warnings would be
    // dropped like the second one here.
    EXPECT_FALSE(commands.IsSensorWarningOpen());
}

// ---- wireless chooser ----

class WirelessChooserTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The signal strengths are deliberately out of order, and two devices have 0. Sorted,
        // Motion B (-40) comes before Cart A (-70) and Cart C (-90). Link 17 with its 0 is listed
        // after them, not as the strongest, and Balance is left out of the list.
        m_link.devices = {FakeWirelessLink::Device(QStringLiteral("Cart A"), 1042, -70),
                          FakeWirelessLink::Device(QStringLiteral("Link 17"), 17, 0),
                          FakeWirelessLink::Device(QStringLiteral("Motion B"), 1024, -40),
                          FakeWirelessLink::Device(QStringLiteral("Balance"), 5, 0),
                          FakeWirelessLink::Device(QStringLiteral("Cart C"), 1029, -90)};
    }

    FakeWirelessLink m_link;
};

TEST_F(WirelessChooserTest, ListsSensorsStrongestFirstThenInterfaces)
{
    // The link is a static setting that the constructor picks up. It is reset right after
    // construction so that later instances do not get this fixture's link, while data goes on
    // using the one it was built with.
    KNSkytetherDialogData::SetLinkForNewInstances(&m_link);
    KNSkytetherDialogData data;
    KNSkytetherDialogData::SetLinkForNewInstances(nullptr);
    data.UpdateDeviceList();
    QStringList names;
    for (int i = 0; i < data.GetDeviceCount(); ++i)
        names.append(data.GetDevicePortName(i));
    EXPECT_EQ(names, (QStringList{QStringLiteral("Motion B"), QStringLiteral("Cart A"),
                                  QStringLiteral("Cart C"), QStringLiteral("Link 17")}));
    // Four devices are listed, so 4 is the first index past the end. It gives an empty name and a
    // refused connection, and the request must not reach the link.
    EXPECT_EQ(data.GetDevicePortName(4), QString());
    EXPECT_FALSE(data.ConnectToSkytether(4));
    EXPECT_TRUE(m_link.connections.isEmpty());
    EXPECT_EQ(data.GetTitleString(), QStringLiteral("Wireless Interfaces"));
    EXPECT_EQ(data.GetConnetButtonString(), QStringLiteral("Connect"));
    EXPECT_EQ(static_cast<int>(KNSkytetherDialogData::FailedToConnect), 12344321);
}

TEST_F(WirelessChooserTest, RefreshesEvery1500MsAndConnectsTheClickedRow200MsLater)
{
    MessageCapture messages;
    int refreshesWhileOpen = 0;
    // Starts at -1 so that the expected 0 can only come from the queued steps having run to their
    // end.
    int refreshesWhileConnecting = -1;
    qint64 clickedAtMs = -1;
    QString connectingShown;
    {
        // The inner scope destroys the chooser before the scan state is checked again. The scan
        // already runs after construction, before Exec.
        KNSkytetherDialog chooser(m_link, &m_engine, m_owner.get());
        EXPECT_TRUE(m_link.scanning);
        EXPECT_EQ(chooser.FindQmlDialog()->property("title").toString(),
                  QStringLiteral("Select Wireless Interface"));
        WhenRunning(0, [&] {
            WaitFor([&] { return Item(chooser, QStringLiteral("deviceRow1")) != nullptr; });
            const int before = m_link.lookUps;
            // Counted from about the start of an interval, refreshes at 1500 and 3000 ms fall
            // inside the 3200 ms and the one at 4500 does not, which gives the expected 2.
            QTest::qWait(3200);
            refreshesWhileOpen = m_link.lookUps - before;
            // Read before the click: the chooser's delay starts while the
            // click is handled, and a busy machine may let time pass before
            // this thread reads the clock again.
            clickedAtMs = m_link.clock.elapsed();
            // Rows follow the sorted list, so deviceRow1 is Cart A with type 1042, behind Motion B
            // in row 0.
            Click(chooser, QStringLiteral("deviceRow1"));
            const int atClick = m_link.lookUps;
            connectingShown = chooser.FindQmlDialog()->property("connecting").toString();
            // Half of the 200 ms delay: the chooser is still open and has not connected yet, so
            // the look-ups counted here belong to the connecting phase.
            QTest::qWait(100);
            refreshesWhileConnecting = m_link.lookUps - atClick;
        });
        EXPECT_EQ(Exec(chooser), -1) << "a successful connection ends with -1";
        EXPECT_EQ(chooser.GetChosenDeviceName(), QStringLiteral("Cart A"));
        EXPECT_EQ(chooser.GetChosenDeviceType(), 1042);
    }
    EXPECT_FALSE(m_link.scanning) << "the scan stops with the chooser";
    EXPECT_EQ(refreshesWhileOpen, 2);
    EXPECT_EQ(refreshesWhileConnecting, 0);
    EXPECT_EQ(connectingShown, QStringLiteral("Connecting..."));
    // The result -1 is also what Escape and ForceClose give in the tests below, so the recorded
    // connection is what proves that the click connected.
    EXPECT_EQ(m_link.connections, QStringList{QStringLiteral("1042:Cart A")});
    // Allows 50 ms of slack under the 200 ms delay.
    EXPECT_GE(m_link.connectedAtMs - clickedAtMs, 150);
    EXPECT_TRUE(QmlProblems(messages).isEmpty()) << QmlProblems(messages).join('\n').toStdString();
}

// An empty list says the search goes on, then that nothing was found; the
// first device found takes the note's place.
TEST_F(WirelessChooserTest, AnEmptyListSaysItSearchesThenThatNothingWasFound)
{
    MessageCapture messages;
    // The chooser holds a reference to this link, so devices changed here or while it is open show
    // up at its next look-up.
    m_link.devices.clear();
    QString first;
    bool firstShown = false;
    QString later;
    bool nothingFound = false;
    bool hiddenByADevice = false;
    {
        KNSkytetherDialog chooser(m_link, &m_engine, m_owner.get());
        WhenRunning(0, [&] {
            QQuickItem* note = nullptr;
            WaitFor([&] { return (note = Item(chooser, QStringLiteral("emptyListNote"))) != nullptr; });
            // Without the note the remaining steps cannot run, but the chooser must still be
            // closed or Exec would not return. The empty strings and false flags then fail the
            // checks below.
            if (!note) {
                PressKey(chooser, Qt::Key_Escape);
                return;
            }
            first = note->property("text").toString();
            firstShown = note->isVisible();
            const QString none = QStringLiteral("No wireless interface was found.");
            nothingFound = WaitFor([&] { return note->property("text").toString() == none; }, 15000);
            // Kept for the failure message, to show what the note said if the expected text did
            // not come in time.
            later = note->property("text").toString();
            m_link.devices = {FakeWirelessLink::Device(QStringLiteral("Cart A"), 1042, -70)};
            hiddenByADevice = WaitFor(
                [&] { return Item(chooser, QStringLiteral("deviceRow0")) != nullptr && !note->isVisible(); });
            PressKey(chooser, Qt::Key_Escape);
        });
        EXPECT_EQ(Exec(chooser), -1);
    }
    EXPECT_EQ(first, QStringLiteral("Searching for wireless interfaces\u2026"));
    EXPECT_TRUE(firstShown);
    EXPECT_TRUE(nothingFound) << later.toStdString();
    EXPECT_TRUE(hiddenByADevice);
    EXPECT_TRUE(QmlProblems(messages).isEmpty()) << QmlProblems(messages).join('\n').toStdString();
}

// Devices name themselves: markup in a name is shown as given, not obeyed.
TEST_F(WirelessChooserTest, DeviceNamesAreShownAsGiven)
{
    // Rendered as rich text, the br tag would break this name into two lines and the entity would
    // become a plain ampersand.
    const QString name = QStringLiteral("<i>Cart</i><br>A &amp; B");
    m_link.devices = {FakeWirelessLink::Device(name, 1042, -50)};
    KNSkytetherDialog chooser(m_link, &m_engine, m_owner.get());
    int lines = 0;
    QString shown;
    WhenRunning(0, [&] {
        WaitFor([&] { return Item(chooser, QStringLiteral("deviceRow0")) != nullptr; });
        if (QQuickItem* row = Item(chooser, QStringLiteral("deviceRow0"))) {
            for (QQuickItem* child : row->childItems()) {
                // A valid lineCount marks a text item among the row's children. The line count is
                // needed because a QML Text returns its text as assigned even when it renders the
                // markup.
                if (child->property("lineCount").isValid()) {
                    lines = child->property("lineCount").toInt();
                    shown = child->property("text").toString();
                }
            }
        }
        // Outside the if, so that the chooser closes even when no row appeared.
        chooser.ForceClose();
    });
    EXPECT_EQ(Exec(chooser), -1);
    EXPECT_EQ(shown, name);
    EXPECT_EQ(lines, 1);
}

TEST_F(WirelessChooserTest, AFailedConnectionIsReportedAndASuccessIsNot)
{
    struct Case
    {
        const char* label;
        bool fails;
        bool vanishes;
        int result;
        bool warned;
    };
    // Both kinds of failure must end with the same code and one warning: a device that refuses,
    // and one that is gone by the time of connecting. Success ends with -1 and no warning.
    const Case cases[] = {{"connects", false, false, -1, false},
                          {"refuses", true, false, 12344321, true},
                          {"vanishes before connecting", false, true, 12344321, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new link for each case, so that failing devices and scan counts do not carry over.
        FakeWirelessLink link;
        link.devices = m_link.devices;
        if (c.fails)
            link.failing.append(QStringLiteral("Motion B"));
        if (c.vanishes)
            link.vanishing.append(QStringLiteral("Motion B"));
        KNDialogCommands commands(&m_engine, m_owner.get(), link);
        QString warning;
        AnswerNext<KNSkytetherDialog>([&](KNSkytetherDialog& chooser) {
            WaitFor([&] { return Item(chooser, QStringLiteral("deviceRow0")) != nullptr; });
            // The warning may open while the click is still being handled
            // (a slow machine lets the connection fail meanwhile): its answer
            // is set up first.
            if (c.warned) {
                AnswerNext<KNWarningBox>([&](KNWarningBox& box) {
                    warning = box.FindQmlDialog()->property("message").toString();
                    Click(box, QStringLiteral("okButton"));
                });
            }
            Click(chooser, QStringLiteral("deviceRow0"));
        });
        EXPECT_EQ(commands.ShowWirelessChooser(), c.result);
        // The text is filled in only by the warning box's handler, so an empty string means that
        // no box was answered.
        EXPECT_EQ(!warning.isEmpty(), c.warned);
        if (c.warned) {
            EXPECT_EQ(warning, QStringLiteral("Unable to connect via Bluetooth."));
        }
        EXPECT_FALSE(link.scanning);
        EXPECT_GE(link.scanStops, 1);
    }
}

} // namespace
