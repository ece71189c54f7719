/*
 * Drives KNFirmwareUpdateDialogs through a whole firmware update: the question, the progress, the
 * completion or failure message and the search for a wireless sensor afterwards.
 * FakeFirmwareEvents raises an event, FirmwareForwarder hands its arguments to the dialogs object,
 * and the tests read the outcome from the arguments, the signals, the open windows and the calls
 * FakeWirelessLink recorded. Boxes that wait for a person are answered by AnswerNext, which polls
 * from a timer and so has to be set up before the call that leads to the box.
 */
#include "DialogTestSupport.h"
#include "FakeWirelessLink.h"

#include "Dialogs/KNFirmwareUpdateDialogs.h"
#include "Dialogs/KNMessageBox.h"
#include "Dialogs/KNProgressDialog.h"
#include "Dialogs/KNWarningBox.h"
#include "Firmware/NorvaFirmwareUpgradeRequestEventArgs.h"
#include "Firmware/NorvaFirmwareUpgradeStatusEventArgs.h"
#include "Foundation/Events/ZEvent.h"

#include <QSignalSpy>

namespace {

FirmwareVersion Component(const char* name, int currentMajor, int currentMinor, int catalogMajor,
                          int catalogMinor)
{
    FirmwareVersion version;
    version.displayName = QString::fromLatin1(name);
    version.current = {currentMajor, currentMinor, 0, 0};
    version.catalog = {catalogMajor, catalogMinor, 0, 0};
    return version;
}

// The registry's side as the window meets it: the two events, raised
// synchronously, their answers read right after the raise.
class FakeFirmwareEvents
{
public:
    ZEvent<FakeFirmwareEvents&, NorvaFirmwareUpgradeRequestEventArgs&> UpgradeRequest;
    ZEvent<FakeFirmwareEvents&, NorvaFirmwareUpgradeStatusEventArgs&> UpgradeStatus;

