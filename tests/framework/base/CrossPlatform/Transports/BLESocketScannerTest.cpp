/*
 * Runs the scanner, its devices and the sensor driver against a fake bridge in the same process,
 * over two loopback connections. The client dials the bridge's port to receive replies, device
 * records and events, and the bridge dials the client's listening port to receive commands; the
 * link is up only when both stand. The fake records the commands it gets by type number, so most
 * tests compare that list with what they asked for. Two tests start real processes instead, to
 * check how copies of the bridge program are started and ended.
 */
#include "Transports/BLESocketScanner.h"
#include "BridgeProtocol/BridgeMessageReader.h"
#include "BridgeProtocol/BridgeMessageType.h"
#include "BridgeProtocol/BridgeMessageWriter.h"
#include "Transports/BLESocketDevice.h"
#include "Transports/IBLEDeviceEvents.h"
#include "Transports/INorvaBLEDriverEvents.h"
#include "Transports/NorvaBLEDriver.h"
#include "Transports/WinBLEClient.h"

#include "emulators/FakeBridgeServer.h"
#include "emulators/WirelessSensorEmulator.h"
#include "support/MessageCapture.h"
#include "support/TestTimeScale.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

// A device with one characteristic, 0x4A000102. Requests for another id on it are refused by the
// fake.
FakeBridgeServer::Device FakeListedDevice(const char* name, int type = 1025)
{
    FakeBridgeServer::Device device;
    device.record.name = QString::fromUtf8(name);
    device.record.deviceTypeId = type;
    device.record.averageRssi = -60;
    device.characteristics.insert(0x4A000102);
    return device;
}

// Keeps the latest event of each kind for the test to poll. Events can arrive on a thread other
// than the test's, hence the atomics and the lock around the id and data.
class BridgeEventSink : public IBLEDeviceEvents
{
public:
    void OnRecvData(int id, const quint8* bytes, int length) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lastId = id;
        data = QByteArray(reinterpret_cast<const char*>(bytes), length);
        // Raised after the id and data are stored, so a test that sees the new count finds them
        // complete.
        ++received;
    }
    void OnRequestFailed(int code) override { failed = code; }
    // Packs both numbers into one atomic so they are seen together: 4 and 5 become 4005.
    void OnError(int a, int b) override { error = a * 1000 + b; }
    void OnDisconnected(int code) override { disconnected = code; }

    std::mutex mutex;
    int lastId = 0;
    QByteArray data;
    std::atomic<int> received{0};
    std::atomic<int> failed{0};
    std::atomic<int> error{0};
    // Starts at a value that the tests do not send, so that a disconnection with code 0 could
    // still be told from none.
    std::atomic<int> disconnected{12345};
};

// Holds the fake bridge and the scanner for one test. The scanner is made by the test and not by
// the fixture, because several tests change the settings or the order of connecting.
class BLESocketScannerTest : public ::testing::Test
{
protected:
    BLESocketScanner::Settings Settings(quint16 bridgePort) const
    {
        BLESocketScanner::Settings settings;
        // The fake plays the bridge, so no process may be started.
        settings.startProgram = false;
        settings.bridgePort = bridgePort;
        // Port 0 lets the system choose a free port; the tests read the real one back with
        // GetListenPort.
        settings.listenPort = 0;
        settings.replyWaitMs = ScaledMs(2000);
        settings.connectWaitMs = ScaledMs(3000);
        return settings;
    }

    // The scanner has to exist first, since its listening port is unknown until then and the fake
    // needs that port to dial back. A failed ASSERT here only leaves this helper, so the test
    // itself would go on.
    void Link()
    {
        scanner = std::make_unique<BLESocketScanner>(Settings(fake.GetPort()));
        fake.SetCommandPort(scanner->GetClient()->GetListenPort());
        ASSERT_TRUE(WaitUntil([this] { return scanner->GetClient()->IsLinkUp(); }));
    }

    BLESocketDevice* ListAndFind(const char* name) { return ListAndFindAll({name}).first(); }

    // One round of device records, waited for until every name is listed,
    // so that no record of the round arrives after the caller goes on.
    QVector<BLESocketDevice*> ListAndFindAll(std::initializer_list<const char*> names)
    {
        fake.SendDeviceRecords();
        EXPECT_TRUE(WaitUntil([&] {
            QVector<BLEDeviceRecord> records;
            scanner->GetDevices(records);
            for (const char* name : names) {
                const QString wanted = QString::fromUtf8(name);
                if (std::none_of(records.cbegin(), records.cend(),
                                 [&](const BLEDeviceRecord& record) { return record.name == wanted; }))
                    return false;
            }
            return true;
        }));
        QVector<BLESocketDevice*> found;
        // FindDevice marks each device as in use, so the ones returned survive pruning and the
        // clearing done by StartScan. A test that wants one to be idle must call SetInUse(false).
        for (const char* name : names)
            found.append(static_cast<BLESocketDevice*>(scanner->FindDevice(QString::fromUtf8(name))));
        return found;
    }

