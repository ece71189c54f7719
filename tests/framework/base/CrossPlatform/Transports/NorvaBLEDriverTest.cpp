/*
 * Drives a BLE sensor driver against an emulated device and checks what goes over the link, what
 * comes back and how the device is let go. Most tests build a connected fixture, script the
 * emulator's answer by command number, call the driver, then compare the recorded sends, the
 * returned values or the handler's event strings. Characteristic channel 0 carries general
 * traffic, and sensor index n uses channel n + 1. An answer has to be scripted before the call
 * that needs it, because the driver may wait for it inside that call.
 */
#include "Transports/NorvaBLEDriver.h"
#include "Transports/BLEDScanner.h"
#include "Transports/BLESocketScanner.h"
#include "Transports/IBLEScanner.h"
#include "Transports/INorvaBLEDriverEvents.h"
#include "Transports/NorvaBLESensorInfo.h"

#include "emulators/WirelessSensorEmulator.h"
#include "fakes/FakeMonotonicClock.h"
#include "support/MessageCapture.h"
#include "support/TestTimeScale.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

using Reply = WirelessSensorEmulator::Reply;

constexpr quint32 kResponseId = 0x4A000003;

QByteArray WsHex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// Records what the driver reports.
struct RecordingHandler : INorvaBLEDriverEvents
{
    // One string per callback, in order of arrival, so comparing the whole list also catches
    // extra, repeated or reordered reports.
    QStringList events;
    void OnBatteryInfo(int voltageMv, int percent, bool low, bool charging, bool full) override
    {
        // The three flags print as 0 or 1 with no space between them: low and charging without
        // full reads "110".
        events << QStringLiteral("battery %1 %2 %3%4%5")
                      .arg(voltageMv)
                      .arg(percent)
                      .arg(low)
                      .arg(charging)
                      .arg(full);
    }
    void OnRecvSensorID(int channelIndex, int sensorId) override
    {
        events << QStringLiteral("sensor %1 %2").arg(channelIndex).arg(sensorId);
    }
    void OnTimeSync() override { events << QStringLiteral("sync"); }
    void OnInterfaceConnected() override { events << QStringLiteral("connected"); }
    void OnInterfaceDisconnected(int code) override { events << QStringLiteral("disconnected %1").arg(code); }
    void OnInterfaceRemoved() override { events << QStringLiteral("removed"); }
    void OnAccessoryDetect(bool attached) override { events << QStringLiteral("accessory %1").arg(attached); }
    void OnError(int code) override { events << QStringLiteral("error %1").arg(code); }
    void OnDeviceError(int a, int b) override
    {
        events << QStringLiteral("device error %1 %2").arg(a).arg(b);
    }
};

// A scanner holding one device or none.
class OneDeviceScanner : public IBLEScanner
{
public:
    explicit OneDeviceScanner(IBLEDevice* device) : m_device(device) {}
    bool StartScan() override { return true; }
    bool StopScan() override { return true; }
    bool IsScanning() const override { return false; }
    bool AdvertiseSyncName(const QString&) override { return false; }
    void GetDevices(QVector<BLEDeviceRecord>&) override {}
    IBLEDevice* FindDevice(const QString& name) override
    {
        // Counted before the name is compared, so a miss counts too and a test can tell which
        // scanner was asked.
        ++lookups;
        if (!m_device || m_device->GetName() != name)
            return nullptr;
        // A found device is handed over already marked in use. Whoever looked it up has to clear
        // the mark, which the tests of failed and ended connections check.
        m_device->SetInUse(true);
        return m_device;
    }
    void DetachConnectedDevices() override {}
    void Sleep() override {}
    void Resume() override {}
    void RemoveDevice(IBLEDevice*) override {}
    int lookups = 0;

private:
    IBLEDevice* m_device;
};

// A driver connected to an emulated sensor by name.
struct ConnectedSensor
{
    // The default connection info is ten bytes, low byte first: 01 for connected, 563412 for id
    // 0x123456, b9 for 185 received bytes, f4 for 244 sent bytes, 1800 for an interval of 24 units
    // and 0010 for a heap of 4096.
    explicit ConnectedSensor(const QByteArray& connectionInfo = WsHex("01563412"
                                                                      "b9f4"
                                                                      "1800"
                                                                      "0010"),
                             const IMonotonicClock* clock = nullptr)
    {
        // Connect asks for the connection info with command 39, so the answer must be in place
        // before Connect runs below.
        sensor.SetReply(39, Reply{0, connectionInfo});
        // The look-up captures this and reads the scanner member later, so the fixture must stay
        // where it was built and not be copied or moved.
        driver = std::make_unique<NorvaBLEDriver>(
            [this](const QString& name) { return NorvaBLEDriver::FindOnScanners(nullptr, &scanner, name); },
            clock);
        driver->SetEventHandler(&handler);
        connected = driver->Connect(sensor.GetName());
    }

    // Member order matters: the driver is declared after the sensor, scanner and handler, so it is
    // destroyed first. Its destructor still reports "removed" to the handler and detaches from the
    // sensor, and both must be alive then.
    WirelessSensorEmulator sensor;
    OneDeviceScanner scanner{&sensor};
    RecordingHandler handler;
    std::unique_ptr<NorvaBLEDriver> driver;
    bool connected = false;
};