    // The handler writes its answer into the caller's own request. The question is therefore open
    // and answered while Raise is still running, and a test must have its answer waiting before it
    // calls this.
    bool Ask(NorvaFirmwareUpgradeRequestEventArgs& request)
    {
        UpgradeRequest.Raise(*this, request);
        return request.accepted;
    }
    // The defaults describe an update still under way on the interface whose sensor the tests
    // expect to be reconnected. The status lives only as long as the raise.
    void Report(int progress, bool done = false, bool failed = false, int interfaceId = 1042,
                const QString& name = QStringLiteral("Cart A"))
    {
        NorvaFirmwareUpgradeStatusEventArgs status;
        status.progress = progress;
        status.done = done;
        status.failed = failed;
        status.interfaceId = interfaceId;
        status.deviceName = name;
        UpgradeStatus.Raise(*this, status);
    }
};

// Joins the fake registry's events to the window's firmware dialogs, as the
// controller does through its signals.
class FirmwareForwarder : public ZEventHandlerHost
{
public:
    // Holds a reference to the dialogs and gives its own address to the events. The tests declare
    // it after the dialogs, so it is destroyed before them.
    FirmwareForwarder(FakeFirmwareEvents& events, KNFirmwareUpdateDialogs& dialogs) : m_dialogs(dialogs)
    {
        events.UpgradeRequest.AddHandler(MakeDelegate(this, &FirmwareForwarder::OnRequest));
        events.UpgradeStatus.AddHandler(MakeDelegate(this, &FirmwareForwarder::OnStatus));
    }
    void OnRequest(FakeFirmwareEvents&, NorvaFirmwareUpgradeRequestEventArgs& args)
    {
        m_dialogs.ShowFirmwareUpdateRequest(args);
    }
    void OnStatus(FakeFirmwareEvents&, NorvaFirmwareUpgradeStatusEventArgs& args)
    {
        m_dialogs.ShowFirmwareUpdateStatus(args);
    }

private:
    KNFirmwareUpdateDialogs& m_dialogs;
};

// The link and the events are made anew for each test and outlive the dialogs objects, which are
// locals of the test bodies.
class FirmwareDialogTest : public DialogTest
{
protected:
    FakeWirelessLink m_link;
    FakeFirmwareEvents m_events;
};

TEST_F(FirmwareDialogTest, QuestionListsWhatWouldBeWritten)
{
    struct Case
    {
        const char* label;
        bool required;
        QVector<FirmwareVersion> versions;
        const char* message;
    };
    // A component whose current and catalog versions are equal is left out, as Radio is in the
    // first case. The forced request names no component and has single line breaks around its
    // version. In the last case a comparison that looked at the minor number first would take
    // 1.65535 as newer than 2.0 and drop Core from the list.
    const Case cases[] = {
        {"one out of date",
         false,
         {Component("Motion firmware", 1, 2, 1, 5), Component("Radio", 2, 0, 2, 0)},
         "Firmware update found for the following connected device:\n\nMotion firmware\nExisting version: "
         "1.2\n"
         "Latest version: 1.5\n\nIt might take several minutes."},
        {"all current",
         false,
         {Component("Radio", 2, 0, 2, 0)},
         "Firmware update found for the following connected device:\n\nIt might take several minutes."},
        {"forced, no catalog version",
         true,
         {Component("Radio", 2, 0, 0, 0)},
         "Firmware update found for the following connected device:\nLatest version: 0.0\n"
         "It might take several minutes."},
        {"minor beyond major",
         false,
         {Component("Core", 1, 65535, 2, 0)},
         "Firmware update found for the following connected device:\n\nCore\nExisting version: 1.65535\n"
         "Latest version: 2.0\n\nIt might take several minutes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        NorvaFirmwareUpgradeRequestEventArgs request;
        request.required = c.required;
        for (const FirmwareVersion& version : c.versions)
            request.versions.append(version);
        EXPECT_EQ(KNFirmwareUpdateDialogs::BuildRequestMessage(request), QString::fromUtf8(c.message));
    }
}

TEST_F(FirmwareDialogTest, RequestIsAcceptedOnlyByUpdateBeforeTheRaiseReturns)
{
    KNFirmwareUpdateDialogs dialogs(&m_engine, m_owner.get(), m_link);
    FirmwareForwarder forwarder(m_events, dialogs);
    struct Case
    {
        const char* button;
        bool accepted;
    };
    for (const Case& c : {Case{"okButton", true}, Case{"cancelButton", false}, Case{"", false}}) {
        SCOPED_TRACE(c.button);
        QString title;
        QString okText;
        // The captured locals stay valid because Ask does not come back before the box is
        // answered. The title and button text are read before the click, while the box is sure to
        // be open.
        AnswerNext<KNMessageBox>([&](KNMessageBox& box) {
            title = box.FindQmlDialog()->property("title").toString();
            okText = box.FindQmlDialog()->property("okButtonText").toString();
            if (*c.button)
                Click(box, QString::fromLatin1(c.button));
            else
                PressKey(box, Qt::Key_Escape);
        });
        NorvaFirmwareUpgradeRequestEventArgs request;
        request.versions.append(Component("Motion firmware", 1, 2, 1, 5));
        EXPECT_EQ(m_events.Ask(request), c.accepted);
        // Both texts start empty in each round, so these checks also prove that a box was shown.
        // Without them a request nobody was asked about could pass for a refusal.
        EXPECT_EQ(title, QStringLiteral("Firmware Update"));
        EXPECT_EQ(okText, QStringLiteral("Update"));
    }
}

TEST_F(FirmwareDialogTest, ProgressFollowsTheStatusAndAWirelessSensorIsFoundAgain)
{
    KNFirmwareUpdateDialogs dialogs(&m_engine, m_owner.get(), m_link);
    FirmwareForwarder forwarder(m_events, dialogs);
    QSignalSpy completed(&dialogs, &KNFirmwareUpdateDialogs::FirmwareUpdateCompleted);
    QSignalSpy reconnected(&dialogs, &KNFirmwareUpdateDialogs::ReconnectFinished);

    // Report returns with the progress window still open, so the test can examine it directly
    // instead of from an answer.
    m_events.Report(0);
    ASSERT_TRUE(dialogs.IsProgressOpen());
    KNProgressDialog* progress = nullptr;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        progress = progress ? progress : qobject_cast<KNProgressDialog*>(window);
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->FindQmlDialog()->property("title").toString(),
              QStringLiteral("Firmware Upgrade Progress"));
    m_events.Report(40);
    EXPECT_DOUBLE_EQ(progress->FindQmlDialog()->property("progressValue").toDouble(), 40.0);
    m_events.Report(-1); // waiting for the device: the bar stays
    EXPECT_DOUBLE_EQ(progress->FindQmlDialog()->property("progressValue").toDouble(), 40.0);

    QString completion;
    bool droppedBeforeShown = false;
    AnswerNext<KNMessageBox>([&](KNMessageBox& box) {
        completion = box.FindQmlDialog()->property("message").toString();
        // Looked at while the completion box is still up: a check after the box had closed could
        // not tell whether the link was dropped before or after it appeared.
        droppedBeforeShown = m_link.dropped == QStringList{QStringLiteral("Cart A")};
        Click(box, QStringLiteral("okButton"));
    });
    m_events.Report(100, true);
    EXPECT_FALSE(dialogs.IsProgressOpen());
    EXPECT_EQ(completed.count(), 1);
    // Waiting keeps the event loop running, so the box can be answered even if it opens only after
    // Report has returned. The message is compared after this for the same reason.
    ASSERT_TRUE(WaitFor([&] { return dialogs.IsReconnecting(); }, 6000));
    EXPECT_EQ(completion, QStringLiteral("\nThe firmware update has completed.\n"));
    EXPECT_TRUE(droppedBeforeShown);
    EXPECT_TRUE(m_link.scanning);

    // The sensor comes back with its new firmware.
    m_link.devices = {FakeWirelessLink::Device(QStringLiteral("Other"), 1042, -50),
                      FakeWirelessLink::Device(QStringLiteral("Cart A"), 1042, -60)};
    ASSERT_TRUE(WaitFor([&] { return !dialogs.IsReconnecting(); }, 4000));
    // Just one attempt, and for the right device: "Other" is listed first with the same type and a
    // stronger signal (-50 against -60), so only the name can have decided.
    EXPECT_EQ(m_link.connections, QStringList{QStringLiteral("1042:Cart A")});
    EXPECT_FALSE(m_link.scanning);
    ASSERT_EQ(reconnected.count(), 1);
    EXPECT_TRUE(reconnected.first().first().toBool());
}

TEST_F(FirmwareDialogTest, AnEndWithNoProgressOnScreenOpensNoProgressDialog)
{
    KNFirmwareUpdateDialogs dialogs(&m_engine, m_owner.get(), m_link);
    FirmwareForwarder forwarder(m_events, dialogs);
    QSignalSpy completed(&dialogs, &KNFirmwareUpdateDialogs::FirmwareUpdateCompleted);

    // A wired interface: the completion message, no reconnection.
    bool progressSeen = false;
    AnswerNext<KNMessageBox>([&](KNMessageBox& box) {
        // Sampled while the completion box is open, since a progress window that came and went
        // within Report would leave no trace for the checks after it.
        progressSeen = OpenDialog<KNProgressDialog>() != nullptr || dialogs.IsProgressOpen();
        Click(box, QStringLiteral("okButton"));
    });
    m_events.Report(100, true, false, 13, QStringLiteral("Quartz"));
    EXPECT_FALSE(dialogs.IsProgressOpen());
    EXPECT_EQ(completed.count(), 1);
    // Gives a wrongly started reconnection time to show itself; checked at once, the expectations
    // below could pass too early. It also lets a box that opens late be answered.
    QTest::qWait(2500);
    EXPECT_FALSE(progressSeen);
    EXPECT_FALSE(dialogs.IsReconnecting());
    EXPECT_TRUE(m_link.dropped.isEmpty());
}

TEST_F(FirmwareDialogTest, FailureClosesTheProgressAndSaysSo)
{
    KNFirmwareUpdateDialogs dialogs(&m_engine, m_owner.get(), m_link);
    FirmwareForwarder forwarder(m_events, dialogs);
    QSignalSpy completed(&dialogs, &KNFirmwareUpdateDialogs::FirmwareUpdateCompleted);
    m_events.Report(30);
    ASSERT_TRUE(dialogs.IsProgressOpen());
    QString message;
    AnswerNext<KNWarningBox>([&](KNWarningBox& box) {
        message = box.FindQmlDialog()->property("message").toString();
        Click(box, QStringLiteral("okButton"));
    });
    // Both done and failed are set, and failure has to win: the warning appears and
    // FirmwareUpdateCompleted is not emitted.
    m_events.Report(100, true, true);
    EXPECT_FALSE(dialogs.IsProgressOpen());
    // Nothing waits between the report and this check, so the warning box must have been opened
    // and answered within Report itself.
    EXPECT_EQ(message, QStringLiteral("\nAn error occurred while updating the firmware.\n"));
    EXPECT_EQ(completed.count(), 0);
}

TEST_F(FirmwareDialogTest, ASensorThatNeverReturnsIsGivenUp)
{
    KNFirmwareUpdateDialogs dialogs(&m_engine, m_owner.get(), m_link, 1000);
    QSignalSpy reconnected(&dialogs, &KNFirmwareUpdateDialogs::ReconnectFinished);
    AnswerNext<KNMessageBox>([](KNMessageBox& box) { Click(box, QStringLiteral("okButton")); });
    // Starts straight at the reconnection, with no event or forwarder. The link lists no devices
    // in this test, so the search can never find Cart B.
    dialogs.ReestablishBLEConnectionSlot(1029, QStringLiteral("Cart B"));
    ASSERT_TRUE(dialogs.IsReconnecting());
    QString told;
    // Waits for another class of box than the answer above, so the two cannot take each other's.
    AnswerNext<KNWarningBox>([&](KNWarningBox& box) {
        told = box.FindQmlDialog()->property("message").toString();
        Click(box, QStringLiteral("okButton"));
    });
    ASSERT_TRUE(WaitFor([&] { return reconnected.count() == 1; }, 9000));
    EXPECT_FALSE(reconnected.first().first().toBool());
    EXPECT_FALSE(dialogs.IsReconnecting());
    EXPECT_FALSE(m_link.scanning);
    // The fake records an attempt even when it refuses it, so an empty list means that no
    // connection was tried at all.
    EXPECT_TRUE(m_link.connections.isEmpty());
    // The signal may come before the warning box has been answered, so its text gets a wait of its
    // own.
    ASSERT_TRUE(WaitFor([&] { return !told.isEmpty(); }, 6000));
    EXPECT_EQ(told, QStringLiteral("Unable to connect via Bluetooth."));
}

} // namespace