    FakeBridgeServer fake;
    // Declared after the fake so that it is destroyed first: a connected device sends a disconnect
    // command as it goes, and the bridge must still be there to take it.
    std::unique_ptr<BLESocketScanner> scanner;
};

// Type 13 carries the resources, 1 starts a scan and 2 stops it. A second start is sent even
// though a scan is running, but the resources are not repeated.
TEST_F(BLESocketScannerTest, TheFirstScanSendsTheResourcesOnceBeforeStarting)
{
    Link();
    EXPECT_TRUE(scanner->StartScan());
    EXPECT_TRUE(scanner->IsScanning());
    EXPECT_TRUE(scanner->StartScan());
    EXPECT_EQ(fake.GetReceivedTypes(), QVector<int>({13, 1, 1}));
    QString folder;
    QString language;
    ASSERT_TRUE(BridgeMessageReader::ReadSetResources(fake.GetReceived().at(0), folder, language));
    EXPECT_TRUE(scanner->StopScan());
    EXPECT_FALSE(scanner->IsScanning());
    EXPECT_EQ(fake.GetReceivedTypes().last(), 2);
    EXPECT_FALSE(fake.IsScanning());
}

TEST_F(BLESocketScannerTest, TheResourcesReplyIsNeverTakenForTheScansAnswer)
{
    // Only the scan start goes without an answer; the reply to the resources still comes, and must
    // not be used up by the request that follows it.
    fake.SetUnanswered(1);
    BLESocketScanner::Settings settings = Settings(fake.GetPort());
    settings.replyWaitMs = 300;
    scanner = std::make_unique<BLESocketScanner>(settings);
    fake.SetCommandPort(scanner->GetClient()->GetListenPort());
    ASSERT_TRUE(WaitUntil([this] { return scanner->GetClient()->IsLinkUp(); }));
    MessageCapture log;
    // StartScan reports success even when no acknowledgement comes, so the missing reply shows
    // only in the log.
    EXPECT_TRUE(scanner->StartScan());
    // The bridge answered 13 (false) but not 1: the scan start waited in vain.
    EXPECT_TRUE(log.GetLines().contains(QStringLiteral("Failed to recevie Ack from BLE process")));
    EXPECT_EQ(fake.GetReceivedTypes(), QVector<int>({13, 1}));
}

TEST_F(BLESocketScannerTest, WithoutALinkNothingIsSentAndTheResourcesWaitForTheLink)
{
    scanner = std::make_unique<BLESocketScanner>(Settings(fake.GetPort()));
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(scanner->StartScan());
    // With no link there is nobody to answer, so the call must return well before the reply wait
    // of 2000 ms, scaled, would end.
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_FALSE(scanner->GetClient()->SendData(BridgeMessageWriter::StopScan(), true, 5000));
    EXPECT_TRUE(fake.GetReceived().isEmpty());

    fake.SetCommandPort(scanner->GetClient()->GetListenPort());
    ASSERT_TRUE(WaitUntil([this] { return scanner->GetClient()->IsLinkUp(); }));
    // The earlier scan without a link must not count as having sent the resources, or 13 would be
    // missing from this list.
    EXPECT_TRUE(scanner->StartScan());
    EXPECT_EQ(fake.GetReceivedTypes(), QVector<int>({13, 1}));
}

// The wireless chooser asks for its scan once, as it opens, which is also
// when the bridge program is started: the scan goes out when the devices are
// next looked at with the bridge connected, and only once.
TEST_F(BLESocketScannerTest, AScanAskedBeforeTheBridgeConnectedStartsOnceItHas)
{
    scanner = std::make_unique<BLESocketScanner>(Settings(fake.GetPort()));
    EXPECT_TRUE(scanner->StartScan());
    fake.SetCommandPort(scanner->GetClient()->GetListenPort());
    ASSERT_TRUE(WaitUntil([this] { return scanner->GetClient()->IsLinkUp(); }));
    // The link coming up sends nothing by itself; the pending scan waits for the next GetDevices
    // call.
    EXPECT_TRUE(fake.GetReceived().isEmpty());
    QVector<BLEDeviceRecord> records;
    scanner->GetDevices(records);
    EXPECT_EQ(fake.GetReceivedTypes(), QVector<int>({13, 1}));
    EXPECT_TRUE(fake.IsScanning());
    scanner->GetDevices(records);
    EXPECT_EQ(fake.GetReceivedTypes(), QVector<int>({13, 1}));

    // A stopped scan is not started again by a look at the devices.
    EXPECT_TRUE(scanner->StopScan());
    scanner->GetDevices(records);
    EXPECT_EQ(fake.GetReceivedTypes(), QVector<int>({13, 1, 2}));
}

