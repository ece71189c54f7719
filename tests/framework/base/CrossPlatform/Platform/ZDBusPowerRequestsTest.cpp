/*
 * Runs ZDBusPowerRequests against a real dbus-daemon started for each test that needs one. The
 * fixture opens two connections to it: the code under test calls through one, and fake screen
 * saver and login services answer on the other. The fakes live in a thread of their own, so a call
 * that blocks the test's thread can still be answered, and a mutex guards what they record because
 * the test reads it from outside. The last test uses no daemon and checks the behaviour without a
 * connection.
 */
#include "Platform/ZDBusPowerRequests.h"
#include "support/TestTimeScale.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// Stand-ins for the desktop's services, served from their own thread on a
// private bus, recording what they were asked.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Returns a copy made under the lock, since the slots append from the service thread.
    QStringList GetLog() const
    {
        QMutexLocker lock(&m_mutex);
        return m_log;
    }

public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        QMutexLocker lock(&m_mutex);
        m_log << QStringLiteral("Inhibit %1").arg(application);
        // A fixed cookie lets the tests check that the release hands back the very value given
        // here.
        return 42;
    }
    void UnInhibit(uint cookie)
    {
        QMutexLocker lock(&m_mutex);
        m_log << QStringLiteral("UnInhibit %1").arg(cookie);
    }
    void SimulateUserActivity()
    {
        QMutexLocker lock(&m_mutex);
        m_log << QStringLiteral("Activity");
    }

private:
    mutable QMutex m_mutex;
    QStringList m_log;
};

// Models the sleep lock as a pipe: the caller gets the write end and the fake keeps the read end.
// When the last copy of the write end is closed the pipe hangs up, which is how a release is
// noticed without any call being made.
class FakeLogind : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~FakeLogind() override
    {
        if (m_readEnd >= 0)
            ::close(m_readEnd);
    }
    QString GetWhat() const
    {
        QMutexLocker lock(&m_mutex);
        return m_what;
    }
    // True once every copy of the lock handed out has been closed.
    bool IsLockReleased(int waitMs) const
    {
        // Nothing is ever written to the pipe, so a wake-up means the hang-up. A wait of 0 only
        // asks for the present state. Before any lock is handed out the descriptor is -1, which
        // poll ignores, so the answer is false after the wait.
        pollfd p{m_readEnd, POLLIN, 0};
        return ::poll(&p, 1, waitMs) == 1 && (p.revents & (POLLHUP | POLLIN));
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode)
    {
        QMutexLocker lock(&m_mutex);
        m_what = what + QLatin1Char(' ') + mode;
        int fds[2];
        // Close-on-exec keeps a program started meanwhile from inheriting the write end and
        // holding the lock open.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return QDBusUnixFileDescriptor();
        m_readEnd = fds[0];
        // The original write end is closed right after this, otherwise the fake itself would keep
        // the pipe from ever hanging up.
        QDBusUnixFileDescriptor handle(fds[1]); // keeps a copy of its own
        ::close(fds[1]);
        return handle;
    }

private:
    mutable QMutex m_mutex;
    QString m_what;
    int m_readEnd = -1;
};

