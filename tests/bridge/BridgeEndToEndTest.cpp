/*
 * Runs the main program's scanner and client against the bridge over loopback, first with the
 * server inside this process, then with the built program as a child process. Each side listens on
 * a port the other must know, so both numbers are settled before the client is built. Values
 * travel from the scripted backend through the bridge and the client into a MainProgramSink, which
 * the tests poll with WaitUntil; commands and writes travel the other way. The process tests pass
 * their settings through environment variables and also check how the bridge ends: on SIGTERM,
 * with its client, with its parent, and on a taken port.
 */
#include "BridgeServerHarness.h"
#include "FakeBleBackend.h"
#include "WinBLEScanner.h"
#include "WinBLEServer.h"

#include "BridgeProtocol/BridgeMessageReader.h"
#include "Transports/BLESocketScanner.h"
#include "Transports/IBLEDevice.h"
#include "Transports/IBLEDeviceEvents.h"
#include "Transports/WinBLEClient.h"

#include "support/TestTimeScale.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace BridgeServerKit;

namespace {

// A free loopback port, for the side that must know it before the other starts.
quint16 PickFreePort()
{
    // Listening on port 0 lets the system choose a free port. The probe closes when it goes out of
    // scope, which frees the number for the real listener.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// What a driver in the main program is told by its device.
class MainProgramSink : public IBLEDeviceEvents
{
public:
    void OnRecvData(int characteristicId, const quint8* bytes, int length) override
    {
        QMutexLocker lock(&m_mutex);
        m_ids.append(characteristicId);
        // Copies the bytes, so the buffer need not outlive the call. The explicit length keeps
        // zero bytes inside a value.
        m_data.append(QByteArray(reinterpret_cast<const char*>(bytes), length));
    }
    void OnDisconnected(int code) override
    {
        QMutexLocker lock(&m_mutex);
        m_disconnections.append(code);
    }
    QVector<QByteArray> Data() const
    {
        QMutexLocker lock(&m_mutex);
        QVector<QByteArray> copy = m_data;
        // Copying a QVector only shares its storage. Detaching while the lock is held gives the
        // caller an array of its own, which a later append to the member cannot touch.
        copy.detach();
        return copy;
    }
    QVector<int> Ids() const
    {
        QMutexLocker lock(&m_mutex);
        QVector<int> copy = m_ids;
        copy.detach();
        return copy;
    }
    QVector<int> Disconnections() const
    {
        QMutexLocker lock(&m_mutex);
        QVector<int> copy = m_disconnections;
        copy.detach();
        return copy;
    }

private:
    mutable QMutex m_mutex;
    QVector<QByteArray> m_data;
    QVector<int> m_ids;
    QVector<int> m_disconnections;
};

BLESocketScanner::Settings ClientSettings(quint16 bridgePort, quint16 listenPort)
{
    BLESocketScanner::Settings settings;
    // The caller has the bridge running already. The test in which the scanner launches the
    // program itself sets this back to true.
    settings.startProgram = false;
    settings.bridgePort = bridgePort;
    settings.listenPort = listenPort;
    settings.replyWaitMs = ScaledMs(3000);
    settings.connectWaitMs = ScaledMs(3000);
    return settings;
}

// Fetches the records afresh on each call, so it can serve as the condition of a WaitUntil loop.
bool Lists(BLESocketScanner& scanner, const QString& name)
{
    QVector<BLEDeviceRecord> records;
    scanner.GetDevices(records);
    for (const BLEDeviceRecord& record : records)
        if (record.name == name)
            return true;
    return false;
}

} // namespace

// The main program's socket scanner and client against the server on its
// own thread, over loopback, with the scripted backend behind the server.
class BridgeEndToEndTest : public ::testing::Test
{
protected:
    BridgeEndToEndTest()
    {
        // The server connects back to the client on this port, so it is chosen before either
        // exists. The server's own port is left to the system (0) and read back through
        // GetListenPort once the server is up.
        const quint16 commandPort = PickFreePort();
        WinBLEServer::Settings settings;
        settings.scanner = &bridgeScanner;
        settings.listenPort = 0;
        settings.commandPort = commandPort;
        settings.scanIntervalMs = 50;
        server = std::make_unique<WinBLEServer>(settings);
        // Set before the client is built, so the first frames the client sends are recorded too.
        // The observer runs for the server, which has its own thread, hence the mutex.
        server->SetCommandObserver([this](const QByteArray& frame) {
            QMutexLocker lock(&commandMutex);
            commands.append(TypeOf(frame));
        });
        client = std::make_unique<BLESocketScanner>(ClientSettings(server->GetListenPort(), commandPort));
    }
    ~BridgeEndToEndTest() override
    {
        // The client goes first, then the server. The server must be gone before the members are
        // destroyed: commandMutex and commands are declared after it, so they would die earlier
        // while the observer could still use them.
        client.reset();
        server.reset();
    }

