/*
 * Runs the status broadcaster against a dbus-daemon started for each fixture test, so signals
 * cross a real bus without touching the user's session. One connection sends, a second one
 * receives, and a StatusListener keeps the values in order of arrival. Its slot runs only while
 * events are processed, so a test sends, waits in WaitForStatuses and then compares the list. The
 * last test needs no daemon and uses a connection that could not be opened.
 */
#include "Program/ZDBusStatusBroadcaster.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Program/KinetraLifecycle.h"
#include "Transports/UsbDriverMgrSet.h"
#include "fakes/ScopedResourceFolder.h"
#include "support/TestTimeScale.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>

// QDBusConnection::connect finds the slot by its signature in the meta-object, hence Q_OBJECT here
// and the .moc include at the end of the file.
class StatusListener : public QObject
{
    Q_OBJECT
public:
    QList<int> statuses;
public slots:
    void OnStatus(int status) { statuses << status; }
};

namespace {

// A private session bus, with a listener of the status signal on its own connection.
class PrivateBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // Without forking the daemon stays this QProcess's own child, so TearDown can terminate
        // it; its address comes on standard output and is read below.
        m_daemon.start(daemon, {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(m_daemon.waitForReadyRead(ScaledMs(5000)));
        m_address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
        // The two names must differ: connectToBus with a name already in use returns the existing
        // connection, not a new one.
        m_sender =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, "status-sender"));
        m_receiver =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, "status-receiver"));
        ASSERT_TRUE(m_sender->isConnected());
        ASSERT_TRUE(m_receiver->isConnected());
        // The empty service name accepts the signal from whichever connection sends it.
        ASSERT_TRUE(m_receiver->connect(QString(), QLatin1String(ZDBusStatusBroadcaster::kObjectPath),
                                        QLatin1String(ZDBusStatusBroadcaster::kInterface),
                                        QLatin1String(ZDBusStatusBroadcaster::kSignalName), &m_listener,
                                        SLOT(OnStatus(int))));
    }
    void TearDown() override
    {
        // The objects go first, because Qt keeps a named connection open while a QDBusConnection
        // still refers to it. This also runs after a skipped SetUp, when both pointers are null
        // and the daemon was never started.
        m_sender.reset();
        m_receiver.reset();
        QDBusConnection::disconnectFromBus("status-sender");
        QDBusConnection::disconnectFromBus("status-receiver");
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(3000);
        }
    }
    // Counts from the start of the test, as the list is not cleared: to see one more status after
    // the first, wait for 2. Returns false on timeout.
    bool WaitForStatuses(int count)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_listener.statuses.size() < count && timer.elapsed() < ScaledMs(5000))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return m_listener.statuses.size() >= count;
    }

    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_sender;
    std::unique_ptr<QDBusConnection> m_receiver;
    StatusListener m_listener;
};

TEST_F(PrivateBusTest, SignalsArriveInOrderWithTheirValue)
{
    ZDBusStatusBroadcaster broadcaster(*m_sender);
    EXPECT_TRUE(broadcaster.Send(1));
    EXPECT_TRUE(broadcaster.Send(0));
    ASSERT_TRUE(WaitForStatuses(2));
    EXPECT_EQ(m_listener.statuses, (QList<int>{1, 0}));
}

TEST_F(PrivateBusTest, ProgramAnnouncesItsStartAndItsEnd)
{
    ScopedResourceFolder resources{QStringLiteral(":/Resources")};
    SetCommonResourcePath(QStringLiteral(KINETRA_PRODUCT_RESOURCES_DIR));
    ZDBusStatusBroadcaster broadcaster(*m_sender);
    KinetraStartupSeams seams;
    seams.usbCreators = std::make_shared<UsbDriverMgrCreators>(UsbDriverMgrCreators{nullptr, nullptr, nullptr});
    seams.broadcaster = &broadcaster;
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    lifecycle.Start();
    ASSERT_TRUE(WaitForStatuses(1));
    EXPECT_EQ(m_listener.statuses, QList<int>{1});
    lifecycle.Stop();
    ASSERT_TRUE(WaitForStatuses(2));
    EXPECT_EQ(m_listener.statuses, (QList<int>{1, 0}));
    // The application object outlives this test, so a style sheet left on it would reach later
    // ones.
    qApp->setStyleSheet(QString());
}

TEST(StatusBroadcaster, WithoutABusNothingIsSent)
{
    const QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                               QStringLiteral("status-nobus"));
    ZDBusStatusBroadcaster broadcaster(none);
    EXPECT_FALSE(broadcaster.Send(1));
    broadcaster.Broadcast(0);
    // Even a failed connection keeps its name registered until it is removed.
    QDBusConnection::disconnectFromBus(QStringLiteral("status-nobus"));
}

} // namespace

#include "ZDBusStatusBroadcasterTest.moc"