TEST(BLESocketScannerLink, ABridgeThatListensLateIsReachedByRetrying)
{
    // The probe finds a free port and gives it up at the end of the scope, so the scanner has a
    // port where nothing listens yet.
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    BLESocketScanner::Settings settings;
    settings.startProgram = false;
    settings.bridgePort = port;
    settings.listenPort = 0;
    BLESocketScanner scanner(settings);
    // Gives the first connection attempt time to fail before the bridge appears, so that only a
    // retry can reach it.
    SpinEventLoop(300);
    FakeBridgeServer fake(port);
    ASSERT_EQ(fake.GetPort(), port);
    fake.SetCommandPort(scanner.GetClient()->GetListenPort());
    EXPECT_TRUE(WaitUntil([&] { return scanner.GetClient()->IsLinkUp(); }, 10000));
}

// Silence stops the replies but not the device records, so the device can still be listed and each
// request then timed.
TEST_F(BLESocketScannerTest, RequestsWaitTheirOwnTimesForASilentBridge)
{
    fake.AddDevice(FakeListedDevice("Temp 123-456"));
    fake.SetSilent(true);
    BLESocketScanner::Settings settings = Settings(fake.GetPort());
    settings.replyWaitMs = 800;
    // Kept longer than the reply wait by at least the scaled 1500 ms, so the time a call takes
    // shows which of the two waits it used.
    settings.connectWaitMs = ScaledMs(1500) + 800;
    scanner = std::make_unique<BLESocketScanner>(settings);
    fake.SetCommandPort(scanner->GetClient()->GetListenPort());
    ASSERT_TRUE(WaitUntil([this] { return scanner->GetClient()->IsLinkUp(); }));
    BLESocketDevice* device = ListAndFind("Temp 123-456");
    ASSERT_NE(device, nullptr);

    MessageCapture log;
    const auto timed = [](auto call) {
        QElapsedTimer timer;
        timer.start();
        call();
        return timer.elapsed();
    };
    // 13 goes without a wait: only 1 waits.
    const qint64 start = timed([&] { EXPECT_TRUE(scanner->StartScan()); });
    EXPECT_GE(start, 800);
    // Two waits of 800 ms would make 1600, so a time below that shows that only one of the two
    // commands waited.
    EXPECT_LT(start, 1600);
    const qint64 notify = timed([&] { EXPECT_FALSE(device->SetNotify(0x4A000102, true)); });
    EXPECT_GE(notify, 800);
    EXPECT_LT(notify, settings.connectWaitMs);
    const quint8 bytes[] = {1, 2};
    // Data is sent without waiting even though the caller asks for a reply, so the call succeeds
    // against a silent bridge.
    const qint64 send = timed([&] { EXPECT_TRUE(device->SendData(0x4A000102, bytes, 2, true)); });
    EXPECT_LT(send, 800);
    // The 100 passed to Connect does not shorten the wait; the connect wait from the settings
    // decides.
    const qint64 connect = timed([&] { EXPECT_FALSE(device->Connect(100)); });
    EXPECT_GE(connect, settings.connectWaitMs);
    EXPECT_FALSE(device->IsConnected());
    const qint64 stop = timed([&] { EXPECT_TRUE(scanner->StopScan()); });
    EXPECT_GE(stop, 800);
    // Start, notify, connect and stop each time out once; sending the data and the resources adds
    // none.
    EXPECT_GE(log.GetLines().count(QStringLiteral("Failed to recevie Ack from BLE process")), 4);
    // 13 went without a wait, before the first 1.
    EXPECT_EQ(fake.GetReceivedTypes(), QVector<int>({13, 1, 8, 9, 5, 2}));
    device->SetInUse(false);
}

