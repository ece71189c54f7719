/*
 * Tests WinBLEDevice against a scripted backend and a sink that records events. A test gives the
 * backend a peripheral profile, connects a device to it, then sends commands through the device or
 * has the backend notify or drop, and compares the sink's records and the backend's counters.
 * Order matters: the profile must be added before Connect, and a notification gets through only
 * with a sink attached and its characteristic switched on. Table-driven tests build a fresh
 * backend and device for each row, so a status or hang set for one row can't reach the next.
 */
#include "FakeBleBackend.h"
#include "RecordingBleSink.h"
#include "WinBLEDevice.h"

#include "support/MessageCapture.h"
#include "support/TestTimeScale.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// The backend knows a characteristic by its handle, while the device's own calls and the sink use
// a short id made from the UUID. Handle 11 with UUID 0x2A37 is therefore id 0x372A in SetNotify
// and in the recorded data.
constexpr quint64 kAddress = 0x00A1B2C3D4E5F6ull;
constexpr quint64 kHeartRateHandle = 11;
constexpr quint64 kControlHandle = 12;
constexpr quint64 kMakerHandle = 21;
constexpr quint64 kNameHandle = 3;

// 4A 01 02 03 04 05 ...: a maker's UUID, listed as 0x4A00CCTT from bytes 3 and 5.
QByteArray MakerUuid()
{
    // Counting from 0, byte 0 is 4A, byte 3 is 03 and byte 5 is 05, which gives the id 0x4A000305
    // used below. Changing one of these three bytes changes the id.
    return QByteArray::fromHex("4A010203040506070809101112131415");
}

FakeBleBackend::Characteristic MakeCharacteristic(const QByteArray& uuid, quint64 handle)
{
    FakeBleBackend::Characteristic characteristic;
    characteristic.uuid = uuid;
    characteristic.handle = handle;
    return characteristic;
}

// Generic access first, then heart rate (0x2A37 notify, 0x2A39 write) and a maker's service.
FakeBleBackend::Profile SensorProfile()
{
    // The order of the services is relied on: the ids are expected in this order, and the failure
    // test picks heart rate by its index 1.
    FakeBleBackend::Profile profile;
    profile.name = QStringLiteral("Sensor");
    profile.services.append({FakeBleBackend::BaseUuid(0x1800),
                             {MakeCharacteristic(FakeBleBackend::BaseUuid(0x2A00), kNameHandle)}, false});
    profile.services.append({FakeBleBackend::BaseUuid(0x180D),
                             {MakeCharacteristic(FakeBleBackend::BaseUuid(0x2A37), kHeartRateHandle),
                              MakeCharacteristic(FakeBleBackend::BaseUuid(0x2A39), kControlHandle)},
                             false});
    profile.services.append({QByteArray::fromHex("4A000000000000000000000000000001"),
                             {MakeCharacteristic(MakerUuid(), kMakerHandle)}, false});
    return profile;
}

} // namespace

class WinBLEDeviceTest : public ::testing::Test
{
protected:
    std::unique_ptr<WinBLEDevice> MakeDevice(int waitMs = WinBLEDevice::kDefaultWaitMs)
    {
        WinBLEDevice::Options options;
        options.waitMs = waitMs;
        return std::make_unique<WinBLEDevice>(kAddress, QStringLiteral("Sensor 123-456"), 1030, backend, options);
    }
    std::unique_ptr<WinBLEDevice> ConnectedDevice(int waitMs = WinBLEDevice::kDefaultWaitMs)
    {
        // The profile goes in first because Connect fails on an address the backend doesn't know.
        // The check on Connect is an EXPECT, since gtest's ASSERT macros return without a value
        // and can't be used in a method that returns the device.
        backend.AddDevice(kAddress, SensorProfile());
        auto device = MakeDevice(waitMs);
        EXPECT_TRUE(device->Connect(1000));
        device->SetEventHandler(&sink);
        return device;
    }

    // Backend and sink must outlive the device. They do, because a test holds the device in a
    // local pointer, which is gone before the fixture's members are destroyed.
    FakeBleBackend backend;
    RecordingBleSink sink;
};

class WinBLEDeviceCompletionTest : public WinBLEDeviceTest,
                                   public ::testing::WithParamInterface<FakeBleBackend::Completion>
{
};

