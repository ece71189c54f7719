/*
 * Runs the BLE sensor driver over a USB cable, where characteristic reads and writes become small
 * packets on bulk pipes. Attaching the emulated cable switches the tunnel on and starts a receive
 * thread. Commands go out as packets, and what comes back passes through that thread to the
 * driver's event handler or its sample store. Tests therefore poll with WaitUntil before they look
 * at anything the thread delivers. Others cover the packet framing alone, the stopping of a
 * blocked read, and the change from radio to cable.
 */
#include "Transports/USBBLEDevice.h"
#include "Transports/INorvaBLEDriverEvents.h"
#include "Transports/NorvaBLEDriver.h"

#include "emulators/WirelessSensorEmulator.h"
#include "emulators/WirelessSensorUsbEmulator.h"
#include "support/MessageCapture.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <memory>

namespace {

// What the driver reports, from whichever thread it reports on.
class TunnelEvents : public INorvaBLEDriverEvents
{
public:
    // Returns a copy taken under the lock, so a test can examine the list while the receive thread
    // goes on adding to it.
    QStringList Events() const
    {
        QMutexLocker lock(&m_mutex);
        return m_events;
    }
    void OnBatteryInfo(int voltageMv, int percent, bool, bool, bool) override
    {
        Add(QStringLiteral("battery %1 %2").arg(voltageMv).arg(percent));
    }
    void OnRecvSensorID(int channelIndex, int sensorId) override
    {
        Add(QStringLiteral("sensor %1 %2").arg(channelIndex).arg(sensorId));
    }
    void OnError(int code) override { Add(QStringLiteral("error %1").arg(code)); }
    void OnDeviceError(int a, int b) override { Add(QStringLiteral("device error %1 %2").arg(a).arg(b)); }

private:
    void Add(const QString& event)
    {
        QMutexLocker lock(&m_mutex);
        m_events << event;
    }
    // Mutable so that the const Events() can lock it.
    mutable QMutex m_mutex;
    QStringList m_events;
};

// Writes each request as request/index/value, the first two in hex and the value in decimal, in
// the order sent. Request 0xFB with index 0x3500 and value 1 reads "fb/3500/1".
QString TunnelRequests(const WirelessSensorUsbEmulator& usb)
{
    QStringList text;
    for (const auto& request : usb.GetVendorRequests())
        text << QStringLiteral("%1/%2/%3")
                    .arg(request.request, 0, 16)
                    .arg(request.index, 0, 16)
                    .arg(request.value);
    return text.join(QLatin1Char(' '));
}

class UsbTunnelTest : public ::testing::Test
{
protected:
    UsbTunnelTest()
    {
        // The handler is set before the cable so that whatever the receive thread reports from its
        // start is recorded.
        driver.SetEventHandler(&events);
        driver.SetUsbDriver(&usb);
    }
    // Detaching ends the receive thread while the emulator and the event recorder still exist.
    ~UsbTunnelTest() override { driver.SetUsbDriver(nullptr); }

    WirelessSensorUsbEmulator usb{1029};
    TunnelEvents events;
    // The lookup finds no radio device under any name, so this driver can only work through the
    // cable.
    NorvaBLEDriver driver{[](const QString&) { return nullptr; }};
};

} // namespace

TEST(USBBLEDevicePackets, WritesReadRequestsAndReceivedPacketsAreFramedByChannelAndRole)
{
    const quint8 data[70] = {1, 2, 3};
    // The id's last two bytes, channel and role, lead the packet: 0x4A000102 gives 01 02, then the
    // data. With 70 bytes the packet is cut to 64, which leaves room for 62 of data.
    EXPECT_EQ(USBBLEDevice::WritePacket(0x4A000102, data, 3), QByteArray::fromHex("0102010203"));
    EXPECT_EQ(USBBLEDevice::WritePacket(0x4A000102, data, 70).size(), 64);
    // Only the length's low byte travels: 300 asks for 44.
    EXPECT_EQ(USBBLEDevice::ReadRequestPacket(0x4A000001, 300), QByteArray::fromHex("80012c"));
    // A read request sets bit 7 of the channel byte, so channel 3 becomes 83; role 04 and the
    // length 20 (0x14) follow.
    EXPECT_EQ(USBBLEDevice::ReadRequestPacket(0x4A000304, 20), QByteArray::fromHex("830414"));

    struct Case
    {
        const char* hex;
        bool parsed;
        quint32 id;
        int length;
    };
    // Two bytes, channel and role, are the least a packet can have. Exactly two is valid with no
    // data, and five bytes give a length of 3.
    const Case cases[] = {
        {"", false, 0, 0},
        {"03", false, 0, 0},
        {"0003", true, 0x4A000003, 0},
        {"0204aabbcc", true, 0x4A000204, 3},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = QByteArray::fromHex(c.hex);
        USBBLEDevice::Packet packet;
        const bool parsed = USBBLEDevice::ParsePacket(reinterpret_cast<const quint8*>(bytes.constData()),
                                                      bytes.size(), packet);
        EXPECT_EQ(parsed, c.parsed) << c.hex;
        if (parsed) {
            EXPECT_EQ(packet.characteristicId, c.id) << c.hex;
            EXPECT_EQ(packet.length, c.length) << c.hex;
        }
    }
}