TEST_F(BLESocketScannerTest, ConnectNotifyAndDataGoThroughTheBridge)
{
    fake.AddDevice(FakeListedDevice("Temp 123-456"));
    FakeBridgeServer::Device stubborn = FakeListedDevice("Force 222-333");
    // The bridge lists this device but answers its connect request with a refusal.
    stubborn.connectable = false;
    fake.AddDevice(stubborn);
    Link();
    BLESocketDevice* device = ListAndFind("Temp 123-456");
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->IsInUse());

    // The bridge's own answer, not a blanket yes.
    EXPECT_FALSE(device->SetNotify(0x4A000102, true));
    EXPECT_TRUE(device->Connect(0));
    EXPECT_TRUE(device->IsConnected());
    EXPECT_TRUE(fake.IsDeviceConnected(QStringLiteral("Temp 123-456")));
    EXPECT_TRUE(device->SetNotify(0x4A000102, true));
    // The device has no such characteristic, so the bridge refuses although the device is
    // connected.
    EXPECT_FALSE(device->SetNotify(0x4A000999, true));
    const int before = fake.GetReceived().size();
    // Connecting again succeeds from the device's own state, and the unchanged count shows that no
    // command went out.
    EXPECT_TRUE(device->Connect(0));
    EXPECT_EQ(fake.GetReceived().size(), before);

    const quint8 bytes[] = {9, 8, 7};
    EXPECT_TRUE(device->SendData(0x4A000102, bytes, 3, true));
    // Nothing is waited for when data is sent, so the frame may reach the fake after the call
    // returns.
    ASSERT_TRUE(WaitUntil([&] { return fake.GetReceived().size() == before + 1; }));
    QString name;
    quint32 id = 0;
    QByteArray data;
    // Starts as true so that the false checked below must have come out of the frame: the caller
    // asked for a reply, but the frame does not.
    bool wanted = true;
    ASSERT_TRUE(BridgeMessageReader::ReadSendData(fake.GetReceived().last(), name, id, data, wanted));
    EXPECT_EQ(data, QByteArray("\x09\x08\x07", 3));
    EXPECT_FALSE(wanted);
    // Reading on demand fails even while connected; data reaches the caller through the event
    // handler.
    EXPECT_FALSE(device->RecvData(0x4A000102, 3));

    BLESocketDevice* refusing = ListAndFind("Force 222-333");
    ASSERT_NE(refusing, nullptr);
    EXPECT_FALSE(refusing->Connect(0));
    EXPECT_FALSE(refusing->IsConnected());

    EXPECT_TRUE(device->Disconnect());
    EXPECT_FALSE(device->IsConnected());
    EXPECT_FALSE(fake.IsDeviceConnected(QStringLiteral("Temp 123-456")));
    // Unlike the base class's Disconnect, this one keeps the in-use mark, so whoever holds the
    // device can connect it again without it being pruned.
    EXPECT_TRUE(device->IsInUse());
}

TEST_F(BLESocketScannerTest, DestroyingAConnectedDeviceDisconnectsIt)
{
    fake.AddDevice(FakeListedDevice("Temp 123-456"));
    fake.AddDevice(FakeListedDevice("Idle 111-222"));
    Link();
    const QVector<BLESocketDevice*> listed = ListAndFindAll({"Temp 123-456", "Idle 111-222"});
    BLESocketDevice* connected = listed.at(0);
    BLESocketDevice* idle = listed.at(1);
    ASSERT_TRUE(connected && idle);
    ASSERT_TRUE(connected->Connect(0));
    const int before = fake.GetReceived().size();
    // A device that is not connected has nothing to end on the bridge, so removing it must send no
    // command.
    scanner->RemoveDevice(idle);
    EXPECT_EQ(fake.GetReceived().size(), before);
    scanner->RemoveDevice(connected);
    ASSERT_EQ(fake.GetReceived().size(), before + 1);
    // Type 6 is the disconnect command, sent by the device as it is deleted.
    EXPECT_EQ(fake.GetReceivedTypes().last(), 6);
    EXPECT_FALSE(fake.IsDeviceConnected(QStringLiteral("Temp 123-456")));
    EXPECT_EQ(scanner->GetDeviceCount(), 0);
}

TEST_F(BLESocketScannerTest, DevicesAreListedOncePerNameSortedAndStartScanClearsIdleOnes)
{
    fake.AddDevice(FakeListedDevice("Zeta 111-111"));
    fake.AddDevice(FakeListedDevice("Alpha 222-222", 1029));
    fake.AddDevice(FakeListedDevice("Mid 333-333"));
    Link();
    // Finding this device marks it as in use, and that is why it alone outlives the StartScan
    // further down.
    BLESocketDevice* kept = ListAndFind("Mid 333-333");
    ASSERT_NE(kept, nullptr);
    fake.SendDeviceRecords();
    fake.SendDeviceRecords();
    QVector<BLEDeviceRecord> records;
    ASSERT_TRUE(WaitUntil([&] {
        scanner->GetDevices(records);
        return records.size() == 3;
    }));
    // The list may reach three names before the repeated records have all come in. The extra time
    // lets a duplicate show up, if one were made.
    SpinEventLoop(100);
    scanner->GetDevices(records);
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].name, QStringLiteral("Alpha 222-222"));
    EXPECT_EQ(records[0].deviceTypeId, 1029);
    EXPECT_EQ(records[0].averageRssi, -60);
    EXPECT_EQ(records[1].name, QStringLiteral("Mid 333-333"));
    EXPECT_EQ(records[2].name, QStringLiteral("Zeta 111-111"));

    // A new scan drops the idle devices, so Alpha and Zeta disappear until the bridge reports them
    // again.
    EXPECT_TRUE(scanner->StartScan());
    scanner->GetDevices(records);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].name, QStringLiteral("Mid 333-333"));
    kept->SetInUse(false);
}