// Completions at once (before the wait starts) and later on a backend thread.
TEST_P(WinBLEDeviceCompletionTest, ConnectListsCharacteristicsUnderShortIdsSkippingSystemServices)
{
    backend.SetCompletion(GetParam());
    backend.AddDevice(kAddress, SensorProfile());
    auto device = MakeDevice();
    // With immediate completions the result is there before the device waits for it, so a wait
    // that noticed only later signals would time out and fail here.
    ASSERT_TRUE(device->Connect(0));
    EXPECT_TRUE(device->IsConnected());
    // The two bytes of a 16-bit UUID are swapped: 0x2A37 is listed as 0x372A and 0x2A39 as 0x392A.
    // The 0x2A00 of generic access is missing because its service is skipped.
    EXPECT_EQ(device->GetCharacteristicIds(), (QVector<quint32>{0x372A, 0x392A, 0x4A000305}));
    EXPECT_EQ(backend.PendingCount(), 0);
}

// Hang is left out because Connect can't succeed with it; the time-out test further down covers
// it.
INSTANTIATE_TEST_SUITE_P(Completions, WinBLEDeviceCompletionTest,
                         ::testing::Values(FakeBleBackend::Completion::Immediate,
                                           FakeBleBackend::Completion::Async));

TEST_F(WinBLEDeviceTest, ConnectFailsOnADeviceWithOnlySystemServices)
{
    FakeBleBackend::Profile profile;
    // The service number doubles as the handle, which gives each of the three characteristics a
    // handle of its own.
    for (quint16 service : {0x1800, 0x1801, 0x180A})
        profile.services.append({FakeBleBackend::BaseUuid(service),
                                 {MakeCharacteristic(FakeBleBackend::BaseUuid(0x2A00), service)}, false});
    backend.AddDevice(kAddress, profile);
    auto device = MakeDevice();
    EXPECT_FALSE(device->Connect(0));
    EXPECT_FALSE(device->IsConnected());
    EXPECT_TRUE(device->GetCharacteristicIds().isEmpty());
}

TEST_F(WinBLEDeviceTest, SecondConnectAnswersTrueWithoutDiscovering)
{
    auto device = ConnectedDevice();
    // Any backend operation would now hang and be cancelled.
    backend.SetCompletion(FakeBleBackend::Completion::Hang);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(device->Connect(0));
    // The default wait is 5000 ms, so an answer within 1000 ms can't have sat through a hung
    // operation.
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(backend.PendingCount(), 0);
    EXPECT_EQ(backend.CancelCount(), 0);
    EXPECT_EQ(device->GetCharacteristicIds().size(), 3);
}