    QVector<BridgeMessageType> Commands()
    {
        QMutexLocker lock(&commandMutex);
        return commands;
    }

    // Declared before bridgeScanner, which is built on it, and both before the server that uses
    // them, so they outlive it.
    FakeBleBackend backend;
    WinBLEScanner bridgeScanner{backend, nullptr, 500};
    std::unique_ptr<WinBLEServer> server;
    std::unique_ptr<BLESocketScanner> client;
    QMutex commandMutex;
    QVector<BridgeMessageType> commands;
};

// Follows one sensor through its whole life: link, scan, listing, connection, notification, write
// and loss. Each wait covers the trip across the sockets, because the backend call returns before
// the other end has seen its effect.
TEST_F(BridgeEndToEndTest, ADeviceIsScannedConnectedNotifiedWrittenAndDropped)
{
    ASSERT_TRUE(WaitUntil([this] { return client->GetClient()->IsLinkUp(); }, 5000));
    ASSERT_TRUE(client->StartScan());
    // Two frames are expected although the test asked for one thing: the resources must reach the
    // server ahead of the scan command.
    ASSERT_GE(Commands().size(), 2);
    EXPECT_EQ(Commands()[0], BridgeMessageType::SetResources);
    EXPECT_EQ(Commands()[1], BridgeMessageType::StartScan);

    // Added after the scan has begun, because the backend discards an advertisement that arrives
    // while nothing is watching.
    backend.AddDevice(kSensorAddress, ServedProfile(AdvertisedSensorName()));
    backend.Advertise(SensorAdvert(kSensorAddress, AdvertisedSensorName()));
    // The sensor advertises "Motion 123-456>1" but must be listed as "Motion 123-456", so the
    // suffix has to be taken off on the way.
    ASSERT_TRUE(WaitUntil([this] { return Lists(*client, SensorName()); }, 3000));

    IBLEDevice* device = client->FindDevice(SensorName());
    ASSERT_NE(device, nullptr);
    MainProgramSink sink;
    // Set before connecting, so that no event of the connection can be missed.
    device->SetEventHandler(&sink);
    ASSERT_TRUE(device->Connect(5000));
    ASSERT_TRUE(device->SetNotify(NotifyId(), true));

    // The leading zero byte needs the explicit length; the bytes from 0x80 up show that nothing on
    // the way treats the value as text.
    const QByteArray value("\x00\x7F\x80\xFF", 4);
    backend.Notify(kSensorAddress, kNotifyHandle, value);
    ASSERT_TRUE(WaitUntil([&] { return !sink.Data().isEmpty(); }, 3000));
    EXPECT_EQ(sink.Data().first(), value);
    // The sink receives the id as a signed int, so it is cast back to quint32 before it is
    // compared with the short id.
    EXPECT_EQ(quint32(sink.Ids().first()), NotifyId());

    const QByteArray command("\x10\x00\x20", 3);
    ASSERT_TRUE(device->SendData(WriteId(), reinterpret_cast<const quint8*>(command.constData()),
                                 command.size(), false));
    EXPECT_TRUE(WaitUntil([&] { return backend.Writes().contains(command); }, 3000));

    backend.Drop(kSensorAddress);
    ASSERT_TRUE(WaitUntil([&] { return !sink.Disconnections().isEmpty(); }, 3000));
    // A lost device is reported as -1, unlike the 0 that the SIGTERM test expects when the bridge
    // lets the device go itself.
    EXPECT_EQ(sink.Disconnections().first(), -1);
    EXPECT_FALSE(device->IsConnected());
    // The sink is a local and dies before the client, so the device must let go of it first.
    device->SetEventHandler(nullptr);
}

#ifdef KINETRA_BRIDGE_PROGRAM
// The built bridge program, with its scripted device, against the main
// program's client.
class BridgeProgramTest : public ::testing::Test
{
protected:
    void Start(const QStringList& arguments = {})
    {
        bridgePort = PickFreePort();
        commandPort = PickFreePort();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KINETRA_BRIDGE_LISTEN_PORT"), QString::number(bridgePort));
        environment.insert(QStringLiteral("KINETRA_BRIDGE_COMMAND_PORT"), QString::number(commandPort));
        environment.insert(QStringLiteral("KINETRA_BRIDGE_FAKE_DEVICE"), AdvertisedSensorName());
        environment.insert(QStringLiteral("KINETRA_BRIDGE_SCAN_INTERVAL_MS"), QStringLiteral("100"));
        bridge.setProcessEnvironment(environment);
        // Puts error output into the same stream, so readAll can show it when an expectation
        // fails.
        bridge.setProcessChannelMode(QProcess::MergedChannels);
        bridge.start(PrivateProgram(), arguments);
        ASSERT_TRUE(bridge.waitForStarted(ScaledMs(5000)));
    }
    ~BridgeProgramTest() override
    {
        // The client is closed before its bridge. A bridge still running here, for instance after
        // a failed assertion, is killed and waited for, so that its port and its program file are
        // released.
        client.reset();
        if (bridge.state() != QProcess::NotRunning) {
            bridge.kill();
            bridge.waitForFinished(ScaledMs(5000));
        }
    }