TEST_F(BLESocketScannerTest, EventsReachTheSinkOfTheNamedDeviceOnly)
{
    fake.AddDevice(FakeListedDevice("Temp 123-456"));
    Link();
    BLESocketDevice* device = ListAndFind("Temp 123-456");
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Connect(0));
    BridgeEventSink sink;
    device->SetEventHandler(&sink);
    const QString name = QStringLiteral("Temp 123-456");
    // Four frames go out in one write, so the reader also has to split them. The first names
    // another device and must not be counted. The request failure comes last, so once it is seen
    // the frames before it have been handled.
    fake.SendRaw(BridgeMessageWriter::DataEvent(QStringLiteral("Other 000-000"), 1, "zz") +
                 BridgeMessageWriter::DataEvent(name, 0x4A000103, QByteArray("\x01\x02\x03", 3)) +
                 BridgeMessageWriter::ErrorEvent(name, 4, 5) +
                 BridgeMessageWriter::RequestFailedEvent(name, 0x401));
    ASSERT_TRUE(WaitUntil([&] { return sink.failed == 0x401; }));
    EXPECT_EQ(sink.received, 1);
    EXPECT_EQ(sink.lastId, 0x4A000103);
    EXPECT_EQ(sink.data, QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(sink.error, 4005);
    fake.SendRaw(BridgeMessageWriter::DisconnectedEvent(name, 19));
    ASSERT_TRUE(WaitUntil([&] { return sink.disconnected == 19; }));
    // The event alone clears the connected state, without a call to Disconnect.
    EXPECT_FALSE(device->IsConnected());
    // The sink is a local and goes before the fixture's scanner, so the device must let go of it
    // first.
    device->SetEventHandler(nullptr);
}

// A driver waits for a reply while holding its own lock; the bridge's
// disconnection event needs that lock. The reply must still come through.
class DriverLockingSink : public IBLEDeviceEvents
{
public:
    void OnDisconnected(int) override
    {
        // Set before the lock is tried, so the test can tell that the handler has started and is
        // about to block.
        entered = true;
        std::lock_guard<std::mutex> lock(*driverMutex);
        done = true;
    }
    std::mutex* driverMutex = nullptr;
    std::atomic<bool> entered{false};
    std::atomic<bool> done{false};
};

TEST_F(BLESocketScannerTest, ASinkWaitingForADriverDoesNotHoldUpItsReply)
{
    fake.AddDevice(FakeListedDevice("Temp 123-456"));
    Link();
    BLESocketDevice* device = ListAndFind("Temp 123-456");
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Connect(0));
    std::mutex driverMutex;
    DriverLockingSink sink;
    sink.driverMutex = &driverMutex;
    device->SetEventHandler(&sink);

    std::atomic<bool> notified{false};
    {
        // Plays the driver's lock. It is held from before the event is sent until after SetNotify
        // has its reply, so the handler cannot finish in between.
        std::unique_lock<std::mutex> driverLock(driverMutex);
        fake.SendRaw(BridgeMessageWriter::DisconnectedEvent(device->GetName(), 8));
        ASSERT_TRUE(WaitUntil([&] { return sink.entered.load(); }));
        // The device reconnects on the bridge's side for the notification.
        ASSERT_TRUE(device->Connect(0));
        // Returns true only if replies are read while an event handler is blocked. If both shared
        // one thread, this call would run into its time-out.
        notified = device->SetNotify(0x4A000102, true);
    }
    EXPECT_TRUE(notified);
    // The lock is free again, so the handler that was held up can now finish.
    EXPECT_TRUE(WaitUntil([&] { return sink.done.load(); }));
    device->SetEventHandler(nullptr);
}