TEST(NorvaBLEDriver, ConnectFindsTheDeviceOnTheBridgeThenTheDongle)
{
    WirelessSensorEmulator sensor;
    OneDeviceScanner bridge(nullptr);
    OneDeviceScanner dongle(&sensor);
    // The bridge is asked first and has nothing, so the search goes on to the dongle and each
    // look-up count becomes 1.
    EXPECT_EQ(NorvaBLEDriver::FindOnScanners(&bridge, &dongle, sensor.GetName()), &sensor);
    EXPECT_EQ(bridge.lookups, 1);
    EXPECT_EQ(dongle.lookups, 1);
    OneDeviceScanner bridgeWithIt(&sensor);
    // A hit on the bridge ends the search, which is why the dongle's count is still 1 afterwards.
    EXPECT_EQ(NorvaBLEDriver::FindOnScanners(&bridgeWithIt, &dongle, sensor.GetName()), &sensor);
    EXPECT_EQ(dongle.lookups, 1);

    // With an empty bridge and a null dongle, neither an unknown name nor an empty one may connect
    // or leave a device attached.
    NorvaBLEDriver nowhere(
        [&](const QString& name) { return NorvaBLEDriver::FindOnScanners(&bridge, nullptr, name); });
    EXPECT_FALSE(nowhere.Connect(QStringLiteral("WSN 999")));
    EXPECT_FALSE(nowhere.Connect(QString()));
    EXPECT_EQ(nowhere.GetDevice(), nullptr);
}

// The program's own look-up asks the scanners that exist: a name no
// scanner has seen makes none (the bridge's would start its program).
TEST(NorvaBLEDriver, LookingANameUpMakesNoScanner)
{
    // An instance left over from earlier would make the checks after Connect meaningless, so the
    // test stops here if one exists.
    ASSERT_FALSE(BLESocketScanner::HasInstance());
    ASSERT_FALSE(BLEDScanner::HasInstance());
    NorvaBLEDriver driver;
    EXPECT_FALSE(driver.Connect(QStringLiteral("Motion 000-000")));
    EXPECT_FALSE(BLESocketScanner::HasInstance());
    EXPECT_FALSE(BLEDScanner::HasInstance());
    // Cleans up for the tests that follow in case a look-up did create a scanner.
    BLESocketScanner::DestroyInstance();
    BLEDScanner::DestroyInstance();
}

TEST(NorvaBLEDriver, ConnectEnablesNotificationsAndReadsTheLink)
{
    // The capture has to exist before the fixture, whose constructor connects and thereby writes
    // the log line checked below.
    MessageCapture log;
    ConnectedSensor s;
    ASSERT_TRUE(s.connected);
    // The comparison covers order as well: the general response characteristic first, then for the
    // four sensor channels the one ending in 04 before the one ending in 03.
    EXPECT_EQ(s.sensor.GetNotifyIds(),
              (QVector<quint32>{0x4A000003, 0x4A000104, 0x4A000103, 0x4A000204, 0x4A000203, 0x4A000304,
                                0x4A000303, 0x4A000404, 0x4A000403}));
    EXPECT_EQ(s.sensor.GetEventHandler(), s.driver.get());
    EXPECT_TRUE(s.sensor.IsInUse());
    EXPECT_EQ(s.driver->GetMaxRecvPacket(), 0xB9);
    EXPECT_EQ(s.driver->GetMaxSendPacket(), 0xF4);
    EXPECT_TRUE(s.driver->HasExtendedPackets());
    // The interval is logged in milliseconds: 0x0018 is 24 units of 1.25 ms, which makes 30 ms.
    EXPECT_TRUE(log.GetLines().contains(
        QStringLiteral("BLE Connect: maxSendPkt=244 maxRecvPkt=185 ConnInterval=30ms heap=4096 ExtdPkts=1")))
        << log.GetLines().join('\n').toStdString();

    BleConnectionInfo info;
    ASSERT_TRUE(s.driver->GetBleConnectionInfo(info));
    EXPECT_TRUE(info.connected);
    EXPECT_EQ(info.uniqueId, 0x123456u);
}

TEST(NorvaBLEDriver, ShortConnectionInfoKeepsTheDefaultPackets)
{
    // Payloads of 4, 7 and 9 bytes all fall short of the full ten. Connected state and id are
    // still taken from the first four, but the ff bytes of the second payload must not be read as
    // packet sizes.
    for (const char* payload : {"01563412", "0156341200ffff", "015634120000000000"}) {
        SCOPED_TRACE(payload);
        ConnectedSensor s(WsHex(payload));
        ASSERT_TRUE(s.connected);
        // Without usable sizes the driver stays at 20 bytes, the data that fits a packet under the
        // default BLE ATT MTU of 23.
        EXPECT_EQ(s.driver->GetMaxSendPacket(), 20);
        EXPECT_EQ(s.driver->GetMaxRecvPacket(), 20);
        BleConnectionInfo info;
        ASSERT_TRUE(s.driver->GetBleConnectionInfo(info));
        EXPECT_TRUE(info.connected);
        EXPECT_EQ(info.uniqueId, 0x123456u);
        EXPECT_FALSE(info.extendedPackets);
    }
}

TEST(NorvaBLEDriver, TakingAConnectedDeviceReadsItsLinkThroughItself)
{
    WirelessSensorEmulator sensor;
    sensor.SetReply(39, Reply{0, WsHex("01563412"
                                       "b9f4"
                                       "1800"
                                       "0010")});
    // The look-up finds nothing, so the device can come only from SetBLEDriver, and the link sizes
    // must be read without a call to Connect.
    NorvaBLEDriver driver([](const QString&) { return nullptr; });
    driver.SetBLEDriver(&sensor);
    EXPECT_EQ(sensor.GetEventHandler(), &driver);
    EXPECT_EQ(driver.GetMaxSendPacket(), 0xF4);
    EXPECT_EQ(driver.GetMaxRecvPacket(), 0xB9);
    // Passing null detaches: the sensor loses its event handler and the driver its device.
    driver.SetBLEDriver(nullptr);
    EXPECT_EQ(sensor.GetEventHandler(), nullptr);
    EXPECT_EQ(driver.GetDevice(), nullptr);
}