namespace {

class PrivateBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // Skipping leaves SetUp at once, but TearDown still runs, so it has to cope with
        // connections that were never made.
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        m_daemon.start(daemon, {"--session", "--nofork", "--print-address=1"});
        // The daemon prints its address on standard output once it listens, so this wait serves
        // both to know that it is up and to learn where to connect.
        ASSERT_TRUE(m_daemon.waitForReadyRead(ScaledMs(5000)));
        const QString address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
        m_client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "power-client"));
        m_service =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "power-service"));
        ASSERT_TRUE(m_client->isConnected());
        ASSERT_TRUE(m_service->isConnected());

        m_serviceThread.start();
        // The fakes are moved before they are registered, so every call from the bus runs in the
        // service thread.
        m_screenSaver.moveToThread(&m_serviceThread);
        m_logind.moveToThread(&m_serviceThread);
        ASSERT_TRUE(m_service->registerObject("/org/freedesktop/ScreenSaver", &m_screenSaver,
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(
            m_service->registerObject("/org/freedesktop/login1", &m_logind, QDBusConnection::ExportAllSlots));
        // The names are claimed after the objects are in place, so whoever finds a service also
        // finds its object.
        ASSERT_TRUE(m_service->registerService("org.freedesktop.ScreenSaver"));
        ASSERT_TRUE(m_service->registerService("org.freedesktop.login1"));
    }
    void TearDown() override
    {
        // The order matters: the objects leave the bus first, then the thread is stopped and
        // waited for, so no slot can be running when the fakes are destroyed.
        if (m_service) {
            m_service->unregisterObject("/org/freedesktop/ScreenSaver");
            m_service->unregisterObject("/org/freedesktop/login1");
        }
        m_serviceThread.quit();
        m_serviceThread.wait();
        m_client.reset();
        m_service.reset();
        // Qt keeps named connections until they are dropped by name. Without this the next test
        // would be given the old connection, whose daemon is gone.
        QDBusConnection::disconnectFromBus("power-client");
        QDBusConnection::disconnectFromBus("power-service");
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }

    QStringList WaitForScreenSaverLog(int entries)
    {
        // Polls for at most 200 * 10 ms, about two seconds, and then returns what there is, so a
        // missing entry shows up in the caller's comparison.
        for (int i = 0; i < 200 && m_screenSaver.GetLog().size() < entries; ++i)
            QThread::msleep(10);
        return m_screenSaver.GetLog();
    }

    QProcess m_daemon;
    QThread m_serviceThread;
    FakeScreenSaver m_screenSaver;
    FakeLogind m_logind;
    std::unique_ptr<QDBusConnection> m_client;
    std::unique_ptr<QDBusConnection> m_service;
};

TEST_F(PrivateBus, HoldsAndReleasesTheSleepLockAndTheScreenSaver)
{
    // The same connection is passed twice because both fakes are served on the one private bus.
    ZDBusPowerRequests power(*m_client, *m_client);
    EXPECT_TRUE(power.SetRequest(true, true));
    EXPECT_TRUE(power.IsHoldingSystem());
    EXPECT_TRUE(power.IsHoldingDisplay());
    EXPECT_EQ(m_logind.GetWhat(), QStringLiteral("sleep:idle block"));
    EXPECT_FALSE(m_logind.IsLockReleased(0));

    // Asking again holds what is held, without a second inhibition.
    EXPECT_TRUE(power.SetRequest(true, false));
    // The whole log is compared, so a second Inhibit from the repeated request would fail here.
    // Dropping the display request must leave the system lock held.
    EXPECT_EQ(WaitForScreenSaverLog(2), QStringList({"Inhibit Kinetra", "UnInhibit 42"}));
    EXPECT_FALSE(power.IsHoldingDisplay());

    EXPECT_TRUE(power.SetRequest(false, false));
    EXPECT_FALSE(power.IsHoldingSystem());
    EXPECT_TRUE(m_logind.IsLockReleased(2000));
}

TEST_F(PrivateBus, DestructionReleasesEverything)
{
    {
        // The inner scope destroys the object while the bus and the fakes are still running, so
        // its releases can be observed.
        ZDBusPowerRequests power(*m_client, *m_client);
        ASSERT_TRUE(power.SetRequest(true, true));
        power.SignalActivity(true);
    }
    EXPECT_TRUE(m_logind.IsLockReleased(2000));
    EXPECT_EQ(WaitForScreenSaverLog(3), QStringList({"Inhibit Kinetra", "Activity", "UnInhibit 42"}));
}

TEST(ZDBusPowerRequests, WithoutABusNothingIsHeldAndNothingFails)
{
    const QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "none");
    ASSERT_FALSE(none.isConnected());
    ZDBusPowerRequests power(none, none);
    // A request that cannot be met reports false, while asking for nothing succeeds below, as
    // there is nothing to let go.
    EXPECT_FALSE(power.SetRequest(true, true));
    EXPECT_FALSE(power.IsHoldingSystem());
    EXPECT_FALSE(power.IsHoldingDisplay());
    power.SignalActivity(true);
    EXPECT_TRUE(power.SetRequest(false, false));
    QDBusConnection::disconnectFromBus("none");
}

} // namespace

#include "ZDBusPowerRequestsTest.moc"