    // The built program under a name of this test's own (a hard link beside
    // it): a socket scanner ends every copy running at its program's path,
    // and suites running at the same time must not end each other's.
    QString PrivateProgram()
    {
        const QString built = QStringLiteral(KINETRA_BRIDGE_PROGRAM);
        // Made next to the built program because a hard link cannot cross file systems. The folder
        // removes itself with the fixture, and as the first member it goes after the process.
        if (!folder)
            folder = std::make_unique<QTemporaryDir>(QFileInfo(built).absolutePath() +
                                                     QStringLiteral("/bridge-XXXXXX"));
        const QString path = folder->path() + QStringLiteral("/OrreryWinBLEServer");
        // A second call in the same test finds the file and returns the same path. If linking
        // fails, a plain copy serves as well.
        if (!QFileInfo::exists(path) &&
            ::link(QFile::encodeName(built).constData(), QFile::encodeName(path).constData()) != 0)
            QFile::copy(built, path);
        return path;
    }

    std::unique_ptr<QTemporaryDir> folder;
    QProcess bridge;
    quint16 bridgePort = 0;
    quint16 commandPort = 0;
    std::unique_ptr<BLESocketScanner> client;
};

// Takes the built program through a session with its scripted sensor, then asks it to stop and
// checks both the exit and what the driver hears of it.
TEST_F(BridgeProgramTest, ServesTheClientAndEndsCleanlyOnSigterm)
{
    // Arguments change nothing.
    Start({QStringLiteral("--unknown"), QStringLiteral("value")});
    client = std::make_unique<BLESocketScanner>(ClientSettings(bridgePort, commandPort));
    ASSERT_TRUE(WaitUntil([this] { return client->GetClient()->IsLinkUp(); }, 10000));
    ASSERT_TRUE(client->StartScan());
    ASSERT_TRUE(WaitUntil([this] { return Lists(*client, SensorName()); }, 6000));

    IBLEDevice* device = client->FindDevice(SensorName());
    ASSERT_NE(device, nullptr);
    MainProgramSink sink;
    device->SetEventHandler(&sink);
    ASSERT_TRUE(device->Connect(5000));
    ASSERT_TRUE(device->SetNotify(NotifyId(), true));
    // The scripted stream: one byte each, 0, 1, 2.
    ASSERT_TRUE(WaitUntil([&] { return sink.Data().size() >= 3; }, 5000));
    EXPECT_EQ(sink.Data().mid(0, 3),
              (QVector<QByteArray>{QByteArray(1, '\0'), QByteArray(1, '\1'), QByteArray(1, '\2')}));

    // A write is answered by the scripted device with a notification.
    const QByteArray command("\x55", 1);
    ASSERT_TRUE(device->SendData(WriteId(), reinterpret_cast<const quint8*>(command.constData()), 1, false));
    // Searches the whole list, because the three streamed values come before this answer.
    ASSERT_TRUE(WaitUntil([&] { return sink.Data().contains(QByteArray("\x0A\x0B", 2)); }, 5000));

    // SIGTERM: the device is let go (code 0 reaches the driver) and the program ends with 0.
    ::kill(pid_t(bridge.processId()), SIGTERM);
    ASSERT_TRUE(bridge.waitForFinished(ScaledMs(10000)));
    // A process ended by the signal's default action would count as a crash, so NormalExit shows
    // that the program handled SIGTERM itself.
    EXPECT_EQ(bridge.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(bridge.exitCode(), 0) << bridge.readAll().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return sink.Disconnections().contains(0); }, 3000));
    device->SetEventHandler(nullptr);
}