TEST(NorvaBLEDriver, FailedConnectionGivesTheDeviceBack)
{
    WirelessSensorEmulator sensor;
    sensor.SetConnectResult(false);
    OneDeviceScanner scanner(&sensor);
    // FindDevice marks the sensor in use before the connection fails, so the driver has to undo
    // that mark as well as its own registration as event handler.
    NorvaBLEDriver driver([&](const QString& name) { return scanner.FindDevice(name); });
    EXPECT_FALSE(driver.Connect(sensor.GetName()));
    EXPECT_FALSE(sensor.IsInUse());
    EXPECT_EQ(sensor.GetEventHandler(), nullptr);
    EXPECT_EQ(driver.GetDevice(), nullptr);
}

TEST(NorvaBLEDriver, GenericResponseStoresItsPayloadOnlyForSaneLengths)
{
    ConnectedSensor s;
    // Keeps the emulator from answering command 4 itself, so the responses of varying length come
    // from Respond alone.
    s.sensor.SetReply(4, Reply{0, {}, true});
    for (int length = 0; length <= 255; ++length) {
        SCOPED_TRACE(length);
        // Sent without waiting. Sending also resets the stored response to error -1 and no
        // payload, so a result from the previous pass cannot satisfy the checks.
        ASSERT_TRUE(s.driver->SendGenericData(0, 4, nullptr, 0, false, 0));
        // A response is 192 (0xC0), the error code, the command it answers, then the payload. The
        // leading bytes are set only as far as the length reaches.
        QByteArray response(length, char(0x5A));
        if (length > 0)
            response[0] = char(192);
        if (length > 1)
            response[1] = char(7);
        if (length > 2)
            response[2] = char(4);
        s.sensor.Respond(0, response);
        EXPECT_EQ(s.driver->GetResponseError(), length >= 3 ? 7 : -1);
        // The payload may hold 1 to 140 bytes. Length 143 stores 140 bytes; length 144 still
        // yields error 7 but stores nothing.
        const int stored = length >= 4 && length <= 143 ? length - 3 : 0;
        EXPECT_EQ(s.driver->GetResponsePayload(), QByteArray(stored, char(0x5A)));
    }
    // A response to another command is dropped.
    ASSERT_TRUE(s.driver->SendGenericData(0, 4, nullptr, 0, false, 0));
    // This one answers command 5 while command 4 is pending, so the error stays at -1 although the
    // frame itself is well formed.
    s.sensor.Respond(0, WsHex("c00005aa"));
    EXPECT_EQ(s.driver->GetResponseError(), -1);
}

TEST(NorvaBLEDriver, LateResponseCompletesNothingNotEvenTheNextSameCommand)
{
    ConnectedSensor s;
    // The held answer is delivered only by ReleaseHeld, so the command gives up after its wait of
    // 30 and the answer arrives too late.
    s.sensor.SetReply(21, Reply{0, WsHex("0203"), false, true});
    EXPECT_FALSE(s.driver->SendGenericData(0, 21, nullptr, 0, true, 30));
    s.sensor.ReleaseHeld();
    EXPECT_EQ(s.driver->GetResponseError(), 0); // stored, but nobody waited

    s.sensor.SetReply(21, Reply{0, {}, true});
    int major = -1;
    int minor = -1;
    QString text;
    s.sensor.SetReply(21, Reply{0, WsHex("0203"), false, true});
    EXPECT_FALSE(s.driver->SendGenericData(0, 21, nullptr, 0, true, 30));
    // The late answer lands before the same command is sent again. GetFirmwareVersion must not
    // count it as its own, or it would return 2.3 from the earlier exchange.
    s.sensor.ReleaseHeld();
    // With the emulator now silent on command 21, the late answer is the only one that could
    // wrongly complete the call.
    s.sensor.SetReply(21, Reply{0, {}, true});
    EXPECT_FALSE(s.driver->GetFirmwareVersion(major, minor, text));
    EXPECT_EQ(major, -1);

    // Bytes 02 and 03 are the major and minor number; the rest, 4e33, is the text "N3".
    s.sensor.SetReply(21, Reply{0, WsHex("02034e33")});
    ASSERT_TRUE(s.driver->GetFirmwareVersion(major, minor, text));
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 3);
    EXPECT_EQ(text, QStringLiteral("N3"));
}

TEST(NorvaBLEDriver, ResponseFromTheTransportThreadCompletesTheWaitingCommand)
{
    ConnectedSensor s;
    s.sensor.SetReply(40, Reply{0, {}, false, true});
    std::thread device([&s] {
        // Releasing before the command was sent would find nothing held and leave SetRange
        // waiting, so the thread polls until the command shows up on channel 2.
        while (s.sensor.GetSentOn(0x4A000202).isEmpty())
            QThread::msleep(1);
        s.sensor.ReleaseHeld();
    });
    EXPECT_TRUE(s.driver->SetRange(1, 3));
    // Joined before the sent bytes are read and before the captured fixture can go out of scope.
    device.join();
    // Command 40 is 0x28. The sensor index is not in the bytes; index 1 shows in the
    // characteristic, 0x4A000202.
    EXPECT_EQ(s.sensor.GetSentOn(0x4A000202).last().bytes, WsHex("28000003"));

    // An answer that arrives but carries a nonzero error makes the command fail as well.
    s.sensor.SetReply(40, Reply{5, {}});
    EXPECT_FALSE(s.driver->SetRange(1, 3));
}

TEST(NorvaBLEDriver, DisconnectionDuringACommandWaitsForItsEnd)
{
    ConnectedSensor s;
    // Command 19 is left unanswered, so IsSpiSensorDetected is still waiting when the other thread
    // disconnects the sensor.
    s.sensor.SetReply(19, Reply{0, {}, true});
    std::atomic<bool> disconnected{false};
    std::thread device([&s, &disconnected] {
        // Looks at the last command's number and not just for traffic, since earlier commands on
        // this characteristic must not trigger the disconnection too soon.
        while (s.sensor.GetSentOn(0x4A000002).isEmpty() ||
               quint8(s.sensor.GetSentOn(0x4A000002).last().bytes[0]) != 19)
            QThread::msleep(1);
        s.sensor.Disconnect();
        disconnected = true;
    });
    EXPECT_FALSE(s.driver->IsSpiSensorDetected());
    device.join();
    EXPECT_TRUE(disconnected);
    // The disconnection is reported exactly once, and the driver has dropped the device by the
    // time both threads are done.
    EXPECT_EQ(s.handler.events, QStringList{QStringLiteral("disconnected 0")});
    EXPECT_EQ(s.driver->GetDevice(), nullptr);
    EXPECT_FALSE(s.sensor.IsInUse());
}