TEST_F(BLESocketScannerTest, HostileFramesAreSurvived)
{
    fake.AddDevice(FakeListedDevice("Temp 123-456"));
    Link();
    MessageCapture log;
    // Truncated string, unknown type, a lying data length: all ignored.
    fake.SendRaw(QByteArray::fromHex("000000080004000000000000") + QByteArray::fromHex("00000003006300") +
                 QByteArray::fromHex("00000015000A00000002004100000001000000010100000009"));
    // A reply with no request waiting is dropped, not kept for the next one.
    fake.SendRaw(BridgeMessageWriter::Reply(true));
    SpinEventLoop(100);
    fake.SetSilent(true);
    // The fake is silent, so the only reply that could make this true is the stray one sent above.
    EXPECT_FALSE(scanner->GetClient()->SendData(BridgeMessageWriter::SetNotify(QStringLiteral("x"), 1, true),
                                                true, 300));
    fake.SetSilent(false);
    // Shows that the frames after the bad ones are still read from their proper start.
    ASSERT_NE(ListAndFind("Temp 123-456"), nullptr);

    // These prefixes are a length of zero and two lengths far too large. With no believable length
    // the next frame cannot be found, so the client gives up the connection, unlike with the bad
    // frames above.
    for (const char* count : {"00000000", "FFFFFFFF", "7FFFFFFF"}) {
        // Taken before the bad prefix is sent, so a higher number can only mean a connection made
        // after it.
        const int accepted = fake.GetAcceptedCount();
        fake.SendRaw(QByteArray::fromHex(count) + BridgeMessageWriter::Reply(true));
        // The link drops and is made again.
        ASSERT_TRUE(WaitUntil([&] { return fake.GetAcceptedCount() > accepted; }, 10000)) << count;
        // Both directions have to be back, so the client and the fake are each asked before the
        // next prefix goes out.
        ASSERT_TRUE(WaitUntil([&] { return scanner->GetClient()->IsLinkUp() && fake.IsLinked(); }, 10000))
            << count;
    }
    EXPECT_TRUE(scanner->StartScan());
    EXPECT_EQ(fake.GetReceivedTypes().last(), 1);
}