// Here the scanner owns the bridge process: it launches it on construction and must have ended it
// by the time it is destroyed.
TEST_F(BridgeProgramTest, TheSocketScannerStartsTheBridgeAndLeavesNoneBehind)
{
    const QString program = PrivateProgram();
    bridgePort = PickFreePort();
    commandPort = PickFreePort();
    // The scanner's bridge inherits this process's environment.
    struct ScopedEnvironment
    {
        // Unset again on scope exit, also when an assertion returns early, so later tests do not
        // inherit the values. Only the name's pointer is kept, which is enough for string
        // literals.
        ScopedEnvironment(const char* name, const QByteArray& value) : name(name) { qputenv(name, value); }
        ~ScopedEnvironment() { qunsetenv(name); }
        const char* name;
    };
    ScopedEnvironment listen("KINETRA_BRIDGE_LISTEN_PORT", QByteArray::number(bridgePort));
    ScopedEnvironment command("KINETRA_BRIDGE_COMMAND_PORT", QByteArray::number(commandPort));
    ScopedEnvironment device("KINETRA_BRIDGE_FAKE_DEVICE", AdvertisedSensorName().toUtf8());
    ScopedEnvironment interval("KINETRA_BRIDGE_SCAN_INTERVAL_MS", "100");

    BLESocketScanner::Settings settings = ClientSettings(bridgePort, commandPort);
    settings.startProgram = true;
    settings.programPath = program;
    client = std::make_unique<BLESocketScanner>(settings);
    ASSERT_TRUE(client->IsBridgeRunning());
    ASSERT_TRUE(WaitUntil([this] { return client->GetClient()->IsLinkUp(); }, 10000));
    ASSERT_TRUE(client->StartScan());
    ASSERT_TRUE(WaitUntil([this] { return Lists(*client, SensorName()); }, 6000));
    IBLEDevice* sensor = client->FindDevice(SensorName());
    ASSERT_NE(sensor, nullptr);
    ASSERT_TRUE(sensor->Connect(5000));

    // Destroying the scanner is the step under test. The path is private to this test, so a copy
    // found afterwards can only be the one it started.
    client.reset();
    EXPECT_EQ(BLESocketScanner::EndStaleCopies(program), 0) << "no bridge process is left";
}

// Running, or not yet reaped by whoever inherited it.
bool IsAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // The line reads like "4242 (sh) S 1 ...". The name may itself contain brackets or spaces, so
    // the last ')' is sought: here it is at index 8 and the state letter at index 10. Z (zombie)
    // and X (dead) count as not alive, and so does an empty read.
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    return end > 0 && line.size() > end + 2 && line[end + 2] != 'Z' && line[end + 2] != 'X';
}

TEST_F(BridgeProgramTest, EndsWhenTheProgramThatStartedItDies)
{
    bridgePort = PickFreePort();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KINETRA_BRIDGE_LISTEN_PORT"), QString::number(bridgePort));
    environment.insert(QStringLiteral("KINETRA_BRIDGE_COMMAND_PORT"), QString::number(PickFreePort()));
    // A parent that starts the bridge, names it and waits: killed, it cannot end its child.
    QProcess parent;
    parent.setProcessEnvironment(environment);
    // The argument after the script becomes $0, so the shell runs the program in the background,
    // prints its process id from $! and stays in wait as its parent.
    parent.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("\"$0\" & echo $!; wait"), PrivateProgram()});
    ASSERT_TRUE(parent.waitForReadyRead(ScaledMs(5000)));
    const qint64 pid = parent.readLine().trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    // Listening: it has passed its start-up.
    QTcpSocket probe;
    // A successful connection proves that the bridge listens. Aborting the probe after each try
    // resets the socket for the next connectToHost.
    ASSERT_TRUE(WaitUntil(
        [&] {
            probe.connectToHost(QHostAddress::LocalHost, bridgePort);
            const bool up = probe.waitForConnected(100);
            probe.abort();
            return up;
        },
        5000));

    // SIGKILL cannot be caught, so the shell has no chance to pass anything on and the bridge must
    // notice the death by itself.
    parent.kill();
    parent.waitForFinished(ScaledMs(5000));
    EXPECT_TRUE(WaitUntil([pid] { return !IsAlive(pid); }, 5000));
    if (IsAlive(pid))
        ::kill(pid_t(pid), SIGKILL);
}

// The holder keeps its port for the whole test, so the bridge cannot bind it and must give up with
// a message instead of running without a listener.
TEST_F(BridgeProgramTest, ATakenPortEndsTheProgramWithAnError)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KINETRA_BRIDGE_LISTEN_PORT"), QString::number(holder.serverPort()));
    bridge.setProcessEnvironment(environment);
    bridge.setProcessChannelMode(QProcess::MergedChannels);
    bridge.start(PrivateProgram(), QStringList());
    ASSERT_TRUE(bridge.waitForFinished(ScaledMs(10000)));
    EXPECT_NE(bridge.exitCode(), 0);
    EXPECT_TRUE(bridge.readAll().contains("cannot listen"));
}
#endif