TEST(NorvaBLEDriver, PayloadsThatDoNotFitAreRefusedNotCut)
{
    // The short connection info leaves the send limit at 20 bytes, and the command byte counts
    // towards it.
    ConnectedSensor s(WsHex("01563412"));
    const QByteArray payload(30, char(1));
    const auto* bytes = reinterpret_cast<const quint8*>(payload.constData());
    const int before = s.sensor.GetSent().size();
    EXPECT_FALSE(s.driver->SendGenericData(0, 0, bytes, 30, false, 0));
    // Twenty payload bytes plus the command byte make 21, one too many. Nineteen make exactly 20
    // and go out.
    EXPECT_FALSE(s.driver->SendGenericData(0, 0, bytes, 20, false, 0));
    // A refused payload must leave no partial packet on the link.
    EXPECT_EQ(s.sensor.GetSent().size(), before);
    EXPECT_TRUE(s.driver->SendGenericData(0, 0, bytes, 19, false, 0));
    EXPECT_EQ(s.sensor.GetSent().last().bytes.size(), 20);

    s.sensor.SetSendFails(true);
    EXPECT_FALSE(s.driver->SendNoOp());
    NorvaBLEDriver unattached([](const QString&) { return nullptr; });
    EXPECT_FALSE(unattached.SendNoOp());
    EXPECT_FALSE(unattached.Disconnect());
}

TEST(NorvaBLEDriver, ReadOneSampleCopiesNoMoreThanTheDeviceSent)
{
    ConnectedSensor s;
    s.sensor.SetReply(5, Reply{0, WsHex("0a0b0c")});
    // The 0xEE filler shows which bytes were written: the device sends three of the eight
    // requested, so the last five must keep it.
    QByteArray buffer(8, char(0xEE));
    ASSERT_TRUE(s.driver->ReadOneSample(2, reinterpret_cast<quint8*>(buffer.data()), 8));
    EXPECT_EQ(buffer, WsHex("0a0b0ceeeeeeeeee"));
    EXPECT_EQ(s.sensor.GetSent().last().id, 0x4A000302u);
    // The request is command 5 followed by the wanted size, 8; sensor index 2 selects
    // characteristic 0x4A000302.
    EXPECT_EQ(s.sensor.GetSent().last().bytes, WsHex("0508"));
}

TEST(NorvaBLEDriver, TimeSyncKeepsTheLargestDifferenceOfTheBurst)
{
    FakeMonotonicClock clock;
    ConnectedSensor s(WsHex("01563412"), &clock);
    // Builds one sync packet: 0x81, the sequence number, then a 32-bit stamp with the low byte
    // first. The stamp counts hundredths of a millisecond, hence the factor 100.
    auto syncAt = [&](int sequence, qint64 deviceMs) {
        QByteArray response = WsHex("81");
        response.append(char(sequence));
        const quint32 stamp = quint32(deviceMs * 100);
        for (int i = 0; i < 4; ++i)
            response.append(char((stamp >> (8 * i)) & 0xFF));
        s.sensor.Respond(0, response);
    };
    const qint64 host = 5000; // the fake clock's start
    ASSERT_TRUE(s.driver->SyncEvents(200, 31000, 0));
    // The sequence number counts down and 0 ends the burst. The differences are 5, 9 and 7 ms, so
    // the offset is 9 and remains -1 until the last packet is in.
    syncAt(2, host + 5);
    syncAt(1, host + 9);
    EXPECT_EQ(s.driver->GetTimeSyncOffset(), -1);
    syncAt(0, host + 7);
    EXPECT_EQ(s.driver->GetTimeSyncOffset(), 9);
    EXPECT_EQ(s.handler.events.count(QStringLiteral("sync")), 1);

    // A new burst starts afresh: had the 9 been kept, it would have beaten the -3 that follows.
    ASSERT_TRUE(s.driver->SyncEvents(200, 31000, 0));
    syncAt(0, host - 3);
    // The device is 3 ms behind the host, and -3 comes out as 2045, that is 2048 - 3.
    EXPECT_EQ(s.driver->GetTimeSyncOffset(), 2045);

    // Too short to hold a stamp: ignored.
    ASSERT_TRUE(s.driver->SyncEvents(200, 31000, 0));
    // A full sync packet has six bytes; these have two, three and five. Their sequence byte is 0,
    // yet they must not end the burst, so the sync count stays at 2.
    s.sensor.Respond(0, WsHex("8100"));
    s.sensor.Respond(0, WsHex("810000"));
    s.sensor.Respond(0, WsHex("8100000000"));
    EXPECT_EQ(s.driver->GetTimeSyncOffset(), -1);
    EXPECT_EQ(s.handler.events.count(QStringLiteral("sync")), 2);
}