TEST_F(WinBLEDeviceTest, ConnectFailuresAreLogged)
{
    struct Case
    {
        const char* what;
        FakeBleBackend::Profile profile;
        bool known;
        const char* line;
    };
    // A default profile reports Connected but has no services, so the read succeeds with an empty
    // list. That is a different case from servicesFail, where the read itself fails, and each has
    // its own log line.
    FakeBleBackend::Profile noServices;
    FakeBleBackend::Profile notConnected = SensorProfile();
    notConnected.statusAfterDiscovery = IBleBackend::Disconnected;
    FakeBleBackend::Profile servicesFail = SensorProfile();
    servicesFail.servicesFail = true;
    FakeBleBackend::Profile characteristicsFail = SensorProfile();
    // Index 1 is heart rate. Index 0 is generic access, which Connect skips, so a failure there
    // would not test the same path.
    characteristicsFail.services[1].fails = true;
    const Case cases[] = {
        {"unknown device", {}, false, "WinBLEDevice::Connect Failed to get Device"},
        {"no services", noServices, true, "WinBLEDevice::Connect We don't have any GATT services"},
        {"not connected", notConnected, true, "WinBLEDevice::Connect Connection Status = 0"},
        {"services fail", servicesFail, true, "WinBLEDevice::Connect Failed to get Gatt Services"},
        {"characteristics fail", characteristicsFail, true,
         "WinBLEDevice::Connect Failed to get Characteristics for Gatt service id ="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBleBackend fresh;
        if (c.known)
            fresh.AddDevice(kAddress, c.profile);
        WinBLEDevice device(kAddress, QStringLiteral("Sensor"), 1030, fresh, WinBLEDevice::Options());
        MessageCapture capture;
        EXPECT_FALSE(device.Connect(0));
        EXPECT_FALSE(device.IsConnected());
        bool logged = false;
        // Only the start of a line is compared, because the characteristics message goes on with a
        // service id. Other messages may come before or after it.
        for (const QString& line : capture.GetLines())
            logged = logged || line.startsWith(QLatin1String(c.line));
        EXPECT_TRUE(logged) << capture.GetLines().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(WinBLEDeviceTest, SendDataAnswersTrueOnlyForSuccess)
{
    struct Case
    {
        const char* what;
        quint32 id;
        bool withSink;
        IBleBackend::WriteStatus status;
        bool result;
        QVector<int> failures;
    };
    // False comes in two kinds. With an unknown id or no sink no failure is recorded; when the
    // backend's write ends badly, the sink also gets a code: 1 for unreachable, 2 for a protocol
    // error, 3 for access denied.
    const Case cases[] = {
        {"success", 0x392A, true, IBleBackend::Success, true, {}},
        {"unknown id", 0x1234, true, IBleBackend::Success, false, {}},
        {"no sink", 0x392A, false, IBleBackend::Success, false, {}},
        {"unreachable", 0x392A, true, IBleBackend::Unreachable, false, {1}},
        {"protocol error", 0x392A, true, IBleBackend::ProtocolError, false, {2}},
        {"access denied", 0x392A, true, IBleBackend::AccessDenied, false, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBleBackend fresh;
        fresh.AddDevice(kAddress, SensorProfile());
        RecordingBleSink recorder;
        WinBLEDevice device(kAddress, QStringLiteral("Sensor"), 1030, fresh, WinBLEDevice::Options());
        ASSERT_TRUE(device.Connect(0));
        if (c.withSink)
            device.SetEventHandler(&recorder);
        // Set after Connect, just before the one write it is meant for.
        fresh.SetWriteStatus(c.status);
        const quint8 bytes[] = {1, 2, 3};
        EXPECT_EQ(device.SendData(c.id, bytes, 3, true), c.result);
        EXPECT_EQ(recorder.GetFailures(), c.failures);
    }
}

TEST_F(WinBLEDeviceTest, WritesAndNotificationsOfZeroAnd512Bytes)
{
    auto device = ConnectedDevice();
    ASSERT_TRUE(device->SetNotify(0x372A, true));
    // 512 bytes is the longest value a GATT attribute can have, so this and the empty value are
    // the two ends of the range.
    const QByteArray big(512, char(0x5A));
    EXPECT_TRUE(device->SendData(0x392A, reinterpret_cast<const quint8*>(big.constData()), 512, false));
    // A null pointer is allowed when the length is 0, and the empty write still reaches the
    // backend as an entry of its own.
    EXPECT_TRUE(device->SendData(0x392A, nullptr, 0, false));
    EXPECT_EQ(backend.Writes(), (QVector<QByteArray>{big, QByteArray()}));

    backend.Notify(kAddress, kHeartRateHandle, big);
    backend.Notify(kAddress, kHeartRateHandle, QByteArray());
    const auto data = sink.GetData();
    ASSERT_EQ(data.size(), 2);
    EXPECT_EQ(data[0].characteristicId, 0x372A);
    EXPECT_EQ(data[0].bytes, big);
    EXPECT_TRUE(data[1].bytes.isEmpty());
}

TEST_F(WinBLEDeviceTest, DisconnectAndSystemDropTellTheSink)
{
    auto device = ConnectedDevice();
    EXPECT_TRUE(device->Disconnect());
    EXPECT_FALSE(device->IsConnected());
    EXPECT_TRUE(device->GetCharacteristicIds().isEmpty());
    // Disconnecting again still answers true, but the sink hears of it only once: the list below
    // holds a single 0.
    EXPECT_TRUE(device->Disconnect());
    EXPECT_EQ(sink.GetDisconnections(), (QVector<int>{0}));

    // The sink stays attached across the reconnect, so its list grows from {0} to {0, -1}: 0 for a
    // disconnect that was asked for, -1 for a drop by the system.
    ASSERT_TRUE(device->Connect(0));
    backend.Drop(kAddress);
    EXPECT_FALSE(device->IsConnected());
    EXPECT_TRUE(device->GetCharacteristicIds().isEmpty());
    EXPECT_EQ(sink.GetDisconnections(), (QVector<int>{0, -1}));
    // A second report of the same drop tells nothing more.
    backend.Drop(kAddress);
    EXPECT_EQ(sink.GetDisconnections(), (QVector<int>{0, -1}));
}

TEST_F(WinBLEDeviceTest, DeletingAConnectedDeviceSendsNoEventAndLogsItsName)
{
    auto device = ConnectedDevice();
    // The capture has to be in place before the reset, since the line is logged by the destructor.
    MessageCapture capture;
    device.reset();
    EXPECT_TRUE(sink.GetDisconnections().isEmpty());
    EXPECT_TRUE(capture.GetLines().contains(
        QStringLiteral("WinBLEDevice::~WinBLEDevice Device has been deleted. Sensor 123-456")))
        << capture.GetLines().join(QLatin1Char('\n')).toStdString();
    // The destructor must take its handlers out of the backend, or the backend would go on calling
    // into a deleted device.
    EXPECT_FALSE(backend.HasHandlers(kAddress));
    // A late notification reaches nobody.
    backend.Notify(kAddress, kHeartRateHandle, QByteArray("x"));
    EXPECT_TRUE(sink.GetData().isEmpty());
}

// A notification already on its way when the device is deleted finds it gone.
TEST_F(WinBLEDeviceTest, NotificationInFlightAtDeletionIsDropped)
{
    auto device = ConnectedDevice();
    ASSERT_TRUE(device->SetNotify(0x372A, true));
    // The handler is taken here, while the device lives, and called after the reset. Clearing the
    // handlers in the backend can't stop this one, so the handler itself has to notice that the
    // device is gone.
    const auto late = backend.NotificationInFlight(kAddress, kHeartRateHandle, QByteArray("late"));
    device.reset();
    late();
    EXPECT_TRUE(sink.GetData().isEmpty());
}

TEST_F(WinBLEDeviceTest, NotificationsFollowTheSwitchOncePerCharacteristic)
{
    auto device = ConnectedDevice();
    // Not switched on: dropped.
    backend.Notify(kAddress, kHeartRateHandle, QByteArray("a"));
    EXPECT_TRUE(sink.GetData().isEmpty());

    ASSERT_TRUE(device->SetNotify(0x372A, true));
    // Switching on twice writes the configuration twice, as the list {true, true, false} below
    // shows, yet one notification must still arrive once and not twice.
    ASSERT_TRUE(device->SetNotify(0x372A, true));
    backend.Notify(kAddress, kHeartRateHandle, QByteArray("b"));
    EXPECT_EQ(sink.GetData().size(), 1);

    ASSERT_TRUE(device->SetNotify(0x372A, false));
    backend.Notify(kAddress, kHeartRateHandle, QByteArray("c"));
    EXPECT_EQ(sink.GetData().size(), 1);
    EXPECT_EQ(backend.ConfigurationWrites(), (QVector<bool>{true, true, false}));

    // Switched on again but no sink: dropped, and not kept for a later sink.
    ASSERT_TRUE(device->SetNotify(0x372A, true));
    device->SetEventHandler(nullptr);
    backend.Notify(kAddress, kHeartRateHandle, QByteArray("d"));
    device->SetEventHandler(&sink);
    // The count stays at 1: had "d" been kept while no sink was attached, it would show up here as
    // a second entry.
    EXPECT_EQ(sink.GetData().size(), 1);
}

TEST_F(WinBLEDeviceTest, SetNotifyAnswersTheConfigurationWrite)
{
    auto device = ConnectedDevice();
    // An id the device doesn't list answers true here, unlike SendData, which answers false for an
    // unknown id.
    EXPECT_TRUE(device->SetNotify(0x9999, true));
    backend.SetConfigurationStatus(IBleBackend::Unreachable);
    EXPECT_FALSE(device->SetNotify(0x372A, true));
    // The failed switch is not in force.
    backend.Notify(kAddress, kHeartRateHandle, QByteArray("x"));
    EXPECT_TRUE(sink.GetData().isEmpty());
}

TEST_F(WinBLEDeviceTest, RespondersAndStreamsReachTheSink)
{
    backend.SetCompletion(FakeBleBackend::Completion::Async);
    // Set up before SetNotify, because switching the characteristic on is what starts the stream.
    // The 20 notifications carry one byte each, counting from 0 to 19, so the loop below also
    // proves their order.
    backend.SetStream(kMakerHandle, 20, 1);
    backend.SetWriteResponder(kControlHandle, kHeartRateHandle, QByteArray("ok"));
    auto device = ConnectedDevice();
    ASSERT_TRUE(device->SetNotify(0x4A000305, true));
    // All 20 must be in before the command is sent; only then is entry 21 sure to be the
    // responder's answer.
    ASSERT_TRUE(WaitUntil([&] { return sink.GetData().size() == 20; }));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(sink.GetData()[i].bytes, QByteArray(1, char(i)));

    ASSERT_TRUE(device->SetNotify(0x372A, true));
    const quint8 command[] = {7};
    ASSERT_TRUE(device->SendData(0x392A, command, 1, false));
    ASSERT_TRUE(WaitUntil([&] { return sink.GetData().size() == 21; }));
    EXPECT_EQ(sink.GetData().last().characteristicId, 0x372A);
    EXPECT_EQ(sink.GetData().last().bytes, QByteArray("ok"));
}

// Each command's backend wait ends at the wait time-out and cancels the operation.
TEST_F(WinBLEDeviceTest, HungOperationsAreCancelledAtTheWaitTimeOut)
{
    EXPECT_EQ(MakeDevice()->GetWaitMs(), 5000);
    struct Case
    {
        const char* what;
        // Operations of Connect that complete before the hang.
        int completeFirst;
        bool connectFirst;
    };
    // The number counts the operations let through before the hang. Connect opens the device,
    // reads the services, then the characteristics, so with 2 the first two complete and the
    // characteristics read hangs. Notify and send connect normally first and hang at once.
    const Case cases[] = {
        {"open", 0, false},  {"services", 1, false}, {"characteristics", 2, false},
        {"notify", 0, true}, {"send", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBleBackend fresh;
        fresh.AddDevice(kAddress, SensorProfile());
        RecordingBleSink recorder;
        WinBLEDevice::Options options;
        options.waitMs = 50;
        WinBLEDevice device(kAddress, QStringLiteral("Sensor"), 1030, fresh, options);
        // SendData answers false when there is no sink, so without this line the send row would
        // get its false without any hang.
        device.SetEventHandler(&recorder);
        if (c.connectFirst) {
            ASSERT_TRUE(device.Connect(0));
        }
        // Must follow the connect above, which would otherwise use up the count and hang itself.
        fresh.HangAfter(c.completeFirst);
        QElapsedTimer timer;
        timer.start();
        bool result = true;
        if (QLatin1String(c.what) == QLatin1String("notify")) {
            result = device.SetNotify(0x372A, true);
        } else if (QLatin1String(c.what) == QLatin1String("send")) {
            const quint8 byte = 1;
            result = device.SendData(0x392A, &byte, 1, false);
        } else {
            result = device.Connect(0);
        }
        EXPECT_FALSE(result);
        EXPECT_LT(timer.elapsed(), ScaledMs(3000));
        // One hang gives one cancel: Connect gives up at the first operation that times out and
        // doesn't start the next.
        EXPECT_EQ(fresh.CancelCount(), 1);
        EXPECT_EQ(fresh.PendingCount(), 0);
        // A notify or send that times out leaves the connection standing, while a Connect that
        // times out leaves the device unconnected.
        EXPECT_EQ(device.IsConnected(), c.connectFirst);
    }
}

// Notifications streaming on a backend thread while the device is deleted
// (the sanitizers see any use after deletion).
TEST_F(WinBLEDeviceTest, DeletionWhileNotificationsStream)
{
    backend.SetStream(kHeartRateHandle, 300, 0);
    auto device = ConnectedDevice();
    ASSERT_TRUE(device->SetNotify(0x372A, true));
    // Waiting for the first notification makes sure the stream is running when the device is
    // deleted.
    ASSERT_TRUE(WaitUntil([&] { return !sink.GetData().isEmpty(); }));
    device.reset();
    // Read after the reset, so the final comparison holds only if no delivery is still under way
    // once the destructor has returned.
    const int delivered = sink.GetData().size();
    backend.WaitForStreams();
    EXPECT_EQ(sink.GetData().size(), delivered);
}

// A drop reported while a command waits on the backend.
TEST_F(WinBLEDeviceTest, DropDuringACommand)
{
    auto device = ConnectedDevice();
    backend.SetCompletion(FakeBleBackend::Completion::Async);
    backend.onOpen = nullptr;
    std::thread dropper([&] { backend.Drop(kAddress); });
    const quint8 byte = 1;
    // The answers of both commands are ignored, because the drop may come before, between or after
    // them. What is certain after the join is the end state: not connected, and exactly one -1
    // told to the sink.
    device->SendData(0x392A, &byte, 1, false);
    device->SetNotify(0x372A, true);
    dropper.join();
    EXPECT_FALSE(device->IsConnected());
    EXPECT_EQ(sink.GetDisconnections(), (QVector<int>{-1}));
    EXPECT_FALSE(device->SendData(0x392A, &byte, 1, false));
}