TEST_F(UsbTunnelTest, AttachSwitchesTheTunnelOnAndDetachSwitchesItOffThenStopsTheReceiver)
{
    EXPECT_EQ(TunnelRequests(usb), QStringLiteral("fb/3500/0"));
    EXPECT_TRUE(usb.GetResetPipes().contains(0x82));
    EXPECT_TRUE(usb.GetResetPipes().contains(3));
    ASSERT_NE(driver.GetDevice(), nullptr);
    EXPECT_EQ(driver.GetUsbDriver(), &usb);
    EXPECT_EQ(driver.GetDeviceTypeId(), 1029);
    EXPECT_TRUE(driver.GetDevice()->IsConnected());
    // The detach is worth testing only once a read is really blocked, so the test waits for that
    // first.
    ASSERT_TRUE(WaitUntil([&] { return usb.IsReaderWaiting(); }));

    // The read the receive thread is blocked in ends with the detach.
    driver.SetUsbDriver(nullptr);
    EXPECT_EQ(TunnelRequests(usb), QStringLiteral("fb/3500/0 fb/3500/1 fb/3300/0"));
    // Checked with no waiting: the read must have ended by the time the detach returns.
    EXPECT_FALSE(usb.IsReaderWaiting());
    EXPECT_EQ(driver.GetDevice(), nullptr);
    EXPECT_EQ(driver.GetUsbDriver(), nullptr);
    // Stopped on purpose: no failure is reported.
    EXPECT_TRUE(events.Events().isEmpty());
}

TEST_F(UsbTunnelTest, CommandsAndTheirResponsesTravelThroughTheTunnel)
{
    // The leading 0 is the result code for success. The data holds major 2, minor 3 and the text
    // with its closing zero byte, which must not show up in the string.
    usb.Sensor().SetReply(21, {0, QByteArray::fromHex("0203") + "fw-7" + QByteArray(1, '\0')});
    int major = 0;
    int minor = 0;
    QString text;
    ASSERT_TRUE(driver.GetFirmwareVersion(major, minor, text));
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 3);
    EXPECT_EQ(text, QStringLiteral("fw-7"));
    ASSERT_FALSE(usb.GetOutPackets().isEmpty());
    // Command 21 is 0x15 and goes out on channel 0, role 2.
    EXPECT_EQ(usb.GetOutPackets().last(), QByteArray::fromHex("000215"));

    // A result code other than 0 must make the command return false.
    usb.Sensor().SetReply(40, {5, {}});
    EXPECT_FALSE(driver.SetRange(1, 3));
    // Channel index 1 travels as channel byte 02, since channel 0 carries the commands that belong
    // to no single channel. Then come role 02, command 40 (0x28) and the arguments, ending in 03.
    EXPECT_EQ(usb.GetOutPackets().last(), QByteArray::fromHex("020228000003"));

    EXPECT_TRUE(driver.RequestData(0, NorvaBLEDriver::kRoleRead, 2));
    // Here the channel is passed on as it is: 0 becomes 80 with the read bit, followed by role 1
    // and length 2.
    EXPECT_EQ(usb.GetOutPackets().last(), QByteArray::fromHex("800102"));
}

TEST_F(UsbTunnelTest, UnsolicitedResponsesAndSamplesArriveAndShortPacketsAreDropped)
{
    // Neither packet is long enough to hold channel and role. They are queued first, so the events
    // below also show that the receive thread carries on after them.
    usb.QueueInPacket(QByteArray::fromHex("00"));
    usb.QueueInPacket(QByteArray());
    // Numbers are low byte first: d0 0b is 0x0BD0, 3024 mV, and 4b is 75 percent. In the next
    // response e8 03 is 1000, and its channel 2 is reported as index 1.
    usb.Sensor().Respond(0, QByteArray::fromHex("85d00b4b0001"));
    usb.Sensor().Respond(2, QByteArray::fromHex("82e803"));
    ASSERT_TRUE(WaitUntil([&] { return events.Events().size() >= 2; }));
    EXPECT_EQ(events.Events(),
              (QStringList{QStringLiteral("battery 3024 75"), QStringLiteral("sensor 1 1000")}));

    // Eight uncompressed packets in order: their bytes arrive as records and
    // the sensor is acknowledged.
    QVector<QByteArray> payloads;
    for (int i = 0; i < 8; ++i)
        payloads << QByteArray::fromHex("2501000000");
    usb.Sensor().StreamPayloads(1, payloads);
    // Eight payloads of 5 bytes make 40. They are streamed on channel 1 and read back under index
    // 0.
    ASSERT_TRUE(WaitUntil([&] { return driver.GetSampleDataSize(0) >= 40; }));
    quint8 records[64] = {};
    EXPECT_EQ(driver.ReadSampleData(0, records, sizeof records, 2), 40);
    // Ten bytes cover two payloads, which must lie back to back with no packet header between
    // them.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(records), 10),
              QByteArray::fromHex("25010000002501000000"));
    // The acknowledgement need not have arrived when the samples have, so it gets a wait of its
    // own.
    ASSERT_TRUE(WaitUntil([&] { return !usb.Sensor().GetAcks(1).isEmpty(); }));
    EXPECT_EQ(usb.Sensor().GetAcks(1).first().second, 7);
}