TEST(NorvaBLEDriver, UnsolicitedResponsesReachTheHandlerFromTheirChannels)
{
    struct Case
    {
        int channel;
        const char* bytes;
        const char* event;
    };
    // Numbers are low byte first: a00f is 4000 mV, 4b is 75 percent and 3412 is 4660. The sensor
    // id on channel 2 belongs to sensor index 1. A null event marks input that must be ignored,
    // being too short or on a channel where that response has no meaning.
    const Case cases[] = {
        {0, "85a00f4b0003", "battery 4000 75 110"},
        {0, "85a00f4b0004", "battery 4000 75 001"},
        {2, "85a00f4b0003", nullptr},
        {0, "85a00f4b00", nullptr},
        {2, "823412", "sensor 1 4660"},
        {0, "823412", nullptr},
        {3, "8234", nullptr},
        {0, "8801", "accessory 1"},
        {0, "8800", "accessory 0"},
        {0, "8309", "device error 0 9"},
        {0, "83", nullptr},
        {0, "c0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // A fresh connection per case keeps the event list down to what this one packet caused.
        ConnectedSensor s;
        s.sensor.Respond(c.channel, WsHex(c.bytes));
        EXPECT_EQ(s.handler.events, c.event ? QStringList{QString::fromLatin1(c.event)} : QStringList());
    }
    // Bytes on another maker's characteristic are not ours.
    ConnectedSensor s;
    const QByteArray battery = WsHex("85a00f4b0003");
    // Same battery bytes and same low digits as the general response characteristic, but the
    // prefix is 0x4B where the driver's own ids have 0x4A.
    s.driver->OnRecvData(0x4B000003, reinterpret_cast<const quint8*>(battery.constData()), battery.size());
    EXPECT_TRUE(s.handler.events.isEmpty());
}

TEST(NorvaBLEDriver, SamplePacketsAreSequencedAcknowledgedAndResent)
{
    ConnectedSensor s;
    ASSERT_TRUE(s.driver->SetCompression(1, true, 0));
    EXPECT_TRUE(s.driver->GetSensorInfo(1)->IsCompressed());
    // Close to the top of the 16-bit range and with differing bytes, so the check below also
    // proves the order: fe before ff.
    const quint16 start = 0xFFFE;
    ASSERT_TRUE(s.driver->StartSampling(&start, 1));
    EXPECT_EQ(s.sensor.GetSent().last().bytes, WsHex("06feff"));

    QVector<qint32> samples;
    // Values run from -2000 to 4999, so they mix signs and step sizes yet fit the 16-bit samples
    // read back at the end.
    for (int i = 0; i < 800; ++i)
        samples.append((i * i * 37) % 5000 - (i % 3 == 0 ? 2000 : 0));
    const QVector<QByteArray> payloads = WirelessSensorEmulator::Compress(samples, 0, 19, true);
    ASSERT_GT(payloads.size(), 40);
    s.sensor.StreamPayloads(2, payloads.mid(0, 10), {3, 4});
    // Bits 3 and 4 of the mask stand for the two dropped packets; the 5 beside it matches the
    // first packet that arrived after the gap.
    EXPECT_EQ(s.sensor.GetAcks(2).value(0), std::make_pair(quint32(1u << 3 | 1u << 4), 5));
    EXPECT_EQ(s.sensor.ResendRequested(), 2);
    // Loss, then the resends a chunk later, all through the sequence wrap.
    for (int at = 10; at < payloads.size(); at += 10) {
        const int count = qMin(10, payloads.size() - at);
        // The stream's last packet always arrives: nothing would show its loss.
        QVector<int> drop;
        // The dropped position rotates through 0, 1 and 2 with the chunk. The bound spares the
        // chunk's last packet when the final chunk is short.
        if (at % 3 < count - 1)
            drop.append(at % 3);
        // Position 6 is dropped only from chunks of eight or more, where position 7 or a later one
        // still follows and reveals the gap.
        if (count > 7)
            drop.append(6);
        s.sensor.StreamPayloads(2, payloads.mid(at, count), drop);
        s.sensor.ResendRequested();
    }
    // A bare sequence byte asks for the acknowledgement that covers the end.
    s.sensor.SendPacket(2, QByteArray(1, char(0)));
    s.sensor.ResendRequested();
    // An empty mask means no packet is outstanding, so the samples can now be read in full.
    EXPECT_EQ(s.sensor.GetAcks(2).last().first, 0u);

    // Two bytes larger than needed, so the returned size shows that the driver stops at the
    // samples it has and not at the buffer's end.
    QByteArray out(samples.size() * 2 + 2, 0);
    ASSERT_EQ(s.driver->ReadSampleData(1, reinterpret_cast<quint8*>(out.data()), out.size(), 2),
              samples.size() * 2);
    for (int i = 0; i < samples.size(); ++i)
        ASSERT_EQ(qint16(quint16(quint8(out[2 * i]) | quint8(out[2 * i + 1]) << 8)), qint16(samples[i])) << i;
    EXPECT_EQ(s.driver->GetSampleDataSize(0), 0);
    // Index 7 lies beyond the sensor channels and must give 0 bytes, not an access out of range.
    EXPECT_EQ(s.driver->ReadSampleData(7, reinterpret_cast<quint8*>(out.data()), out.size(), 2), 0);
}

TEST(NorvaBLEDriver, TriggerRunsWaitForTheirBurstEnd)
{
    ConnectedSensor s;
    ASSERT_TRUE(s.driver->SetTriggerMode(0, 2, 100, 10, 20));
    // The last three arguments travel as 16-bit values, low byte first: 100 is 6400, 10 is 0a00
    // and 20 is 1400.
    EXPECT_EQ(s.sensor.GetSent().last().bytes, WsHex("2902006400"
                                                     "0a00"
                                                     "1400"));
    s.sensor.StreamPayloads(1, {WsHex("0102"), WsHex("0304")});
    // In trigger mode samples stay hidden until their run ends. Nothing is ready, so the null
    // buffer must not be touched.
    EXPECT_EQ(s.driver->ReadSampleData(0, nullptr, 16, 2), 0);
    // 0x86 opens a run and carries its stamp, 0x12345678 with the low byte first. The four bytes
    // streamed before it are discarded.
    s.sensor.Respond(1, WsHex("8678563412"));
    EXPECT_EQ(s.driver->GetSampleDataSize(0), 0);
    EXPECT_EQ(s.driver->GetSensorInfo(0)->GetBurstBeginStamp(), 0x12345678u);
    s.sensor.StreamPayloads(1, {WsHex("0506")});
    // 0x87 closes the run and releases its samples: two bytes are read, 0506, and none of the
    // earlier ones.
    s.sensor.Respond(1, WsHex("87"));
    QByteArray out(4, 0);
    EXPECT_EQ(s.driver->ReadSampleData(0, reinterpret_cast<quint8*>(out.data()), 4, 2), 2);
    EXPECT_EQ(out.left(2), WsHex("0506"));
}

TEST(NorvaBLEDriver, CommandsPutTheirFieldsOnTheWire)
{
    ConnectedSensor s;
    struct Case
    {
        std::function<bool(NorvaBLEDriver&)> call;
        quint32 id;
        const char* bytes;
    };
    // Sensor index n shows up as characteristic 0x4A000(n+1)02, while commands for the whole
    // device use 0x4A000002. Numbers go low byte first: the period 100000 is 0x000186A0 and is
    // sent as a0860100. The sixteen-letter name is cut to its first twelve letters, 41 to 4c.
    const Case cases[] = {
        {[](NorvaBLEDriver& d) { return d.SetSamplePeriod(0, 100000, 2, true); }, 0x4A000102,
         "01a086010002"
         "01"},
        {[](NorvaBLEDriver& d) { return d.SetSampleSize(3, 0x0102); }, 0x4A000402, "020201"},
        {[](NorvaBLEDriver& d) { return d.SetDeviceName(QStringLiteral("ABCDEFGHIJKLMNOP")); }, 0x4A000002,
         "03"
         "4142434445464748494a4b4c"},
        {[](NorvaBLEDriver& d) { return d.StopSampling(); }, 0x4A000002, "07"},
        {[](NorvaBLEDriver& d) { return d.RequestSensorID(1); }, 0x4A000202, "08"},
        {[](NorvaBLEDriver& d) { return d.LoadFlashCalData(3, 1); }, 0x4A000302, "2c0100"},
        {[](NorvaBLEDriver& d) { return d.EnableRawData(0, 0x8001); }, 0x4A000102, "2d0180"},
        {[](NorvaBLEDriver& d) { return d.SyncEvents(200, 31000, 0); }, 0x4A000002, "30c81879000000000000"},
        {[](NorvaBLEDriver& d) { return d.SetCompression(2, true, 4); }, 0x4A000302, "3a0104"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ASSERT_TRUE(c.call(*s.driver));
        EXPECT_EQ(s.sensor.GetSent().last().id, c.id);
        EXPECT_EQ(s.sensor.GetSent().last().bytes.toHex(), WsHex(c.bytes).toHex());
    }
    s.sensor.SetReply(4, Reply{0, QByteArray("WSN 7")});
    EXPECT_EQ(s.driver->GetDeviceName(1), QStringLiteral("WSN 7"));
    s.sensor.SetReply(43, Reply{0, WsHex("02")});
    EXPECT_EQ(s.driver->SetAccessoryPort(1), 2);
    // Success without a payload byte has no port to report, so the result is -1.
    s.sensor.SetReply(43, Reply{0, {}});
    EXPECT_EQ(s.driver->SetAccessoryPort(1), -1);
    s.sensor.SetReply(50, Reply{0, WsHex("0100000002000000")});
    quint32 a = 0;
    quint32 b = 0;
    ASSERT_TRUE(s.driver->SyncReadSysTimestamp(a, b));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    s.sensor.SetReply(52, Reply{0, WsHex("01000000020000000300000004000000")});
    QVector<quint32> stamps;
    ASSERT_TRUE(s.driver->SyncReadScanTimestamps(true, stamps));
    EXPECT_EQ(stamps, (QVector<quint32>{1, 2, 3, 4}));
    // Five bytes hold one stamp and a fragment, not the four stamps expected, so the read fails.
    s.sensor.SetReply(52, Reply{0, WsHex("0100000002")});
    EXPECT_FALSE(s.driver->SyncReadScanTimestamps(true, stamps));
}

TEST(NorvaBLEDriver, TrellisSpiTransfersGoInPiecesOfSixteen)
{
    ConnectedSensor s;
    // The emulator returns these same 16 bytes for every transfer, which matters for the read of
    // 20 below.
    s.sensor.SetReply(15, Reply{0, WsHex("a1a2a3a4a5a6a7a8a9aaabacadaeafb0")});
    QByteArray write(40, 0);
    for (int i = 0; i < 40; ++i)
        write[i] = char(i);
    const auto* bytes = reinterpret_cast<const quint8*>(write.constData());
    const int before = s.sensor.GetSent().size();
    ASSERT_TRUE(s.driver->XferTrellisSpiData(0, bytes, 40, nullptr, 0));
    const QVector<WirelessSensorEmulator::Sent> sent = s.sensor.GetSent().mid(before);
    // Forty bytes are split into 16, 16 and 8. Each packet starts with command 15 and one more
    // byte, so a full piece is 18 bytes long.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].bytes.size(), 2 + 16);
    EXPECT_EQ(sent[2].bytes, char(15) + QByteArray(1, 0) + write.mid(32));

    QByteArray read(20, 0);
    ASSERT_TRUE(s.driver->XferTrellisSpiData(0, bytes, 2, reinterpret_cast<quint8*>(read.data()), 20));
    EXPECT_EQ(read.left(16), WsHex("a1a2a3a4a5a6a7a8a9aaabacadaeafb0"));
    // The second piece asks for the remaining four bytes and gets the start of the repeated
    // answer, a1 to a4.
    EXPECT_EQ(read.mid(16), WsHex("a1a2a3a4"));
    // A write combined with a read is not split, so 17 bytes to write are refused; the single
    // transfer likewise refuses 17 bytes to read.
    EXPECT_FALSE(s.driver->XferTrellisSpiData(0, bytes, 17, reinterpret_cast<quint8*>(read.data()), 1));
    EXPECT_FALSE(s.driver->XferSingleTrellisSpiData(0, bytes, 2, reinterpret_cast<quint8*>(read.data()), 17));
}

TEST(NorvaBLEDriver, DisconnectionAndDestructionLetTheDeviceGo)
{
    ConnectedSensor s;
    // A device error is passed on and the link stays up, as the failure delivered next still
    // reaches the handler. That failure then detaches the driver.
    s.sensor.DeliverError(3, 4);
    s.sensor.DeliverFailure(8);
    EXPECT_EQ(s.sensor.GetEventHandler(), nullptr);
    EXPECT_EQ(s.handler.events, (QStringList{QStringLiteral("device error 3 4"), QStringLiteral("error 8")}));

    ConnectedSensor t;
    t.sensor.Disconnect();
    EXPECT_EQ(t.handler.events, QStringList{QStringLiteral("disconnected 0")});
    EXPECT_FALSE(t.sensor.IsInUse());
    EXPECT_EQ(t.driver->GetDevice(), nullptr);
    EXPECT_FALSE(t.driver->SendNoOp());

    ConnectedSensor u;
    // Destroying a connected driver reports "removed", not a disconnection, and hands the sensor
    // back.
    u.driver.reset();
    EXPECT_EQ(u.handler.events, QStringList{QStringLiteral("removed")});
    EXPECT_FALSE(u.sensor.IsInUse());
    EXPECT_EQ(u.sensor.GetEventHandler(), nullptr);
}

} // namespace

TEST(NorvaBLEDriver, BurstPacketSizesFollowTheLinkAndTheChecksumComplementsTheSum)
{
    // A link of 20 gives 16. Above that the size is the link less 2, as in 21 to 19 and 130 to
    // 128, and it stops at 128: 140 would otherwise give 138.
    EXPECT_EQ(NorvaBLEDriver::BurstPacketSize(20), 16);
    EXPECT_EQ(NorvaBLEDriver::BurstPacketSize(21), 19);
    EXPECT_EQ(NorvaBLEDriver::BurstPacketSize(130), 128);
    EXPECT_EQ(NorvaBLEDriver::BurstPacketSize(140), 128);
    const quint8 bytes[] = {1, 2, 3};
    // The bytes add up to 6, and the 16-bit complement of 0x0006 is 0xFFF9.
    EXPECT_EQ(NorvaBLEDriver::BurstChecksum(bytes, 3), 0xFFF9);
}

TEST(NorvaBLEDriver, BurstReadFetchesARecordAgainForLostPacketsAndWritesNothingLate)
{
    ConnectedSensor s;
    ASSERT_TRUE(s.connected);
    QByteArray record;
    for (int i = 0; i < 1000; ++i)
        record.append(char(i * 7));
    s.sensor.SetRecord(28, record);
    int moved = 0;
    // Reading a record takes two steps: this call loads it into the device's burst memory, and
    // DoBurstReadTransfer then fetches that memory.
    ASSERT_TRUE(s.driver->XferBurstRam(true, NorvaBLEDriver::kBurstRecordLocation, 28, 1000, &moved));
    EXPECT_EQ(moved, 1000);
    // Two packets that are not neighbours are lost, so the buffer has two holes to be filled in by
    // offset.
    s.sensor.DropBurstPackets({1, 3});
    QByteArray read(1000, '\0');
    ASSERT_TRUE(s.driver->DoBurstReadTransfer(reinterpret_cast<quint8*>(read.data()), read.size()));
    EXPECT_EQ(read, record);
    int resendRequests = 0;
    // Command 11 reports which packets are missing. A count of 1 shows that both losses were
    // requested together.
    for (const auto& sent : s.sensor.GetSent())
        resendRequests += !sent.bytes.isEmpty() && quint8(sent.bytes[0]) == 11;
    EXPECT_EQ(resendRequests, 1);

    // A packet arriving after the transfer ended leaves the buffer alone.
    s.sensor.Respond(0, WsHex("1000") + QByteArray(16, char(0x55)));
    EXPECT_EQ(read, record);
    EXPECT_FALSE(s.driver->DoBurstReadTransfer(nullptr, 10));
    EXPECT_FALSE(s.driver->DoBurstReadTransfer(reinterpret_cast<quint8*>(read.data()), 0));
    QByteArray tooLong(NorvaBLEDriver::kMaxBurst + 1, '\0');
    // One byte over kMaxBurst is refused, as are a null buffer and a zero length above.
    EXPECT_FALSE(s.driver->DoBurstReadTransfer(reinterpret_cast<quint8*>(tooLong.data()), tooLong.size()));
}

TEST(NorvaBLEDriver, BurstWriteLandsInTheRecordOfTheTag)
{
    ConnectedSensor s;
    ASSERT_TRUE(s.connected);
    QByteArray data;
    for (int i = 0; i < 300; ++i)
        data.append(char(255 - i));
    // This only fills the device's burst memory; the call below, with false for the direction,
    // stores it as the record with tag 12.
    ASSERT_TRUE(
        s.driver->DoBurstWriteTransfer(reinterpret_cast<const quint8*>(data.constData()), data.size()));
    ASSERT_TRUE(s.driver->XferBurstRam(false, NorvaBLEDriver::kBurstRecordLocation, 12, data.size()));
    EXPECT_EQ(s.sensor.GetRecord(12), data);
    // The device refuses to move a record it does not have.
    EXPECT_FALSE(s.driver->XferBurstRam(true, NorvaBLEDriver::kBurstRecordLocation, 13, 16));
}

// The burst's commands sent one by one, as a caller strings them into a
// write: the announcement, packet 1 alone (the device reports packet 0
// missing and keeps its burst memory as it was), then packet 0; only then
// does the device take the bytes.
TEST(NorvaBLEDriver, BurstStepsSentAloneMakeAWriteOnlyOnceEveryPacketArrived)
{
    ConnectedSensor s;
    ASSERT_TRUE(s.connected);
    const QByteArray data("abcdefghijklmnopqrst");
    const auto* bytes = reinterpret_cast<const quint8*>(data.constData());
    const auto lastSent = [&] { return s.sensor.GetSent().last().bytes.toHex(); };

    ASSERT_TRUE(s.driver->StartBurstTransfer(0, data.size(), 16));
    // Command 9, the direction 0, the length 20 as 1400 and the packet size 16 as 10.
    EXPECT_EQ(lastSent(), QByteArray("0900140010"));
    // Packet n starts at n times the announced packet size, so packet 1 holds the last 4 of the 20
    // bytes.
    ASSERT_TRUE(s.driver->WriteBurstPacket(1, bytes + 16, 4));
    EXPECT_EQ(lastSent(), QByteArray("0a01") + data.mid(16).toHex());
    ASSERT_TRUE(s.driver->SendBurstDone(0));
    // Command 11 with a zero mask: the sender states that it has nothing left to send, whether or
    // not the device agrees.
    EXPECT_EQ(lastSent(), QByteArray("0b00000000"));
    // The device accepts the store command even now, so success here does not prove that the burst
    // was complete; the record's content does.
    ASSERT_TRUE(s.driver->XferBurstRam(false, NorvaBLEDriver::kBurstRecordLocation, 40, data.size()));
    EXPECT_NE(s.sensor.GetRecord(40), data) << "taken with a packet missing";

    ASSERT_TRUE(s.driver->WriteBurstPacket(0, bytes, 16));
    // Sent again because the device takes the bytes only at a done command that finds both packets
    // present. The second store then yields the full record.
    ASSERT_TRUE(s.driver->SendBurstDone(0));
    ASSERT_TRUE(s.driver->XferBurstRam(false, NorvaBLEDriver::kBurstRecordLocation, 40, data.size()));
    EXPECT_EQ(s.sensor.GetRecord(40), data);

    // A packet of more than 144 bytes, or without its bytes, is not sent.
    const int before = s.sensor.GetSent().size();
    const QByteArray tooLong(145, 'x');
    EXPECT_FALSE(
        s.driver->WriteBurstPacket(0, reinterpret_cast<const quint8*>(tooLong.constData()), tooLong.size()));
    EXPECT_FALSE(s.driver->WriteBurstPacket(0, nullptr, 4));
    EXPECT_EQ(s.sensor.GetSent().size(), before);
}

TEST(NorvaBLEDriver, LogDeleteEmptiesTheDevicesLogAndAnErrorIsLogged)
{
    ConnectedSensor s;
    ASSERT_TRUE(s.connected);
    s.sensor.SetLogImage(QByteArray(300, '\x5a'));
    ASSERT_TRUE(s.driver->DeleteLoggedData());
    // Command 33, the same number that is scripted to fail with error 7 below.
    EXPECT_EQ(s.sensor.GetSent().last().bytes.toHex(), QByteArray("21"));
    EXPECT_TRUE(s.sensor.GetLogImage().isEmpty());

    MessageCapture log;
    s.sensor.SetReply(33, Reply{7, {}});
    EXPECT_FALSE(s.driver->DeleteLoggedData());
    EXPECT_EQ(log.GetLines().filter(QStringLiteral("Error 7 while deleting logged data")).size(), 1);
}

TEST(NorvaBLEDriver, NvrCountsOutsideOneToSixteenAreRefusedUnsent)
{
    ConnectedSensor s;
    ASSERT_TRUE(s.connected);
    const int before = s.sensor.GetSent().size();
    // Seventeen bytes, so the refused count of 17 still matches real memory and the refusal can
    // come only from the count.
    quint8 buffer[17] = {};
    int got = 0;
    EXPECT_FALSE(s.driver->ReadNVR(31, buffer, 0, got));
    EXPECT_FALSE(s.driver->WriteNVR(31, buffer, 17));
    EXPECT_EQ(s.sensor.GetSent().size(), before);
    // The device answers with two bytes where one is requested; the count and the copy must follow
    // the request.
    s.sensor.SetReply(37, Reply{0, WsHex("0102")});
    ASSERT_TRUE(s.driver->ReadNVR(10, buffer, 1, got));
    EXPECT_EQ(got, 1);
    EXPECT_EQ(buffer[0], 1);
}

TEST(NorvaBLEDriver, LogStatusOfFourOrFiveBytesHasTheDefaultMemory)
{
    ConnectedSensor s;
    ASSERT_TRUE(s.connected);
    NorvaBLEDriver::LogStatus status;
    // One flag byte, then a 24-bit count with the low byte first: 40e201 is 0x01E240. No memory
    // size follows, so 131072 is assumed.
    s.sensor.SetReply(34, Reply{0, WsHex("0140e201")});
    ASSERT_TRUE(s.driver->GetLogStatus(status));
    EXPECT_TRUE(status.logging);
    EXPECT_EQ(status.count, 0x01E240);
    EXPECT_EQ(status.memory, 131072);
    // The size field takes two bytes. With five in total it is incomplete, so its single byte is
    // ignored and the default stays.
    s.sensor.SetReply(34, Reply{0, WsHex("0010000000")});
    ASSERT_TRUE(s.driver->GetLogStatus(status));
    EXPECT_FALSE(status.logging);
    EXPECT_EQ(status.memory, 131072);
    // Six bytes carry the size in kilobytes: 0200 is 2, which gives 2048 bytes.
    s.sensor.SetReply(34, Reply{0, WsHex("001000000200")});
    ASSERT_TRUE(s.driver->GetLogStatus(status));
    EXPECT_EQ(status.memory, 2 * 1024);
    // Two bytes cannot hold the flag and the count, so the status is refused.
    s.sensor.SetReply(34, Reply{0, WsHex("0010")});
    EXPECT_FALSE(s.driver->GetLogStatus(status));
}