TEST_F(BLESocketScannerTest, OnlyOneBridgeConnectionIsAccepted)
{
    Link();
    QTcpSocket intruder;
    intruder.connectToHost(QHostAddress::LocalHost, scanner->GetClient()->GetListenPort());
    // The listener closes the second caller, which brings its socket back to the unconnected
    // state; the first link goes on carrying commands.
    ASSERT_TRUE(WaitUntil([&] { return intruder.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(scanner->StartScan());
    EXPECT_EQ(fake.GetReceivedTypes(), QVector<int>({13, 1}));
}

// Another user holding the bridge's port: the client connects, finds a
// stranger, takes none of its devices and tries again later.
TEST_F(BLESocketScannerTest, ABridgePortOfAnotherUserIsNotTaken)
{
    const quint16 bridgePort = fake.GetPort();
    // An id one above our own is certain to differ from this user's.
    const qint64 stranger = qint64(::getuid()) + 1;
    BLESocketScanner::Settings settings = Settings(bridgePort);
    // Replaces the lookup of who owns a port: the bridge's port belongs to the stranger, while a
    // caller on any other port is this user. Only the connection made by the client is refused.
    settings.peerUid = [bridgePort, stranger](quint16 peerPort, quint16) {
        return peerPort == bridgePort ? stranger : qint64(::getuid());
    };
    fake.AddDevice(FakeListedDevice("Temp 123-456"));
    MessageCapture log;
    scanner = std::make_unique<BLESocketScanner>(settings);
    fake.SetCommandPort(scanner->GetClient()->GetListenPort());
    // The first accept is the connection that was refused, and a second one proves that the client
    // keeps trying.
    ASSERT_TRUE(WaitUntil([this] { return fake.GetAcceptedCount() >= 2; }, 10000)) << "tried again";
    // Sent although the client has turned the bridge down, so a record taken by mistake would
    // appear in the list.
    fake.SendDeviceRecords();
    SpinEventLoop(200);
    QVector<BLEDeviceRecord> records;
    scanner->GetDevices(records);
    EXPECT_TRUE(records.isEmpty());
    const QString refusal =
        QStringLiteral(
            "WinBLEClient: not taken for the BLE process: port %1 is held by user %2, not this user")
            .arg(bridgePort)
            .arg(stranger);
    EXPECT_EQ(log.GetLines().count(refusal), 1) << "said once, not at every try";
}

// Another user calling the listener first: turned away, so that no command
// reaches it.
TEST_F(BLESocketScannerTest, ACallerOfAnotherUserIsTurnedAway)
{
    const quint16 bridgePort = fake.GetPort();
    const qint64 stranger = qint64(::getuid()) + 1;
    BLESocketScanner::Settings settings = Settings(bridgePort);
    // The other way round: the bridge's port is ours, and whoever calls the listener is the
    // stranger.
    settings.peerUid = [bridgePort, stranger](quint16 peerPort, quint16) {
        return peerPort == bridgePort ? qint64(::getuid()) : stranger;
    };
    MessageCapture log;
    scanner = std::make_unique<BLESocketScanner>(settings);
    fake.SetCommandPort(scanner->GetClient()->GetListenPort());
    ASSERT_TRUE(WaitUntil([&log] {
        return log.GetLines().join('\n').contains(QStringLiteral("WinBLEClient: refused a connection: port"));
    }));
    // Gives a link time to come up by mistake before its absence is checked.
    SpinEventLoop(100);
    EXPECT_FALSE(scanner->GetClient()->IsLinkUp());
    EXPECT_FALSE(scanner->GetClient()->SendData(BridgeMessageWriter::StartScan(), false, 0));
    EXPECT_TRUE(fake.GetReceived().isEmpty());
    EXPECT_TRUE(log.GetLines().join('\n').contains(
        QStringLiteral("is held by user %1, not this user").arg(stranger)));
}

// A bridge that takes commands but reads none of them loses the link once
// the unread bytes pass the bound.
TEST(BLESocketScannerLink, ABridgeThatReadsNoCommandsLosesTheLink)
{
    // A bare server replaces the fake bridge here, because the fake reads its commands and the
    // backlog would never build up.
    QTcpServer bridge;
    ASSERT_TRUE(bridge.listen(QHostAddress::LocalHost, 0));
    WinBLEClient client(nullptr, bridge.serverPort(), 0);
    ASSERT_TRUE(WaitUntil([&] { return bridge.hasPendingConnections(); }));
    std::unique_ptr<QTcpSocket> replies(bridge.nextPendingConnection());
    QTcpSocket commands;
    // The test's end keeps at most this much; the rest waits in the kernel and then in the client.
    commands.setReadBufferSize(64 * 1024);
    commands.connectToHost(QHostAddress::LocalHost, client.GetListenPort());
    ASSERT_TRUE(WaitUntil([&] { return client.IsLinkUp(); }));

    MessageCapture log;
    const QByteArray frame = BridgeMessageWriter::SendData(QStringLiteral("Temp 123-456"), 0x4A000102,
                                                           QByteArray(60000, 'x'), false);
    // The kernel holds some bytes before the client's own backlog grows, so more than the bound
    // must be sent. Eight times the bound ends the loop if the link never drops.
    const qint64 limit = 8 * kBridgeMaxUnsentBytes;
    for (qint64 sent = 0; sent < limit && client.IsLinkUp(); sent += 16 * frame.size()) {
        for (int i = 0; i < 16; ++i)
            client.SendData(frame, false, 0);
        // Lets the sockets write and lets the client notice how much is still unsent.
        SpinEventLoop(5);
    }
    ASSERT_TRUE(WaitUntil([&] { return !client.IsLinkUp(); }));
    EXPECT_TRUE(log.GetLines().join('\n').contains(
        QStringLiteral("WinBLEClient: the BLE process left more than %1 bytes of commands unread; dropping "
                       "the link")
            .arg(kBridgeMaxUnsentBytes)));
}

// A copy of a harmless long-running program stands for the bridge program.
QString CopyBridgeStandIn(const QString& folder)
{
    const QString path = folder + QStringLiteral("/OrreryWinBLEServer");
    // Without arguments cat waits on its input, so it runs until it is ended. The copy fails if
    // the target already exists, and an empty path tells the caller so.
    if (!QFile::copy(QStringLiteral("/bin/cat"), path))
        return QString();
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

TEST(BLESocketScannerProcess, StaleCopiesAtTheExactPathAreEnded)
{
    QTemporaryDir first;
    QTemporaryDir second;
    const QString path = CopyBridgeStandIn(first.path());
    // The same file name in another folder: only the full path may decide which processes are
    // ended.
    const QString elsewhere = CopyBridgeStandIn(second.path());
    ASSERT_FALSE(path.isEmpty());
    ASSERT_FALSE(elsewhere.isEmpty());
    QProcess stale;
    QProcess other;
    stale.start(path, QStringList());
    other.start(elsewhere, QStringList());
    ASSERT_TRUE(stale.waitForStarted());
    ASSERT_TRUE(other.waitForStarted());

    BLESocketScanner::Settings settings;
    settings.programPath = path;
    settings.bridgePort = 1;
    settings.listenPort = 0;
    {
        BLESocketScanner scanner(settings);
        // Making the scanner ends the old copy. Waiting for it here also collects its exit, which
        // falls to this process as its parent.
        EXPECT_TRUE(stale.waitForFinished(ScaledMs(5000)));
        EXPECT_EQ(other.state(), QProcess::Running);
        // The scanner's own bridge runs as long as the scanner.
        EXPECT_TRUE(scanner.IsBridgeRunning());
        EXPECT_EQ(scanner.GetProgramPath(), path);
    }
    EXPECT_EQ(other.state(), QProcess::Running);
    // The return value counts the copies ended, so 0 shows that the scanner's own bridge went away
    // with the scanner.
    EXPECT_EQ(BLESocketScanner::EndStaleCopies(path), 0);
    // No scanner touches this copy, so the test has to end it itself.
    other.kill();
    other.waitForFinished();
}

// A bridge that cannot be started is logged once and otherwise does no harm: scans report success,
// the list stays empty and advertising is refused.
TEST(BLESocketScannerProcess, AMissingBridgeLeavesAScannerWithoutDevices)
{
    BLESocketScanner::Settings settings;
    settings.programPath = QStringLiteral("/nonexistent/OrreryWinBLEServer");
    settings.bridgePort = 1;
    settings.listenPort = 0;
    MessageCapture log;
    BLESocketScanner scanner(settings);
    EXPECT_FALSE(scanner.IsBridgeRunning());
    EXPECT_TRUE(log.GetLines().filter(QStringLiteral("Failed to start the server process")).size() == 1);
    EXPECT_TRUE(scanner.StartScan());
    QVector<BLEDeviceRecord> records;
    scanner.GetDevices(records);
    EXPECT_TRUE(records.isEmpty());
    EXPECT_FALSE(scanner.AdvertiseSyncName(QStringLiteral("x")));
}

} // namespace

// The wireless-sensor driver over the bridge, with a sensor emulator speaking
// for the bridge's device: commands and their responses, and unsolicited
// responses, make the round trip through both loopback connections.
TEST_F(BLESocketScannerTest, ASensorBehindTheBridgeAnswersTheDriversCommands)
{
    FakeBridgeServer::Device listed = FakeListedDevice("Motion 123-456", 1042);
    // Adds the pair of ids ending in 03 and 04 for channels 0 to 4. The shift binds tighter than
    // the OR, so channel 4 gives 0x4A000403 and 0x4A000404.
    for (quint32 channel = 0; channel <= 4; ++channel) {
        listed.characteristics.insert(0x4A000003 | channel << 8);
        listed.characteristics.insert(0x4A000004 | channel << 8);
    }
    fake.AddDevice(listed);
    WirelessSensorEmulator sensor(QStringLiteral("Motion 123-456"), 1042);
    // Answers command 21 with status 0 and the bytes 4 and 7 followed by a text ending in a zero
    // byte, which the driver takes apart as version 4.7 and "bridge".
    sensor.SetReply(21, {0, QByteArray::fromHex("0407") + "bridge" + QByteArray(1, '\0')});
    fake.AttachSensor(sensor.GetName(), &sensor);
    Link();
    // Listed, then let go again: the driver takes it by name.
    IBLEDevice* listedDevice = ListAndFind("Motion 123-456");
    ASSERT_NE(listedDevice, nullptr);
    listedDevice->SetInUse(false);
    // The driver finds the device on the scanner, as the program's does.
    IBLEScanner* bridge = scanner.get();
    NorvaBLEDriver driver(
        [bridge](const QString& name) { return NorvaBLEDriver::FindOnScanners(bridge, nullptr, name); });
    ASSERT_TRUE(driver.Connect(sensor.GetName()));

    int major = 0;
    int minor = 0;
    QString text;
    ASSERT_TRUE(driver.GetFirmwareVersion(major, minor, text));
    EXPECT_EQ(major, 4);
    EXPECT_EQ(minor, 7);
    EXPECT_EQ(text, QStringLiteral("bridge"));
    ASSERT_FALSE(sensor.GetSentOn(0x4A000002).isEmpty());
    EXPECT_EQ(sensor.GetSentOn(0x4A000002).last().bytes, QByteArray(1, char(21)));

    // A status other than 0 makes the command fail, and the driver keeps the number for
    // GetResponseError.
    sensor.SetReply(40, {3, {}});
    EXPECT_FALSE(driver.SetRange(0, 2)) << "the sensor's error comes back through the bridge";
    EXPECT_EQ(driver.GetResponseError(), 3);

    struct Sensors : INorvaBLEDriverEvents
    {
        // Joins both values so that one atomic can be polled for them.
        void OnRecvSensorID(int index, int id) override { last = index * 100000 + id; }
        std::atomic<int> last{0};
    } events;
    driver.SetEventHandler(&events);
    // A response that no command asked for. The low bits of 82 give index 2, and d2 07, low byte
    // first, is 0x07D2 or 2002, so the expected value is 202002.
    sensor.Respond(3, QByteArray::fromHex("82d207"));
    EXPECT_TRUE(WaitUntil([&] { return events.last == 2 * 100000 + 2002; }));
    // The events object is declared after the driver and so is destroyed before it; the driver
    // must not keep the pointer.
    driver.SetEventHandler(nullptr);
    // The fake belongs to the fixture and outlives this local sensor, so the pointer is taken back
    // before the test returns.
    fake.AttachSensor(sensor.GetName(), nullptr);
}