TEST_F(UsbTunnelTest, FailedWritesAndAPulledCableReachTheDriversHandler)
{
    usb.SetWriteFails(true);
    EXPECT_FALSE(driver.SendNoOp());
    // There is no wait here: the handler is called before SendNoOp returns. The first number is
    // the whole characteristic id, channel 0 and role 2, printed in decimal.
    EXPECT_EQ(events.Events(), QStringList{QStringLiteral("device error %1 -1").arg(int(0x4A000002))});

    // Too long for one packet: refused whole, never cut.
    usb.SetWriteFails(false);
    const int before = usb.GetOutPackets().size();
    // With the two header bytes 63 bytes would make 65, one more than a packet holds. WritePacket
    // alone would cut them, so SendData has to refuse first.
    const quint8 tooLong[63] = {};
    EXPECT_FALSE(driver.GetDevice()->SendData(0x4A000002, tooLong, 63, false));
    EXPECT_EQ(usb.GetOutPackets().size(), before);

    usb.Unplug();
    // This error comes from the receive thread, hence the wait. The list already holds the device
    // error from above, so the test looks for the entry and not for an exact list.
    ASSERT_TRUE(WaitUntil([&] { return events.Events().contains(QStringLiteral("error -1")); }));
}

// A transport slow to cancel a read (here for longer than the stop's wait)
// still has its read cancelled until the receive thread lets go: the device
// goes only then, and the driver may be deleted at once.
TEST(USBBLEDeviceStop, AReadSlowToCancelIsEndedBeforeTheDeviceGoes)
{
    auto usb = std::make_unique<WirelessSensorUsbEmulator>(1029);
    // Cancelling has no effect until 500 ms after the stop's wait has run out, which forces the
    // destructor past its time-out.
    usb->SetAbortsIgnoredForMs(USBBLEDevice::kStopWaitMs + 500);
    auto device = std::make_unique<USBBLEDevice>(QString(), 1029);
    device->Attach(usb.get());
    ASSERT_TRUE(WaitUntil([&] { return usb->IsReaderWaiting(); }));

    MessageCapture messages;
    device.reset();
    // Sampled before Unplug, which would end the read by itself and hide a thread that was left
    // behind.
    const bool readerGone = !usb->IsReaderWaiting();
    // A thread left behind is let out before the driver goes, so that a
    // failure here stays a failure and not a crash.
    usb->Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !usb->IsReaderWaiting(); }));
    EXPECT_TRUE(readerGone) << "the device went while its thread was still reading";
    EXPECT_TRUE(messages.GetLines().contains(
        QStringLiteral("USBBLEDevice: the receive thread did not stop within %1 ms; its read is cancelled "
                       "until it does")
            .arg(USBBLEDevice::kStopWaitMs)));
    usb.reset();
}

TEST(UsbTunnelTransferSize, BurstsOverTheCableStayAt256WhateverTheRadioOffered)
{
    // A radio link with extended packets allows 1024-byte bursts ...
    WirelessSensorEmulator radio(QStringLiteral("WSN 9"));
    radio.SetReply(39, {0, QByteArray::fromHex("0101020380800800f401")});
    // Hands out the radio for its own name only and marks it in use. The driver must clear that
    // mark when it gives the device up.
    NorvaBLEDriver driver([&](const QString& name) -> IBLEDevice* {
        if (name != radio.GetName())
            return nullptr;
        radio.SetInUse(true);
        return &radio;
    });
    ASSERT_TRUE(driver.Connect(radio.GetName()));
    EXPECT_EQ(driver.GetMaxTransferSize(true), 1024);

    // ... the cable does not, and the radio device goes back to its scanner.
    WirelessSensorUsbEmulator usb(1024);
    driver.SetUsbDriver(&usb);
    // Both kinds of transfer must give 256 now; the 1024 agreed with the radio must not carry
    // over.
    EXPECT_EQ(driver.GetMaxTransferSize(true), 256);
    EXPECT_EQ(driver.GetMaxTransferSize(false), 256);
    EXPECT_FALSE(radio.IsInUse());
    EXPECT_EQ(radio.GetEventHandler(), nullptr);
    // The emulator was declared after the driver and is destroyed before it, so the driver has to
    // let go of it here.
    driver.SetUsbDriver(nullptr);
}
